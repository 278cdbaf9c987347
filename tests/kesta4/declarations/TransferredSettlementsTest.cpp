#include "lusor1/support/ImportRoadFixture.h"

#include "kesta4/declarations/VatZdRowEditor.h"
#include "lusor1/export/DocumentExportWindow.h"
#include "lusor1/common/LibraryFrame.h"
#include "lusor1/import/ImportGlobals.h"
#include "lusor1/import/PostingRun.h"
#include "product/MarkingPicker.h"
#include "product/quidel/SettlementPicker.h"
#include "product/vessa/Vessa.h"
#include "server/Server.h"

#include "platform/text/Date.h"

using kesta4::declarations::VatZdRowEdit;
using kesta4::vat7::VatZdEntry;
using testsupport::dialogs;

namespace {

// What a reader shows of a settlement's contractor.
struct Shown {
    QString name, nip;
    bool operator==(const Shown &) const = default;
};
std::ostream &operator<<(std::ostream &out, const Shown &s) { return out << s.name.toStdString() << " / " << s.nip.toStdString(); }

} // namespace

// Sales invoices of the trade module in the demonstration firm, its
// contractors recoded so that no code is its row id (codes 1..6 reversed):
// quick posting with its defaults, then "Importuj" with the transfer window's
// defaults, which keep settlements. Each settlement is then read where the
// bookkeeper meets it: the settlements browser, the VAT-ZD row filled from
// it and the export of documents to the trade product.
class TransferredSettlementsTest : public testsupport::ImportRoadFixture {
protected:
    void SetUp() override
    {
        ImportRoadFixture::SetUp();
        // Two steps: the firm's codes stay unique after each. The ledger's
        // documents and VAT rows name contractors by code: they follow.
        db().exec(QStringLiteral("UPDATE KONTRAHENT SET KOD_KONTRAHENTA = KOD_KONTRAHENTA + 100 WHERE ID_FIRMY = 1"));
        db().exec(QStringLiteral("UPDATE KONTRAHENT SET KOD_KONTRAHENTA = 107 - KOD_KONTRAHENTA WHERE ID_FIRMY = 1"));
        db().exec(QStringLiteral("UPDATE NAG_DOK SET KON_ID = 7 - KON_ID WHERE ID_FIRMY = 1 AND KON_ID BETWEEN 1 AND 6"));
        db().exec(QStringLiteral("UPDATE VAT SET ID_KONTR = 7 - ID_KONTR WHERE ID_FIRMY = 1 AND ID_KONTR BETWEEN 1 AND 6"));
        ASSERT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM KONTRAHENT WHERE ID_FIRMY = 1 AND KOD_KONTRAHENTA = ID_KONTRAHENTA")).toInt(), 0);
    }
    void TearDown() override
    {
        product::setMarkingAnswer({});
        ImportRoadFixture::TearDown();
    }

    // The July and August sales invoices (no corrections) marked in the trade browser, quick-posted and transferred.
    void postAndTransferSales()
    {
        const auto invoices = db().select(QStringLiteral("SELECT ID_DOKUMENTU_HANDLOWEGO FROM DOKUMENT_HANDLOWY WHERE ID_FIRMY = 1 "
                                                         "AND DOK_ZAKSIEGOWANY = 0 AND TYP_DOKUMENTU = 'S' AND COALESCE(DOK_KOREKTY, 0) = 0 "
                                                         "AND DATA_WYSTAWIENIA < ? ORDER BY ID_DOKUMENTU_HANDLOWEGO"),
                                          {platform::text::Date::fromYmd(2013, 9, 1)});
        ASSERT_EQ(invoices.size(), 6);
        for (const auto &row : invoices.rows)
            db().exec(QStringLiteral("INSERT INTO ZAZNACZENIE (ID_UZYTKOWNIKA, ID_BROWSERA, ID_ELEMENTU, OPIS_ELEMENTU) VALUES (1, 201, ?, 'DH')"),
                      {row[0]});
        const qint64 source = sourceNamed(QStringLiteral("ZQ-NOX"));
        lusor1::GLO_ID_ZRODLA = int(source);
        lusor1::GLO_ID_SCHEMATU =
            int(scalar(QStringLiteral("SELECT MIN(ID_SCHEMATU) FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_QJ_ZRDANYCH = ?"), {source}).toLongLong());
        dialogs().expectMessage(QStringLiteral("Zadekretowano 6 dokumentów, odrzucono 0."));
        ASSERT_EQ(lusor1::RunQuickPosting(true, false, 81600, 1), 1);
        const qint64 transaction =
            scalar(QStringLiteral("SELECT MAX(ID_TRANSAKCJI) FROM TRANSAKCJA WHERE ID_QJ_ZRDANYCH = ?"), {source}).toLongLong();
        transfer(transaction);
        EXPECT_TRUE(m_log.isEmpty()) << m_log.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(dialogs().shown().last().message.text,
                  QStringLiteral("Proces importu dokumentów zakończył się.|Przeniesiono 6 dokumentów, odrzucono 0."));
    }

