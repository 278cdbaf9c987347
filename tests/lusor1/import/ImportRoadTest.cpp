/*
 * Carries demonstration documents and bank statements from file to ledger and checks the database
 * after each stage. An import stages rows in the QJ_ tables under a TRANSAKCJA batch, the checks
 * read that batch, and the transfer moves its documents into NAG_DOK, POZ_DOK and VAT. Row counts
 * are compared with snapshots taken earlier in the same test. Two orders matter throughout: dialog
 * answers are queued before the call that raises the dialog, and whatever identifies or measures a
 * batch is read before the transfer, because an emptied batch is deleted.
 */
#include "lusor1/support/ImportRoadFixture.h"

#include "support/Grosze.h"
#include "support/PolishLocale.h"

#include "lusor1/common/LibraryFrame.h"
#include "lusor1/import/ContractorReconciliation.h"
#include "lusor1/import/DemoExchangeFile.h"
#include "lusor1/import/ImportHubWindow.h"
#include "lusor1/import/PostingRun.h"

#include "platform/text/Codepage.h"
#include "platform/text/Date.h"
#include "platform/text/Decimal.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <map>
#include <tuple>

using lusor1::ImportWizard;
using platform::text::Date;
using platform::text::Decimal;
using testsupport::dialogs;

// The exchange file's one contractor the demonstration firm does not have.
const char *const kNewContractorLog =
    "FS/D1/03/2013: Dodano kontrahenta „Piekarnia Kłos” (kod 11): nie znaleziono go wśród kontrahentów firmy.";

// The demonstration firm's documents on their whole road into the ledger, as a
// bookkeeper drives it: the trade exchange file read by the wizard from the
// source "Plik wymiany", the buffered sales of "Sprzedaż z pliku" posted by
// its schema, both batches checked in the hub and transferred.
class ImportRoadTest : public testsupport::ImportRoadFixture {
protected:
    // The table name is pasted into the statement because a placeholder can bind a value but not
    // an identifier. The count covers the whole table, with no filter on the firm.
    qint64 count(const QString &table) { return scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toLongLong(); }
    ImportWizard wizardOn(qint64 source)
    {
        // The source id is set before the lists are filled, and they are filled from source to
        // schema to definition. Tests that depend on the choice assert current() afterwards, so a
        // source that was not selected stops them early.
        lusor1::GLO_ID_ZRODLA = int(source);
        ImportWizard wizard;
        wizard.fillSources();
        wizard.fillSchemas();
        wizard.fillDefinitions();
        return wizard;
    }
    // The rows the ledger holds and the staging holds, one snapshot.
    struct Counts {
        // counts() fills these by position and all of them are qint64, so a change of order here
        // without the same change there compiles and silently swaps the figures.
        qint64 buffered, staged, stagedLines, stagedVat, batches, ledger, ledgerLines, ledgerVat;
    };
    Counts counts()
    {
        return {count(QStringLiteral("IMP_NAG_DOK")),  count(QStringLiteral("QJ_NAG_DOK")), count(QStringLiteral("QJ_POZ_DOK")),
                count(QStringLiteral("QJ_VAT")),       count(QStringLiteral("TRANSAKCJA")), count(QStringLiteral("NAG_DOK")),
                count(QStringLiteral("POZ_DOK")),      count(QStringLiteral("VAT"))};
    }
    // "number: rate net tax gross register" of the VAT rows of the documents a query lists.
    QStringList vatRows(const QString &table, const QString &header, const QString &where, const QVariantList &values)
    {
        // The staging and ledger tables share these column names, so either pair can be rendered
        // to the same text and compared. The condition must refer to the header as H and to the
        // VAT row as V. Sorting takes the order of the query result out of the comparison.
        QStringList rows;
        const auto result = db().select(QStringLiteral("SELECT H.NR_DOK_ORG, V.ID_STAWKI, V.KW_NETTO, V.KW_PODATKU, V.KW_BRUTTO, V.TYP_REJESTRU "
                                                       "FROM %1 V JOIN %2 H ON H.ID_NAG_DOK = V.ID_NAG_DOK WHERE %3")
                                            .arg(table, header, where),
                                        values);
        for (const auto &row : result.rows)
            rows << QStringLiteral("%1: %2 %3 %4 %5 %6")
                        .arg(row[0].toString().trimmed(), row[1].toString(), Decimal::fromVariant(row[2]).format(2),
                             Decimal::fromVariant(row[3]).format(2), Decimal::fromVariant(row[4]).format(2), row[5].toString());
        rows.sort();
        return rows;
    }
    // Debit and credit per account and period of the turnovers.
    using Turnovers = std::map<std::pair<QString, int>, std::pair<Decimal, Decimal>>;
    Turnovers turnovers()
    {
        // Accounts are trimmed so that they match the trimmed accounts read from posting lines. A
        // row is assigned and not added, which relies on one row per account and period of firm 1.
        Turnovers result;
        for (const auto &row : db().select(QStringLiteral("SELECT NR_KONTA, DATA_OKRESU, OBROTY_WN, OBROTY_MA FROM OBROTY_I_SALDA "
                                                          "WHERE ID_FIRMY = 1"))
                                   .rows)
            result[{row[0].toString().trimmed(), row[1].toInt()}] = {Decimal::fromVariant(row[2]), Decimal::fromVariant(row[3])};
        return result;
    }
    // The demonstration exchange file read by the wizard on its source; the new batch.
    qint64 importExchangeFile()
    {
        const qint64 exchange = sourceNamed(QStringLiteral("Plik wymiany"));
        const QString file = QDir(m_dir.path()).filePath(lusor1::demoExchangeFileName());
        // EXPECT is used because ASSERT cannot return from a function that has a result. Callers
        // assert that the returned id is positive instead.
        EXPECT_TRUE(lusor1::writeDemoExchangeFile(file, lusor1::GLO_HASLO_PLIKU_WYMIANY));
        ImportWizard wizard = wizardOn(exchange);
        dialogs().expectMessage(QStringLiteral("Zaimportowano 5 dokumentów, odrzucono 0."));
        EXPECT_EQ(wizard.execute(input(file)), ImportWizard::Imported);
        // The highest id is the batch just made for this source. With no batch MAX gives NULL,
        // which converts to 0, the value the callers' check rejects.
        return scalar(QStringLiteral("SELECT MAX(ID_TRANSAKCJI) FROM TRANSAKCJA WHERE ID_QJ_ZRDANYCH = ?"), {exchange}).toLongLong();
    }
};

