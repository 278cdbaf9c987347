// The server side of the text import of master data: one buffered row of the
// user per call is matched with the firm's records on the columns the user
// chose, then added, overwritten or left, and the outcome is kept in the row's
// STATUS (1 added, 2 updated, 0 skipped) and in KOMUNIKAT under the run's context.
#include "server/Procedures.h"

#include "platform/sql/SqlError.h"

namespace server {

using platform::sql::Database;
using platform::sql::SqlError;

namespace {

// Describes one sort of master data, so that importRow can serve them all. Its strings are put
// into the SQL text as names, not bound, and so must remain constants of this file.
struct Kind {
    const char *buffer;    // the user's buffer table
    const char *table;     // the firm's table
    const char *id;        // the firm table's id column
    const char *context;   // of the remarks
    const char *what;      // "kontrahent" in a remark
    // Each name must exist in both tables, since the same list reads the buffer row and writes the
    // firm's record.
    QStringList columns;   // copied from the buffer row
    // Flag i is argument 5 + i of the call; each name must also be among the columns, or its value
    // is empty and matches nothing.
    QStringList matches;   // match flags, in the order of the call
    const char *code = nullptr; // a code unique in the firm, given anew when taken
};

const QString kError = QStringLiteral("Błąd"), kWarning = QStringLiteral("Ostrzeżenie"), kInfo = QStringLiteral("Informacja");

// "123-456-78-90" becomes "1234567890"; text without digits becomes empty.
QString digitsOf(const QString &text)
{
    QString digits;
    for (QChar c : text)
        if (c.isDigit())
            digits += c;
    return digits;
}

// The row ends in one of three ways: skipped when several records match or when one matches and
// overwriting is off, updated when one matches and overwriting is on, added when none matches or
// no column was chosen. Each of them sets the row's STATUS, so a new way out must do so too.
Rows importRow(ProcedureCall &call, const Kind &kind)
{
    Database &db = call.db();
    const qint64 firm = call.integer(0), user = call.integer(1), row = call.integer(2), overwrite = call.integer(4);
    const QString buffer = QLatin1String(kind.buffer), table = QLatin1String(kind.table);

    // The buffer's id column is its table name with ID_ in front, which is why one marker serves
    // both. The user is part of the condition, so a row id of another user is not found.
    const auto found = db.select(QStringLiteral("SELECT NR_LINII, %1 FROM %2 WHERE ID_%2 = ? AND ID_UZYTKOWNIKA = ?")
                                     .arg(kind.columns.join(QStringLiteral(", ")), buffer),
                                 {row, user});
    if (found.isEmpty())
        throw SqlError(QStringLiteral("W buforze importu nie ma wiersza nr %1 użytkownika %2.").arg(row).arg(user));
    const QString line = found.value(0, 0).toString();
    QVariantMap value;
    // Column 0 of the result is the line number, hence the shift by one.
    for (int i = 0; i < kind.columns.size(); ++i)
        value[kind.columns[i]] = found.value(0, i + 1);
    // NIPL is derived from NIP, whatever the buffer holds in it: the digits alone, at most ten.
    // Only contractors have this column.
    if (value.contains(QStringLiteral("NIPL")))
        value[QStringLiteral("NIPL")] = digitsOf(value[QStringLiteral("NIP")].toString()).left(10);
    // Names the record in the remarks; employees have no NAZWA, so their surname is used.
    const QString object = value.value(QStringLiteral("NAZWA"), value.value(QStringLiteral("NAZWISKO"))).toString();

    auto remark = [&](const QString &category, const QString &text) {
        db.exec(QStringLiteral("INSERT INTO KOMUNIKAT (ID_UZYTKOWNIKA, KONTEKST, TEKST1, TEKST2, TEKST3, TEKST6, ID_ZASOBU) "
                               "VALUES (?, ?, ?, ?, ?, ?, 0)"),
                {user, QLatin1String(kind.context), line, object, text, category});
    };
    auto setStatus = [&](int status) {
        db.exec(QStringLiteral("UPDATE %1 SET STATUS = ? WHERE ID_%1 = ?").arg(buffer), {status, row});
    };

    // The chosen columns must all agree; an empty value agrees with nothing.
    QStringList conditions;
    // The firm comes first because ID_FIRMY is the first placeholder of the search below; the
    // matched values follow in the order of their conditions.
    QVariantList arguments{firm};
    for (int i = 0; i < kind.matches.size(); ++i) {
        if (call.integer(5 + i) != 1)
            continue;
        const QString column = kind.matches[i];
        QVariant wanted = value.value(column);
        QString compared = column;
        // Tax numbers are compared by their digits, so "123-456-78-90" finds a record stored as
        // "1234567890" in NIPL.
        if (column == QLatin1String("NIP") && value.contains(QStringLiteral("NIPL"))) {
            compared = QStringLiteral("NIPL");
            wanted = value.value(QStringLiteral("NIPL"));
        }
        // A false condition makes the whole AND fail, so a row with an empty chosen column matches
        // no record and is added as new. No argument is appended, which keeps values and
        // placeholders in step. "0" counts as empty, as in a code that was not given.
        if (wanted.toString().trimmed().isEmpty() || wanted.toString() == QLatin1String("0")) {
            conditions << QStringLiteral("1 = 0");
            continue;
        }
        // Text is compared without regard to case, and the buffer's value is trimmed; other types
        // are compared as they are.
        if (wanted.typeId() == QMetaType::QString) {
            conditions << QStringLiteral("UPPER(%1) = UPPER(?)").arg(compared);
            arguments << wanted.toString().trimmed();
        } else {
            conditions << QStringLiteral("%1 = ?").arg(compared);
            arguments << wanted;
        }
    }
    const QStringList stored = kind.columns;
    // With no column chosen there would be nothing to match on but the firm, so the search is left
    // out and the row is added.
    if (!conditions.isEmpty()) {
        // Two rows are enough to tell a single match from an ambiguous one.
        const auto matched = db.select(QStringLiteral("SELECT %1 FROM %2 WHERE ID_FIRMY = ? AND %3 LIMIT 2")
                                           .arg(QLatin1String(kind.id), table, conditions.join(QStringLiteral(" AND "))),
                                       arguments);
        if (matched.size() > 1) {
            setStatus(0);
            remark(kWarning, QStringLiteral("W firmie jest więcej niż jeden pasujący %1; wiersz pominięto.").arg(QLatin1String(kind.what)));
            return {};
        }
        if (matched.size() == 1) {
            if (overwrite != 1) {
                setStatus(0);
                remark(kInfo, QStringLiteral("Rekord uzgodniony z istniejącym - pominięty."));
                return {};
            }
            QStringList assignments;
            QVariantList values;
            // Every other column is overwritten, also where the buffer's value is empty.
            for (const QString &column : stored) {
                if (kind.code && column == QLatin1String(kind.code))
                    continue; // the code of a matched record stays
                assignments << column + QStringLiteral(" = ?");
                values << value.value(column);
            }
            // The record id is bound last, as its placeholder stands in the WHERE after the
            // assignments.
            values << matched.value(0, 0);
            db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                        .arg(table, assignments.join(QStringLiteral(", ")), QLatin1String(kind.id)),
                    values);
            setStatus(2);
            remark(kInfo, QStringLiteral("Rekord uzgodniony z istniejącym - zaktualizowany."));
            return {};
        }
    }

