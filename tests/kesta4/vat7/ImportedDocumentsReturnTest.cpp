#include "lusor1/support/ImportRoadFixture.h"
#include "lusor1/import/DosFolderFixture.h"

#include "kesta4/vat7/FormTemplates.h"
#include "kesta4/vat7/Vat7Computation.h"
#include "kesta4/vatue/VatUeComputation.h"
#include "lusor1/common/LibraryFrame.h"
#include "lusor1/import/DemoExchangeFile.h"
#include "lusor1/import/DosImport.h"
#include "lusor1/import/ImportHubWindow.h"
#include "lusor1/import/PostingRun.h"
#include "lusor1/import/QuickPosting.h"
#include "server/demo/Demo.h"

#include "platform/text/Codepage.h"
#include "platform/text/Date.h"
#include "platform/text/Decimal.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace kesta4::vat7;
using platform::text::Date;
using platform::text::Decimal;
using testsupport::dialogs;

namespace {

constexpr int kDashRate = 13; // the demonstration firm's rate "--"
constexpr int kBufferBrowser = 1001;

// The register boxes of the VAT-7 that domestic sales at 5, 8 and 23 % feed.
const QStringList kSalesBoxes{QStringLiteral("25"), QStringLiteral("26"), QStringLiteral("27"),
                              QStringLiteral("28"), QStringLiteral("29"), QStringLiteral("30")};

} // namespace

// What lusor1 imports, posts and transfers is what kesta4 sums: the
// demonstration firm's exchange file and three buffered sales invoices go the
// whole road, and the VAT-7 of their months, computed by the return's own
// procedure, grows by exactly their nets and taxes in the boxes of their rates.
class ImportedDocumentsReturnTest : public testsupport::ImportRoadFixture {
protected:
    // The boxes of the monthly VAT-7 (template 17) of a month of 2013.
    QMap<QString, Decimal> vat7(int month, const QStringList &wanted = kSalesBoxes)
    {
        ReturnInHand hand;
        hand.startNew(17);
        ComputeContext context;
        context.firm = server::demo::kDemoFirm;
        context.today = Date::fromYmd(2014, 1, 20);
        context.workingDate = context.today;
        context.dashRate = kDashRate;
        context.fiscalYearStart = Date::fromYmd(2013, 1, 1);
        context.askMethod = [](int, const QString &, const QString &) { return 2; };
        const ComputeResult result = computeReturn(db(), hand, *vatTemplateNamed(QStringLiteral("OBLICZ_VAT7_17")), periodOf(2013, month), context);
        for (const QString &message : result.messages) {
            EXPECT_FALSE(message.contains(QStringLiteral("grupa podatkowa"))) << message.toStdString();
            EXPECT_FALSE(message.startsWith(QStringLiteral("Błąd odczytu"))) << message.toStdString();
        }
        QMap<QString, Decimal> boxes;
        for (const QString &box : wanted)
            boxes.insert(box, hand.amount(box));
        return boxes;
    }
    // How much each box grew.
    static QMap<QString, Decimal> growth(const QMap<QString, Decimal> &before, const QMap<QString, Decimal> &after)
    {
        QMap<QString, Decimal> grown;
        for (auto it = after.begin(); it != after.end(); ++it)
            grown.insert(it.key(), it.value() - before.value(it.key()));
        return grown;
    }
    static QMap<QString, Decimal> boxes(const QList<std::pair<const char *, int>> &values)
    {
        QMap<QString, Decimal> map;
        for (const auto &[box, value] : values)
            map.insert(QLatin1String(box), Decimal(value));
        return map;
    }
    // The VAT period, group, country and mark of the register rows of the ledger documents after a history row.
    QStringList registerRows(qint64 afterHistory)
    {
        QStringList rows;
        for (const auto &row : db().select(QStringLiteral("SELECT H.NR_DOK_ORG, V.TYP_REJESTRU, V.ID_GRUPY, V.DATA_OKRESU, COALESCE(V.KOD_KRAJU, ''), "
                                                          "V.ZNACZNIK_1 FROM VAT V JOIN NAG_DOK H ON H.ID_NAG_DOK = V.ID_NAG_DOK "
                                                          "WHERE H.ID_TRANSAKCJA_INFO > ? ORDER BY H.NR_DOK_ORG, V.ID_VAT"),
                                           {afterHistory})
                                .rows)
            rows << QStringLiteral("%1 %2 %3 %4 %5 %6")
                        .arg(row[0].toString().trimmed(), row[1].toString(), row[2].toString(), Date::toIso(row[3].toInt()),
                             row[4].toString(), row[5].toString());
        return rows;
    }

    // The transfer with dates and periods from the documents, as a bookkeeper posts a month.
    void transferByDocumentDates(qint64 transaction)
    {
        transfer(transaction, [](lusor1::LedgerTransferWindow &window) {
            window.postingDateGroup()->button(1)->click();
            window.periodGroup()->button(1)->click();
            window.vatPeriodGroup()->button(1)->click();
        });
    }

