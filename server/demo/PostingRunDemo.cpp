/*
 * Sets up a sales invoice source for the posting run and fills its buffer with made-up invoices.
 * The order matters: the source row comes first, then its document types and variables, then a
 * schema with three posting definitions, and last the procedure generated from them. Each step
 * finds its rows through ids written by the one before. Buffering is separate and can be repeated,
 * each call adding a new batch to an existing source. Amounts are SQL expressions over the
 * document id K, so headers, lines and VAT rows written by different statements agree.
 */
#include "PostingRunDemo.h"

#include "Demo.h"

#include "platform/text/Date.h"
#include "server/posting/MetaLayer.h"
#include "server/posting/SchemaCompiler.h"
#include "server/posting/SourceKinds.h"

namespace server::demo {

namespace {

using platform::sql::Database;

constexpr int kDemoBufferSize = 300;
constexpr int kRate23 = 11; // VAT_STAWKI of the demonstration firm
constexpr int kRate8 = 12;

// Looks up an id that later steps depend on and throws, quoting the SQL, when there is none, so
// setup stops before a zero id is stored as a reference.
qint64 idOf(Database &db, const QString &sql, const QVariantList &values)
{
    // MIN over no rows yields NULL, which toLongLong turns into 0, so one test covers a missing
    // row.
    const qint64 id = db.scalar(sql, values).toLongLong();
    if (id == 0)
        throw platform::sql::SqlError(QStringLiteral("Brak danych demonstracyjnych: %1").arg(sql));
    return id;
}

// Stores the formula as text, such as @d_brutto, and returns the id that a posting definition then
// refers to. The binding order differs from the parameter order: kind goes last, into TYP_DEKRETU.
qint64 amountType(Database &db, qint64 type, const QString &kind, const QString &name, const QString &formula)
{
    return db.insertReturningId(QStringLiteral("INSERT INTO QJD_TYP_KWOTY (ID_TYPU_DOK, NAZWA, FORMULA_SQL, FORMULA_SQL_WAL, TYP_DEKRETU) "
                                               "VALUES (?, ?, ?, '', ?) RETURNING ID_TYPU_KWOTY"),
                                {type, name, formula, kind});
}

// One row of QJS_DEFINICJA_DEKRETU. An empty debit or credit leaves that side without an account.
// The description is read as UTF-8, the other texts as Latin-1, so Polish letters belong only in
// the description.
struct Posting {
    const char *kind;
    const char *debit;
    const char *debitAnalytic;
    const char *credit;
    bool ownCredit;
    qint64 amount;
    const char *description;
    bool descriptionSql;
    bool merge;
};

// Exactly one of CZY_OPIS_WLASNY and CZY_OPIS_SQL is set, depending on descriptionSql. The twelve
// values are bound by position, with fixed columns written as literals between them, so a new
// placeholder needs its value at the same place in the list.
void addDefinition(Database &db, qint64 schema, qint64 schemaType, const Posting &p)
{
    db.exec(QStringLiteral("INSERT INTO QJS_DEFINICJA_DEKRETU (ID_SCHEMATU, ID_QJS_TYP_DOK, TYP_DEKRETU, KONTO_WN, KONTO_MA, "
                           "CZY_KONTO_WN_WLASNE, CZY_KONTO_MA_WLASNE, KOD_RODZAJU_ANALITYKI_WN, KOD_RODZAJU_ANALITYKI_MA, ID_TYPU_KWOTY, "
                           "CZY_KWOTA_WLASNA, KWOTA_WLASNA, ID_TYPU_OPISU, OPIS, CZY_OPIS_WLASNY, CZY_OPIS_SQL, CZY_WARUNEK_WLASNY, "
                           "WARUNEK_WLASNY, CZY_NEGACJA, SCALAJ_POZYCJE) "
                           "VALUES (?, ?, ?, ?, ?, 0, ?, ?, 'BEZ', ?, 0, '', 0, ?, ?, ?, 0, '', 0, ?)"),
            {schema, schemaType, QString::fromLatin1(p.kind), QString::fromLatin1(p.debit), QString::fromLatin1(p.credit),
             p.ownCredit ? 1 : 0, QString::fromLatin1(p.debitAnalytic), p.amount, QString::fromUtf8(p.description),
             p.descriptionSql ? 0 : 1, p.descriptionSql ? 1 : 0, p.merge ? 1 : 0});
}

// Amounts in grosze of line 1 (23 %) and line 2 (8 %) of document k: whole
// złoty nets, so both rates give whole grosze.
QString money(const QString &grosze) { return QStringLiteral("CAST((%1) / 100.0 AS NUMERIC(15,2))").arg(grosze); }
QString net1() { return QStringLiteral("(10000 + (K % 50) * 1000)"); }
QString net2() { return QStringLiteral("(5000 + (K % 7) * 1000)"); }
// The brackets around the net make the rate apply to the whole sum, and multiplying before
// dividing keeps integer arithmetic exact: 33000 * 23 / 100 = 7590.
QString vat1() { return net1() + QStringLiteral(" * 23 / 100"); }
QString vat2() { return net2() + QStringLiteral(" * 8 / 100"); }

void fillSalesBuffer(Database &db)
{
    const SalesBufferSource sales = createSalesBufferSource(db);
    bufferSalesInvoices(db, sales.source, kDemoBufferSize);
}

const DemoStepRegistrar salesBufferStep({340, QStringLiteral("Źródło faktur sprzedaży z buforem dokumentów do zadekretowania"),
                                         fillSalesBuffer});

} // namespace

SalesBufferSource createSalesBufferSource(Database &db)
{
    SalesBufferSource result;
    result.source = db.insertReturningId(
        QStringLiteral("INSERT INTO QJ_ZRDANYCH (ID_TYPU_QJ_ZRDANYCH, ID_FIRMY, NAZWA, OPIS, CZY_ZADEKRETOWANE, CZY_WSPOLNA_BAZA, "
                       "CZY_UPROSZCZONY_IMPORT, DOMYSLNE, AKTYWNY_VIEWS) VALUES (?, ?, 'Sprzedaż z pliku', "
                       "'Faktury sprzedaży do dekretacji', 0, 0, 0, 0, 1) RETURNING ID_QJ_ZRDANYCH"),
        {int(posting::KindNW), kDemoFirm});
    // The FV lookup below searches by this new source id, so it finds nothing until the document
    // types have been built.
    posting::buildDocumentTypes(db, int(result.source), posting::KindNW, true, true);
    posting::buildVariables(db, int(result.source));
    db.call(QStringLiteral("pr_qj_GenWidokiImp"), {result.source});
    db.call(QStringLiteral("KB_LusorIniRodzajowAnalityk"), {result.source, int(posting::KindNW), kDemoYear});

    const qint64 invoice = idOf(db, QStringLiteral("SELECT MIN(ID_TYPU_DOK) FROM QJD_TYP_DOK WHERE ID_QJ_ZRDANYCH = ? AND TYP_DOKUMENTU = 'FV'"),
                                {result.source});
    // The kind of each amount must match the kind of the posting using it: NAG takes the
    // document's gross once, POZ takes values of single lines.
    const qint64 gross = amountType(db, invoice, QStringLiteral("NAG"), QStringLiteral("Brutto dokumentu"), QStringLiteral("@d_brutto"));
    const qint64 net = amountType(db, invoice, QStringLiteral("POZ"), QStringLiteral("Netto pozycji"), QStringLiteral("@p_netto"));
    const qint64 vat = amountType(db, invoice, QStringLiteral("POZ"), QStringLiteral("VAT pozycji"), QStringLiteral("@p_vat"));

    result.schema = db.insertReturningId(
        QStringLiteral("INSERT INTO QJS_SCHEMAT_KSIEGOWANIA (ID_QJ_ZRDANYCH, ID_FIRMY, ID_LATA_OBROT, NAZWA_SCHEMATU, OPIS, "
                       "NAZWA_PROCEDURY_SQL, STATUS, DOMYSLNY) VALUES (?, ?, ?, 'Sprzedaż z pliku', 'Faktury sprzedaży', '', 2, 1) "
                       "RETURNING ID_SCHEMATU"),
        {result.source, kDemoFirm, kDemoYear});
    // Has to run before the UPDATE of QJS_TYP_DOK, which would change no rows and raise no error
    // if the schema had no FV entry; the lookup of schemaType after it would then throw.
    db.call(QStringLiteral("KB_LusorIniSchematuKsiegowania"), {result.schema, result.source});
    const qint64 ledgerType = idOf(db, QStringLiteral("SELECT MIN(ID_TYP_DOK) FROM TYP_DOK WHERE ID_FIRMY = ? AND SYM_TYP_DOK_UZ = 'FS'"),
                                   {kDemoFirm});
    const qint64 journal = idOf(db, QStringLiteral("SELECT MIN(ID_PACZKA) FROM PACZKA WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ? AND KOD_PACZKI = 'SPR'"),
                                {kDemoFirm, kDemoYear});
    // The inner quotes are part of the stored value: OPIS holds an SQL expression here, as
    // CZY_OPIS_SQL = 1 says, not finished text.
    db.exec(QStringLiteral("UPDATE QJS_TYP_DOK SET ID_XV_TYP_DOK = ?, ID_XV_PACZKA = ?, OPIS = ?, CZY_OPIS_SQL = 1 "
                           "WHERE ID_SCHEMATU = ? AND ID_TYPU_DOK = ?"),
            {ledgerType, journal, QStringLiteral("'Sprzedaż ' || @d_numer"), result.schema, invoice});
    const qint64 schemaType = idOf(db, QStringLiteral("SELECT MIN(ID_QJS_TYP_DOK) FROM QJS_TYP_DOK WHERE ID_SCHEMATU = ? AND ID_TYPU_DOK = ?"),
                                   {result.schema, invoice});
    // One debit of the gross balances the credits of net and VAT. With K = 123 the receivable is
    // 503.10, against sales of 330.00 + 90.00 and VAT of 75.90 + 7.20.
    const Posting postings[] = {
        {"NAG", "201-x", "KON", "", false, gross, "Należność od odbiorcy", false, false},
        {"POZ", "", "BEZ", "700", false, net, "Sprzedaż towarów", false, true},
        {"POZ", "", "BEZ", "221-1", false, vat, "'VAT należny ' || @p_stawka || '%'", true, true},
    };
    for (const Posting &p : postings)
        addDefinition(db, result.schema, schemaType, p);
    // Comes after the definitions are inserted, because the procedure is generated from them; a
    // definition added later needs another call.
    db.call(QStringLiteral("pr_qj_GenProcGenDekr"), {result.schema, 0});
    result.procedure = posting::postingProcedureName(result.schema);
    return result;
}

// The commit is reached only when headers, buyer data, lines and VAT rows are all written, so an
// exception on the way leaves the batch uncommitted. Pass a count of at least 1, as the recursion
// starts from row 1.
qint64 bufferSalesInvoices(Database &db, qint64 source, int count)
{
    platform::sql::Transaction transaction(db);
    const qint64 batch = db.insertReturningId(
        QStringLiteral("INSERT INTO IMP_TRANSAKCJA (ID_QJ_ZRDANYCH, ZAIMPORTOWANY) VALUES (?, 0) RETURNING ID_TRANSAKCJI"), {source});
    // Dates are day numbers, so I % 180 spreads the invoices from 1 July to 27 December and keeps
    // them within 2013.
    const int firstDay = platform::text::Date::fromYmd(2013, 7, 1);
    // The batch id is part of the number, so invoice 7 of batch 3 is FV/7/3 and numbers do not
    // repeat between batches.
    db.exec(QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < ?) "
                           "INSERT INTO IMP_NAG_DOK (ID_TRANSAKCJI, ID_QJ_ZRDANYCH, TYP_DOKUMENTU, RODZAJ_DOKUMENTU, NUMER_DOKUMENTU, "
                           "DATA_WYSTAWIENIA, UWAGI, ID_DOKUMENTU_ORYG) "
                           "SELECT ?, ?, 'FV', 'H', 'FV/' || CAST(I AS TEXT) || '/' || CAST(? AS TEXT), ? + (I % 180), '', I FROM N"),
            {count, batch, source, batch, firstDay});
    const QString gross = QStringLiteral("%1 + %2 + %3 + %4").arg(net1(), vat1(), net2(), vat2());
    // K is the generated document id, not the counter I, and the later inserts share it. This text
    // holds the first placeholder after the select list, so batch is bound before values for joins
    // appended to alias X.
    const QString fromBatch = QStringLiteral(" FROM (SELECT ID_DOKUMENTU AS K, DATA_WYSTAWIENIA AS D FROM IMP_NAG_DOK WHERE ID_TRANSAKCJI = ?) X");
    // The buyers are the firm's own customers, as the selling program knows them.
    db.exec(QStringLiteral("INSERT INTO IMP_NAG_DOK_DANE (ID_DOKUMENTU, D_DATA_SPRZEDAZY, D_TERMIN_PLAT, KOD_KONTRAHENTA, NAZWA1, NAZWA, "
                           "ADRES, NIP, D_NETTO, D_VAT, D_BRUTTO) SELECT K, D, D + 14, 1 + K % 6, C.NAZWA, "
                           "COALESCE(C.NAZWA_PELNA, 'Odbiorca ' || CAST(1 + K % 6 AS TEXT)), "
                           "C.ULICA_LOKAL || ', ' || C.KOD_POCZTOWY || ' ' || C.MIEJSCOWOSC, COALESCE(C.NIP, ''), %1, %2, %3")
                .arg(money(net1() + QStringLiteral(" + ") + net2()), money(vat1() + QStringLiteral(" + ") + vat2()), money(gross))
                + fromBatch + QStringLiteral(" LEFT JOIN KONTRAHENT C ON C.ID_FIRMY = ? AND C.KOD_KONTRAHENTA = 1 + X.K % 6"),
            {batch, kDemoFirm});
    // net and vat hold SQL expressions, not amounts. rate is the text printed in P_STAWKA, rateId
    // the matching key, and the two must change together.
    const struct {
        int line;
        QString net;
        QString vat;
        const char *rate;
        int rateId;
    } lines[] = {{1, net1(), vat1(), "23", kRate23}, {2, net2(), vat2(), "8", kRate8}};
    // Each pass writes one line for every invoice in the batch, so 300 invoices give 600 rows in
    // each of the two tables after two statements per table.
    for (const auto &l : lines) {
        db.exec(QStringLiteral("INSERT INTO IMP_POZ_DOK (ID_DOKUMENTU, ID_POZYCJI, P_NAZWA, P_NETTO, P_VAT, P_BRUTTO, P_STAWKA, ID_STAWKI) "
                               "SELECT K, %1, 'Towar %1', %2, %3, %4, '%5', %6")
                    .arg(l.line)
                    .arg(money(l.net), money(l.vat), money(l.net + QStringLiteral(" + ") + l.vat), QLatin1String(l.rate))
                    .arg(l.rateId)
                    + fromBatch,
                {batch});
        // Repeats the line's number and amounts, so the VAT rows add up to the header's totals.
        db.exec(QStringLiteral("INSERT INTO IMP_VAT (ID_DOKUMENTU, ID_POZYCJI, ID_STAWKI, KW_NETTO, KW_PODATKU, KW_BRUTTO, TYP_REJESTRU) "
                               "SELECT K, %1, %2, %3, %4, %5, 'S'")
                    .arg(l.line)
                    .arg(l.rateId)
                    .arg(money(l.net), money(l.vat), money(l.net + QStringLiteral(" + ") + l.vat))
                    + fromBatch,
                {batch});
    }
    transaction.commit();
    return batch;
}

} // namespace server::demo
