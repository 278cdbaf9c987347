/*
 * Creates an example posting schema for a data source, and offers two checks that a caller can run
 * beforehand. Creation first adds the ledger document types, journals and links that the firm
 * lacks, then inserts the schema row and one row for each document type of the source, and last
 * hands the new ids to the filler for the definitions. That order matters, because the filler
 * looks up the dictionary rows and updates the type rows. The shared dictionary table drives the
 * checks, the creation and the built-in filler alike. Progress is reported as message rows that
 * each run clears for its user before writing new ones.
 */
#include "ExampleSchema.h"

#include "server/Procedures.h"

namespace server {

namespace {

using platform::sql::Database;
using platform::sql::SqlError;

// Marks this procedure's rows in KOMUNIKAT for both clearing and writing. fillExampleDefinitions
// writes the same text as a literal, so the two must change together.
const QString kContext = QStringLiteral("HX_ZAKL_SCH");

// The static is created at the first call, so a filler can be set even while other files' static
// objects are still being constructed. An empty function means the built-in filler.
ExampleSchemaFiller &filler()
{
    static ExampleSchemaFiller f;
    return f;
}

struct SourceRow {
    int firm = 0;
};

// Throws when the source does not exist, and also when its firm is NULL, since both arrive here as
// a null value.
SourceRow sourceRow(Database &db, qint64 source)
{
    const QVariant firm = db.scalar(QStringLiteral("SELECT ID_FIRMY FROM QJ_ZRDANYCH WHERE ID_QJ_ZRDANYCH = ?"), {source});
    if (firm.isNull())
        throw SqlError(QStringLiteral("Źródło danych o identyfikatorze %1 nie istnieje.").arg(source));
    return {firm.toInt()};
}

// NULL when the firm has no type with this user symbol; of several the lowest id counts. The
// built-in filler repeats this condition in its own statement.
QVariant typeId(Database &db, int firm, const ExampleDictionaryEntry &entry)
{
    return db.scalar(QStringLiteral("SELECT MIN(ID_TYP_DOK) FROM TYP_DOK WHERE ID_FIRMY = ? AND SYM_TYP_DOK_UZ = ?"),
                     {firm, QString::fromLatin1(entry.typeSymbol)});
}

// Journals belong to one year, so a firm complete for last year can still lack them for the new
// one.
QVariant journalId(Database &db, int firm, qint64 year, const ExampleDictionaryEntry &entry)
{
    return db.scalar(QStringLiteral("SELECT MIN(ID_PACZKA) FROM PACZKA WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ? AND KOD_PACZKI = ?"),
                     {firm, year, QString::fromLatin1(entry.journalCode)});
}

// The parameters are not in column order: place goes to TEKST1, text to TEKST2 and severity to
// TEKST6.
void message(Database &db, qint64 user, const QString &severity, const QString &place, const QString &text)
{
    db.exec(QStringLiteral("INSERT INTO KOMUNIKAT (ID_UZYTKOWNIKA, KONTEKST, TEKST1, TEKST2, TEKST6, ID_ZASOBU) "
                           "VALUES (?, ?, ?, ?, ?, 0)"),
            {user, kContext, place, text, severity});
}

// "0" when accounts are already assigned to the source's analytic values.
Rows checkAccounts(ProcedureCall &call)
{
    // Called only for its exception, so that an unknown source is an error and not a "1" for no
    // accounts.
    sourceRow(call.db(), call.integer(0));
    const int assigned = call.db()
                             .scalar(QStringLiteral("SELECT COUNT(*) FROM QJS_ANALITYKA WHERE ID_QJ_ZRDANYCH = ? "
                                                    "AND COALESCE(KONTO, '') <> ''"),
                                     {call.integer(0)})
                             .toInt();
    return singleRow({QStringLiteral("WYNIK")}, {assigned > 0 ? QStringLiteral("0") : QStringLiteral("1")});
}

// "0" when the firm lacks a journal or a document type the example schema uses.
Rows checkDictionaries(ProcedureCall &call)
{
    Database &db = call.db();
    const SourceRow source = sourceRow(db, call.integer(0));
    // Once one entry is missing, the && skips the remaining queries. The links between journals
    // and types are not part of this answer; creation adds them where needed.
    bool complete = true;
    for (const ExampleDictionaryEntry &entry : exampleDictionaries())
        complete = complete && !typeId(db, source.firm, entry).isNull() && !journalId(db, source.firm, call.integer(1), entry).isNull();
    return singleRow({QStringLiteral("WYNIK")}, {complete ? QStringLiteral("1") : QStringLiteral("0")});
}

// The first free name among the source's schemas of that year: "Schemat przykładowy", then
// "Schemat przykładowy 2", "Schemat przykładowy 3" and so on. The same name may exist under
// another year.
QString freeSchemaName(Database &db, qint64 source, qint64 year)
{
    const QString base = QStringLiteral("Schemat przykładowy");
    QString name = base;
    for (int n = 2;; ++n) {
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_QJ_ZRDANYCH = ? AND ID_LATA_OBROT = ? "
                                     "AND NAZWA_SCHEMATU = ?"),
                      {source, year, name})
                .toInt()
            == 0)
            return name;
        name = QStringLiteral("%1 %2").arg(base).arg(n);
    }
}

