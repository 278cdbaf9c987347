#pragma once

#include "platform/sql/Database.h"

#include <QList>
#include <QString>

#include <optional>

// Turns a posting schema into the text of its posting procedure, written in
// the statement language of ProcedureLanguage.h. The procedure posts one
// buffered document into the staging tables:
//   CALL PR_QJ_DEKRET_<schema>(@id_dokumentu, @id_firmy, @id_qj_zrdanych,
//        @id_schematu, @id_transakcji, @data_dzisiejsza, @id_lata_obrot,
//        @data_okresu_programu, @data_robocza, @tryb)
// @tryb 1 answers the staged postings and keeps nothing.
namespace server::posting {

// The source kinds that post through schemas; each has its generator.
enum class SourceProfile { NW, TW, XML };

struct SchemaFinding {
    enum Severity { Error, Warning, Information };
    Severity severity = Error;
    QString place;       // "FV Faktura sprzedaży, definicja 13 (POZ)"
    QString message;
    qint64 schemaType = 0; // ID_QJS_TYP_DOK, 0 for the schema as a whole

    static QString severityText(Severity severity); // "Błąd", "Ostrzeżenie", "Informacja"
};

struct CompiledSchema {
    QString procedureName;
    QString text;
    QList<SchemaFinding> findings;
    int definitions = 0;          // posting definitions read
    int parameterDefinitions = 0; // parameter definitions read

    bool hasErrors() const;
    QString firstError() const; // "place: message"
};

QString postingProcedureName(qint64 schema);

class SchemaCompiler {
public:
    // Reads the schema and writes the text; never stores anything. Without a
    // profile the schema's source kind chooses it.
    static CompiledSchema compile(platform::sql::Database &db, qint64 schema, std::optional<SourceProfile> profile = {});
    // As compile, and every formula is prepared (never run) in a probe of its
    // context, so the engine's refusal is reported at the formula's place.
    static CompiledSchema check(platform::sql::Database &db, qint64 schema);
    // Compiles, then stores the procedure and marks the schema generated
    // (NAZWA_PROCEDURY_SQL, STATUS 0). Throws SqlError with the compiler's or
    // the driver's text; nothing is stored then.
    static CompiledSchema generate(platform::sql::Database &db, qint64 schema, SourceProfile profile);
};

} // namespace server::posting