    // The import wizard with its defaults on the source, each of its messages answered with its first button.
    lusor1::ImportWizard::Result importWithWizard(qint64 source, const QString &file, const QStringList &messages)
    {
        lusor1::GLO_ID_ZRODLA = int(source);
        lusor1::ImportWizard wizard;
        wizard.fillSources();
        wizard.fillSchemas();
        wizard.fillDefinitions();
        EXPECT_EQ(wizard.current().id, source);
        for (const QString &message : messages)
            dialogs().expectMessage(message);
        return wizard.execute(input(file));
    }
    // A data source of the DOS program's kind.
    qint64 addDosSource()
    {
        return db().insertReturningId(QStringLiteral("INSERT INTO QJ_ZRDANYCH (ID_TYPU_QJ_ZRDANYCH, ID_FIRMY, NAZWA, OPIS, CZY_ZADEKRETOWANE, "
                                                     "CZY_WSPOLNA_BAZA, CZY_UPROSZCZONY_IMPORT, DOMYSLNE, AKTYWNY_VIEWS) "
                                                     "SELECT ID_TYPU_QJ_ZRDANYCH, 1, 'Program DOS', '', 1, 0, 0, 0, 0 FROM QJ_TYP_ZRDANYCH "
                                                     "WHERE SKROT = 'ND' RETURNING ID_QJ_ZRDANYCH"));
    }
    // A sale of the DOS files at 23 %: receivable, net and output VAT, and its register row naming a contractor.
    static void dosSale(testsupport::DosFolder &files, const QString &number, const QByteArray &date, const QString &contractor,
                        const QString &registerContractor, const QByteArray &net, const QByteArray &tax, const QByteArray &gross)
    {
        const int header = files.header(QStringLiteral("FS"), number, date, contractor, gross, date, date);
        files.line(header, 1, QStringLiteral("201"), gross, QString(), "0", QStringLiteral("Należność"), date);
        files.line(header, 2, QString(), "0", QStringLiteral("700"), net, QStringLiteral("Sprzedaż 23%"), date);
        files.line(header, 3, QString(), "0", QStringLiteral("221-1"), tax, QStringLiteral("VAT należny 23%"), date);
        files.vat(header, registerContractor, {}, net, QStringLiteral("23%"), "23", tax, gross);
    }
    // The DOS files written into a folder of their own; its path.
    QString writeDosFolder(const testsupport::DosFolder &files)
    {
        const QString folder = QDir(m_dir.path()).filePath(QStringLiteral("dos"));
        EXPECT_TRUE(QDir().mkpath(folder));
        files.write(folder);
        return folder;
    }
    // A file of a text-file folder, in Windows-1250.
    void writeTextFile(const char *name, const QStringList &lines)
    {
        QFile file(QDir(m_dir.path()).filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(platform::text::toWindows1250(lines.join(QStringLiteral("\r\n"))));
    }
    // The firm's import log, as its window lists it.
    QStringList importLog()
    {
        QStringList log;
        for (const auto &row : db().select(QStringLiteral("SELECT NUMER_DOKUMENTU, KOMUNIKAT FROM QJ_LOG_IMPORTU WHERE ID_FIRMY = 1 "
                                                          "ORDER BY ID_LOG_IMPORTU"))
                                   .rows)
            log << row[0].toString().trimmed() + QStringLiteral(": ") + row[1].toString();
        return log;
    }
    // Ledger documents of the transfers after a history row that have no register row.
    int withoutRegisterRow(qint64 afterHistory)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM NAG_DOK N WHERE N.ID_TRANSAKCJA_INFO > ? "
                                     "AND NOT EXISTS (SELECT 1 FROM VAT V WHERE V.ID_NAG_DOK = N.ID_NAG_DOK)"),
                      {afterHistory})
            .toInt();
    }
    // The output VAT that the transfers after a history row credited to the firm's account 221-1.
    Decimal outputVat(qint64 afterHistory)
    {
        return Decimal::fromVariant(scalar(QStringLiteral("SELECT COALESCE(SUM(P.KWOTA_MA), 0) FROM POZ_DOK P JOIN NAG_DOK N "
                                                          "ON N.ID_NAG_DOK = P.ID_NAG_DOK WHERE N.ID_TRANSAKCJA_INFO > ? AND P.KONTO_MA = '221-1'"),
                                           {afterHistory}));
    }
    // "Importuj" with the window's defaults takes the batch's one March sale (net 1 000, VAT 230) alone: no
    // document reaches the ledger without its register row, and the output VAT the ledger holds is what the
    // March VAT-7 counts.
    void expectTheSaleAloneReachesTheReturn(qint64 batch, const QString &registerRow)
    {
        const QStringList wanted{QStringLiteral("29"), QStringLiteral("30")};
        const QMap<QString, Decimal> before = vat7(3, wanted);
        const qint64 history = lastHistory();
        transfer(batch);
        const QString summary = dialogs().shown().last().message.text;
        EXPECT_TRUE(summary.contains(QStringLiteral("Przeniesiono 1 dokument, odrzucono 0."))) << summary.toStdString();
        EXPECT_EQ(withoutRegisterRow(history), 0);
        EXPECT_EQ(registerRows(history), QStringList{registerRow});
        EXPECT_EQ(outputVat(history), Decimal(230));
        EXPECT_EQ(growth(before, vat7(3, wanted)), boxes({{"29", 1000}, {"30", 230}}));
    }
};