TEST_F(ImportRoadTest, TheDemonstrationDocumentsReachTheLedgerBalancedAndCountedOnce)
{
    // As a Polish bookkeeper runs it, whatever locale the tests run under.
    const testsupport::PolishLocale polish;
    ASSERT_TRUE(polish.active()) << "no pl_PL.UTF-8 locale here (LOCPATH)";
    // Both snapshots must precede the first import. The demonstration data may already hold staged
    // and posted documents, so the later checks work with differences from here.
    const Counts before = counts();
    const Turnovers turnoversBefore = turnovers();

    // The exchange file, picked in the wizard on its source, comes in as one staged batch.
    const qint64 exchange = sourceNamed(QStringLiteral("Plik wymiany"));
    ASSERT_GT(exchange, 0);
    const QString file = QDir(m_dir.path()).filePath(lusor1::demoExchangeFileName());
    QString error;
    ASSERT_TRUE(lusor1::writeDemoExchangeFile(file, lusor1::GLO_HASLO_PLIKU_WYMIANY, &error)) << error.toStdString();
    {
        ImportWizard wizard = wizardOn(exchange);
        ASSERT_EQ(wizard.current().id, exchange);
        dialogs().expectMessage(QStringLiteral("Zaimportowano 5 dokumentów, odrzucono 0."));
        EXPECT_EQ(wizard.execute(input(file)), ImportWizard::Imported);
    }
    const qint64 fromFile = scalar(QStringLiteral("SELECT MAX(ID_TRANSAKCJI) FROM TRANSAKCJA WHERE ID_QJ_ZRDANYCH = ?"), {exchange}).toLongLong();
    ASSERT_GT(fromFile, 0);
    const qint64 fileDocuments = scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?"), {fromFile}).toLongLong();
    // The staged row count must equal the five documents the wizard's message announced.
    EXPECT_EQ(fileDocuments, 5);
    // The file names its journal by code; the staged documents know it by id.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_NAG_DOK N JOIN PACZKA P ON P.ID_PACZKA = N.ID_PACZKA "
                                    "WHERE N.ID_TRANSAKCJI = ? AND P.KOD_PACZKI = 'SPR'"),
                     {fromFile})
                  .toLongLong(),
              fileDocuments);
    Counts now = counts();
    EXPECT_EQ(now.staged, before.staged + fileDocuments);
    EXPECT_EQ(now.buffered, before.buffered) << "posted documents go straight to the staging";

    // The buffered source: the wizard sends the user to the buffer, whose run
    // posts every buffered document of the source into a new batch.
    const qint64 sales = sourceNamed(QStringLiteral("Sprzedaż z pliku"));
    ASSERT_GT(sales, 0);
    const qint64 schema = scalar(QStringLiteral("SELECT ID_SCHEMATU FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_QJ_ZRDANYCH = ?"), {sales}).toLongLong();
    const qint64 buffered = scalar(QStringLiteral("SELECT COUNT(*) FROM IMP_NAG_DOK WHERE ID_QJ_ZRDANYCH = ?"), {sales}).toLongLong();
    ASSERT_GT(buffered, 0);
    {
        lusor1::GLO_ID_SCHEMATU = int(schema);
        ImportWizard wizard = wizardOn(sales);
        ASSERT_EQ(wizard.current().id, sales);
        // No file is passed: for this source execute stages nothing itself and only tells the
        // caller to open the buffer.
        EXPECT_EQ(wizard.execute(input()), ImportWizard::OpenBuffer);
    }
    // Filled inside the callback below. If the run never asks for a batch it stays 0 and the
    // assertion after the run stops the test.
    qint64 posted = 0;
    lusor1::BufferRunOptions options;
    options.sharedDatabase = false;
    dialogs().expectMessage(QStringLiteral("Proces dekretacji dokumentów zakończył się!"));
    // The callback answers what the run needs to know: which schema to post by and which batch to
    // post into. It creates the batch itself, hands both ids back through the pointers and returns
    // 1 to go on.
    EXPECT_EQ(lusor1::RunPosting(options,
                                 [&](int, int *chosenSchema, int *transaction) {
                                     *chosenSchema = int(schema);
                                     posted = db().call(QStringLiteral("KB_LusorDodajTransakcje"), {sales, 1, QStringLiteral("Sprzedaż z pliku"), 81600, 1})
                                                  .value(0, 0)
                                                  .toLongLong();
                                     *transaction = int(posted);
                                     return 1;
                                 }),
              1);
    ASSERT_GT(posted, 0);
    now = counts();
    // Posting moves documents out of the buffer and does not copy them, so the buffer shrinks by
    // the same number by which the staging grows.
    EXPECT_EQ(now.buffered, before.buffered - buffered);
    EXPECT_EQ(now.staged, before.staged + fileDocuments + buffered);

    // Both batches pass the checks, and every staged document balances.
    for (const qint64 batch : {fromFile, posted}) {
        SCOPED_TRACE(batch);
        // Cleared on each pass so that the windows opened for the first batch are not counted for
        // the second.
        m_opened.clear();
        // The result is 1 for a batch with warnings too, as the VAT test below shows, so only the
        // message text tells whether the batch passed.
        EXPECT_EQ(lusor1::checkTransactionDocuments(batch), 1);
        EXPECT_EQ(messages().join(QLatin1Char('\n')).toStdString(), "Informacja: Wszystkie dokumenty wybranej transakcji są poprawne.");
        EXPECT_EQ(m_opened.join(QLatin1Char(' ')).toStdString(), "LOGDIAGNOSTYKI:LUSOR");
    }
    // Shared by the queries below, each of which must name the document header H and bind the two
    // batch ids in this order.
    const QString ours = QStringLiteral("H.ID_TRANSAKCJI IN (?, ?)");
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_NAG_DOK H WHERE %1 AND (SELECT SUM(P.KWOTA_WN) - SUM(P.KWOTA_MA) "
                                    "FROM QJ_POZ_DOK P WHERE P.ID_NAG_DOK = H.ID_NAG_DOK) <> 0")
                         .arg(ours),
                     {fromFile, posted})
                  .toInt(),
              0);
    // Lines and VAT rows have to be measured now. The transfer empties the staging, and these
    // figures are what the ledger must then have gained.
    const qint64 stagedLines = scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_POZ_DOK P JOIN QJ_NAG_DOK H ON H.ID_NAG_DOK = P.ID_NAG_DOK WHERE %1").arg(ours),
                                      {fromFile, posted})
                                   .toLongLong();
    const QStringList stagedVat = vatRows(QStringLiteral("QJ_VAT"), QStringLiteral("QJ_NAG_DOK"), ours, {fromFile, posted});
    EXPECT_FALSE(stagedVat.isEmpty());
    // A second baseline after posting and checks. Staged lines and VAT rows are compared with it,
    // since the imports changed them after the first snapshot.
    const Counts checked = counts();

    // The transfer of each batch, as "Importuj" of the hub starts it.
    const qint64 lastHistory = scalar(QStringLiteral("SELECT COALESCE(MAX(ID_TRANSAKCJA_INFO), 0) FROM TRANSAKCJA_INFO")).toLongLong();
    transfer(fromFile);
    transfer(posted);
    // The log table is empty at the end, while m_log holds the text the transfers reported.
    EXPECT_EQ(count(QStringLiteral("QJ_LOG_IMPORTU")), 0);
    EXPECT_EQ(m_log.join(QLatin1Char('\n')).toStdString(), kNewContractorLog) << "the import log says only what the bookkeeper must know";

    // What left the staging arrived in the ledger, and nothing else moved.
    const Counts after = counts();
    const qint64 moved = fileDocuments + buffered;
    EXPECT_EQ(after.buffered, checked.buffered);
    EXPECT_EQ(after.staged, checked.staged - moved);
    // Together with the line above this shows that the staging is back at its starting level,
    // including documents that were staged before the test.
    EXPECT_EQ(after.staged, before.staged);
    EXPECT_EQ(after.stagedLines, checked.stagedLines - stagedLines);
    EXPECT_EQ(after.stagedVat, checked.stagedVat - stagedVat.size());
    EXPECT_EQ(after.batches, before.batches) << "both emptied batches are gone";
    EXPECT_EQ(after.ledger, before.ledger + moved);
    EXPECT_EQ(after.ledgerLines, before.ledgerLines + stagedLines);
    EXPECT_EQ(after.ledgerVat, before.ledgerVat + stagedVat.size());
    const QString arrived = QStringLiteral("H.ID_TRANSAKCJA_INFO > ?");
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM NAG_DOK H WHERE %1").arg(arrived), {lastHistory}).toLongLong(), moved);
    // The text holds number, rate, amounts and register but no ids, so it must be the same on both
    // sides although the rows now live in other tables.
    EXPECT_EQ(vatRows(QStringLiteral("VAT"), QStringLiteral("NAG_DOK"), arrived, {lastHistory}).join(QLatin1Char('\n')).toStdString(),
              stagedVat.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM VAT V JOIN NAG_DOK H ON H.ID_NAG_DOK = V.ID_NAG_DOK WHERE %1 AND V.ID_GRUPY IS NULL")
                         .arg(arrived),
                     {lastHistory})
                  .toInt(),
              0)
        << "every register row of the road has a VAT group";

    // The file's contractors are the firm's own where its NIP, or without a
    // NIP its name, says so; the buffered sales name the firm's customers.
    const struct {
        const char *number;
        int contractor;
    } contractors[] = {
        {"FS/D1/03/2013", 11}, // added: nobody has its NIP
        {"FS/D2/03/2013", 1},  // NIP as digits
        {"FS/D3/03/2013", 2},  // NIP with dashes
        {"FS/D4/03/2013", 5},  // no NIP: found by name
        {"FS/D5/03/2013", 3},  // a NIP two share: the lower code
    };
    for (const auto &c : contractors) {
        // KON_ID is compared with the contractor's code. The next query reaches the same code
        // another way, from the settlement through ID_KONTRAHENTA to the contractor's card, so
        // header and settlement must agree.
        EXPECT_EQ(scalar(QStringLiteral("SELECT H.KON_ID FROM NAG_DOK H WHERE H.NR_DOK_ORG = ? AND %1").arg(arrived), {QString::fromLatin1(c.number), lastHistory})
                      .toInt(),
                  c.contractor)
            << c.number;
        // Its settlement stands on that contractor's card, the one added too.
        EXPECT_EQ(scalar(QStringLiteral("SELECT K.KOD_KONTRAHENTA FROM ROZRACHUNEK R JOIN NAG_DOK H ON H.ID_NAG_DOK = R.ID_NAG_DOK_F "
                                        "JOIN KONTRAHENT K ON K.ID_KONTRAHENTA = R.ID_KONTRAHENTA WHERE H.NR_DOK_ORG = ? AND %1")
                             .arg(arrived),
                         {QString::fromLatin1(c.number), lastHistory})
                      .toInt(),
                  c.contractor)
            << c.number;
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM KONTRAHENT WHERE ID_FIRMY = 1")).toLongLong(), 7) << "one contractor added, none twice";

    // Every arrived document balances to the grosz, and the turnovers grew by
    // exactly its postings, account by account and period by period.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM NAG_DOK H WHERE %1 AND (SELECT COALESCE(SUM(P.KWOTA_WN), 0) - COALESCE(SUM(P.KWOTA_MA), 0) "
                                    "FROM POZ_DOK P WHERE P.ID_NAG_DOK = H.ID_NAG_DOK) <> 0")
                         .arg(arrived),
                     {lastHistory})
                  .toInt(),
              0);
    // Starts from the turnovers before the import and adds every arrived posting line by hand, so
    // the result can be compared with what the transfer itself wrote.
    Turnovers expected = turnoversBefore;
    Decimal debit, credit;
    for (const auto &row : db().select(QStringLiteral("SELECT P.KONTO_WN, P.KWOTA_WN, P.KONTO_MA, P.KWOTA_MA, H.DATA_OKRESU FROM POZ_DOK P "
                                                      "JOIN NAG_DOK H ON H.ID_NAG_DOK = P.ID_NAG_DOK WHERE %1")
                                           .arg(arrived),
                                       {lastHistory})
                               .rows) {
        const int period = row[4].toInt();
        // A line may name a debit account, a credit account or both. A blank account is skipped,
        // so its side adds nothing to the turnovers or to the total.
        if (const QString account = row[0].toString().trimmed(); !account.isEmpty()) {
            // The map creates the entry when the account had no turnover in that period before,
            // which is how accounts used for the first time enter the expectation.
            expected[{account, period}].first = expected[{account, period}].first + Decimal::fromVariant(row[1]);
            debit = debit + Decimal::fromVariant(row[1]);
        }
        if (const QString account = row[2].toString().trimmed(); !account.isEmpty()) {
            expected[{account, period}].second = expected[{account, period}].second + Decimal::fromVariant(row[3]);
            credit = credit + Decimal::fromVariant(row[3]);
        }
    }
    // Without this check the comparison below would also hold if no line had arrived, because both
    // totals would be zero.
    EXPECT_FALSE(debit.isZero());
    EXPECT_EQ(debit, credit);
    const Turnovers actual = turnovers();
    // This loop finds missing or wrong turnovers and the next one finds surplus ones. A turnover
    // row nobody expected is accepted only when both its sides are zero.
    for (const auto &[key, sums] : expected) {
        SCOPED_TRACE(key.first.toStdString() + " " + std::to_string(key.second));
        const auto found = actual.find(key);
        ASSERT_NE(found, actual.end());
        EXPECT_EQ(found->second.first, sums.first);
        EXPECT_EQ(found->second.second, sums.second);
    }
    for (const auto &[key, sums] : actual) {
        if (!expected.count(key)) {
            EXPECT_TRUE(sums.first.isZero() && sums.second.isZero()) << key.first.toStdString() << " " << key.second;
        }
    }
    // As on PostgreSQL, every amount the road wrote (turnovers summed document
    // after document included) is stored as its whole grosze.
    EXPECT_EQ(testsupport::amountsBesideGrosze(db()).join(QLatin1Char('\n')).toStdString(), "");
}