    if (kind.code) {
        const QString code = QLatin1String(kind.code);
        const qint64 wanted = value.value(code).toLongLong();
        // A missing, negative or non-numeric code counts as taken, and the database is not asked.
        const bool taken = wanted <= 0
                           || !db.select(QStringLiteral("SELECT 1 FROM %1 WHERE ID_FIRMY = ? AND %2 = ?").arg(table, code),
                                         {firm, wanted})
                                   .isEmpty();
        if (taken) {
            // With codes 1, 2 and 7 in the firm, a row asking for 2 gets 8 and a warning; a row
            // without a code gets 8 with no remark. The first record of a firm gets 1.
            const qint64 next =
                db.scalar(QStringLiteral("SELECT COALESCE(MAX(%1), 0) + 1 FROM %2 WHERE ID_FIRMY = ?").arg(code, table), {firm})
                    .toLongLong();
            // Written back into the map because the INSERT below takes its values from there.
            value[code] = next;
            if (wanted > 0)
                remark(kWarning, QStringLiteral("Kod %1 jest już zajęty; nadano kod %2.").arg(wanted).arg(next));
        }
    }
    QStringList placeholders;
    QVariantList values{firm};
    for (const QString &column : stored) {
        placeholders << QStringLiteral("?");
        values << value.value(column);
    }
    db.exec(QStringLiteral("INSERT INTO %1 (ID_FIRMY, %2) VALUES (?, %3)")
                .arg(table, stored.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", "))),
            values);
    setStatus(1);
    return {};
}

