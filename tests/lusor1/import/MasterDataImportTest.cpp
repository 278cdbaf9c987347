/*
 * Runs the text-file import of contractors, employees and assets against a test database and
 * checks what ends up in the tables. Each test writes or exports a file, drives the import to its
 * end through run(), then compares the per-line statuses from a buffer view with the rows of the
 * target table. The firm and user ids are process-wide variables, so the fixture sets them for
 * each test and puts the old values back afterwards. Expected dialog messages have to be queued
 * before the call that raises them.
 */
#include "support/Fixtures.h"
#include "support/ScratchFiles.h"
#include "support/ScriptedDialogs.h"

#include "lusor1/common/QueueFiles.h"
#include "lusor1/import/MasterDataImport.h"
#include "lusor1/import/TextExchangeRecords.h"
#include "product/vessa/Vessa.h"

#include "platform/text/Codepage.h"

using lusor1::MasterDataImport;
using lusor1::MasterKind;
using testsupport::dialogs;

namespace {

QString u(const char *text) { return QString::fromUtf8(text); }

} // namespace

class MasterDataImportTest : public testsupport::DbTest, protected testsupport::ScratchFiles {
protected:
    void SetUp() override
    {
        // The SQL in the tests repeats firm 4 and user 7 as literals, so changing either value
        // here means changing those queries too.
        DbTest::SetUp();
        m_firm = vessa::DANE_ID_FIRMY;
        m_user = vessa::DANE_ID_UZYTKOWNIKA_NR;
        vessa::DANE_ID_FIRMY = 4;
        vessa::DANE_ID_UZYTKOWNIKA_NR = 7;
    }
    void TearDown() override
    {
        vessa::DANE_ID_FIRMY = m_firm;
        vessa::DANE_ID_UZYTKOWNIKA_NR = m_user;
        DbTest::TearDown();
    }
    // Writes the text in Windows-1250, so names such as Kraków or Gdańsk pass through a real code
    // page conversion before being compared as Unicode.
    QString file(const char *name, const QString &text)
    {
        const QString p = path(QString::fromLatin1(name));
        put(p, platform::text::toWindows1250(text));
        return p;
    }
    // Every stage, as the stage window's timer drives it; the progress texts seen.
    QStringList run(MasterKind kind, const QString &p, QStringList chosen, bool overwrite)
    {
        // Nothing is stepped until load() has succeeded. Each step() that returns true adds one
        // progress text, so the length of the result is the number of records handled; with three
        // records the percentages are 33, 67 and 100.
        MasterDataImport import(db(), kind, std::move(chosen), overwrite);
        EXPECT_TRUE(import.load(p));
        QStringList progress;
        while (import.step())
            progress << QStringLiteral("%1 %2").arg(import.progressText()).arg(import.percent());
        return progress;
    }
    // Gives one "line status name" text for each buffered row of the current user. In the
    // expectations below, status 1 marks an added record, 2 an overwritten one and 0 a skipped
    // one.
    QStringList statuses(const QString &view)
    {
        QStringList result;
        const auto rows = db().select(QStringLiteral("SELECT NR_LINII, STATUS, NAZWA FROM %1 WHERE IDUZYTKOWNIKA = ? ORDER BY NR_LINII").arg(view),
                                      {vessa::DANE_ID_UZYTKOWNIKA_NR});
        for (int r = 0; r < rows.size(); ++r)
            result << QStringLiteral("%1 %2 %3").arg(rows.value(r, 0).toString(), rows.value(r, 1).toString(), rows.value(r, 2).toString());
        return result;
    }
    int m_firm = 0, m_user = 0;
};