TEST_F(ImportedDocumentsReturnTest, ImportedAndPostedInvoicesReachTheirBoxes)
{
    const QMap<QString, Decimal> marchBefore = vat7(3);
    const QMap<QString, Decimal> julyBefore = vat7(7);
    const qint64 contractorsBefore = scalar(QStringLiteral("SELECT COUNT(*) FROM KONTRAHENT WHERE ID_FIRMY = 1")).toLongLong();
    const qint64 lastHistory = scalar(QStringLiteral("SELECT COALESCE(MAX(ID_TRANSAKCJA_INFO), 0) FROM TRANSAKCJA_INFO")).toLongLong();

    // The exchange file of March, read by the wizard from its source.
    const qint64 exchange = sourceNamed(QStringLiteral("Plik wymiany"));
    const QString file = QDir(m_dir.path()).filePath(lusor1::demoExchangeFileName());
    ASSERT_TRUE(lusor1::writeDemoExchangeFile(file, lusor1::GLO_HASLO_PLIKU_WYMIANY));
    ASSERT_EQ(importWithWizard(exchange, file, {QStringLiteral("Zaimportowano 5 dokumentów, odrzucono 0.")}), lusor1::ImportWizard::Imported);
    const qint64 fromFile = scalar(QStringLiteral("SELECT MAX(ID_TRANSAKCJI) FROM TRANSAKCJA WHERE ID_QJ_ZRDANYCH = ?"), {exchange}).toLongLong();

    // Three buffered July invoices, marked in the buffer and posted by the source's schema.
    const qint64 sales = sourceNamed(QStringLiteral("Sprzedaż z pliku"));
    const qint64 schema = scalar(QStringLiteral("SELECT ID_SCHEMATU FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_QJ_ZRDANYCH = ?"), {sales}).toLongLong();
    const auto three = db().select(QStringLiteral("SELECT N.ID_DOKUMENTU FROM IMP_NAG_DOK N WHERE N.ID_QJ_ZRDANYCH = ? "
                                                  "AND N.DATA_WYSTAWIENIA BETWEEN ? AND ? ORDER BY N.ID_DOKUMENTU LIMIT 3"),
                                   {sales, Date::fromYmd(2013, 7, 1), Date::fromYmd(2013, 7, 31)});
    ASSERT_EQ(three.size(), 3);
    QVariantList marked;
    for (const auto &row : three.rows) {
        db().exec(QStringLiteral("INSERT INTO ZAZNACZENIE (ID_UZYTKOWNIKA, ID_BROWSERA, ID_ELEMENTU, OPIS_ELEMENTU) VALUES (1, ?, ?, '')"),
                  {kBufferBrowser, row[0]});
        marked << row[0];
    }
    // Their nets and taxes per rate, as the buffer holds them: the boxes must grow by these.
    const auto buffered = db().select(QStringLiteral("SELECT ID_STAWKI, SUM(KW_NETTO), SUM(KW_PODATKU) FROM IMP_VAT WHERE ID_DOKUMENTU IN (?, ?, ?) "
                                                     "GROUP BY ID_STAWKI ORDER BY ID_STAWKI"),
                                      marked);
    ASSERT_EQ(buffered.size(), 2);
    lusor1::GLO_ID_ZRODLA = int(sales);
    qint64 posted = 0;
    lusor1::BufferRunOptions options;
    options.sharedDatabase = false;
    dialogs().expectMessage(QStringLiteral("Proces dekretacji dokumentów zakończył się!"));
    ASSERT_EQ(lusor1::RunPosting(options,
                                 [&](int count, int *chosenSchema, int *transaction) {
                                     EXPECT_EQ(count, 3);
                                     *chosenSchema = int(schema);
                                     posted = db().call(QStringLiteral("KB_LusorDodajTransakcje"), {sales, 1, QStringLiteral("Sprzedaż z pliku"), 81600, 1})
                                                  .value(0, 0)
                                                  .toLongLong();
                                     *transaction = int(posted);
                                     return 1;
                                 }),
              1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?"), {posted}).toInt(), 3);

    // The checks find nothing to say of either batch; both go into the ledger.
    for (const qint64 batch : {fromFile, posted}) {
        SCOPED_TRACE(batch);
        EXPECT_EQ(lusor1::checkTransactionDocuments(batch), 1);
        EXPECT_EQ(messages().join(QLatin1Char('\n')).toStdString(), "Informacja: Wszystkie dokumenty wybranej transakcji są poprawne.");
        transferByDocumentDates(batch);
    }
    // The one contractor the firm did not have is added, and the log says so;
    // the others are the firm's own, found by NIP or, without one, by name.
    EXPECT_EQ(m_log.join(QLatin1Char('\n')).toStdString(),
              "FS/D1/03/2013: Dodano kontrahenta „Piekarnia Kłos” (kod 11): nie znaleziono go wśród kontrahentów firmy.");
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM KONTRAHENT WHERE ID_FIRMY = 1")).toLongLong(), contractorsBefore + 1);

    // Every arrived register row has a group, and it is domestic sales.
    const QString arrived = QStringLiteral("FROM VAT V JOIN NAG_DOK H ON H.ID_NAG_DOK = V.ID_NAG_DOK WHERE H.ID_TRANSAKCJA_INFO > ?");
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) ") + arrived, {lastHistory}).toInt(), 5 + 6);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) ") + arrived + QStringLiteral(" AND COALESCE(V.ID_GRUPY, 0) <> 101"), {lastHistory}).toInt(), 0);

    // March: five invoices at 23 %, net 15 000, tax 3 450.
    const QMap<QString, Decimal> march = vat7(3);
    EXPECT_EQ(march["29"] - marchBefore["29"], Decimal(15000));
    EXPECT_EQ(march["30"] - marchBefore["30"], Decimal(3450));
    for (const char *box : {"25", "26", "27", "28"})
        EXPECT_EQ(march[QLatin1String(box)], marchBefore[QLatin1String(box)]) << box;

    // July: the three invoices' 23 % lines in 29/30, their 8 % lines in 27/28,
    // in whole złoty (the demonstration register's own July rows are whole).
    const QMap<QString, Decimal> july = vat7(7);
    const struct {
        int rate;
        const char *netBox;
        const char *taxBox;
    } rates[] = {{11, "29", "30"}, {12, "27", "28"}};
    for (const auto &r : rates) {
        SCOPED_TRACE(r.rate);
        int row = -1;
        for (int i = 0; i < buffered.size(); ++i)
            if (buffered.value(i, 0).toInt() == r.rate)
                row = i;
        ASSERT_GE(row, 0);
        EXPECT_EQ(july[QLatin1String(r.netBox)] - julyBefore[QLatin1String(r.netBox)], Decimal::fromVariant(buffered.value(row, 1)).rounded(0));
        EXPECT_EQ(july[QLatin1String(r.taxBox)] - julyBefore[QLatin1String(r.taxBox)], Decimal::fromVariant(buffered.value(row, 2)).rounded(0));
        EXPECT_FALSE(Decimal::fromVariant(buffered.value(row, 1)).isZero());
    }
    EXPECT_EQ(july["25"], julyBefore["25"]);
    EXPECT_EQ(july["26"], julyBefore["26"]);
}

