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

#include <QHash>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace server {

namespace {

using platform::sql::QuickValue;
using platform::sql::SqlError;
using platform::text::Date;
using platform::text::Decimal;
using posting::SchemaCompiler;
using posting::SourceProfile;

// Second argument 1 answers the text, line by line, and stores nothing.
Rows generateProcedure(ProcedureCall &call, SourceProfile profile)
{
    const qint64 schema = call.integer(0);
    // A null mode counts as a request to store: only an explicit 1 takes this branch, and any
    // other value falls through to generate.
    if (!call.isNull(1) && call.integer(1) == 1) {
        const auto compiled = SchemaCompiler::compile(call.db(), schema, profile);
        // The caller gets the first error alone, as an exception; pr_qjs_SprSchemaKsieg is the
        // call that writes out the whole list of findings.
        if (compiled.hasErrors())
            throw SqlError(compiled.firstError());
        Rows rows;
        rows.columns << QStringLiteral("TEKST");
        // Empty lines are kept as rows, so joining the rows with line breaks gives the text back
        // unchanged. An empty text still gives one empty row.
        for (const QString &line : compiled.text.split(QLatin1Char('\n')))
            rows.rows << QVariantList{line};
        return rows;
    }
    const auto compiled = SchemaCompiler::generate(call.db(), schema, profile);
    return singleRow({QStringLiteral("NAZWA_PROCEDURY")}, {compiled.procedureName});
}

// Shared by the three registrars below, so it has to be defined before them: they copy it while
// the program's static objects are being built.
const QStringList kGeneratorParameters{QStringLiteral("id_schematu"), QStringLiteral("tryb")};

// The three generators differ only in the source profile handed to the compiler; a change in
// generateProcedure reaches all of them.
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
    // Clears only this user's rows of this one context, and before the new findings are written;
    // without it the findings of an earlier check would stand mixed with the new ones.
    db.exec(QStringLiteral("DELETE FROM KOMUNIKAT WHERE ID_UZYTKOWNIKA = ? AND KONTEKST = 'LUSOR_SCHEMAT'"), {user});
    auto compiled = SchemaCompiler::check(db, schema);
    // A text that already has errors is not prepared, so the driver adds no message of its own on
    // top of the compiler's.
    if (!compiled.hasErrors() && !compiled.text.isEmpty()) {
        try {
            posting::ProcedureStore::check(db, compiled.text);
        } catch (const SqlError &e) {
            // The refusal becomes one more finding instead of ending the call, so the warnings and
            // notes gathered before it are still written to KOMUNIKAT.
            compiled.findings << SchemaFinding{SchemaFinding::Error, QStringLiteral("Procedura %1").arg(compiled.procedureName), e.text(), 0};
        }
    }
    // Counted straight from the table, because compiled.definitions serves only as the first
    // number of the summary. With 0 posting definitions and 2 parameter definitions the schema is
    // not called empty, and the summary reads 0 and 2.
    const qint64 parameterDefinitions =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM QJS_DEFINICJA_INNE WHERE ID_SCHEMATU = ?"), {schema}).toLongLong();
    if (compiled.definitions == 0 && parameterDefinitions == 0)
        compiled.findings << SchemaFinding{SchemaFinding::Information, {}, QStringLiteral("Schemat nie ma definicji dekretów."), 0};
    compiled.findings << SchemaFinding{SchemaFinding::Information, {},
                                       QStringLiteral("Sprawdzono %1 definicji dekretów i %2 definicji parametrów.")
                                           .arg(compiled.definitions)
                                           .arg(parameterDefinitions),
                                       0};
    // Rows are inserted in list order, which keeps the summary last. Place and message are cut to
    // 1000 characters each before they are stored.
    for (const SchemaFinding &f : compiled.findings)
        db.exec(QStringLiteral("INSERT INTO KOMUNIKAT (ID_UZYTKOWNIKA, KONTEKST, TEKST1, TEKST2, TEKST6, ID_ZASOBU) "
                               "VALUES (?, 'LUSOR_SCHEMAT', ?, ?, ?, ?)"),
                {user, f.place.left(1000), f.message.left(1000), SchemaFinding::severityText(f.severity), f.schemaType});
    return {};
}