TEST_F(MasterDataImportTest, ContractorsAreAddedOrOverwrittenOnTheChosenFields)
{
    // The stored NIP has dashes while the file gives 5250001122, and the names differ too, so Alfa
    // can be matched only if the dashes do not matter.
    db().exec(QStringLiteral("INSERT INTO KONTRAHENT (ID_FIRMY, KOD_KONTRAHENTA, NAZWA, NIP, NIPL) VALUES (4, 1, 'Stara nazwa', '525-000-11-22', '5250001122')"));
    const QString p = file("kontrah.txt", u("PL;Alfa;Alfa sp. z o.o.;1;0;5250001122;;1;5;00-001;Warszawa;Polna 1;;\r\n"
                                            "PL;Beta;Beta SA;0;1;111-222-33-44;;1;1;30-001;Kraków;Długa 2;;\r\n"
                                            "PL;Gamma;Gamma;1;1;;;0;9;;Gdańsk;;;\r\n"));
    EXPECT_EQ(run(MasterKind::Contractors, p, {QStringLiteral("NIP")}, true),
              (QStringList{u("Zaimportowano: 1 z 3 33"), u("Zaimportowano: 2 z 3 67"), u("Zaimportowano: 3 z 3 100")}));
    EXPECT_EQ(statuses(QStringLiteral("V_QJ_TXT_KONTRAHENT")), (QStringList{u("1 2 Alfa"), u("2 1 Beta"), u("3 1 Gamma")}));
    const auto firm = db().select(QStringLiteral("SELECT KOD_KONTRAHENTA, NAZWA, MIEJSCOWOSC FROM KONTRAHENT WHERE ID_FIRMY = 4 ORDER BY NAZWA"));
    ASSERT_EQ(firm.size(), 3);
    EXPECT_EQ(firm.value(0, 1).toString(), u("Alfa"));
    // The file offers code 5 for Alfa, in the ninth field, yet the row stays at 1.
    EXPECT_EQ(firm.value(0, 0).toInt(), 1); // the matched record keeps its code
    // Beta's code 1 is taken: it gets the next free one, and the remark says so.
    EXPECT_EQ(firm.value(1, 0).toInt(), 2);
    EXPECT_EQ(firm.value(2, 2).toString(), u("Gdańsk"));
    // Beta's changed code is the only cause for a warning among the three lines, hence exactly
    // one.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM KOMUNIKAT WHERE KONTEKST = 'import_txt_kontrah' AND TEKST6 = 'Ostrzeżenie' "
                                         "AND ID_UZYTKOWNIKA = 7")).toInt(), 1);

    // Skipping matched records leaves them; a second run replaces the first run's buffer.
    EXPECT_EQ(run(MasterKind::Contractors, p, {QStringLiteral("NAZWA")}, false).size(), 3);
    // Matching is now by name, and the first run stored all three names, so each line finds its
    // record and is skipped.
    EXPECT_EQ(statuses(QStringLiteral("V_QJ_TXT_KONTRAHENT")), (QStringList{u("1 0 Alfa"), u("2 0 Beta"), u("3 0 Gamma")}));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM KONTRAHENT WHERE ID_FIRMY = 4")).toInt(), 3);
    // No code had to be changed this time, and the warning left by the first run must be gone as
    // well.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM KOMUNIKAT WHERE KONTEKST = 'import_txt_kontrah' AND TEKST6 = 'Ostrzeżenie'")).toInt(), 0);
}

