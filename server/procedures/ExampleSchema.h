#pragma once

#include "platform/sql/Database.h"

#include <functional>

// The example posting schema that a new data source can start from. The
// server procedures create the schema with the dictionaries it needs and its
// document types; its posting definitions come from the filler.
namespace server {

struct ExampleSchema {
    qint64 source = 0;
    int firm = 0;
    qint64 year = 0;
    qint64 schema = 0; // the new QJS_SCHEMAT_KSIEGOWANIA row
    qint64 user = 0;   // whose "HX_ZAKL_SCH" messages the run writes
};

// Writes the posting definitions of a new example schema; may add messages.
using ExampleSchemaFiller = std::function<void(platform::sql::Database &, const ExampleSchema &)>;
// Another filler in place of the built-in one; an empty one restores it.
void setExampleSchemaFiller(ExampleSchemaFiller filler);
// The built-in filler: the usual postings of each type's family from the meta
// layer, and the type's ledger type and journal from the example dictionaries.
void fillExampleDefinitions(platform::sql::Database &db, const ExampleSchema &example);

// A ledger document type and the journal the example schema files it under.
struct ExampleDictionaryEntry {
    const char *typeSymbol;   // SYM_TYP_DOK_UZ
    const char *systemSymbol; // SYM_TYP_DOK
    const char *typeName;
    const char *journalCode;
    const char *journalName;
};
const QList<ExampleDictionaryEntry> &exampleDictionaries();

} // namespace server