const ProcedureRegistrar check({QStringLiteral("pr_qjs_SprSchemaKsieg"), {QStringLiteral("id_schematu"), QStringLiteral("id_uzytkownika")},
                                checkSchema});

// An amount already whole in grosze, as most read from NUMERIC(15,2) columns
// are: the double nearest its grosze, which the 15-digit reading below also
// gives, without its text round trip (it runs for every line of every document).
std::optional<double> wholeInGrosze(qint64 whole)
{
    // Every integer of a size below 2^52 has an exact double, so the conversion loses nothing.
    // Larger ones give no answer here and go through the decimal reading.
    if (std::llabs(whole) < (qint64(1) << 52))
        return double(whole);
    return std::nullopt;
}

std::optional<double> wholeInGrosze(double d)
{
    // Infinity and NaN have no grosze. Below 1e11 the product with 100 stays under 1e13, where
    // doubles still lie close enough together for the test against whole grosze to mean something.
    if (!std::isfinite(d) || std::abs(d) >= 1e11)
        return std::nullopt;
    const double grosze = std::round(d * 100);
    // The tolerance takes up the binary error of the product, not a real fraction: 12.34 gives
    // 1234 and passes, while 12.345 gives about 1234.5, half a grosz from a whole one, and is left
    // to the decimal rounding.
    if (std::abs(d * 100 - grosze) >= 1e-6)
        return std::nullopt;
    // Both operands are exact here, so the division gives the double nearest to the two-decimal
    // amount, the same one that reading its text would give.
    return grosze / 100 + 0.0; // no negative zero, as the text "-0" reads
}

// Picks the overload by the stored type. A text, or any type other than the two integers and
// double, gives no answer, and the caller then has to read the value through Decimal.
std::optional<double> wholeInGrosze(const QVariant &value)
{
    if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
        return wholeInGrosze(value.toLongLong());
    if (value.typeId() == QMetaType::Double)
        return wholeInGrosze(value.toDouble());
    return std::nullopt;
}

// Adds a quick form that SQLite can try on its raw values. The quick forms below share one
// contract: true means the answer stands, with an untouched result meaning NULL, and false sends
// the call to the full form. Both forms must therefore agree on every input the quick one accepts.
SqlFunction withQuickForm(SqlFunction function, platform::sql::QuickScalar quick)
{
    function.sqliteQuick = quick;
    return function;
}

// ZQ_KWOTA(x): an amount rounded to grosze, half away from zero.
const SqlFunctionRegistrar amount(withQuickForm(
    {QStringLiteral("ZQ_KWOTA"), 1,
     [](const QVariantList &args) -> QVariant {
         // NULL in gives NULL out, as ROUND does on PostgreSQL.
         if (args.value(0).isNull())
             return {};
         if (const auto whole = wholeInGrosze(args.value(0)))
             return *whole;
         // The amount is rounded as a decimal, not as a binary number. The double written 2.675
         // lies slightly below that value, but read through 15 digits it is 2.675 again and
         // becomes 2.68.
         return Decimal::fromVariant(args.value(0)).toString(2).toDouble();
     },
     QStringLiteral("CREATE OR REPLACE FUNCTION ZQ_KWOTA(a NUMERIC) RETURNS NUMERIC LANGUAGE plpgsql IMMUTABLE AS "
                    "$$ BEGIN RETURN ROUND(a, 2); END $$")},
    [](const QuickValue *args, int, QuickValue *result, std::string &) {
        if (args[0].kind == QuickValue::Null)
            return true;
        // Text is not parsed here; the full form reads it through Decimal.
        if (args[0].kind == QuickValue::Text)
            return false;
        const auto whole = args[0].kind == QuickValue::Integer ? wholeInGrosze(args[0].integer) : wholeInGrosze(args[0].real);
        // An amount with a fraction of a grosz, or one too large for the shortcut, is refused, so
        // that rounding is done in one place only, the full form.
        if (!whole)
            return false;
        *result = {QuickValue::Real, 0, *whole, {}};
        return true;
    }));