// The same road for the exchange file through the windows the user sees: the
// wizard "Import transakcji", the hub "Import dokumentów" with its checks, and
// the transfer window its "Importuj" opens.
TEST_F(ImportRoadTest, TheWindowsCarryTheExchangeFileIntoTheLedger)
{
    // Names a folder for window pictures. While it is unset, shoot does nothing and the windows
    // are never shown.
    const QString shots = qEnvironmentVariable("ZQ_SHOTS");
    const auto shoot = [&](QWidget &window, const char *name) {
        if (!shots.isEmpty()) {
            window.show();
            window.grab().save(QDir(shots).filePath(QString::fromLatin1(name)));
        }
    };
    const Counts before = counts();
    const qint64 exchange = sourceNamed(QStringLiteral("Plik wymiany"));
    const QString file = QDir(m_dir.path()).filePath(lusor1::demoExchangeFileName());
    ASSERT_TRUE(lusor1::writeDemoExchangeFile(file, lusor1::GLO_HASLO_PLIKU_WYMIANY));

    // An id left here by an earlier wizard could select the source by itself. With 0 the choice
    // has to come from the list row picked below.
    lusor1::GLO_ID_ZRODLA = 0;
    {
        lusor1::ImportWizardWindow wizard(lusor1::windowServices());
        // The source's place in the list is not fixed, so it is looked up by id. The -1 survives
        // when the source is missing and fails the assertion before it can be used as an index.
        int index = -1;
        for (int i = 0; i < wizard.wizard().sources().size(); ++i)
            if (wizard.wizard().sources()[i].id == exchange)
                index = i;
        ASSERT_GE(index, 0) << "the wizard offers the source";
        wizard.sourceList()->setCurrentIndex(index);
        // The handler is called directly, so the test does not depend on the selection signal
        // being raised for a window that is not on screen.
        wizard.sourcePicked(index);
        // Asks whether the group would be visible if the window were, which also works while the
        // window itself is not shown.
        ASSERT_TRUE(wizard.fileGroup()->isVisibleTo(&wizard));
        wizard.fileEntry()->setText(file);
        shoot(wizard, "droga_kreator.png");
        dialogs().expectMessage(QStringLiteral("Zaimportowano 5 dokumentów, odrzucono 0."));
        wizard.executeClicked();
        EXPECT_EQ(wizard.result(), ImportWizard::Imported);
    }
    const qint64 batch = scalar(QStringLiteral("SELECT MAX(ID_TRANSAKCJI) FROM TRANSAKCJA WHERE ID_QJ_ZRDANYCH = ?"), {exchange}).toLongLong();
    ASSERT_GT(batch, 0);
    EXPECT_EQ(counts().staged, before.staged + 5);

    // "Importuj" opens the transfer window, which the user confirms.
    int transferResult = -1;
    // Replaces the way the hub opens other procedures. Every name is recorded, all but
    // WYKONAJ_IMPORT return 0, and that one runs the transfer window on the spot. Arguments arrive
    // as text: the first is the batch id and the third is the name quoted in the confirmation. A
    // transferResult still at -1 afterwards means the window never ran.
    lusor1::ImportHub::setOpener([&](const QString &procedure, const QStringList &arguments) {
        m_opened << procedure;
        if (procedure != QLatin1String("WYKONAJ_IMPORT"))
            return 0;
        lusor1::LedgerTransferWindow window(arguments.value(0).toLongLong(), arguments.value(1), arguments.value(2), arguments.value(3).toInt(),
                                            lusor1::windowServices());
        EXPECT_TRUE(window.isUsable());
        // March invoices go to March: dates and periods from the documents.
        window.postingDateGroup()->button(1)->click();
        window.periodGroup()->button(1)->click();
        window.vatPeriodGroup()->button(1)->click();
        shoot(window, "droga_przeniesienie.png");
        // The answer 1 confirms the question. It is queued ahead of the closing message, in the
        // order in which executeClicked raises them.
        dialogs().expectMessage(QStringLiteral("Czy chcesz zaksięgować dokumenty z transakcji:|%1 ?").arg(arguments.value(2)), 1);
        dialogs().expectMessage(QStringLiteral("Proces importu dokumentów zakończył się."));
        window.executeClicked();
        return transferResult = window.result();
    });
    lusor1::ImportHubWindow hub(false, lusor1::windowServices());
    hub.reload();
    int index = -1;
    for (int i = 0; i < hub.transactionList()->topLevelItemCount(); ++i)
        if (hub.hub().transactions().value(i).id == batch)
            index = i;
    ASSERT_GE(index, 0) << "the hub lists the batch";
    hub.transactionList()->setCurrentItem(hub.transactionList()->topLevelItem(index));
    hub.selectTransaction(index);
    // Has to stop the test when nothing is selected, since the next line dereferences the pointer.
    ASSERT_NE(hub.currentTransaction(), nullptr);
    EXPECT_EQ(hub.currentTransaction()->id, batch);
    EXPECT_EQ(hub.documentList()->model()->rowCount(), 5);
    EXPECT_EQ(hub.sourceLabel()->text(), lusor1::ImportHub::sourceName(exchange));
    shoot(hub, "droga_centrum.png");

    hub.checkClicked();
    EXPECT_EQ(messages().join(QLatin1Char('\n')).toStdString(), "Informacja: Wszystkie dokumenty wybranej transakcji są poprawne.");
    hub.transferClicked();
    EXPECT_EQ(transferResult, 1);
    // The exact list proves that the check and the transfer each opened one procedure, in this
    // order, and that nothing else was opened.
    EXPECT_EQ(m_opened, (QStringList{"LOGDIAGNOSTYKI", "WYKONAJ_IMPORT"}));
    EXPECT_EQ(m_log.join(QLatin1Char('\n')).toStdString(), kNewContractorLog);

    // The batch left the hub's list; its documents are in the ledger, balanced.
    for (const auto &t : hub.hub().transactions())
        EXPECT_NE(t.id, batch);
    const Counts after = counts();
    EXPECT_EQ(after.staged, before.staged);
    EXPECT_EQ(after.batches, before.batches);
    EXPECT_EQ(after.ledger, before.ledger + 5);
    EXPECT_EQ(after.ledgerVat, before.ledgerVat + 5);
    // The period is stored as the first day of its month, so March is matched by 2013-03-01, while
    // the posting date may be any day from the 1st to the 31st.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM NAG_DOK H WHERE H.NR_DOK_ORG LIKE 'FS/D%' AND H.DATA_OKRESU = ? "
                                    "AND H.DATA_KSIEG BETWEEN ? AND ? AND (SELECT SUM(P.KWOTA_WN) - SUM(P.KWOTA_MA) "
                                    "FROM POZ_DOK P WHERE P.ID_NAG_DOK = H.ID_NAG_DOK) = 0"),
                     {Date::fromYmd(2013, 3, 1), Date::fromYmd(2013, 3, 1), Date::fromYmd(2013, 3, 31)})
                  .toInt(),
              5);
}

