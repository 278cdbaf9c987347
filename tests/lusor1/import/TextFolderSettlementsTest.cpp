#include "lusor1/support/ImportRoadFixture.h"

#include "support/PolishLocale.h"

#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/WindowServices.h"
#include "lusor1/import/ImportWizard.h"
#include "lusor1/import/LedgerTransfer.h"
#include "product/MarkingPicker.h"
#include "product/quidel/SettlementPicker.h"
#include "product/vessa/Vessa.h"

#include "platform/text/Codepage.h"
#include "platform/text/Date.h"
#include "platform/text/Decimal.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLineEdit>

using platform::text::Date;
using platform::text::Decimal;
using testsupport::dialogs;

// The settlements of a text folder's rozrach.txt on the road a bookkeeper
// takes: the folder read by the import wizard on its source, the batch
// transferred by "Importuj". The firm's customer and supplier "Hurtownia
// Zenit" (code 7) and employee Nowak (code 5) are kept on analytic accounts
// 201-7, 202-7 and 231-5; their row ids (107, 205) are not their codes, as
// the settlement browsers read them by id.
class TextFolderSettlementsTest : public testsupport::ImportRoadFixture {
protected:
    void SetUp() override
    {
        ImportRoadFixture::SetUp();
        db().exec(QStringLiteral("INSERT INTO KONTRAHENT (ID_KONTRAHENTA, ID_FIRMY, KOD_KONTRAHENTA, NAZWA, NAZWA_PELNA, NIP, NIPL, SYM_KRAJU, "
                                 "ODBIORCA, DOSTAWCA, PLATNIK_VAT) VALUES (107, 1, 7, 'Hurtownia Zenit', 'Hurtownia Zenit Sp. z o.o.', "
                                 "'525-000-11-22', '5250001122', 'PL', 1, 1, 1)"));
        db().exec(QStringLiteral("INSERT INTO PRACOWNIK (ID_PRACOWNIKA, ID_FIRMY, KOD_PRACOWNIKA, NAZWISKO, IMIE_1, PLEC) "
                                 "VALUES (205, 1, 5, 'Nowak', 'Anna', 'Kobieta')"));
        for (const auto &[account, card, code] : {std::tuple{"201-7", "KONTRAH", 7}, std::tuple{"202-7", "KONTRAH", 7},
                                                  std::tuple{"231-5", "PRACOWN", 5}, std::tuple{"201-9", "KONTRAH", 9}})
            db().exec(QStringLiteral("INSERT INTO WARTOSCI_KONT (ID_FIRMY, ID_LATA_OBROT, NR_KONTA, NR_KONTA_SYN, POZIOM_ANAL, NAZWA_KONTA, "
                                     "SYMBOL_KARTOTEKI, ID_KARTOTEKI, CZY_KONIEC, CZY_AKTYWNE) VALUES (1, 1, ?, ?, 2, ?, ?, ?, 1, 1)"),
                      {QString::fromLatin1(account), QString::fromLatin1(account).left(3).toInt(), QString::fromLatin1(account),
                       QString::fromLatin1(card), code});
    }