// Arguments by position: source, year, result of the account check, user. Dictionary rows that
// exist are reused, so a second run adds only another schema under the next free name.
Rows createExampleSchema(ProcedureCall &call)
{
    Database &db = call.db();
    ExampleSchema example;
    example.source = call.integer(0);
    example.year = call.integer(1);
    example.user = call.isNull(3) ? 0 : call.integer(3);
    example.firm = sourceRow(db, example.source).firm;
    // Follows the answer of checkAccounts, where 0 means that accounts are assigned. A NULL counts
    // as none assigned and gives no warning.
    const bool accountsAssigned = !call.isNull(2) && call.integer(2) == 0;

    // Has to come before the first message of this run, or it would delete that too.
    db.exec(QStringLiteral("DELETE FROM KOMUNIKAT WHERE ID_UZYTKOWNIKA = ? AND KONTEKST = ?"), {example.user, kContext});

    for (const ExampleDictionaryEntry &entry : exampleDictionaries()) {
        QVariant type = typeId(db, example.firm, entry);
        if (type.isNull()) {
            // A type has two symbols: the entry FS is stored with FAS as its SYM_TYP_DOK, but is
            // searched for by FS, its SYM_TYP_DOK_UZ.
            type = db.insertReturningId(QStringLiteral("INSERT INTO TYP_DOK (ID_FIRMY, SYM_TYP_DOK, SYM_TYP_DOK_UZ, NAZ_TYP_DOK_UZ, "
                                                       "CZY_AKTYWNY) VALUES (?, ?, ?, ?, 1) RETURNING ID_TYP_DOK"),
                                        {example.firm, QString::fromLatin1(entry.systemSymbol),
                                         QString::fromLatin1(entry.typeSymbol), QString::fromUtf8(entry.typeName)});
            message(db, example.user, QStringLiteral("Informacja"), QStringLiteral("Typy dokumentów"),
                    QStringLiteral("Dodano typ dokumentu %1 - %2.").arg(QLatin1String(entry.typeSymbol), QString::fromUtf8(entry.typeName)));
        }
        QVariant journal = journalId(db, example.firm, example.year, entry);
        if (journal.isNull()) {
            journal = db.insertReturningId(QStringLiteral("INSERT INTO PACZKA (ID_FIRMY, ID_LATA_OBROT, KOD_PACZKI, OPIS_PACZKI, "
                                                          "CZY_AKTYWNA) VALUES (?, ?, ?, ?, 1) RETURNING ID_PACZKA"),
                                           {example.firm, example.year, QString::fromLatin1(entry.journalCode),
                                            QString::fromUtf8(entry.journalName)});
            message(db, example.user, QStringLiteral("Informacja"), QStringLiteral("Dzienniki"),
                    QStringLiteral("Dodano dziennik %1 - %2.").arg(QLatin1String(entry.journalCode), QString::fromUtf8(entry.journalName)));
        }
        // Checked apart from the two inserts above, because a type and a journal may both exist
        // already without being linked.
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM PACZKA_TYPDOK WHERE ID_PACZKA = ? AND ID_TYP_DOK = ?"), {journal, type})
                .toInt()
            == 0)
            db.exec(QStringLiteral("INSERT INTO PACZKA_TYPDOK (ID_PACZKA, ID_TYP_DOK) VALUES (?, ?)"), {journal, type});
    }
    if (accountsAssigned)
        message(db, example.user, QStringLiteral("Ostrzeżenie"), QStringLiteral("Konta stałe"),
                QStringLiteral("Konta przypisane do źródła danych pozostały bez zmian; sprawdź ich zgodność ze schematem."));

    const QString name = freeSchemaName(db, example.source, example.year);
    // Counts over all years of the source, so only its first schema becomes the default and an
    // existing default is never displaced.
    const bool hasDefault = db.scalar(QStringLiteral("SELECT COUNT(*) FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_QJ_ZRDANYCH = ? "
                                                     "AND DOMYSLNY = 1"),
                                      {example.source})
                                .toInt()
                            > 0;
    // The new id is needed by the type rows, by the filler and as the procedure's result.
    example.schema = db.insertReturningId(
        QStringLiteral("INSERT INTO QJS_SCHEMAT_KSIEGOWANIA (ID_QJ_ZRDANYCH, ID_FIRMY, ID_LATA_OBROT, NAZWA_SCHEMATU, OPIS, STATUS, "
                       "DOMYSLNY) VALUES (?, ?, ?, ?, ?, 2, ?) RETURNING ID_SCHEMATU"),
        {example.source, example.firm, example.year, name, QStringLiteral("Schemat utworzony automatycznie"), hasDefault ? 0 : 1});
    // Every document type of the source gets its row in the new schema.
    db.exec(QStringLiteral("INSERT INTO QJS_TYP_DOK (ID_SCHEMATU, ID_TYPU_DOK) SELECT CAST(? AS INTEGER), T.ID_TYPU_DOK "
                           "FROM QJD_TYP_DOK T WHERE T.ID_QJ_ZRDANYCH = ? ORDER BY T.TREE"),
            {example.schema, example.source});
    // Runs after the type rows are in place. A filler that was set replaces the built-in one
    // entirely; the two are not combined.
    if (filler())
        filler()(db, example);
    else
        fillExampleDefinitions(db, example);
    message(db, example.user, QStringLiteral("Informacja"), QStringLiteral("Schemat księgowania"),
            QStringLiteral("Utworzono schemat księgowania \"%1\".").arg(name));
    return singleRow({QStringLiteral("ID_SCHEMATU")}, {example.schema});
}