// A VAT row the VAT-7 would skip or count wrongly is a warning of the checks,
// with what is wrong in words a bookkeeper can act on. The first invoice of
// the exchange file (net 1 000,00, tax 230,00 at 23 %, March 2013) damaged
// one way at a time.
TEST_F(ImportRoadTest, TheChecksSayWhyAVatRowWouldMissTheReturn)
{
    const qint64 batch = importExchangeFile();
    ASSERT_GT(batch, 0);
    // Finds the invoice's VAT row by its net amount of 1000 within this batch, since its id
    // depends on what was staged before.
    const qint64 row = scalar(QStringLiteral("SELECT MIN(V.ID_VAT) FROM QJ_VAT V JOIN QJ_NAG_DOK N ON N.ID_NAG_DOK = V.ID_NAG_DOK "
                                             "WHERE N.ID_TRANSAKCJI = ? AND V.KW_NETTO = 1000"),
                          {batch})
                           .toLongLong();
    ASSERT_GT(row, 0);
    // Each damage is the SET part of an UPDATE, and values must hold one entry for each
    // placeholder in it. Tax is held against net times rate: 1 000,00 at 22 % gives 220,00, so the
    // stored 230,00 is reported. A missing group and group 0 lead to the same warning.
    const struct {
        const char *damage; // SET … of the row
        QVariantList values;
        const char *warning;
    } cases[] = {
        {"ID_GRUPY = NULL", {}, "Zapis rejestru VAT (stawka 23%, netto 1 000,00) nie ma grupy VAT: deklaracja VAT-7 go pominie."},
        {"ID_GRUPY = 0", {}, "Zapis rejestru VAT (stawka 23%, netto 1 000,00) nie ma grupy VAT: deklaracja VAT-7 go pominie."},
        {"ID_GRUPY = 999", {}, "Grupa VAT 999 zapisu rejestru VAT (stawka 23%, netto 1 000,00) nie istnieje w słowniku grup VAT."},
        {"ID_GRUPY = 8", {},
         "Grupa VAT 8 „Sprzedaż 22%” dotyczy okresów przed 05-2004, a zapis rejestru VAT należy do okresu 03-2013: "
         "deklaracja VAT-7 go pominie."},
        {"DATA_OKRESU = ?", {Date::fromYmd(2003, 3, 2)},
         "Grupa VAT 101 „Sprzedaż krajowa” dotyczy okresów od 05-2004, a zapis rejestru VAT należy do okresu 03-2003: "
         "deklaracja VAT-7 go pominie."},
        {"ID_STAWKI = 1", {}, "Kwota VAT 230,00 nie odpowiada stawce 22% od netto 1 000,00 (powinno być 220,00)."},
        {"KW_PODATKU = 229.50", {}, "Kwota VAT 229,50 nie odpowiada stawce 23% od netto 1 000,00 (powinno być 230,00)."},
        {"TYP_REJESTRU = 'Z'", {}, "Grupa sprzedaży 101 „Sprzedaż krajowa” na zapisie rejestru zakupu (Z)."},
        {"ID_GRUPY = 130", {}, "Grupa zakupu 130 „Nabycie pozostałe” na zapisie rejestru sprzedaży (S)."},
    };
    // The restoring UPDATE below names these columns in the same order, because the saved values
    // are bound by position.
    const QString columns = QStringLiteral("ID_GRUPY, DATA_OKRESU, ID_STAWKI, KW_PODATKU, TYP_REJESTRU");
    const auto original = db().select(QStringLiteral("SELECT %1 FROM QJ_VAT WHERE ID_VAT = ?").arg(columns), {row});
    ASSERT_EQ(original.size(), 1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.damage);
        // The case is const, so its values are copied before the row id is appended as the last
        // parameter.
        db().exec(QStringLiteral("UPDATE QJ_VAT SET %1 WHERE ID_VAT = ?").arg(QLatin1String(c.damage)), QVariantList(c.values) << row);
        EXPECT_EQ(lusor1::checkTransactionDocuments(batch), 1);
        // Comparing the whole text means that one damage must give exactly one warning and the
        // summary, and that nothing is left over from the case before.
        EXPECT_EQ(messages().join(QLatin1Char('\n')),
                  QStringLiteral("Ostrzeżenie: %1\nInformacja: Wykryto nieprawidłowośći w wybranej transakcji.").arg(QString::fromUtf8(c.warning)));
        // Puts back all five columns whichever was damaged. Otherwise the next case would report
        // two faults and its expected text would not match.
        QVariantList restore = original.rows.first();
        db().exec(QStringLiteral("UPDATE QJ_VAT SET ID_GRUPY = ?, DATA_OKRESU = ?, ID_STAWKI = ?, KW_PODATKU = ?, TYP_REJESTRU = ? WHERE ID_VAT = ?"),
                  restore << row);
    }
    // Two grosze off is rounding of summed lines, not a wrong rate.
    db().exec(QStringLiteral("UPDATE QJ_VAT SET KW_PODATKU = 230.02 WHERE ID_VAT = ?"), {row});
    EXPECT_EQ(lusor1::checkTransactionDocuments(batch), 1);
    EXPECT_EQ(messages().join(QLatin1Char('\n')).toStdString(), "Informacja: Wszystkie dokumenty wybranej transakcji są poprawne.");
}