// ZQ_UDZIAL(amount, percent): a cost-centre share in whole grosze, half away from zero.
const SqlFunctionRegistrar share({QStringLiteral("ZQ_UDZIAL"), 2,
                                  [](const QVariantList &args) -> QVariant {
                                      // Either argument missing makes the share unknown, so the
                                      // answer is NULL and not 0.
                                      if (args.value(0).isNull() || args.value(1).isNull())
                                          return {};
                                      // Both numbers become integers: the amount in grosze, the
                                      // percent in hundredths of a percent. Their product is then
                                      // 10000 times the share in grosze.
                                      const qint64 g = Decimal::fromVariant(args.value(0)).unitsAt(2);
                                      const qint64 q = Decimal::fromVariant(args.value(1)).unitsAt(2);
                                      // The sign is set aside because integer division cuts toward
                                      // zero, so adding 5000 rounds properly only a positive
                                      // product. For -0.05 at 50%: 5 * 5000 + 5000 = 30000,
                                      // divided by 10000 is 3, and the sign makes it -0.03. This
                                      // counts on a percent that is not negative and a product
                                      // that fits 64 bits. The PostgreSQL text repeats the same
                                      // arithmetic and must change along with it.
                                      const qint64 units = (g < 0 ? -1 : 1) * ((std::llabs(g) * q + 5000) / 10000);
                                      return Decimal::fromUnits(units, 2).toString().toDouble();
                                  },
                                  QStringLiteral("CREATE OR REPLACE FUNCTION ZQ_UDZIAL(a NUMERIC, p NUMERIC) RETURNS NUMERIC LANGUAGE plpgsql "
                                                 "IMMUTABLE AS $$ DECLARE g BIGINT; q BIGINT; BEGIN IF a IS NULL OR p IS NULL THEN RETURN NULL; "
                                                 "END IF; g := ROUND(a * 100); q := ROUND(p * 100); "
                                                 "RETURN ROUND(CAST(CASE WHEN g < 0 THEN -1 ELSE 1 END * ((abs(g) * q + 5000) / 10000) AS NUMERIC) / 100, 2); END $$")});

// KB_OkresTelvoaZDaty(day): the period of a date, the 2nd of its month.
std::optional<int> periodOf(int dayNumber)
{
    int year = 0, month = 0, day = 0;
    // A number that does not split into a date has no period, which both callers below turn into
    // NULL.
    if (!Date::split(dayNumber, &year, &month, &day))
        return std::nullopt;
    return Date::fromYmd(year, month, 2);
}

const SqlFunctionRegistrar period(withQuickForm(
    {QStringLiteral("KB_OkresTelvoaZDaty"), 1,
     [](const QVariantList &args) -> QVariant {
         if (args.value(0).isNull())
             return {};
         // The PostgreSQL text reaches the same day by arithmetic, with 36163 as the number of
         // 1900-01-01: day 36177 is 15 January 1900, its month begins at 36163, and adding 1 gives
         // 36164. The two must stay on the same day numbering.
         const auto period = periodOf(args.value(0).toInt());
         return period ? QVariant(*period) : QVariant();
     },
     QStringLiteral("CREATE OR REPLACE FUNCTION KB_OkresTelvoaZDaty(d BIGINT) RETURNS INTEGER LANGUAGE plpgsql "
                    "IMMUTABLE AS $$ BEGIN IF d IS NULL OR d <= 0 THEN RETURN NULL; END IF; "
                    "RETURN (CAST(date_trunc('month', DATE '1900-01-01' + CAST(d - 36163 AS INTEGER)) AS DATE) "
                    "- DATE '1900-01-01') + 36163 + 1; END $$")},
    [](const QuickValue *args, int, QuickValue *result, std::string &) {
        if (args[0].kind == QuickValue::Null)
            return true;
        // Text, a real or a day beyond int goes the full way, as QVariant reads it.
        if (args[0].kind != QuickValue::Integer || args[0].integer < INT_MIN || args[0].integer > INT_MAX)
            return false;
        // When there is no period the result is left untouched and the call still counts as
        // answered; the full form would give NULL as well.
        if (const auto period = periodOf(int(args[0].integer)))
            *result = {QuickValue::Integer, *period, 0, {}};
        return true;
    }));