// The DOS program's interface files take the same road: read by the wizard
// from a source of their kind, they stage with the journal of their type and
// the period of their date, pass the checks, go into the ledger tied to their
// source, and the VAT-7 of their month counts them.
TEST_F(ImportedDocumentsReturnTest, DosInterfaceFilesReachTheLedgerAndTheReturn)
{
    const QMap<QString, Decimal> marchBefore = vat7(3);
    const qint64 dos = addDosSource();

    testsupport::DosFolder files;
    files.contractor({.code = QStringLiteral("21"),
                      .shortName = QStringLiteral("Hurtownia Mazur"),
                      .fullName = QStringLiteral("Hurtownia Mazur Sp. z o.o."),
                      .place = QStringLiteral("00-950 Warszawa"),
                      .street = QStringLiteral("ul. Długa 1"),
                      .nip = QStringLiteral("951-000-11-22")});
    const struct {
        const char *number;
        QByteArray date, net, tax, gross;
    } invoices[] = {{"FV 1/DOS", "20130310", "1000.00", "230.00", "1230.00"}, {"FV 2/DOS", "20130320", "2000.00", "460.00", "2460.00"}};
    for (const auto &invoice : invoices)
        dosSale(files, QString::fromLatin1(invoice.number), invoice.date, QStringLiteral("21"), QStringLiteral("21"), invoice.net, invoice.tax,
                invoice.gross);
    ASSERT_EQ(importWithWizard(dos, writeDosFolder(files),
                               {QStringLiteral("Zaimportowano 2 dokumenty, pominięto 0 (bez dekretów) i 0 (usunięte w pliku NAG_XV.DBF).")}),
              lusor1::ImportWizard::Imported);
    const qint64 batch = scalar(QStringLiteral("SELECT MAX(ID_TRANSAKCJI) FROM TRANSAKCJA WHERE KONTEKST = 20")).toLongLong();
    ASSERT_GT(batch, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT ID_QJ_ZRDANYCH FROM TRANSAKCJA WHERE ID_TRANSAKCJI = ?"), {batch}).toLongLong(), dos);
    // The journal by its id and the period of the document's month, as the hub and the checks read them.
    const auto staged = db().select(QStringLiteral("SELECT P.KOD_PACZKI, N.DATA_OKRESU FROM QJ_NAG_DOK N JOIN PACZKA P ON P.ID_PACZKA = N.ID_PACZKA "
                                                   "WHERE N.ID_TRANSAKCJI = ? ORDER BY N.ID_NAG_DOK"),
                                    {batch});
    ASSERT_EQ(staged.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(staged.value(i, 0).toString().trimmed(), QStringLiteral("SPR"));
        EXPECT_EQ(staged.value(i, 1).toInt(), Date::fromYmd(2013, 3, 1));
    }

    EXPECT_EQ(lusor1::checkTransactionDocuments(batch), 1);
    EXPECT_EQ(messages().join(QLatin1Char('\n')).toStdString(), "Informacja: Wszystkie dokumenty wybranej transakcji są poprawne.");
    const qint64 lastHistory = scalar(QStringLiteral("SELECT COALESCE(MAX(ID_TRANSAKCJA_INFO), 0) FROM TRANSAKCJA_INFO")).toLongLong();
    transferByDocumentDates(batch);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM NAG_DOK WHERE ID_TRANSAKCJA_INFO > ? AND ID_ZRODLA_DANYCH = ?"), {lastHistory, dos}).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?"), {batch}).toInt(), 0) << "nothing refused";

    const QMap<QString, Decimal> march = vat7(3);
    EXPECT_EQ(march["29"] - marchBefore["29"], Decimal(3000));
    EXPECT_EQ(march["30"] - marchBefore["30"], Decimal(690));
    for (const char *box : {"25", "26", "27", "28"})
        EXPECT_EQ(march[QLatin1String(box)], marchBefore[QLatin1String(box)]) << box;
}