    void writeLines(const QString &name, const QStringList &lines)
    {
        QByteArray bytes;
        for (const QString &line : lines)
            bytes += platform::text::toWindows1250(line) + "\r\n";
        QFile file(QDir(m_dir.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A source of the kind on a database of its own.
    qint64 source(const char *kind)
    {
        return db().insertReturningId(QStringLiteral("INSERT INTO QJ_ZRDANYCH (ID_TYPU_QJ_ZRDANYCH, ID_FIRMY, NAZWA, OPIS, CZY_ZADEKRETOWANE, "
                                                     "CZY_WSPOLNA_BAZA, CZY_UPROSZCZONY_IMPORT, DOMYSLNE, AKTYWNY_VIEWS) SELECT ID_TYPU_QJ_ZRDANYCH, 1, "
                                                     "?, 'opis', 1, 0, 0, 0, 0 FROM QJ_TYP_ZRDANYCH WHERE SKROT = ? RETURNING ID_QJ_ZRDANYCH"),
                                      {QStringLiteral("Pliki %1").arg(QLatin1String(kind)), QString::fromLatin1(kind)});
    }
    // The folder read in the wizard's window on the source, the wizard telling `told`; the batch, 0 when none.
    qint64 importFolder(qint64 sourceId, const QString &told)
    {
        lusor1::GLO_ID_ZRODLA = int(sourceId);
        lusor1::ImportWizardWindow wizard(lusor1::windowServices());
        wizard.fileEntry()->setText(m_dir.path());
        dialogs().expectMessage(told);
        wizard.executeClicked();
        EXPECT_EQ(dialogs().pendingCount(), 0) << dialogs().shownTexts().join(QStringLiteral(" / ")).toStdString();
        return scalar(QStringLiteral("SELECT COALESCE(MAX(ID_TRANSAKCJI), 0) FROM TRANSAKCJA WHERE ID_QJ_ZRDANYCH = ?"), {sourceId}).toLongLong();
    }
    // "Importuj" of an opening balance with the window's defaults, confirmed.
    void transferOpeningBalance(qint64 batch)
    {
        const lusor1::HubTransaction entry = hubEntry(batch);
        ASSERT_EQ(entry.context, 31);
        lusor1::LedgerTransferWindow window(entry.id, entry.stamp, entry.name, entry.context, lusor1::windowServices());
        ASSERT_TRUE(window.isUsable());
        dialogs().expectMessage(QStringLiteral("Czy chcesz wykonać import bilansu otwarcia ?"), 1);
        dialogs().expectMessage(QStringLiteral("Proces importu bilansu otwarcia zakończył się."));
        window.executeClicked();
        EXPECT_EQ(window.result(), 1);
    }
    // "number: account side amount document-date due-date card" of the ledger's settlements of the
    // documents a history row names, each through the ledger line it is tied to, in their order.
    QStringList ledgerSettlements(qint64 history)
    {
        QStringList rows;
        const auto result = db().select(QStringLiteral("SELECT R.NR_DOK, CASE WHEN R.STRONA = 'WN' THEN P.KONTO_WN ELSE P.KONTO_MA END, "
                                                       "R.STRONA, R.KWOTA, R.DATA_DOK, R.TERMIN_PLATNOSCI, R.TYP_KARTOTEKI, R.ID_KONTRAHENTA "
                                                       "FROM ROZRACHUNEK R JOIN NAG_DOK N ON N.ID_NAG_DOK = R.ID_NAG_DOK_F "
                                                       "JOIN POZ_DOK P ON P.ID_POZ_DOK = R.ID_POZ_DOK AND P.ID_NAG_DOK = N.ID_NAG_DOK "
                                                       "WHERE N.ID_TRANSAKCJA_INFO = ? ORDER BY R.ID_ROZRACHUNKU"),
                                        {history});
        for (const auto &row : result.rows)
            rows << QStringLiteral("%1: %2 %3 %4 %5 %6 %7%8")
                        .arg(row[0].toString().trimmed(), row[1].toString().trimmed(), row[2].toString(), Decimal::fromVariant(row[3]).format(2),
                             Date::toIso(row[4].toInt()), Date::toIso(row[5].toInt()), row[6].toString(), row[7].toString());
        return rows;
    }
    qint64 settlementsOfHistory(qint64 history)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM ROZRACHUNEK R JOIN NAG_DOK N ON N.ID_NAG_DOK = R.ID_NAG_DOK_F "
                                     "WHERE N.ID_TRANSAKCJA_INFO = ?"),
                      {history})
            .toLongLong();
    }
};