// The account of a source's analytic value (kind MAG, MGS, KAS, RNK, KAT):
// QJS_ANALITYKA holds it whole ("330-1") or as the analytic part only.
const char *const kAnalyticValueSql =
    "SELECT A.KONTO FROM QJS_ANALITYKA A JOIN QJD_RODZAJ_ANALITYKI R ON R.ID_RODZAJU_ANALITYKI = A.ID_RODZAJU_ANALITYKI "
    "JOIN QJD_WARTOSC_ANALITYKI V ON V.ID_WARTOSCI_ANALITYKI = A.ID_WARTOSCI_ANALITYKI "
    "WHERE A.ID_QJ_ZRDANYCH = ? AND A.ID_LATA_OBROT = ? AND UPPER(TRIM(R.KOD)) = ? AND TRIM(V.ID_WARTOSCI_IMP) = ? "
    "AND COALESCE(TRIM(A.KONTO), '') <> '' ORDER BY A.ID_ANALITYKI LIMIT 1";

// The analytic account of a template: the last "x" becomes the code of the
// kind's object (contractor, payer, employee, office), or the account kept
// for the source's warehouse, cash desk, bank account or category; without
// one the template stays as it is, so the check shows it as unresolved.
QVariant analyticAccount(void *connection, const QVariantList &args, int kindIndex)
{
    // Called with kindIndex 6 or 7. Positions are fixed by the parameter lists of the two
    // registrations below, and a missing position reads as a null value through args.value.
    const QString account = args.value(0).toString();
    if (args.value(0).isNull())
        return {};
    // Trimmed and in capitals, to match the keys of the tables below and the UPPER(TRIM()) of the
    // query.
    const QString kind = args.value(kindIndex).toString().trimmed().toUpper();
    const int base = kindIndex - 6; // 0 for the 15-argument form, 1 for the 16-argument one
    // Searched from the end and in either case, so of several marks only the last is replaced:
    // "201-x-x" with code 57 becomes "201-x-57".
    const int at = account.lastIndexOf(QLatin1Char('x'), -1, Qt::CaseInsensitive);
    if (at < 0)
        return account;
    // Contractor and payer stand before the kind, so their positions are the same in both forms.
    // The positions in the other two tables come after it and are shifted by base: the employee is
    // argument 11 in the short form and 12 in the long one.
    static const QHash<QString, int> codes{{QStringLiteral("KON"), 3}, {QStringLiteral("PLA"), 4}};
    static const QHash<QString, int> objects{{QStringLiteral("PRA"), 11}, {QStringLiteral("URZ"), 12}};
    static const QHash<QString, int> values{{QStringLiteral("MAG"), 7}, {QStringLiteral("MGS"), 8}, {QStringLiteral("KAS"), 9},
                                            {QStringLiteral("RNK"), 10}, {QStringLiteral("KAT"), 13}};
    // Stays null for a kind found in none of the tables, and the template is then returned
    // unchanged at the end.
    QVariant code;
    if (codes.contains(kind))
        code = args.value(codes.value(kind));
    else if (objects.contains(kind))
        code = args.value(objects.value(kind) + base);
    if (values.contains(kind)) {
        const QVariant value = args.value(values.value(kind) + base);
        // Zero means no object, just as null does, and so does a text that is not a number, since
        // it converts to 0. Returning here also spares the query.
        if (value.isNull() || value.toLongLong() == 0)
            return account;
        // The value is passed as text because the query compares it with the trimmed
        // ID_WARTOSCI_IMP. The order of the bound values, source, year, kind, value, follows the
        // question marks in kAnalyticValueSql.
        const QString kept = sqliteScalar(connection, kAnalyticValueSql,
                                          {args.value(14 + base), args.value(1), kind, QString::number(value.toLongLong())})
                                 .toString()
                                 .trimmed();
        if (kept.isEmpty())
            return account;
        const QString prefix = account.left(at);
        // For the template "330-x" a kept "330-1" is used as it is, and a kept "1" is put after
        // the prefix; both give "330-1". Unlike the code branch below, nothing that follows the
        // "x" in the template is carried over.
        return kept.startsWith(prefix) ? kept : prefix + kept;
    }
    if (code.isNull() || code.toLongLong() == 0)
        return account;
    // Only the one character is replaced and the rest of the template stays: "201-x-1" with code
    // 57 becomes "201-57-1".
    return account.left(at) + QString::number(code.toLongLong()) + account.mid(at + 1);
}