    // Six invoices of the source on a database of its own ("Sprzedaż z
    // pliku") marked in the buffer browser and posted with its options into a
    // new transaction; its id.
    qint64 postOwnDatabaseInvoices()
    {
        const qint64 source = sourceNamed(QStringLiteral("Sprzedaż z pliku"));
        const qint64 schema = scalar(QStringLiteral("SELECT MIN(ID_SCHEMATU) FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_QJ_ZRDANYCH = ?"), {source}).toLongLong();
        lusor1::GLO_ID_ZRODLA = int(source);
        lusor1::GLO_ID_SCHEMATU = int(schema);
        for (const auto &row : db().select(QStringLiteral("SELECT ID_DOKUMENTU FROM IMP_NAG_DOK WHERE ID_QJ_ZRDANYCH = ? ORDER BY ID_DOKUMENTU LIMIT 6"),
                                           {source})
                                   .rows)
            db().exec(QStringLiteral("INSERT INTO ZAZNACZENIE (ID_UZYTKOWNIKA, ID_BROWSERA, ID_ELEMENTU, OPIS_ELEMENTU) VALUES (1, 1001, ?, '')"),
                      {row[0]});
        qint64 transaction = 0;
        dialogs().expectMessage(QStringLiteral("Zadekretowano 6 dokumentów, odrzucono 0."));
        lusor1::BufferRunOptions options; // as the buffer browser sets them for a source on a database of its own
        options.sharedDatabase = false;
        EXPECT_EQ(lusor1::RunPosting(options, [&](int, int *chosenSchema, int *chosenTransaction) {
                      *chosenSchema = int(schema);
                      transaction = db().call(QStringLiteral("KB_LusorDodajTransakcje"), {source, 1, QStringLiteral("Sprzedaż"), 81600, 1})
                                        .value(0, 0)
                                        .toLongLong();
                      *chosenTransaction = int(transaction);
                      return 1;
                  }),
                  1);
        return transaction;
    }