// The order of the names is the order of the arguments: the procedures read them by index, so
// moving a name here changes what call.integer(n) returns there.
const ProcedureRegistrar checkAccountsProcedure({QStringLiteral("HX_SPR_ZRD_SCHEMAT_KONT"), {QStringLiteral("id_qj_zrdanych")},
                                                 checkAccounts});
const ProcedureRegistrar checkDictionariesProcedure({QStringLiteral("HX_SPR_ZRD_SCHEMAT"),
                                                     {QStringLiteral("id_qj_zrdanych"), QStringLiteral("id_lata_obrot")},
                                                     checkDictionaries});
// The user's number is ours: the messages are the signed-in user's own rows.
const ProcedureRegistrar createProcedure({QStringLiteral("HX_ZALOZ_ZRD_SCHEMAT"),
                                          {QStringLiteral("id_qj_zrdanych"), QStringLiteral("id_lata_obrot"),
                                           QStringLiteral("wynik_kont"), QStringLiteral("id_uzytkownika")},
                                          createExampleSchema});

} // namespace

void setExampleSchemaFiller(ExampleSchemaFiller f) { filler() = std::move(f); }

// The entries live as long as the program, so callers may keep the reference. Symbols and journal
// codes are read as Latin-1 and names as UTF-8, so only the names may contain Polish letters.
const QList<ExampleDictionaryEntry> &exampleDictionaries()
{
    // Order of the fields: type symbol, system symbol, type name, journal code, journal name. The
    // type symbols must cover what ledgerTypeOf returns.
    static const QList<ExampleDictionaryEntry> entries{
        {"FS", "FAS", "Faktura sprzedaży", "SPR", "Sprzedaż"},
        {"FZ", "FAZ", "Faktura zakupu", "ZAK", "Zakupy"},
        {"RK", "RK", "Raport kasowy", "KAS", "Kasa"},
        {"WB", "WB", "Wyciąg bankowy", "BAN", "Bank"},
        {"PK", "PK", "Polecenie księgowania", "PK", "Polecenia księgowania"},
    };
    return entries;
}

} // namespace server