// The same for a contractor's, payer's, employee's or office's code, from
// the engine's own bytes; a kind kept in a table (or anything unusual) goes
// the full way.
bool quickAnalyticAccount(const QuickValue *args, int kindIndex, QuickValue *result, std::string &buffer)
{
    // A null account decides the answer by itself, so it is tested before the other types.
    if (args[0].kind == QuickValue::Null)
        return true;
    // A null kind also goes the full way, where it is read as an empty kind.
    if (args[0].kind != QuickValue::Text || args[kindIndex].kind != QuickValue::Text)
        return false;
    const std::string_view account = args[0].text;
    std::string_view kind = args[kindIndex].text;
    // Only spaces and tabs are trimmed here. QString trims further characters too, and the loop
    // below turns those away instead of treating them differently.
    while (!kind.empty() && (kind.front() == ' ' || kind.front() == '\t'))
        kind.remove_prefix(1);
    while (!kind.empty() && (kind.back() == ' ' || kind.back() == '\t'))
        kind.remove_suffix(1);
    std::string upper;
    for (const char c : kind) {
        // Line breaks and the like might need trimming, and a byte from 0x80 up may belong to a
        // letter or space outside ASCII. Capitals are made here by plain ASCII arithmetic, so such
        // a kind is left to QString.
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\n' || c == '\r' || c == '\v' || c == '\f')
            return false;
        upper += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    }
    // A byte search is enough in UTF-8, where no part of a longer character equals an ASCII
    // letter.
    const size_t at = account.find_last_of("xX");
    const int base = kindIndex - 6;
    // These positions repeat the tables in analyticAccount and have to change together with them,
    // including which ones are shifted by base.
    int codeIndex = -1;
    if (upper == "KON")
        codeIndex = 3;
    else if (upper == "PLA")
        codeIndex = 4;
    else if (upper == "PRA")
        codeIndex = 11 + base;
    else if (upper == "URZ")
        codeIndex = 12 + base;
    else if (upper == "MAG" || upper == "MGS" || upper == "KAS" || upper == "RNK" || upper == "KAT")
        return false;
    // An unknown kind takes a default value in place of an argument; the temporary lives as long
    // as the reference does. A code held as text or as a real is turned away next, because the
    // full form converts those.
    const QuickValue &code = codeIndex >= 0 ? args[codeIndex] : QuickValue{};
    if (code.kind != QuickValue::Null && code.kind != QuickValue::Integer)
        return false;
    result->kind = QuickValue::Text;
    if (at == std::string_view::npos || code.kind == QuickValue::Null || code.integer == 0) {
        // The template is answered as it came, without a copy into the buffer.
        result->text = account;
        return true;
    }
    // A 64-bit integer needs at most 20 characters, sign included, so 24 are always enough and the
    // result of to_chars needs no check.
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, code.integer);
    // Built in the caller's buffer rather than in a local string, which would be gone once this
    // function returns while the result still has to be read.
    buffer.assign(account.substr(0, at)).append(digits, written.ptr).append(account.substr(at + 1));
    result->text = buffer;
    return true;
}