// A match the bookkeeper confirmed in the reconciliation is what the transfer
// takes: the file's "Müller GmbH" (no NIP) is the firm's contractor 5, and
// its "Fabryka Mebli Dąb" the firm's "Dąb Serwis" (code 4), chosen in place of
// the proposed "Fabryka Mebli Dąb" (code 3), which shares its NIP and equals
// it in every field.
TEST_F(ImportRoadTest, AConfirmedReconciliationIsWhatTheTransferTakes)
{
    const qint64 batch = importExchangeFile();
    ASSERT_GT(batch, 0);
    const qint64 exchange = sourceNamed(QStringLiteral("Plik wymiany"));
    db().call(QStringLiteral("QJ_UZG"), {batch, 1, exchange});
    lusor1::ContractorReconciliation reconciliation(batch, exchange, 1);
    // Three of the batch's contractors are loaded as unmatched, each with a proposed ledger
    // contractor. Proposals stay without effect until they are confirmed and saved.
    ASSERT_TRUE(reconciliation.load(lusor1::ContractorReconciliation::Unmatched));
    QStringList proposed;
    for (int i = 0; i < reconciliation.rows().size(); ++i) {
        const lusor1::ReconciliationRow &r = reconciliation.rows()[i];
        // Recorded before choose runs, so the list compared below shows the program's own
        // proposals and not the replacement made in this loop.
        proposed << r.importedName.trimmed() + QStringLiteral(" → ") + r.ledgerName.trimmed();
        if (r.importedName.startsWith(QStringLiteral("Fabryka"))) {
            const auto candidates = reconciliation.candidates(i);
            const auto branch = std::find_if(candidates.begin(), candidates.end(),
                                             [](const auto &c) { return c.name.trimmed() == QStringLiteral("Dąb Serwis"); });
            ASSERT_NE(branch, candidates.end());
            // The other candidate is chosen first and the row is confirmed after it, so that the
            // confirmation applies to the new choice.
            ASSERT_TRUE(reconciliation.choose(i, branch->id));
        }
        // Only these two rows are confirmed. The third keeps its bare proposal, which is why the
        // message below speaks of 2 remembered matches.
        if (r.importedName.startsWith(QStringLiteral("Müller")) || r.importedName.startsWith(QStringLiteral("Fabryka")))
            reconciliation.toggle(i);
    }
    proposed.sort();
    EXPECT_EQ(proposed.join(QLatin1Char('\n')).toStdString(), "Fabryka Mebli Dąb → Fabryka Mebli Dąb\nMüller GmbH → Müller GmbH\n"
                                                                "Sklep Pod Lipą → Sklep Pod Lipą");
    dialogs().expectMessage(QStringLiteral("Zapisano uzgodnienie kontrahentów.|Zapamiętane skojarzenia (import do księgi użyje wskazanych "
                                           "kontrahentów): 2|"));
    ASSERT_TRUE(reconciliation.save());

    const qint64 lastHistory = scalar(QStringLiteral("SELECT COALESCE(MAX(ID_TRANSAKCJA_INFO), 0) FROM TRANSAKCJA_INFO")).toLongLong();
    transfer(batch);
    const auto ledgerContractor = [&](const char *number) {
        return scalar(QStringLiteral("SELECT KON_ID FROM NAG_DOK WHERE NR_DOK_ORG = ? AND ID_TRANSAKCJA_INFO > ?"), {QString::fromLatin1(number), lastHistory})
            .toInt();
    };
    EXPECT_EQ(ledgerContractor("FS/D4/03/2013"), 5);
    // Without a reconciliation the same document goes to contractor 3, the lower of two codes with
    // one NIP, as the first test shows. The 4 here can only come from the saved choice.
    EXPECT_EQ(ledgerContractor("FS/D5/03/2013"), 4);
    // The VAT row has a contractor column of its own, so it is checked separately from the
    // document header.
    EXPECT_EQ(scalar(QStringLiteral("SELECT ID_KONTR FROM VAT V JOIN NAG_DOK H ON H.ID_NAG_DOK = V.ID_NAG_DOK WHERE H.NR_DOK_ORG = 'FS/D5/03/2013' "
                                    "AND H.ID_TRANSAKCJA_INFO > ?"),
                     {lastHistory})
                  .toInt(),
              4);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM KONTRAHENT WHERE ID_FIRMY = 1 AND NAZWA LIKE 'M%ller%'")).toInt(), 1) << "no second Müller";
    EXPECT_EQ(m_log.join(QLatin1Char('\n')).toStdString(), kNewContractorLog);
}