    // The batch's invoices sold to two buyers the firm does not know, each
    // first and again later in the batch: one under a code of its own, one
    // under a code the firm gives another contractor.
    void sellToNewBuyers(qint64 transaction)
    {
        const struct {
            int code;
            const char *name, *nip;
        } buyers[] = {{901, "Piekarnia Nowa", "7251801126"}, {3, "Hurtownia Zachodnia", "8992736854"}};
        for (const auto &b : buyers)
            ASSERT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM KONTRAHENT WHERE ID_FIRMY = 1 AND (NAZWA = ? OR NIP = ?)"),
                             {QString::fromUtf8(b.name), QString::fromLatin1(b.nip)})
                          .toInt(),
                      0);
        db().exec(QStringLiteral("DELETE FROM QJ_KONTRAHENT WHERE ID_TRANSAKCJI = ?"), {transaction});
        for (const auto &b : buyers)
            db().exec(QStringLiteral("INSERT INTO QJ_KONTRAHENT (ID_TRANSAKCJI, KOD_KONTRAHENTA, NAZWA, NAZWA_PELNA, NIP) VALUES (?, ?, ?, ?, ?)"),
                      {transaction, b.code, QString::fromUtf8(b.name), QString::fromUtf8(b.name) + QStringLiteral(" sp. z o.o."),
                       QString::fromLatin1(b.nip)});
        int i = 0;
        for (const auto &row : db().select(QStringLiteral("SELECT ID_NAG_DOK FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ? ORDER BY ID_NAG_DOK"), {transaction}).rows) {
            const int code = buyers[i++ % 2].code;
            db().exec(QStringLiteral("UPDATE QJ_NAG_DOK SET KOD_KONTRAHENTA = ? WHERE ID_NAG_DOK = ?"), {code, row[0]});
            db().exec(QStringLiteral("UPDATE QJ_VAT SET KOD_KONTRAHENTA = ? WHERE ID_NAG_DOK = ?"), {code, row[0]});
        }
        ASSERT_EQ(i, 6);
    }

    // Two entries an upgrade of settlement cards is to leave alone: one tied
    // to a line of its ledger document, and one whose document names a code
    // no contractor of the firm has.
    void setApartFromTheUpgrade(qint64 tiedToLine, qint64 unknownCode)
    {
        const qint64 line = scalar(QStringLiteral("SELECT MIN(P.ID_POZ_DOK) FROM POZ_DOK P JOIN ROZRACHUNEK R ON R.ID_NAG_DOK_F = P.ID_NAG_DOK "
                                                  "WHERE R.ID_ROZRACHUNKU = ?"),
                                   {tiedToLine})
                                .toLongLong();
        db().exec(QStringLiteral("UPDATE ROZRACHUNEK SET ID_POZ_DOK = ? WHERE ID_ROZRACHUNKU = ?"), {line, tiedToLine});
        db().exec(QStringLiteral("UPDATE NAG_DOK SET KON_ID = 99 WHERE ID_NAG_DOK = (SELECT ID_NAG_DOK_F FROM ROZRACHUNEK WHERE ID_ROZRACHUNKU = ?)"),
                  {unknownCode});
    }

    // The settlements of the last transfer, each with the contractor its ledger document names.
    QMap<qint64, Shown> documentContractors()
    {
        QMap<qint64, Shown> settlements;
        for (const auto &row : db().select(QStringLiteral("SELECT R.ID_ROZRACHUNKU, K.NAZWA_PELNA, K.NIP FROM NAG_DOK N "
                                                          "JOIN ROZRACHUNEK R ON R.ID_NAG_DOK_F = N.ID_NAG_DOK "
                                                          "JOIN KONTRAHENT K ON K.ID_FIRMY = N.ID_FIRMY AND K.KOD_KONTRAHENTA = N.KON_ID "
                                                          "WHERE N.ID_TRANSAKCJA_INFO = ? ORDER BY R.ID_ROZRACHUNKU"),
                                           {lastHistory()})
                                   .rows)
            settlements.insert(row[0].toLongLong(), {row[1].toString(), row[2].toString()});
        return settlements;
    }

    // The settlements of the last transfer, each with the contractor of the invoice it came from.
    QMap<qint64, Shown> invoiceContractors()
    {
        QMap<qint64, Shown> settlements;
        for (const auto &row : db().select(QStringLiteral("SELECT R.ID_ROZRACHUNKU, K.NAZWA_PELNA, K.NIP FROM ROZRACHUNEK R "
                                                          "JOIN NAG_DOK N ON N.ID_NAG_DOK = R.ID_NAG_DOK_F "
                                                          "JOIN DOKUMENT_HANDLOWY D ON D.ID_DOKUMENTU_HANDLOWEGO = N.NOX_ID_DOKUMENTU "
                                                          "JOIN KONTRAHENT K ON K.ID_KONTRAHENTA = D.ID_KONTRAHENTA "
                                                          "WHERE N.ID_TRANSAKCJA_INFO = ? ORDER BY R.ID_ROZRACHUNKU"),
                                           {lastHistory()})
                                   .rows)
            settlements.insert(row[0].toLongLong(), {row[1].toString(), row[2].toString()});
        return settlements;
    }

    // Each reader's contractor of every settlement, keyed like the expected ones.
    void expectEveryReaderShows(const QMap<qint64, Shown> &expected)
    {
        // The settlements browser: its rows as the picker lists them.
        product::MarkingPickerSpec listed;
        product::setMarkingAnswer([&](const product::MarkingPickerSpec &picker) {
            listed = picker;
            return qint64(0);
        });
        EXPECT_EQ(quidel::QUIDEL(QStringLiteral("1"), QStringLiteral("1")), 0);
        QMap<qint64, Shown> inPicker;
        for (const auto &row : db().select(listed.sql, listed.values).rows)
            if (expected.contains(row[0].toLongLong()))
                inPicker.insert(row[0].toLongLong(), {row[2].toString(), expected.value(row[0].toLongLong()).nip});
        EXPECT_EQ(inPicker, expected) << "the settlements browser";

        qint64 chosen = 0;
        product::setMarkingAnswer([&](const product::MarkingPickerSpec &) { return chosen; });
        QMap<qint64, Shown> inAnnex, exported;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            chosen = it.key();
            // The VAT-ZD row's "Rozrachunki" button.
            VatZdEntry row;
            VatZdRowEdit logic(row);
            EXPECT_TRUE(logic.fromSettlement());
            inAnnex.insert(it.key(), {row.NAZWA_PODATNIKA, row.NIP});

            // "Eksport dokumentów do ZQ-NOX" of the one settlement chosen in the browser.
            lusor1::DocumentExportWindow window(db(), lusor1::windowServices());
            window.setBatchName(QStringLiteral("Rozrachunek %1").arg(it.key()));
            window.chooseSettlements();
            EXPECT_EQ(window.chosenCount(), 1);
            dialogs().expectMessage(QStringLiteral("Czy chcesz wykonać eksport wybranych rozrachunków?"), 1);
            dialogs().expectMessage(QStringLiteral("Operacja została wykonana."));
            window.execute();
            const auto staged = db().select(QStringLiteral("SELECT K.NAZWA_PELNA, K.NIP FROM QJ_NAG_DOK N JOIN QJ_KONTRAHENT K "
                                                           "ON K.ID_TRANSAKCJI = N.ID_TRANSAKCJI AND K.KOD_KONTRAHENTA = N.KOD_KONTRAHENTA "
                                                           "WHERE N.ID_TRANSAKCJI = ?"),
                                            {window.lastBatch()});
            if (staged.size() == 1)
                exported.insert(it.key(), {staged.value(0, 0).toString(), staged.value(0, 1).toString()});
        }
        EXPECT_EQ(inAnnex, expected) << "the VAT-ZD row";
        EXPECT_EQ(exported, expected) << "the export's contractor record";
    }
};