// The PostgreSQL twin of analyticAccount, which must follow the same steps. It finds the last "x"
// by searching the reversed text: in "330-x-1" it is third from the end, so p = 7 - 3 + 1 = 5,
// counted from 1, and the prefix is the first p - 1 = 4 characters, "330-". The body uses its
// arguments by name, so the declaration that wraps it must keep those names.
const char *const kAnalyticBody =
    "DECLARE kod BIGINT; wartosc BIGINT; p INTEGER; konto_wartosci TEXT; BEGIN "
    "IF konto IS NULL THEN RETURN NULL; END IF; "
    "p := strpos(reverse(lower(konto)), 'x'); "
    "IF p = 0 THEN RETURN konto; END IF; "
    "p := length(konto) - p + 1; "
    "wartosc := CASE UPPER(TRIM(rodzaj)) WHEN 'MAG' THEN magazyn WHEN 'MGS' THEN magazyn2 WHEN 'KAS' THEN kasa "
    "WHEN 'RNK' THEN rachunek WHEN 'KAT' THEN kategoria ELSE NULL END; "
    "IF UPPER(TRIM(rodzaj)) IN ('MAG', 'MGS', 'KAS', 'RNK', 'KAT') THEN "
    "  IF wartosc IS NULL OR wartosc = 0 THEN RETURN konto; END IF; "
    "  SELECT TRIM(A.KONTO) INTO konto_wartosci FROM QJS_ANALITYKA A "
    "    JOIN QJD_RODZAJ_ANALITYKI R ON R.ID_RODZAJU_ANALITYKI = A.ID_RODZAJU_ANALITYKI "
    "    JOIN QJD_WARTOSC_ANALITYKI V ON V.ID_WARTOSCI_ANALITYKI = A.ID_WARTOSCI_ANALITYKI "
    "    WHERE A.ID_QJ_ZRDANYCH = zrodlo AND A.ID_LATA_OBROT = rok AND UPPER(TRIM(R.KOD)) = UPPER(TRIM(rodzaj)) "
    "    AND TRIM(V.ID_WARTOSCI_IMP) = wartosc::text AND COALESCE(TRIM(A.KONTO), '') <> '' ORDER BY A.ID_ANALITYKI LIMIT 1; "
    "  IF konto_wartosci IS NULL THEN RETURN konto; END IF; "
    "  IF left(konto_wartosci, p - 1) = substr(konto, 1, p - 1) THEN RETURN konto_wartosci; END IF; "
    "  RETURN substr(konto, 1, p - 1) || konto_wartosci; "
    "END IF; "
    "kod := CASE UPPER(TRIM(rodzaj)) WHEN 'KON' THEN kontrahent WHEN 'PLA' THEN platnik WHEN 'PRA' THEN pracownik "
    "WHEN 'URZ' THEN urzad ELSE NULL END; "
    "IF kod IS NULL OR kod = 0 THEN RETURN konto; END IF; "
    "RETURN substr(konto, 1, p - 1) || kod::text || substr(konto, p + 1); END";

// A function that looks rows up: C++ reading the SQLite connection, PL/pgSQL on PostgreSQL.
SqlFunction readerFunction(const char *name, int arguments, SqliteReader reader, const QString &postgres)
{
    // Fills in the reader and not the plain form, because these functions need the open connection
    // to run their own query. The PostgreSQL text is a separate implementation of the same rule,
    // so a change to one side has to be made on the other.
    SqlFunction f;
    f.name = QString::fromLatin1(name);
    f.argumentCount = arguments;
    f.sqliteReader = std::move(reader);
    f.postgres = postgres;
    return f;
}

// Counted from 0, these parameters are the positions analyticAccount relies on: contractor 3,
// payer 4, kind 6, warehouses 7 and 8, cash desk 9, bank account 10, employee 11, office 12,
// category 13, source 14. Moving one breaks the lookup without any compile error.
const SqlFunctionRegistrar analytic15(withQuickForm(readerFunction(
    "KB_LusorUstalAnalityke", 15,
    [](void *connection, const QVariantList &args) { return analyticAccount(connection, args, 6); },
    QStringLiteral("CREATE OR REPLACE FUNCTION KB_LusorUstalAnalityke(konto TEXT, rok BIGINT, firma BIGINT, kontrahent BIGINT, "
                   "platnik BIGINT, znacznik BIGINT, rodzaj TEXT, magazyn BIGINT, magazyn2 BIGINT, kasa BIGINT, rachunek BIGINT, "
                   "pracownik BIGINT, urzad BIGINT, kategoria BIGINT, zrodlo BIGINT) RETURNS TEXT LANGUAGE plpgsql STABLE AS $$ ")
        + QLatin1String(kAnalyticBody) + QStringLiteral(" $$")),
    [](const QuickValue *args, int, QuickValue *result, std::string &buffer) { return quickAnalyticAccount(args, 6, result, buffer); }));

// The first letter of the card kind (K, P, R, U) kept by the account's synthetic account.
const char *const kCardKindSql = "SELECT SUBSTR(TRIM(SYMBOL_KARTOTEKI), 1, 1) FROM WARTOSCI_KONT WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ? "
                                 "AND NR_KONTA = ?";