// The opening balance of the report (a receivable FV/9/12/2012 of 1 234,50
// due 29-12-2012 beside a document of three lines of 26 234,50) and one of
// payables: each settlement reaches the ledger on the posting line it names,
// on the receivable or payable side, to the grosz, with its dates and the
// contractor or employee its account is kept for; the settlements browser
// lists them under their contractor.
TEST_F(TextFolderSettlementsTest, AnOpeningBalanceBringsItsOpenSettlementsOnTheirLines)
{
    const testsupport::PolishLocale polish;
    ASSERT_TRUE(polish.active()) << "no pl_PL.UTF-8 locale here (LOCPATH)";
    writeLines(QStringLiteral("poz_dok.txt"),
               {QStringLiteral("1;;201-7;;1 234.50;0;0;;;Należność FV/9/12/2012;11;"), QStringLiteral("1;;130;;25000.00;0;0;;;Rachunek bankowy;12;"),
                QStringLiteral("1;860;;26234.50;;0;0;;;Kapitał;13;"), QStringLiteral("2;202-7;;800.00;;0;0;;;Zobowiązania wobec Zenit;21;"),
                QStringLiteral("2;231-5;;150.00;;0;0;;;Wynagrodzenie grudniowe;22;"), QStringLiteral("2;;100;;950.00;0;0;;;Kasa;23;")});
    writeLines(QStringLiteral("rozrach.txt"),
               {QStringLiteral("11;FV/9/12/2012;Sprzedaż towarów;N;09-12-2012;29-12-2012;WN;1 234.50;0.00;PLN;0;0;;FV/9/12/2012"),
                QStringLiteral("21;FZ/55/2012;Zakup;Z;15-12-2012;14-01-2013;MA;500.00;0.00;PLN;0;0;;FZ/55/2012"),
                // No document number: the symbol stands for it; the side in any case.
                QStringLiteral("21;FZ/56/2012;Zakup;Z;20-12-2012;19-01-2013;Ma;300.00;0.00;PLN;0;0;;"),
                QStringLiteral("22;LP/12/2012;Wynagrodzenie;P;31-12-2012;10-01-2013;MA;150.00;0.00;PLN;0;0;;LP/12/2012")});
    const qint64 batch = importFolder(source("VX"),
                                      QStringLiteral("Zaimportowano 2 dokumenty, 4 rozrachunki, 0 kontrahentów i 0 pracowników."));
    ASSERT_GT(batch, 0);

    transferOpeningBalance(batch);
    EXPECT_TRUE(m_log.isEmpty()) << m_log.join(QLatin1Char('\n')).toStdString();
    const qint64 history = lastHistory();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM NAG_DOK WHERE ID_TRANSAKCJA_INFO = ? AND CZY_RK = 10"), {history}).toInt(), 2);
    const auto documents = db().select(QStringLiteral("SELECT COUNT(*), SUM(P.KWOTA_WN), SUM(P.KWOTA_MA) FROM POZ_DOK P JOIN NAG_DOK N "
                                                      "ON N.ID_NAG_DOK = P.ID_NAG_DOK WHERE N.ID_TRANSAKCJA_INFO = ? GROUP BY N.ID_NAG_DOK "
                                                      "ORDER BY N.ID_NAG_DOK"),
                                       {history});
    ASSERT_EQ(documents.size(), 2);
    EXPECT_EQ(QStringLiteral("%1 %2 %3").arg(documents.value(0, 0).toString(), Decimal::fromVariant(documents.value(0, 1)).format(2),
                                             Decimal::fromVariant(documents.value(0, 2)).format(2)),
              QStringLiteral("3 26 234,50 26 234,50"));
    EXPECT_EQ(ledgerSettlements(history),
              (QStringList{"FV/9/12/2012: 201-7 WN 1 234,50 2012-12-09 2012-12-29 K107", "FZ/55/2012: 202-7 MA 500,00 2012-12-15 2013-01-14 K107",
                           "FZ/56/2012: 202-7 MA 300,00 2012-12-20 2013-01-19 K107", "LP/12/2012: 231-5 MA 150,00 2012-12-31 2013-01-10 P205"}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_ROZRACHUNEK")).toInt(), 0) << "the staged settlements went with their batch";

    // The settlements browser lists the receivable under its customer, and a pick marks it.
    product::MarkingPickerSpec shown;
    product::setMarkingAnswer([&](const product::MarkingPickerSpec &picker) {
        shown = picker;
        return scalar(QStringLiteral("SELECT ID_ROZRACHUNKU FROM ROZRACHUNEK WHERE NR_DOK = 'FV/9/12/2012'")).toLongLong();
    });
    const qint64 picked = quidel::QUIDEL(QStringLiteral("1"), QString::number(vessa::DANE_ID_FIRMY));
    product::setMarkingAnswer({});
    ASSERT_NE(picked, 0);
    QStringList listed;
    for (const auto &row : db().select(shown.sql, shown.values).rows)
        if (row[0].toLongLong() == picked)
            listed << QStringLiteral("%1 %2 %3 %4").arg(row[1].toString(), row[2].toString(), row[3].toString(), Decimal::fromVariant(row[4]).format(2));
    EXPECT_EQ(listed, QStringList{QStringLiteral("FV/9/12/2012 Hurtownia Zenit Sp. z o.o. WN 1 234,50")});

    // A second import with the old balance deleted replaces its settlements too.
    const qint64 again = importFolder(source("VX"), QStringLiteral("Zaimportowano 2 dokumenty, 4 rozrachunki"));
    ASSERT_GT(again, 0);
    const lusor1::HubTransaction entry = hubEntry(again);
    lusor1::LedgerTransferWindow window(entry.id, entry.stamp, entry.name, entry.context, lusor1::windowServices());
    window.deleteOpeningBalanceBox()->setChecked(true);
    dialogs().expectMessage(QStringLiteral("Czy chcesz wykonać import bilansu otwarcia ?"), 1);
    dialogs().expectMessage(QStringLiteral("Uwaga. Czy potwierdzasz usunięcie bilansu otwarcia"), 1);
    dialogs().expectMessage(QStringLiteral("Proces importu bilansu otwarcia zakończył się."));
    window.executeClicked();
    EXPECT_EQ(settlementsOfHistory(history), 0);
    EXPECT_EQ(ledgerSettlements(lastHistory()).size(), 4);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ROZRACHUNEK R JOIN NAG_DOK N ON N.ID_NAG_DOK = R.ID_NAG_DOK_F WHERE N.CZY_RK = 10")).toInt(), 4);
}

// A full folder whose ver.txt holds a version brings the settlements of its
// documents (an invoice paid in two instalments) on the lines they name,
// although the window leaves the settlement option off for text batches.
TEST_F(TextFolderSettlementsTest, AFullFolderBringsTheSettlementsOfItsDocuments)
{
    writeLines(QStringLiteral("ver.txt"), {QStringLiteral("2;")});
    writeLines(QStringLiteral("nag_dok.txt"), {QStringLiteral("1;7;FV/20/2013;05-03-2013;05-03-2013;05-03-2013;19-03-2013;Towary;;0;FS;SPR;05-03-2013"),
                                               QStringLiteral("2;7;FV/21/2013;06-03-2013;06-03-2013;06-03-2013;20-03-2013;Towary;;0;FS;SPR;06-03-2013")});
    writeLines(QStringLiteral("poz_dok.txt"),
               {QStringLiteral("1;700;;1000.00;;0;0;;;Sprzedaż netto;101;"), QStringLiteral("1;221-1;;230.00;;0;0;;;VAT należny;102;"),
                QStringLiteral("1;;201-7;;1230.00;0;0;;;Należność;103;"), QStringLiteral("2;700;;100.00;;0;0;;;Sprzedaż netto;201;"),
                QStringLiteral("2;221-1;;23.00;;0;0;;;VAT należny;202;"), QStringLiteral("2;;201-7;;123.00;0;0;;;Należność;203;")});
    writeLines(QStringLiteral("vat.txt"), {QStringLiteral("23%;1;S;;7;Hurtownia Zenit;Kraków;5250001122;1000.00;1230.00;230.00;3;2013;0;0;0;;;;;;;;;;;;"),
                                           QStringLiteral("23%;2;S;;7;Hurtownia Zenit;Kraków;5250001122;100.00;123.00;23.00;3;2013;0;0;0;;;;;;;;;;;;")});
    writeLines(QStringLiteral("kontrah.txt"), {});
    writeLines(QStringLiteral("prac.txt"), {});
    writeLines(QStringLiteral("rozrach.txt"), {QStringLiteral("103;FV/20/2013 rata 1;Rata;N;05-03-2013;19-03-2013;WN;615.00;0.00;PLN;0;0;;FV/20/2013"),
                                               QStringLiteral("103;FV/20/2013 rata 2;Rata;N;05-03-2013;19-04-2013;WN;615.00;0.00;PLN;0;0;;FV/20/2013")});
    const qint64 batch = importFolder(source("TX"), QStringLiteral("Zaimportowano 2 dokumenty, 2 rozrachunki, 0 kontrahentów i 0 pracowników."));
    ASSERT_GT(batch, 0);

    transfer(batch, [](lusor1::LedgerTransferWindow &window) {
        EXPECT_FALSE(window.settlementsBox()->isChecked());
        window.postingDateGroup()->button(1)->click();
        window.periodGroup()->button(1)->click();
        window.vatPeriodGroup()->button(1)->click();
    });
    EXPECT_TRUE(m_log.isEmpty()) << m_log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ledgerSettlements(lastHistory()),
              (QStringList{"FV/20/2013: 201-7 WN 615,00 2013-03-05 2013-03-19 K107", "FV/20/2013: 201-7 WN 615,00 2013-03-05 2013-04-19 K107"}));
}

// A settlement whose line's account is kept for a contractor the firm lacks
// cannot be found under it: its document stays in the batch, told in the log.
TEST_F(TextFolderSettlementsTest, ASettlementOfAContractorTheFirmLacksKeepsItsDocumentOut)
{
    writeLines(QStringLiteral("poz_dok.txt"), {QStringLiteral("1;;201-9;;400.00;0;0;;;Należność;1;"), QStringLiteral("1;860;;400.00;;0;0;;;Kapitał;2;")});
    writeLines(QStringLiteral("rozrach.txt"), {QStringLiteral("1;FV/3/2012;Sprzedaż;N;03-12-2012;17-12-2012;WN;400.00;0.00;PLN;0;0;;FV/3/2012")});
    const qint64 batch = importFolder(source("VX"), QStringLiteral("Zaimportowano 1 dokument, 1 rozrachunek"));
    ASSERT_GT(batch, 0);
    transferOpeningBalance(batch);
    EXPECT_EQ(m_log, QStringList{QStringLiteral("BO: Rozrachunek FV/3/2012 (konto 201-9): kontrahent o kodzie 9 nie istnieje w firmie.")});
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM NAG_DOK WHERE CZY_RK = 10")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ROZRACHUNEK WHERE NR_DOK = 'FV/3/2012'")).toInt(), 0);
}