QStringList names(std::initializer_list<const char *> list)
{
    QStringList result;
    for (const char *name : list)
        result << QString::fromLatin1(name);
    return result;
}

// Built on the first call and kept, so the registrars below can use it while the statics of this
// file are still being set up.
const Kind &contractors()
{
    static const Kind kind{"QJ_TXT_KONTRAHENT", "KONTRAHENT", "ID_KONTRAHENTA", "import_txt_kontrah", "kontrahent",
                           names({"SYM_KRAJU", "NAZWA", "NAZWA_PELNA", "ODBIORCA", "DOSTAWCA", "NIP", "NIPL", "REGON",
                                  "PLATNIK_VAT", "KOD_KONTRAHENTA", "KOD_POCZTOWY", "MIEJSCOWOSC", "ULICA_LOKAL", "ADRES_WWW"}),
                           names({"KOD_KONTRAHENTA", "NAZWA", "NIP"}), "KOD_KONTRAHENTA"};
    return kind;
}

const Kind &employees()
{
    static const Kind kind{"QJ_TXT_PRACOWNIK", "PRACOWNIK", "ID_PRACOWNIKA", "import_txt_prac", "pracownik",
                           names({"KOD_PRACOWNIKA", "NAZWISKO", "NAZWISKO_RODOWE", "IMIE_1", "IMIE_2", "IMIE_OJCA",
                                  "IMIE_MATKI", "MIEJSCE_URODZ", "DATA_URODZENIA", "PLEC", "PESEL", "NIP", "DOWOD",
                                  "DATA_WYDANIA", "NR_EWIDENCYJNY"}),
                           names({"KOD_PRACOWNIKA", "NR_EWIDENCYJNY", "PESEL"}), "KOD_PRACOWNIKA"};
    return kind;
}

// No code is given, so importRow never assigns a new number, and an update overwrites NRINWENT
// too.
const Kind &assets()
{
    static const Kind kind{"QJ_TXT_MAJATEK", "MAJATEK", "ID_MAJATEK", "import_txt_majatek", "środek trwały",
                           names({"NRINWENT", "TYP", "NAZWA", "DPRZYJ", "DZAKUP"}), names({"NRINWENT", "NAZWA"})};
    return kind;
}

// Five fixed parameters, then a flag per match column, which is why importRow counts flags from 5.
// For contractors argument 5 is wg_kod_kontrahenta, 6 wg_nazwa and 7 wg_nip.
QStringList parameters(const Kind &kind)
{
    QStringList p = names({"id_firmy", "id_uzytkownika", "id_wiersza", "lp", "nadpisz"});
    for (const QString &match : kind.matches)
        p << QStringLiteral("wg_") + match.toLower();
    return p;
}

const ProcedureRegistrar contractorProcedure(
    {QStringLiteral("pr_txt_ImportKontrah"), parameters(contractors()), [](ProcedureCall &c) { return importRow(c, contractors()); }});
const ProcedureRegistrar employeeProcedure(
    {QStringLiteral("pr_txt_ImportPrac"), parameters(employees()), [](ProcedureCall &c) { return importRow(c, employees()); }});
const ProcedureRegistrar assetProcedure(
    {QStringLiteral("pr_txt_ImportMajatek"), parameters(assets()), [](ProcedureCall &c) { return importRow(c, assets()); }});

} // namespace

} // namespace server