// The 16-argument form has a mode before the kind; mode 1 asks which kind of
// cards the synthetic account keeps.
const SqlFunctionRegistrar analytic16(readerFunction(
    "KB_LusorUstalAnalityke", 16,
    [](void *connection, const QVariantList &args) -> QVariant {
        if (args.value(6).toInt() == 1) {
            // The synthetic account is what stands before the first dash, so "201-57" is looked up
            // as "201"; an account without a dash is used whole.
            const QString synthetic = args.value(0).toString().section(QLatin1Char('-'), 0, 0).trimmed();
            return sqliteScalar(connection, kCardKindSql, {args.value(2), args.value(1), synthetic}).toString();
        }
        // With the kind at 7, every position after it is one higher. The PostgreSQL text drops the
        // mode and calls the 15-argument function instead, so that one has to exist in the
        // database when this one runs.
        return analyticAccount(connection, args, 7);
    },
    QStringLiteral("CREATE OR REPLACE FUNCTION KB_LusorUstalAnalityke(konto TEXT, rok BIGINT, firma BIGINT, kontrahent BIGINT, "
                   "platnik BIGINT, znacznik BIGINT, tryb BIGINT, rodzaj TEXT, magazyn BIGINT, magazyn2 BIGINT, kasa BIGINT, "
                   "rachunek BIGINT, pracownik BIGINT, urzad BIGINT, kategoria BIGINT, zrodlo BIGINT) RETURNS TEXT LANGUAGE plpgsql "
                   "STABLE AS $$ DECLARE k TEXT; BEGIN IF tryb = 1 THEN SELECT SUBSTR(TRIM(W.SYMBOL_KARTOTEKI), 1, 1) INTO k "
                   "FROM WARTOSCI_KONT W WHERE W.ID_FIRMY = firma AND W.ID_LATA_OBROT = rok "
                   "AND W.NR_KONTA = TRIM(split_part(konto, '-', 1)); RETURN COALESCE(k, ''); END IF; "
                   "RETURN KB_LusorUstalAnalityke(konto, rok, firma, kontrahent, platnik, znacznik, rodzaj, magazyn, magazyn2, kasa, "
                   "rachunek, pracownik, urzad, kategoria, zrodlo); END $$")));

// ZQ_KONTO_WALUTOWE(firm, year, account): 1 when the account's synthetic account is kept in a currency.
const SqlFunctionRegistrar currencyAccount(readerFunction(
    "ZQ_KONTO_WALUTOWE", 3,
    [](void *connection, const QVariantList &args) -> QVariant {
        // No account means no currency account: the answer is 0, not NULL, and no query is run.
        if (args.value(2).isNull())
            return 0;
        const QString synthetic = args.value(2).toString().section(QLatin1Char('-'), 0, 0).trimmed();
        // MAX without grouping gives one row even when nothing matches, and COALESCE turns its
        // NULL into 0, so an unknown account counts as not kept in a currency.
        return sqliteScalar(connection,
                            "SELECT COALESCE(MAX(CZY_WALUTOWE), 0) FROM KONTA_SYNT WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ? "
                            "AND CAST(NR_KONTA_SYN AS TEXT) = ?",
                            {args.value(0), args.value(1), synthetic});
    },
    QStringLiteral("CREATE OR REPLACE FUNCTION ZQ_KONTO_WALUTOWE(firma BIGINT, rok BIGINT, konto TEXT) RETURNS INTEGER "
                   "LANGUAGE plpgsql STABLE AS $$ DECLARE w INTEGER; BEGIN IF konto IS NULL THEN RETURN 0; END IF; "
                   "SELECT COALESCE(MAX(CAST(S.CZY_WALUTOWE AS INTEGER)), 0) INTO w FROM KONTA_SYNT S WHERE S.ID_FIRMY = firma "
                   "AND S.ID_LATA_OBROT = rok AND CAST(S.NR_KONTA_SYN AS TEXT) = TRIM(split_part(konto, '-', 1)); "
                   "RETURN w; END $$")));