// A settlement that names no line of poz_dok.txt is refused with its line in
// the wizard, and nothing of the folder is staged.
TEST_F(TextFolderSettlementsTest, ASettlementThatNamesNoPostingLineIsRefusedWithItsLine)
{
    writeLines(QStringLiteral("poz_dok.txt"), {QStringLiteral("1;;201-7;;400.00;0;0;;;Należność;1;"), QStringLiteral("1;860;;400.00;;0;0;;;Kapitał;2;")});
    writeLines(QStringLiteral("rozrach.txt"), {QStringLiteral("1;FV/3/2012;Sprzedaż;N;03-12-2012;17-12-2012;WN;300.00;0.00;PLN;0;0;;FV/3/2012"),
                                               QStringLiteral("3;FV/4/2012;Sprzedaż;N;04-12-2012;18-12-2012;WN;100.00;0.00;PLN;0;0;;FV/4/2012")});
    const qint64 stagedBefore = scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_POZ_DOK")).toLongLong();
    EXPECT_EQ(importFolder(source("VX"),
                           QStringLiteral("Pole 1: pozycji o identyfikatorze 3 nie ma w pliku poz_dok.txt.|Plik \"rozrach.txt\" - błąd w linii nr: 2|"
                                          "Nie można ustalić, do której pozycji dokumentu należy ten rozrachunek: nie zaimportowano żadnego "
                                          "dokumentu z katalogu.")),
              0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_POZ_DOK")).toLongLong(), stagedBefore);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_ROZRACHUNEK")).toLongLong(), 0);
}