// The demonstration file read again after its transfer: the import names the
// documents the ledger holds and asks, "Nie" first; "Nie" stages nothing, and
// "Tak" stages them for the transfer to refuse.
TEST_F(ImportRoadTest, AFileAlreadyInTheLedgerIsNamedAtTheImport)
{
    const qint64 batch = importExchangeFile();
    ASSERT_GT(batch, 0);
    transfer(batch);
    // Taken after the first transfer, when the staging no longer holds the file's documents. Both
    // answers below are measured against it.
    const Counts transferred = counts();
    const qint64 exchange = sourceNamed(QStringLiteral("Plik wymiany"));
    const QString file = QDir(m_dir.path()).filePath(lusor1::demoExchangeFileName());
    const QString question = QStringLiteral("Dokumenty z tego pliku (5 dokumentów) zostały już zaksięgowane: FS/D1/03/2013, FS/D2/03/2013, "
                                            "FS/D3/03/2013, FS/D4/03/2013, FS/D5/03/2013.|Czy zaimportować je ponownie?");
    {
        ImportWizard wizard = wizardOn(exchange);
        // The second argument is the button the script presses: 2 is "Nie" here and 1 is "Tak" in
        // the next block.
        dialogs().expectMessage(question, 2);
        // The result is left unchecked. What counts is that neither a document nor an empty batch
        // is added.
        wizard.execute(input(file));
        ASSERT_FALSE(dialogs().shown().isEmpty());
        EXPECT_EQ(dialogs().shown().last().message.defaultButton, 2);
        const Counts now = counts();
        EXPECT_EQ(now.staged, transferred.staged);
        EXPECT_EQ(now.batches, transferred.batches);
    }
    {
        ImportWizard wizard = wizardOn(exchange);
        dialogs().expectMessage(question, 1);
        dialogs().expectMessage(QStringLiteral("Zaimportowano 5 dokumentów, odrzucono 0."));
        EXPECT_EQ(wizard.execute(input(file)), ImportWizard::Imported);
        EXPECT_EQ(counts().staged, transferred.staged + 5);
    }
    // No scripted dialog may be left over, which proves that the question was really asked both
    // times.
    EXPECT_EQ(dialogs().pendingCount(), 0);
}