// KB_LusorUstalKontoOdchylki(source, code): the account the source keeps for a kind of rounding deviation.
const SqlFunctionRegistrar deviationAccount(readerFunction(
    "KB_LusorUstalKontoOdchylki", 2,
    [](void *connection, const QVariantList &args) -> QVariant {
        // The code matches whatever its case and outer spaces. A null source or code equals no
        // row, so nothing is found for it.
        return sqliteScalar(connection,
                            "SELECT KONTO FROM QJ_KONTA_ODCHYLEK WHERE ID_QJ_ZRDANYCH = ? AND UPPER(TRIM(KOD)) = UPPER(TRIM(?))",
                            {args.value(0), args.value(1)});
    },
    QStringLiteral("CREATE OR REPLACE FUNCTION KB_LusorUstalKontoOdchylki(zrodlo BIGINT, rodzaj_odchylki TEXT) RETURNS TEXT "
                   "LANGUAGE plpgsql STABLE AS $$ DECLARE k TEXT; BEGIN SELECT O.KONTO INTO k FROM QJ_KONTA_ODCHYLEK O "
                   "WHERE O.ID_QJ_ZRDANYCH = zrodlo AND UPPER(TRIM(O.KOD)) = UPPER(TRIM(rodzaj_odchylki)); RETURN k; END $$")));

// fn_qj_ZwrocKursWaluty(bank, currency, day, kind): the bank's last rate on or
// before the day; kind 1 buying, 2 selling, 3 average; another kind gives NULL.
const SqlFunctionRegistrar exchangeRate(readerFunction(
    "fn_qj_ZwrocKursWaluty", 4,
    [](void *connection, const QVariantList &args) -> QVariant {
        // One statement for each rate, because a column name cannot be bound as a parameter; their
        // order must follow the kinds 1, 2, 3. The row is chosen by date alone: with rates on days
        // 100 and 105, day 104 takes the rate of day 100, however old it is.
        static const char *const sql[] = {
            "SELECT KURS_ZAKUPU FROM QJ_KURSY_WALUT WHERE NR_BANKU = ? AND UPPER(TRIM(SYM_WALUTY)) = UPPER(TRIM(?)) AND DATA <= ? "
            "ORDER BY DATA DESC LIMIT 1",
            "SELECT KURS_SPRZEDAZY FROM QJ_KURSY_WALUT WHERE NR_BANKU = ? AND UPPER(TRIM(SYM_WALUTY)) = UPPER(TRIM(?)) AND DATA <= ? "
            "ORDER BY DATA DESC LIMIT 1",
            "SELECT KURS_SREDNI FROM QJ_KURSY_WALUT WHERE NR_BANKU = ? AND UPPER(TRIM(SYM_WALUTY)) = UPPER(TRIM(?)) AND DATA <= ? "
            "ORDER BY DATA DESC LIMIT 1"};
        const int kind = args.value(3).toInt();
        // The range test has to come before the array is indexed with kind - 1. A null bank,
        // currency or day would match no row anyway, so the answer is NULL without a query.
        if (kind < 1 || kind > 3 || args.value(0).isNull() || args.value(1).isNull() || args.value(2).isNull())
            return {};
        return sqliteScalar(connection, sql[kind - 1], {args.value(0), args.value(1), args.value(2)});
    },
    QStringLiteral("CREATE OR REPLACE FUNCTION fn_qj_ZwrocKursWaluty(bank BIGINT, waluta TEXT, dzien BIGINT, rodzaj BIGINT) "
                   "RETURNS NUMERIC LANGUAGE plpgsql STABLE AS $$ DECLARE k NUMERIC; BEGIN "
                   "SELECT CASE rodzaj WHEN 1 THEN R.KURS_ZAKUPU WHEN 2 THEN R.KURS_SPRZEDAZY WHEN 3 THEN R.KURS_SREDNI END INTO k "
                   "FROM QJ_KURSY_WALUT R WHERE R.NR_BANKU = bank AND UPPER(TRIM(R.SYM_WALUTY)) = UPPER(TRIM(waluta)) "
                   "AND R.DATA <= dzien ORDER BY R.DATA DESC LIMIT 1; RETURN k; END $$")));

} // namespace

} // namespace server