TEST_F(TransferredSettlementsTest, EverySettlementOfATransferredInvoiceShowsItsOwnContractor)
{
    postAndTransferSales();
    const QMap<qint64, Shown> expected = invoiceContractors();
    ASSERT_EQ(expected.size(), 6);
    expectEveryReaderShows(expected);
}

// A database an earlier version transferred into holds the contractor's code
// in its settlement entries; opening it with this version gives them the row
// id of the contractor its ledger document names, and leaves alone what holds
// a row id already or what it cannot place.
TEST_F(TransferredSettlementsTest, AnUpgradeGivesEntriesWrittenTheOldWayTheirContractor)
{
    postAndTransferSales();
    const QMap<qint64, Shown> expected = invoiceContractors();
    ASSERT_EQ(expected.size(), 6);
    const QList<qint64> ids = expected.keys();
    const QVariantList id{ids[0], ids[1], ids[2], ids[3], ids[4], ids[5]};
    // As the old transfer wrote them: the code of the ledger document's contractor.
    db().exec(QStringLiteral("UPDATE ROZRACHUNEK SET ID_KONTRAHENTA = (SELECT N.KON_ID FROM NAG_DOK N WHERE N.ID_NAG_DOK = "
                             "ROZRACHUNEK.ID_NAG_DOK_F) WHERE ID_ROZRACHUNKU IN (?, ?, ?, ?, ?, ?)"),
              id);
    // Not to be touched: a row id already (tied to its ledger line, as the settlements of rozrach.txt are,
    // and equal to the document's code), and a code no contractor of the firm has.
    setApartFromTheUpgrade(ids[0], ids[1]);
    db().exec(QStringLiteral("UPDATE ROZRACHUNEK SET ID_KONTRAHENTA = 99 WHERE ID_ROZRACHUNKU = ?"), {ids[1]});
    const auto before = db().select(QStringLiteral("SELECT ID_ROZRACHUNKU, ID_KONTRAHENTA FROM ROZRACHUNEK ORDER BY ID_ROZRACHUNKU"));

    db().exec(QStringLiteral("DELETE FROM ZQ_WERSJA_SCHEMATU WHERE WERSJA = 950"));
    server::install(db());

    QMap<qint64, qint64> changed;
    const auto after = db().select(QStringLiteral("SELECT ID_ROZRACHUNKU, ID_KONTRAHENTA FROM ROZRACHUNEK ORDER BY ID_ROZRACHUNKU"));
    ASSERT_EQ(after.size(), before.size());
    for (int i = 0; i < after.size(); ++i)
        if (after.value(i, 1) != before.value(i, 1))
            changed.insert(after.value(i, 0).toLongLong(), after.value(i, 1).toLongLong());
    // The four placed get the row id of their invoice's contractor.
    QMap<qint64, qint64> rowIds;
    for (const qint64 settlement : ids.mid(2))
        rowIds.insert(settlement, scalar(QStringLiteral("SELECT D.ID_KONTRAHENTA FROM ROZRACHUNEK R JOIN NAG_DOK N ON N.ID_NAG_DOK = R.ID_NAG_DOK_F "
                                                        "JOIN DOKUMENT_HANDLOWY D ON D.ID_DOKUMENTU_HANDLOWEGO = N.NOX_ID_DOKUMENTU "
                                                        "WHERE R.ID_ROZRACHUNKU = ?"),
                                                 {settlement})
                                          .toLongLong());
    EXPECT_EQ(changed, rowIds);

    QMap<qint64, Shown> placed = expected;
    placed.remove(ids[0]);
    placed.remove(ids[1]);
    expectEveryReaderShows(placed);
}