// A document the ledger's own trigger refuses at its write stays out of the
// ledger, and the import log tells the trigger's own message, as the
// bookkeeper reads it: no severity, context lines or code of the driver's.
TEST_F(ImportRoadTest, ARefusalATriggerRaisesIsLoggedInItsOwnWords)
{
    const qint64 batch = importExchangeFile();
    ASSERT_GT(batch, 0);
    const QString refused = QStringLiteral("FS/D2/03/2013");
    // The trigger is created after the import and before the transfer, and it refuses one document
    // number only. PostgreSQL needs a function for it and also adds a detail and a hint, which
    // must not show up in the log line expected below. The other branch raises the same message
    // with RAISE(ABORT).
    if (onPostgres()) {
        db().exec(QStringLiteral("CREATE FUNCTION ZQ_T_BLOKADA() RETURNS TRIGGER LANGUAGE plpgsql AS $$ BEGIN "
                                 "IF NEW.NR_DOK_ORG = 'FS/D2/03/2013' THEN RAISE EXCEPTION 'Dokument zablokowany przez biuro.' "
                                 "USING DETAIL = 'Faktura czeka na korektę.', HINT = 'Zapytaj kierownika.'; END IF; RETURN NEW; END $$"));
        db().exec(QStringLiteral("CREATE TRIGGER ZQ_T_BLOKADA BEFORE INSERT ON NAG_DOK FOR EACH ROW EXECUTE FUNCTION ZQ_T_BLOKADA()"));
    } else {
        db().exec(QStringLiteral("CREATE TRIGGER ZQ_T_BLOKADA BEFORE INSERT ON NAG_DOK WHEN NEW.NR_DOK_ORG = 'FS/D2/03/2013' "
                                 "BEGIN SELECT RAISE(ABORT, 'Dokument zablokowany przez biuro.'); END"));
    }
    const Counts before = counts();
    transfer(batch);
    // The added contractor comes first and the refusal second. The refusal is made up of the
    // document number, the program's own introduction and the trigger's message.
    EXPECT_EQ(m_log.join(QLatin1Char('\n')).toStdString(),
              QStringLiteral("%1\n%2: Błąd zapisu dokumentu: Dokument zablokowany przez biuro.").arg(QString::fromUtf8(kNewContractorLog), refused).toStdString());
    // One refused document does not hold back the rest: four of the five reach the ledger.
    EXPECT_EQ(counts().ledger, before.ledger + 4);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM NAG_DOK WHERE RTRIM(NR_DOK_ORG) = ?"), {refused}).toInt(), 0);
    // The refused document remains staged in its batch, so it is not lost and can be transferred
    // later.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_NAG_DOK WHERE RTRIM(NR_DOK_ORG) = ? AND ID_TRANSAKCJI = ?"), {refused, batch}).toInt(), 1);
}