TEST_F(MasterDataImportTest, ABadLineIsToldWithItsNumberAndLeftOut)
{
    const QString p = file("prac.txt", u("1;Kowalska;;Anna;;;;Kraków;70000;0;80010112345;;;;0;E1;\r\n"
                                         "2;Nowak;;Jan;;;;;nie-data;1;;;;;0;E2;\r\n"
                                         "3;Wiśniewski;;Piotr;;;;;0;1;;;;;0;E3;\r\n"));
    dialogs().expectMessage(u("Próba dodania do bufora pracownika 'Nowak' nie powiodła się.|Linia nr 2 nie jest zgodna ze "
                              "strukturą pliku. Linia została pominięta."));
    // Three lines but two steps: the rejected line does not count towards the progress.
    EXPECT_EQ(run(MasterKind::Employees, p, {}, true).size(), 2);
    // The line left out is listed among the skipped rows, under its number.
    EXPECT_EQ(statuses(QStringLiteral("V_QJ_TXT_PRACOWNIK")), (QStringList{u("1 1 Kowalska Anna"), u("2 0 Nowak "), u("3 1 Wiśniewski Piotr")}));
    const auto employees = db().select(QStringLiteral("SELECT NAZWISKO, PLEC, DATA_URODZENIA, PESEL FROM PRACOWNIK WHERE ID_FIRMY = 4 ORDER BY KOD_PRACOWNIKA"));
    ASSERT_EQ(employees.size(), 2);
    EXPECT_EQ(employees.value(0, 1).toString(), u("Kobieta"));
    EXPECT_EQ(employees.value(0, 2).toInt(), 70000);
    EXPECT_EQ(employees.value(1, 1).toString(), u("Mężczyzna"));

    // A file that cannot be read buffers nothing.
    MasterDataImport missing(db(), MasterKind::Assets, {}, true);
    dialogs().expectMessage(u("Nie można otworzyć pliku"));
    EXPECT_FALSE(missing.load(path(QStringLiteral("brak.txt"))));
    // Stepping after a failed load is allowed and ends at once.
    EXPECT_FALSE(missing.step());
}

TEST_F(MasterDataImportTest, AssetsExportedAndImportedIntoAnotherFirmAreTheSame)
{
    auto &assets = lusor1::textexchange::QST();
    // The queue is reached by reference and outlives this test, so records left in it would be
    // exported too.
    assets.clearRecords();
    const struct {
        const char *number, *name;
        // The first asset has two different dates, so checking 75000 in DPRZYJ would reveal
        // swapped date columns; the second has equal dates and could not.
        int type, taken, bought;
    } written[] = {{"ST/1", "Samochód; osobowy", 1, 75000, 74990}, {"ST/2", "Komputer", 2, 75100, 75100}};
    for (const auto &w : written) {
        const qsizetype r = assets.appendRecord();
        assets.set(r, u("NRINWENT"), u(w.number));
        assets.set(r, u("NAZWA"), u(w.name));
        assets.set(r, u("TYP"), w.type);
        assets.set(r, u("DATAPRZYJ"), w.taken);
        assets.set(r, u("DATAZAKUP"), w.bought);
    }
    const QString p = path(QStringLiteral("majatek.txt"));
    ASSERT_TRUE(lusor1::EXPORTQUEUETOFILE(assets, p));
    EXPECT_EQ(run(MasterKind::Assets, p, {QStringLiteral("NRINWENT")}, true).size(), 2);
    const auto rows = db().select(QStringLiteral("SELECT NRINWENT, NAZWA, TYP, DPRZYJ, DZAKUP FROM MAJATEK WHERE ID_FIRMY = 4 ORDER BY NRINWENT"));
    ASSERT_EQ(rows.size(), 2);
    // The semicolon put into the name comes back as a comma, so the name stays in one field and
    // the columns after it do not shift.
    EXPECT_EQ(rows.value(0, 1).toString(), u("Samochód, osobowy"));
    EXPECT_EQ(rows.value(0, 3).toInt(), 75000);
    EXPECT_EQ(rows.value(1, 4).toInt(), 75100);
    EXPECT_EQ(rows.value(1, 2).toInt(), 2);
    // Again with overwrite: the same two records, updated.
    run(MasterKind::Assets, p, {QStringLiteral("NRINWENT")}, true);
    EXPECT_EQ(statuses(QStringLiteral("V_QJ_TXT_MAJATEK")), (QStringList{u("1 2 Samochód, osobowy"), u("2 2 Komputer")}));
    // Counted over all firms, so a duplicate stored under another firm would fail here too.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM MAJATEK")).toInt(), 2);
}