// Invoices of a source on a database of its own ("Sprzedaż z pliku") come
// with their contractors, matched with the firm's by NIP on the transfer:
// the ledger names the firm's code, not the batch's, and each settlement
// the firm's contractor of that code.
TEST_F(TransferredSettlementsTest, SettlementsOfABatchNameTheFirmsContractorItWasMatchedWith)
{
    const qint64 transaction = postOwnDatabaseInvoices();
    // The other database numbers its contractors its own way.
    for (const char *table : {"QJ_NAG_DOK", "QJ_KONTRAHENT"})
        db().exec(QStringLiteral("UPDATE %1 SET KOD_KONTRAHENTA = KOD_KONTRAHENTA + 900 WHERE ID_TRANSAKCJI = ?").arg(QLatin1String(table)),
                  {transaction});
    db().exec(QStringLiteral("UPDATE QJ_VAT SET KOD_KONTRAHENTA = KOD_KONTRAHENTA + 900 WHERE ID_NAG_DOK IN "
                             "(SELECT ID_NAG_DOK FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?)"),
              {transaction});
    QStringList stagedCodes;
    for (const auto &row : db().select(QStringLiteral("SELECT KOD_KONTRAHENTA FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ? ORDER BY ID_NAG_DOK"),
                                       {transaction})
                               .rows)
        stagedCodes << row[0].toString();

    transfer(transaction);
    EXPECT_TRUE(m_log.isEmpty()) << m_log.join(QLatin1Char('\n')).toStdString();
    QStringList ledgerCodes;
    for (const auto &row : db().select(QStringLiteral("SELECT N.KON_ID FROM NAG_DOK N WHERE N.ID_TRANSAKCJA_INFO = ? ORDER BY N.ID_NAG_DOK"),
                                       {lastHistory()})
                               .rows)
        ledgerCodes << row[0].toString();
    const QMap<qint64, Shown> expected = documentContractors();
    ASSERT_EQ(expected.size(), 6);
    EXPECT_NE(ledgerCodes, stagedCodes) << "the batch's codes are not the firm's";
    expectEveryReaderShows(expected);
}