// A bank statement on its road from "Import dokumentów" into the ledger: an
// amount beyond the ledger's columns refuses the whole file; the statement
// read again, staged or transferred, is asked about first ("Nie" first).
TEST_F(ImportRoadTest, AStatementReachesTheLedgerOnceUnlessTheUserSaysAgain)
{
    // Creates a statement source for firm 1. The type id is looked up by its short code, so the
    // test does not depend on the number that type has in the dictionary.
    const qint64 statements = db().insertReturningId(
        QStringLiteral("INSERT INTO QJ_ZRDANYCH (ID_TYPU_QJ_ZRDANYCH, ID_FIRMY, NAZWA, OPIS, CZY_ZADEKRETOWANE, CZY_WSPOLNA_BAZA, "
                       "CZY_UPROSZCZONY_IMPORT, DOMYSLNE, AKTYWNY_VIEWS) SELECT ID_TYPU_QJ_ZRDANYCH, 1, 'Wyciągi', 'Rachunek firmowy', 1, 0, "
                       "0, 0, 0 FROM QJ_TYP_ZRDANYCH WHERE SKROT = 'EP' RETURNING ID_QJ_ZRDANYCH"));
    const QString file = QDir(m_dir.path()).filePath(QStringLiteral("wyciag.txt"));
    const auto import = [&](const QStringList &lines) {
        // Every call writes the same file anew, with Windows-1250 text and CRLF line ends. It is
        // closed before the wizard reads it, so that all the content is on disk.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(platform::text::toWindows1250(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
        out.close();
        ImportWizard wizard = wizardOn(statements);
        ASSERT_EQ(wizard.current().kind, QStringLiteral("EP"));
        lusor1::WizardInput in = input(file);
        in.definition = wizard.chosenDefinition();
        // Imported is expected from every call, also when the file is refused or the user says
        // "Nie". The tests therefore judge the outcome by the dialogs and the counts.
        EXPECT_EQ(wizard.execute(in), ImportWizard::Imported);
    };
    // Amounts are in grosze and signed: 12345 is 123,45 coming in, and the -5000 of the next line
    // is 50,00 going out.
    const QString payment = QStringLiteral("20130305,12345,\"Hurtownia Wisła\",\"Zapłata FS/1\"");
    const QString tax = QStringLiteral("20130306,-5000,Urząd Skarbowy,VAT-7 02/2013");
    const Counts before = counts();

    // This is the smallest signed 64-bit number, whose absolute value does not fit the same type.
    // The operations in rows 1 and 3 are good, yet nothing is staged, because a statement is taken
    // whole or not at all.
    dialogs().expectMessage(QStringLiteral("Plik wyciag.txt, wiersz 2: kwota „-9223372036854775808” jest za duża"));
    import({payment, QStringLiteral("20130406,-9223372036854775808,\"Beta\",\"Przelew ogromny\""), tax});
    EXPECT_EQ(counts().staged, before.staged);
    EXPECT_EQ(counts().batches, before.batches);

    dialogs().expectMessage(QStringLiteral("Zaimportowano operacji z wyciągu: 2, odrzucono: 0."));
    import({payment, tax});
    const qint64 batch = scalar(QStringLiteral("SELECT MAX(ID_TRANSAKCJI) FROM TRANSAKCJA WHERE ID_QJ_ZRDANYCH = ?"), {statements}).toLongLong();
    ASSERT_GT(batch, 0);
    const Counts staged = counts();
    EXPECT_EQ(staged.staged, before.staged + 2);

    // At this point the operations are staged but not yet transferred, so the question names the
    // batch that holds them and its date.
    dialogs().expectMessage(QStringLiteral("Operacje z tego wyciągu (2 z 2) zostały już zaimportowane: w transakcji „Wyciąg wyciag.txt (Elixir)” "
                                           "z %1.|Czy zaimportować wyciąg ponownie?")
                                .arg(Date::toQDate(Date::today()).toString(QStringLiteral("dd-MM-yyyy"))),
                            2);
    import({payment, tax});
    ASSERT_FALSE(dialogs().shown().isEmpty());
    EXPECT_EQ(dialogs().shown().last().message.defaultButton, 2);
    EXPECT_EQ(counts().staged, staged.staged);
    EXPECT_EQ(counts().batches, staged.batches);

    // Read before the transfer, so that the query below finds only the documents this transfer
    // writes.
    const qint64 history = lastHistory();
    transfer(batch);
    QStringList ledger;
    for (const auto &row : db().select(QStringLiteral("SELECT H.DATA_OPER_GOSP, P.KONTO_WN, P.KWOTA_WN, P.KONTO_MA, P.KWOTA_MA FROM POZ_DOK P "
                                                      "JOIN NAG_DOK H ON H.ID_NAG_DOK = P.ID_NAG_DOK WHERE H.ID_TRANSAKCJA_INFO > ? "
                                                      "ORDER BY H.DATA_OPER_GOSP"),
                                       {history})
                               .rows)
        ledger << QStringLiteral("%1 Wn %2 %3 Ma %4 %5")
                      .arg(Date::toIso(row[0].toInt()), row[1].toString().trimmed(), Decimal::fromVariant(row[2]).format(2),
                           row[3].toString().trimmed(), Decimal::fromVariant(row[4]).format(2));
    // The sign decides the sides. The incoming 123,45 debits 130 and credits 201, the outgoing
    // 50,00 does the reverse, and both lines hold positive amounts.
    EXPECT_EQ(ledger.join(QLatin1Char('\n')).toStdString(), "2013-03-05 Wn 130 123,45 Ma 201 123,45\n"
                                                             "2013-03-06 Wn 201 50,00 Ma 130 50,00");
    // No ledger line may hold an amount of 10 000 000 000 000 or more, so nothing of the refused
    // operation got through.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM POZ_DOK WHERE ABS(KWOTA_WN) >= 10000000000000 OR ABS(KWOTA_MA) >= 10000000000000"))
                  .toInt(),
              0);

    // A later statement that repeats two transferred operations: the user goes on.
    dialogs().expectMessage(
        QStringLiteral("Operacje z tego wyciągu (2 z 3) zostały już zaimportowane: zaksięgowane: 2.|Czy zaimportować wyciąg ponownie?"), 1);
    dialogs().expectMessage(QStringLiteral("Zaimportowano operacji z wyciągu: 3, odrzucono: 0."));
    import({payment, tax, QStringLiteral("20130307,250000,Klient,Zaliczka")});
    // All three operations are staged, the two repeated ones included. The count starts from the
    // first snapshot because the transferred pair has already left the staging.
    EXPECT_EQ(counts().staged, before.staged + 3);
    EXPECT_EQ(dialogs().pendingCount(), 0);
}