// The DOS files as the menu reads them for the demonstration firm, which has
// no source of their kind: the checks find nothing to say, and "Importuj"
// with the transfer window's defaults (dates and periods from the posting
// schema) and the batch linked with the firm's default source takes both
// documents into the ledger in March, with the file's two contractors added
// to the firm, and the March VAT-7 counts them.
TEST_F(ImportedDocumentsReturnTest, DosFilesWithTheWindowsDefaultsReachTheReturnOfTheirMonth)
{
    const QStringList wanted{QStringLiteral("29"), QStringLiteral("30"), QStringLiteral("51"), QStringLiteral("52")};
    const QMap<QString, Decimal> before = vat7(3, wanted);
    testsupport::DosFolder files;
    files.contractor({.code = QStringLiteral("501"), .shortName = QStringLiteral("Sklep Nowy"), .fullName = QStringLiteral("Sklep Nowy s.c."),
                      .place = QStringLiteral("02-001 Warszawa"), .street = QStringLiteral("ul. Nowa 5"), .nip = QStringLiteral("521-301-72-28")});
    files.contractor({.code = QStringLiteral("502"), .kind = QStringLiteral("D"), .shortName = QStringLiteral("Hurtownia Stara"),
                      .fullName = QStringLiteral("Hurtownia Stara Sp. z o.o."), .place = QStringLiteral("30-002 Kraków"),
                      .street = QStringLiteral("ul. Stara 9"), .nip = QStringLiteral("676-101-37-17")});
    const int sale = files.header(QStringLiteral("FS"), QStringLiteral("FV 7/DOS"), "20130312", QStringLiteral("501"), "2460.00", "20130312",
                                  "20130326");
    files.line(sale, 1, QStringLiteral("201"), "2460.00", QString(), "0", QStringLiteral("Należność"), "20130312");
    files.line(sale, 2, QString(), "0", QStringLiteral("700"), "2000.00", QStringLiteral("Sprzedaż 23%"), "20130312");
    files.line(sale, 3, QString(), "0", QStringLiteral("221-1"), "460.00", QStringLiteral("VAT należny"), "20130312");
    files.vat(sale, QStringLiteral("501"), {}, "2000.00", QStringLiteral("23%"), "23", "460.00", "2460.00");
    const int purchase = files.header(QStringLiteral("FZ"), QStringLiteral("FZ 9/DOS"), "20130305", QStringLiteral("502"), "1230.00",
                                      "20130314", "20130405");
    files.line(purchase, 1, QStringLiteral("300"), "1000.00", QString(), "0", QStringLiteral("Zakup"), "20130314");
    files.line(purchase, 2, QStringLiteral("221-2"), "230.00", QString(), "0", QStringLiteral("VAT naliczony"), "20130314");
    files.line(purchase, 3, QString(), "0", QStringLiteral("202"), "1230.00", QStringLiteral("Zobowiązanie"), "20130314");
    files.vat(purchase, QStringLiteral("502"), {}, "1000.00", QStringLiteral("23%"), "23", "230.00", "1230.00");
    lusor1::GLO_ID_ZRODLA = 0;
    dialogs().expectMessage(QStringLiteral("Zaimportowano 2 dokumenty, pominięto 0 (bez dekretów) i 0 (usunięte w pliku NAG_XV.DBF)."));
    lusor1::IMPORT_LUSOR_DOS(writeDosFolder(files));
    const qint64 batch = scalar(QStringLiteral("SELECT MAX(ID_TRANSAKCJI) FROM TRANSAKCJA WHERE KONTEKST = 20")).toLongLong();
    ASSERT_GT(batch, 0);
    EXPECT_EQ(lusor1::checkTransactionDocuments(batch), 1);
    EXPECT_EQ(messages().join(QLatin1Char('\n')).toStdString(), "Informacja: Wszystkie dokumenty wybranej transakcji są poprawne.");

    const qint64 history = lastHistory();
    transfer(batch, {}, QStringLiteral("ZQ-NOX"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?"), {batch}).toInt(), 0) << "nothing refused";
    EXPECT_EQ(m_log.join(QLatin1Char('\n')).toStdString(),
              "FZ9/DOS: Dodano kontrahenta „Hurtownia Stara” (kod 502): nie znaleziono go wśród kontrahentów firmy.\n"
              "FV7/DOS: Dodano kontrahenta „Sklep Nowy” (kod 501): nie znaleziono go wśród kontrahentów firmy.");
    EXPECT_EQ(withUnknownContractors(history), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM NAG_DOK WHERE ID_TRANSAKCJA_INFO > ? AND DATA_KSIEG = DATA_DOK_ORG AND DATA_OKRESU = ?"),
                     {history, Date::fromYmd(2013, 3, 1)})
                  .toInt(),
              2);
    EXPECT_EQ(registerRows(history), (QStringList{QStringLiteral("FV7/DOS S 101 2013-03-02  0"), QStringLiteral("FZ9/DOS Z 130 2013-03-02  0")}));
    EXPECT_EQ(growth(before, vat7(3, wanted)), boxes({{"29", 2000}, {"30", 460}, {"51", 1000}, {"52", 230}}));
}

// Two March invoices to the firm's contractor 1, the second's register row
// naming a contractor that neither the files nor the firm hold: the wizard
// refuses that invoice whole and says why, "Importuj" with the window's
// defaults takes the first alone, and the ledger's output VAT is what the
// March VAT-7 counts.
TEST_F(ImportedDocumentsReturnTest, ADosInvoiceWhoseRegisterRowCannotBeStagedStaysOutOfTheLedgerAndTheReturn)
{
    testsupport::DosFolder files;
    files.contractor({.code = QStringLiteral("1"), .shortName = QStringLiteral("Hurtownia Wisła"),
                      .fullName = QStringLiteral("Hurtownia Wisła Sp. z o.o."), .place = QStringLiteral("00-120 Warszawa"),
                      .street = QStringLiteral("ul. Złota 5"), .nip = QStringLiteral("526-000-12-46")});
    dosSale(files, QStringLiteral("FV 1/DOS"), "20130315", QStringLiteral("1"), QStringLiteral("1"), "1000.00", "230.00", "1230.00");
    dosSale(files, QStringLiteral("FV 2/DOS"), "20130315", QStringLiteral("1"), QStringLiteral("777"), "1000.00", "230.00", "1230.00");
    ASSERT_EQ(importWithWizard(addDosSource(), writeDosFolder(files),
                               {QStringLiteral("Zaimportowano 1 dokument, pominięto 0 (bez dekretów) i 0 (usunięte w pliku NAG_XV.DBF).|"
                                               "Odrzucono 1 dokument z zapisem rejestru VAT kontrahenta spoza pliku K_KONTR.DBF.|"
                                               "Szczegóły w oknie „Informacje z procesu importu”.")}),
              lusor1::ImportWizard::Imported);
    EXPECT_EQ(importLog(), QStringList{QStringLiteral("FV2/DOS: Odrzucono dokument z zapisem rejestru VAT (netto 1 000,00, VAT 230,00) kontrahenta "
                                                      "o kodzie „777”, którego nie ma w pliku K_KONTR.DBF.")});
    const qint64 batch = scalar(QStringLiteral("SELECT MAX(ID_TRANSAKCJI) FROM TRANSAKCJA WHERE KONTEKST = 20")).toLongLong();
    ASSERT_GT(batch, 0);
    expectTheSaleAloneReachesTheReturn(batch, QStringLiteral("FV1/DOS S 101 2013-03-02  0"));
}

// A text-file folder whose vat.txt leaves the group blank (as the product's
// own files do): the sale at 23 % and the purchase of April 2013 take the
// groups of their registers after April 2004, the folder's contractors are
// added, and the April VAT-7 counts both after "Importuj" with the window's
// defaults.
TEST_F(ImportedDocumentsReturnTest, TextFilesWithoutGroupsReachTheReturnOfTheirMonth)
{
    const QStringList wanted{QStringLiteral("29"), QStringLiteral("30"), QStringLiteral("51"), QStringLiteral("52")};
    const QMap<QString, Decimal> before = vat7(4, wanted);
    writeTextFile("nag_dok.txt", {QStringLiteral("1;601;FV/4/2013;10-04-2013;10-04-2013;10-04-2013;24-04-2013;Sprzedaż towarów;;0;FS;SPR;10-04-2013"),
                                  QStringLiteral("2;602;FZ/4/2013;08-04-2013;08-04-2013;12-04-2013;22-04-2013;Zakup towarów;;0;FZ;ZAK;12-04-2013")});
    writeTextFile("poz_dok.txt", {QStringLiteral("1;;201;;1230.00;0;0;;PLN;Należność;1;"), QStringLiteral("1;700;;1000.00;;0;0;PLN;;Sprzedaż;2;"),
                                  QStringLiteral("1;221-1;;230.00;;0;0;PLN;;VAT należny;3;"), QStringLiteral("2;;300;;500.00;0;0;;PLN;Zakup;4;"),
                                  QStringLiteral("2;;221-2;;115.00;0;0;;PLN;VAT naliczony;5;"), QStringLiteral("2;202;;615.00;;0;0;PLN;;Zobowiązanie;6;")});
    writeTextFile("vat.txt", {QStringLiteral("23%;1;S;;601;Sklep Tekstowy;Łódź, ul. Długa 1;7251801126;1000.00;1230.00;230.00;4;2013;0;0;0;;;;;0;0;0;;0;0;0;"),
                              QStringLiteral("23%;2;Z;;602;Dostawca Tekstowy;Gdańsk, ul. Morska 2;5831014898;500.00;615.00;115.00;4;2013;0;0;0;;;;;0;0;0;;0;0;0;")});
    writeTextFile("kontrah.txt", {QStringLiteral("PL;Sklep Tekstowy;Sklep Tekstowy s.c.;1;0;725-18-01-126;;1;601;90-001;Łódź;ul. Długa 1;"),
                                  QStringLiteral("PL;Dostawca Tekstowy;Dostawca Tekstowy S.A.;0;1;583-10-14-898;;1;602;80-001;Gdańsk;ul. Morska 2;")});
    writeTextFile("prac.txt", {});

    ASSERT_EQ(importWithWizard(sourceNamed(QStringLiteral("Pliki tekstowe")), m_dir.path(),
                               {QStringLiteral("Zaimportowano 2 dokumenty, 2 kontrahentów i 0 pracowników.")}),
              lusor1::ImportWizard::Imported);
    const qint64 batch = scalar(QStringLiteral("SELECT MAX(ID_TRANSAKCJI) FROM TRANSAKCJA WHERE KONTEKST = 30")).toLongLong();
    ASSERT_GT(batch, 0);
    EXPECT_EQ(lusor1::checkTransactionDocuments(batch), 1);
    EXPECT_EQ(messages().join(QLatin1Char('\n')).toStdString(), "Informacja: Wszystkie dokumenty wybranej transakcji są poprawne.");

    const qint64 history = lastHistory();
    transfer(batch);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?"), {batch}).toInt(), 0) << "nothing refused";
    EXPECT_EQ(withUnknownContractors(history), 0);
    EXPECT_EQ(registerRows(history), (QStringList{QStringLiteral("FV/4/2013 S 101 2013-04-02  0"), QStringLiteral("FZ/4/2013 Z 130 2013-04-02  0")}));
    EXPECT_EQ(growth(before, vat7(4, wanted)), boxes({{"29", 1000}, {"30", 230}, {"51", 500}, {"52", 115}}));
}

// A text-file folder of two March invoices whose second loses its register
// row at the reader (a register type none of the five, or a faulty amount
// the user passes with "Kontynuuj"): the invoice is refused whole and said,
// "Importuj" with the window's defaults takes the first alone, and the
// ledger's output VAT is what the March VAT-7 counts.
TEST_F(ImportedDocumentsReturnTest, ATextInvoiceThatLostItsRegisterRowStaysOutOfTheLedgerAndTheReturn)
{
    const struct {
        const char *name, *prefix, *secondRegisterRow, *fault, *log;
    } cases[] = {
        {"a register type none of the five", "A", "23%;2;X;;1;Hurtownia Wisła;Warszawa;5260001246;1000.00;1230.00;230.00;3;2013;0;0;0;;;;;0;0;0;;0;0;0;",
         nullptr,
         "vat.txt, linia 2: pominięto zapis rejestru VAT dokumentu o identyfikatorze 2 – typ rejestru „X” nie jest żadnym z S, Z, U, N, D."},
        {"a faulty amount passed", "B", "23%;2;S;;1;Hurtownia Wisła;Warszawa;5260001246;1000.00;1230.00;2x30.00;3;2013;0;0;0;;;;;0;0;0;;0;0;0;",
         "Plik \"vat.txt\" - błąd w linii nr: 2", "vat.txt, linia 2: pominięto linię z błędem – Pole 11 (KW_PODATKU): błędna kwota „2x30.00”"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString first = QStringLiteral("FV/%1/1").arg(QLatin1String(c.prefix)), second = QStringLiteral("FV/%1/2").arg(QLatin1String(c.prefix));
        writeTextFile("nag_dok.txt", {QStringLiteral("1;1;%1;15-03-2013;15-03-2013;15-03-2013;29-03-2013;Sprzedaż;;0;FS;SPR;15-03-2013").arg(first),
                                      QStringLiteral("2;1;%1;15-03-2013;15-03-2013;15-03-2013;29-03-2013;Sprzedaż;;0;FS;SPR;15-03-2013").arg(second)});
        QStringList lines;
        for (const char *document : {"1", "2"})
            lines << QStringLiteral("%1;;201;;1230.00;0;0;;PLN;Należność;;").arg(QLatin1String(document))
                  << QStringLiteral("%1;700;;1000.00;;0;0;PLN;;Sprzedaż;;").arg(QLatin1String(document))
                  << QStringLiteral("%1;221-1;;230.00;;0;0;PLN;;VAT należny;;").arg(QLatin1String(document));
        writeTextFile("poz_dok.txt", lines);
        writeTextFile("vat.txt", {QStringLiteral("23%;1;S;;1;Hurtownia Wisła;Warszawa;5260001246;1000.00;1230.00;230.00;3;2013;0;0;0;;;;;0;0;0;;0;0;0;"),
                                  QString::fromUtf8(c.secondRegisterRow)});
        writeTextFile("kontrah.txt", {QStringLiteral("PL;Hurtownia Wisła;Hurtownia Wisła Sp. z o.o.;1;0;526-000-12-46;;1;1;00-120;Warszawa;ul. Złota 5;")});
        writeTextFile("prac.txt", {});

        QStringList messages;
        if (c.fault)
            messages << QString::fromUtf8(c.fault); // "Kontynuuj"
        messages << QStringLiteral("Zaimportowano 1 dokument, 1 kontrahenta i 0 pracowników.|"
                                   "Odrzucono 1 dokument z pominiętym wierszem pliku poz_dok.txt, vat.txt lub rozrach.txt.");
        ASSERT_EQ(importWithWizard(sourceNamed(QStringLiteral("Pliki tekstowe")), m_dir.path(), messages), lusor1::ImportWizard::Imported);
        const QStringList log = importLog();
        ASSERT_EQ(log.size(), 2) << log.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(log[0].startsWith(QStringLiteral(": ") + QString::fromUtf8(c.log))) << log[0].toStdString();
        EXPECT_EQ(log[1], QStringLiteral("%1: Odrzucono dokument o identyfikatorze 2: pominięto jego wiersz w pliku vat.txt, linia 2.").arg(second));
        const qint64 batch = scalar(QStringLiteral("SELECT MAX(ID_TRANSAKCJI) FROM TRANSAKCJA WHERE KONTEKST = 30")).toLongLong();
        ASSERT_GT(batch, 0);
        expectTheSaleAloneReachesTheReturn(batch, QStringLiteral("%1 S 101 2013-03-02  0").arg(first));
    }
}

// Two March invoices of a text-file folder whose second register row names
// its document "1x": the wizard refuses the folder whole, naming the file and
// line, where the row once went to FV/1 (two register rows, FV/2 none). Once
// mended, "Importuj" with the window's defaults gives each invoice exactly
// its own register row, and the March VAT-7 counts both.
TEST_F(ImportedDocumentsReturnTest, ATextRegisterRowOfNoReadableDocumentRefusesTheFolderUntilMended)
{
    const QStringList wanted{QStringLiteral("29"), QStringLiteral("30")};
    const QMap<QString, Decimal> before = vat7(3, wanted);
    QStringList lines;
    for (const char *document : {"1", "2"}) {
        lines << QStringLiteral("%1;;201;;1230.00;0;0;;PLN;Należność;;").arg(QLatin1String(document))
              << QStringLiteral("%1;700;;1000.00;;0;0;PLN;;Sprzedaż;;").arg(QLatin1String(document))
              << QStringLiteral("%1;221-1;;230.00;;0;0;PLN;;VAT należny;;").arg(QLatin1String(document));
    }
    writeTextFile("nag_dok.txt", {QStringLiteral("1;1;FV/1;15-03-2013;15-03-2013;15-03-2013;29-03-2013;Sprzedaż;;0;FS;SPR;15-03-2013"),
                                  QStringLiteral("2;1;FV/2;15-03-2013;15-03-2013;15-03-2013;29-03-2013;Sprzedaż;;0;FS;SPR;15-03-2013")});
    writeTextFile("poz_dok.txt", lines);
    writeTextFile("kontrah.txt", {QStringLiteral("PL;Hurtownia Wisła;Hurtownia Wisła Sp. z o.o.;1;0;526-000-12-46;;1;1;00-120;Warszawa;ul. Złota 5;")});
    writeTextFile("prac.txt", {});
    const auto registerRowOf = [](const char *document) {
        return QStringLiteral("23%;%1;S;;1;Hurtownia Wisła;Warszawa;5260001246;1000.00;1230.00;230.00;3;2013;0;0;0;;;;;0;0;0;;0;0;0;")
            .arg(QLatin1String(document));
    };
    writeTextFile("vat.txt", {registerRowOf("1"), registerRowOf("1x")});
    const qint64 source = sourceNamed(QStringLiteral("Pliki tekstowe"));
    const qint64 batchesBefore = scalar(QStringLiteral("SELECT COUNT(*) FROM TRANSAKCJA")).toLongLong();
    importWithWizard(source, m_dir.path(),
                     {QStringLiteral("Pole 2: \"1x\" zawiera znaki inne niż cyfry.|Plik \"vat.txt\" - błąd w linii nr: 2|Nie można ustalić, "
                                     "do którego dokumentu należy ta linia: nie zaimportowano żadnego dokumentu z katalogu.")});
    EXPECT_EQ(dialogs().pendingCount(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TRANSAKCJA")).toLongLong(), batchesBefore);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_NAG_DOK WHERE NR_DOK_ORG IN ('FV/1', 'FV/2')")).toInt(), 0);

    writeTextFile("vat.txt", {registerRowOf("1"), registerRowOf("2")});
    ASSERT_EQ(importWithWizard(source, m_dir.path(), {QStringLiteral("Zaimportowano 2 dokumenty, 1 kontrahenta i 0 pracowników.")}),
              lusor1::ImportWizard::Imported);
    const qint64 batch = scalar(QStringLiteral("SELECT MAX(ID_TRANSAKCJI) FROM TRANSAKCJA WHERE KONTEKST = 30")).toLongLong();
    ASSERT_GT(batch, 0);
    const qint64 history = lastHistory();
    transfer(batch);
    EXPECT_TRUE(dialogs().shown().last().message.text.contains(QStringLiteral("Przeniesiono 2 dokumenty, odrzucono 0.")))
        << dialogs().shown().last().message.text.toStdString();
    EXPECT_EQ(registerRows(history), (QStringList{QStringLiteral("FV/1 S 101 2013-03-02  0"), QStringLiteral("FV/2 S 101 2013-03-02  0")}));
    EXPECT_EQ(outputVat(history), Decimal(460));
    EXPECT_EQ(growth(before, vat7(3, wanted)), boxes({{"29", 2000}, {"30", 460}}));
}

// The demonstration's intra-Community invoice posted quickly from the trade
// documents' browser: the schema sends it to the register of intra-Community
// deliveries, the transfer gives it its buyer's country, and it counts in box
// 31 of the July VAT-7, not with the domestic sales, and in July's VAT-UE.
TEST_F(ImportedDocumentsReturnTest, AQuicklyPostedIntraCommunityInvoiceReachesBox31AndTheVatUe)
{
    const QStringList wanted{QStringLiteral("21"), QStringLiteral("23"), QStringLiteral("31")};
    const QMap<QString, Decimal> before = vat7(7, wanted);
    const auto deliveriesToMueller = [this] {
        kesta4::vatue::VatUeDeclaration statement;
        statement.form.startNew(42);
        kesta4::vatue::computeVatUe(db(), statement, 42, periodOf(2013, 7), true,
                                    {server::demo::kDemoFirm, QStringLiteral("ADM"), Date::fromYmd(2013, 8, 10), Date::fromYmd(2013, 8, 10)});
        Decimal total;
        for (const auto &row : statement.rows.GWDT)
            if (row.KOD == QLatin1String("DE") && row.NIP.contains(QLatin1String("123456789")))
                total = total + row.KWOTA;
        return total;
    };
    const Decimal euBefore = deliveriesToMueller();

    const qint64 invoice = scalar(QStringLiteral("SELECT ID_DOKUMENTU_HANDLOWEGO FROM DOKUMENT_HANDLOWY WHERE NUMER = 'FUE/1/07/2013'")).toLongLong();
    ASSERT_GT(invoice, 0);
    db().exec(QStringLiteral("INSERT INTO ZAZNACZENIE (ID_UZYTKOWNIKA, ID_BROWSERA, ID_ELEMENTU, OPIS_ELEMENTU) VALUES (1, 201, ?, 'DH')"), {invoice});
    ASSERT_TRUE(lusor1::ImportWizard().settleQuickPosting());
    const qint64 source = lusor1::GLO_ID_ZRODLA;
    {
        lusor1::QuickPostingWindow window(lusor1::windowServices());
        dialogs().expectMessage(QStringLiteral("Proces dekretacji dokumentów zakończył się!"));
        window.postClicked();
    }
    const qint64 posted = scalar(QStringLiteral("SELECT MAX(ID_TRANSAKCJI) FROM TRANSAKCJA WHERE ID_QJ_ZRDANYCH = ?"), {source}).toLongLong();
    const qint64 history = lastHistory();
    transfer(posted);
    EXPECT_EQ(withUnknownContractors(history), 0);
    EXPECT_EQ(registerRows(history), QStringList{QStringLiteral("FUE/1/07/2013 D 151 2013-07-02 DE 1")});
    EXPECT_EQ(growth(before, vat7(7, wanted)), boxes({{"21", 0}, {"23", 0}, {"31", 1200}}));
    EXPECT_EQ(deliveriesToMueller() - euBefore, Decimal(1200));
}