// Invoices of buyers the firm does not know: the transfer adds each buyer
// once, with its first invoice, and every settlement, of the first invoice
// and of the later ones in the same unit of work, stands on the card added.
// On a server the user is another than the owner of the program's tables,
// with the README's rights.
TEST_F(TransferredSettlementsTest, SettlementsOfBuyersTheTransferAddsStandOnTheirNewCards)
{
    if (onPostgres())
        useSecondUser();
    const qint64 transaction = postOwnDatabaseInvoices();
    sellToNewBuyers(transaction);
    const int contractors = scalar(QStringLiteral("SELECT COUNT(*) FROM KONTRAHENT WHERE ID_FIRMY = 1")).toInt();

    transfer(transaction);
    EXPECT_EQ(m_log.size(), 2) << m_log.join(QLatin1Char('\n')).toStdString(); // the two buyers added
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM KONTRAHENT WHERE ID_FIRMY = 1")).toInt(), contractors + 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ROZRACHUNEK R JOIN NAG_DOK N ON N.ID_NAG_DOK = R.ID_NAG_DOK_F "
                                    "WHERE N.ID_TRANSAKCJA_INFO = ? AND R.ID_KONTRAHENTA = 0"),
                     {lastHistory()})
                  .toInt(),
              0);
    const QMap<qint64, Shown> expected = documentContractors();
    ASSERT_EQ(expected.size(), 6);
    QSet<QString> buyers;
    for (const Shown &shown : expected)
        buyers.insert(shown.name);
    EXPECT_EQ(buyers.size(), 2);
    expectEveryReaderShows(expected);
}

// A database an earlier version transferred into holds 0 in the settlement
// entries of contractors its transfer added; opening it with this version
// puts them on the card their ledger document names, and leaves alone an
// entry tied to a ledger line and one whose document names a code the firm
// lacks.
TEST_F(TransferredSettlementsTest, AnUpgradePutsEntriesOfAddedContractorsOnTheirCards)
{
    const qint64 transaction = postOwnDatabaseInvoices();
    sellToNewBuyers(transaction);
    transfer(transaction);
    const QMap<qint64, Shown> expected = documentContractors();
    ASSERT_EQ(expected.size(), 6);
    const QList<qint64> ids = expected.keys();
    db().exec(QStringLiteral("UPDATE ROZRACHUNEK SET ID_KONTRAHENTA = 0 WHERE ID_ROZRACHUNKU IN (%1)")
                  .arg(QStringList(ids.size(), QStringLiteral("?")).join(QLatin1Char(','))),
              QVariantList(ids.cbegin(), ids.cend()));
    setApartFromTheUpgrade(ids[0], ids[1]);

    db().exec(QStringLiteral("DELETE FROM ZQ_WERSJA_SCHEMATU WHERE WERSJA = 1000"));
    server::install(db());

    for (const qint64 untouched : {ids[0], ids[1]})
        EXPECT_EQ(scalar(QStringLiteral("SELECT ID_KONTRAHENTA FROM ROZRACHUNEK WHERE ID_ROZRACHUNKU = ?"), {untouched}).toLongLong(), 0);
    QMap<qint64, Shown> placed = expected;
    placed.remove(ids[0]);
    placed.remove(ids[1]);
    expectEveryReaderShows(placed);
}
