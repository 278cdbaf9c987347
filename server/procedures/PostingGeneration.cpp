// The posting procedure generators (one per source kind) and the functions
// the generated procedures and the users' formulas call.
#include "server/Functions.h"
#include "server/Procedures.h"
#include "server/posting/ProcedureLanguage.h"
#include "server/posting/ProcedureStore.h"
#include "server/posting/SchemaCompiler.h"

#include "platform/sql/SqlError.h"
#include "platform/text/Date.h"
#include "platform/text/Decimal.h"

#include <cstdlib>

namespace server {

namespace {

using platform::sql::SqlError;
using platform::text::Date;
using platform::text::Decimal;
using posting::SchemaCompiler;
using posting::SourceProfile;

// Second argument 1 answers the text, line by line, and stores nothing.
Rows generateProcedure(ProcedureCall &call, SourceProfile profile)
{
    const qint64 schema = call.integer(0);
    if (!call.isNull(1) && call.integer(1) == 1) {
        const auto compiled = SchemaCompiler::compile(call.db(), schema, profile);
        if (compiled.hasErrors())
            throw SqlError(compiled.firstError());
        Rows rows;
        rows.columns << QStringLiteral("TEKST");
        for (const QString &line : compiled.text.split(QLatin1Char('\n')))
            rows.rows << QVariantList{line};
        return rows;
    }
    const auto compiled = SchemaCompiler::generate(call.db(), schema, profile);
    return singleRow({QStringLiteral("NAZWA_PROCEDURY")}, {compiled.procedureName});
}

const QStringList kGeneratorParameters{QStringLiteral("id_schematu"), QStringLiteral("tryb")};

const ProcedureRegistrar generatorNW({QStringLiteral("pr_qj_GenProcGenDekr"), kGeneratorParameters,
                                      [](ProcedureCall &call) { return generateProcedure(call, SourceProfile::NW); }});
const ProcedureRegistrar generatorTW({QStringLiteral("pr_qj_GenProcDekrTW"), kGeneratorParameters,
                                      [](ProcedureCall &call) { return generateProcedure(call, SourceProfile::TW); }});
const ProcedureRegistrar generatorXML({QStringLiteral("pr_qj_GenProcDekrX"), kGeneratorParameters,
                                       [](ProcedureCall &call) { return generateProcedure(call, SourceProfile::XML); }});

// pr_qjs_SprSchemaKsieg(schema, user): the user's "LUSOR_SCHEMAT" messages
// replaced by the findings of the schema, ending with the summary. The text
// is prepared whole, never run, so a formula that the engine refuses is
// reported with the driver's words.
Rows checkSchema(ProcedureCall &call)
{
    using posting::SchemaFinding;
    auto &db = call.db();
    const qint64 schema = call.integer(0);
    const qint64 user = call.integer(1);
    db.exec(QStringLiteral("DELETE FROM KOMUNIKAT WHERE ID_UZYTKOWNIKA = ? AND KONTEKST = 'LUSOR_SCHEMAT'"), {user});
    auto compiled = SchemaCompiler::check(db, schema);
    if (!compiled.hasErrors() && !compiled.text.isEmpty()) {
        try {
            posting::ProcedureStore::check(db, compiled.text);
        } catch (const SqlError &e) {
            compiled.findings << SchemaFinding{SchemaFinding::Error, QStringLiteral("Procedura %1").arg(compiled.procedureName), e.text(), 0};
        }
    }
    const qint64 parameterDefinitions =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM QJS_DEFINICJA_INNE WHERE ID_SCHEMATU = ?"), {schema}).toLongLong();
    if (compiled.definitions == 0 && parameterDefinitions == 0)
        compiled.findings << SchemaFinding{SchemaFinding::Information, {}, QStringLiteral("Schemat nie ma definicji dekretów."), 0};
    compiled.findings << SchemaFinding{SchemaFinding::Information, {},
                                       QStringLiteral("Sprawdzono %1 definicji dekretów i %2 definicji parametrów.")
                                           .arg(compiled.definitions)
                                           .arg(parameterDefinitions),
                                       0};
    for (const SchemaFinding &f : compiled.findings)
        db.exec(QStringLiteral("INSERT INTO KOMUNIKAT (ID_UZYTKOWNIKA, KONTEKST, TEKST1, TEKST2, TEKST6, ID_ZASOBU) "
                               "VALUES (?, 'LUSOR_SCHEMAT', ?, ?, ?, ?)"),
                {user, f.place.left(1000), f.message.left(1000), SchemaFinding::severityText(f.severity), f.schemaType});
    return {};
}

const ProcedureRegistrar check({QStringLiteral("pr_qjs_SprSchemaKsieg"), {QStringLiteral("id_schematu"), QStringLiteral("id_uzytkownika")},
                                checkSchema});

// ZQ_KWOTA(x): an amount rounded to grosze, half away from zero.
const SqlFunctionRegistrar amount({QStringLiteral("ZQ_KWOTA"), 1,
                                   [](const QVariantList &args) -> QVariant {
                                       if (args.value(0).isNull())
                                           return {};
                                       return Decimal::fromVariant(args.value(0)).toString(2).toDouble();
                                   },
                                   QStringLiteral("CREATE OR REPLACE FUNCTION ZQ_KWOTA(a NUMERIC) RETURNS NUMERIC LANGUAGE plpgsql IMMUTABLE AS "
                                                  "$$ BEGIN RETURN ROUND(a, 2); END $$")});

// ZQ_UDZIAL(amount, percent): a cost-centre share in whole grosze, half away from zero.
const SqlFunctionRegistrar share({QStringLiteral("ZQ_UDZIAL"), 2,
                                  [](const QVariantList &args) -> QVariant {
                                      if (args.value(0).isNull() || args.value(1).isNull())
                                          return {};
                                      const qint64 g = Decimal::fromVariant(args.value(0)).unitsAt(2);
                                      const qint64 q = Decimal::fromVariant(args.value(1)).unitsAt(2);
                                      const qint64 units = (g < 0 ? -1 : 1) * ((std::llabs(g) * q + 5000) / 10000);
                                      return Decimal::fromUnits(units, 2).toString().toDouble();
                                  },
                                  QStringLiteral("CREATE OR REPLACE FUNCTION ZQ_UDZIAL(a NUMERIC, p NUMERIC) RETURNS NUMERIC LANGUAGE plpgsql "
                                                 "IMMUTABLE AS $$ DECLARE g BIGINT; q BIGINT; BEGIN IF a IS NULL OR p IS NULL THEN RETURN NULL; "
                                                 "END IF; g := ROUND(a * 100); q := ROUND(p * 100); "
                                                 "RETURN ROUND(CAST(CASE WHEN g < 0 THEN -1 ELSE 1 END * ((abs(g) * q + 5000) / 10000) AS NUMERIC) / 100, 2); END $$")});

// KB_OkresTelvoaZDaty(day): the period of a date, the 2nd of its month.
const SqlFunctionRegistrar period({QStringLiteral("KB_OkresTelvoaZDaty"), 1,
                                   [](const QVariantList &args) -> QVariant {
                                       int year = 0, month = 0, day = 0;
                                       if (args.value(0).isNull() || !Date::split(args.value(0).toInt(), &year, &month, &day))
                                           return {};
                                       return Date::fromYmd(year, month, 2);
                                   },
                                   QStringLiteral("CREATE OR REPLACE FUNCTION KB_OkresTelvoaZDaty(d BIGINT) RETURNS INTEGER LANGUAGE plpgsql "
                                                  "IMMUTABLE AS $$ BEGIN IF d IS NULL OR d <= 0 THEN RETURN NULL; END IF; "
                                                  "RETURN (CAST(date_trunc('month', DATE '1900-01-01' + CAST(d - 36163 AS INTEGER)) AS DATE) "
                                                  "- DATE '1900-01-01') + 36163 + 1; END $$")});

// The analytic account of a template: the last "x" becomes the code of the
// kind's object (contractor, payer, employee, office); without one the
// template stays as it is, so the check shows the account as unresolved.
QVariant analyticAccount(const QVariantList &args, int kindIndex)
{
    const QString account = args.value(0).toString();
    if (args.value(0).isNull())
        return {};
    const QString kind = args.value(kindIndex).toString().trimmed().toUpper();
    const int base = kindIndex - 6; // 0 for the 15-argument form, 1 for the 16-argument one
    QVariant code;
    if (kind == QLatin1String("KON"))
        code = args.value(3);
    else if (kind == QLatin1String("PLA"))
        code = args.value(4);
    else if (kind == QLatin1String("PRA"))
        code = args.value(11 + base);
    else if (kind == QLatin1String("URZ"))
        code = args.value(12 + base);
    const int at = account.lastIndexOf(QLatin1Char('x'), -1, Qt::CaseInsensitive);
    if (code.isNull() || code.toLongLong() == 0 || at < 0)
        return account;
    return account.left(at) + QString::number(code.toLongLong()) + account.mid(at + 1);
}

const char *const kAnalyticBody =
    "DECLARE kod BIGINT; p INTEGER; BEGIN "
    "IF konto IS NULL THEN RETURN NULL; END IF; "
    "kod := CASE UPPER(TRIM(rodzaj)) WHEN 'KON' THEN kontrahent WHEN 'PLA' THEN platnik WHEN 'PRA' THEN pracownik "
    "WHEN 'URZ' THEN urzad ELSE NULL END; "
    "p := strpos(reverse(lower(konto)), 'x'); "
    "IF kod IS NULL OR kod = 0 OR p = 0 THEN RETURN konto; END IF; "
    "p := length(konto) - p + 1; "
    "RETURN substr(konto, 1, p - 1) || kod::text || substr(konto, p + 1); END";

const SqlFunctionRegistrar analytic15(
    {QStringLiteral("KB_LusorUstalAnalityke"), 15, [](const QVariantList &args) { return analyticAccount(args, 6); },
     QStringLiteral("CREATE OR REPLACE FUNCTION KB_LusorUstalAnalityke(konto TEXT, rok BIGINT, firma BIGINT, kontrahent BIGINT, "
                    "platnik BIGINT, znacznik BIGINT, rodzaj TEXT, magazyn BIGINT, magazyn2 BIGINT, kasa BIGINT, rachunek BIGINT, "
                    "pracownik BIGINT, urzad BIGINT, kategoria BIGINT, zrodlo BIGINT) RETURNS TEXT LANGUAGE plpgsql STABLE AS $$ ")
         + QLatin1String(kAnalyticBody) + QStringLiteral(" $$")});

// The 16-argument form has a mode before the kind; mode 1 asks which kind of
// cards the synthetic account keeps and is answered by the editors' lookups.
const SqlFunctionRegistrar analytic16(
    {QStringLiteral("KB_LusorUstalAnalityke"), 16,
     [](const QVariantList &args) -> QVariant {
         if (args.value(6).toInt() == 1)
             return QString();
         return analyticAccount(args, 7);
     },
     QStringLiteral("CREATE OR REPLACE FUNCTION KB_LusorUstalAnalityke(konto TEXT, rok BIGINT, firma BIGINT, kontrahent BIGINT, "
                    "platnik BIGINT, znacznik BIGINT, tryb BIGINT, rodzaj TEXT, magazyn BIGINT, magazyn2 BIGINT, kasa BIGINT, "
                    "rachunek BIGINT, pracownik BIGINT, urzad BIGINT, kategoria BIGINT, zrodlo BIGINT) RETURNS TEXT LANGUAGE plpgsql "
                    "STABLE AS $$ BEGIN IF tryb = 1 THEN RETURN ''; END IF; RETURN KB_LusorUstalAnalityke(konto, rok, firma, "
                    "kontrahent, platnik, znacznik, rodzaj, magazyn, magazyn2, kasa, rachunek, pracownik, urzad, kategoria, zrodlo); "
                    "END $$")});

} // namespace

} // namespace server
