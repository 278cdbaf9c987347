/*
 * Checks the ormit helpers and the data that signing in loads. The text helpers need no database
 * and run from one table of results and expectations. The other tests use a fixture signed in to
 * the demo firm, add rows of their own and compare the answers before and after. Several functions
 * take a number as first argument that selects what they return or whether they load or store, and
 * many results arrive in vessa globals.
 */
#include "support/Fixtures.h"

#include "product/ormit/Ormit.h"
#include "product/vessa/Vessa.h"

#include "platform/text/Date.h"

#include <QDir>
#include <QTemporaryDir>

using platform::text::Date;

TEST(OrmitTextTest, TextHelpersGiveWhatTheirCallersRelyOn)
{
    // Each call runs while the table is built. STRING_CUT with width 6 keeps "abcdef" whole
    // because the blank comes right after it, but with no blank to break at, width 4 cuts
    // "abcdefghij" to "abcd". WYTNIJ_PREFIX drops the part before a colon but leaves quoted text
    // alone, so 'ab:cd' survives. ZAMIEN_ZNAK returns the text unchanged when asked to replace an
    // empty string.
    const struct {
        QString got;
        const char *expected;
    } cases[] = {
        {ormit::ZAMIEN_ZNAK(QStringLiteral("O'Brien i O'Neil"), QStringLiteral("'"), QStringLiteral("''")), "O''Brien i O''Neil"},
        {ormit::ZAMIEN_ZNAK(QStringLiteral("abc"), QString(), QStringLiteral("x")), "abc"},
        {ormit::OPUSC_ALFANUMERYCZNE(QStringLiteral("PL 526-000-12-46")), "5260001246"},
        {ormit::OPUSC_ALFANUMERYCZNE(QStringLiteral("brak")), ""},
        // A name that fits is whole; a longer one breaks at the last blank within the width.
        {ormit::STRING_CUT(QString(45, QLatin1Char('a')), 45, QStringLiteral(" ")), "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
        {ormit::STRING_CUT(QStringLiteral("Przedsiębiorstwo Handlowo Usługowe Kowalski i Synowie"), 45, QStringLiteral(" ")),
         "Przedsiębiorstwo Handlowo Usługowe Kowalski i"},
        {ormit::STRING_CUT(QStringLiteral("abcdef ghi"), 6, QStringLiteral(" ")), "abcdef"},
        {ormit::STRING_CUT(QStringLiteral("abcdefghij"), 4, QStringLiteral(" ")), "abcd"},
        {ormit::WYTNIJ_PREFIX(QStringLiteral("DNV:typ='VAT-7' AND DNV:data_okresu=77437")), "typ='VAT-7' AND data_okresu=77437"},
        {ormit::WYTNIJ_PREFIX(QStringLiteral("A.OPIS='ab:cd' AND X:Y>1")), "A.OPIS='ab:cd' AND Y>1"},
        {ormit::NAZWA_MIESIACA(4, 2010), "Kwiecień"},
        {ormit::NAZWA_MIESIACA(13, 2010), ""},
        {ormit::USUN_ZNAKI_STERUJACE(QStringLiteral("Fir\tma\r\nABC\x01")), "FirmaABC"},
        {ormit::CLEARFORFILENAME(QStringLiteral(" Kowalski: \"Handel\" 1/2? ")), "Kowalski Handel 12"},
    };
    // The expectations are UTF-8 literals with Polish letters, so they must be decoded as UTF-8 to
    // compare equal.
    for (const auto &c : cases)
        EXPECT_EQ(c.got, QString::fromUtf8(c.expected));
}

class OrmitServicesTest : public testsupport::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
    }
};

TEST_F(OrmitServicesTest, TheTaxOfficeIsTheOneInForceOnTheDay)
{
    const int day2013 = Date::fromYmd(2013, 5, 2);
    // The first argument picks the answer for the same office: 0 gives its id, 1 its name and 2
    // its code.
    EXPECT_EQ(ormit::USTAL_URZAD_SKARBOWY(0, day2013, 0), QStringLiteral("1"));
    EXPECT_EQ(ormit::USTAL_URZAD_SKARBOWY(1, day2013, 0), QStringLiteral("Urząd Skarbowy Warszawa-Śródmieście"));
    EXPECT_EQ(ormit::USTAL_URZAD_SKARBOWY(2, day2013, 0), QStringLiteral("1471"));
    EXPECT_EQ(ormit::USTAL_URZAD_SKARBOWY(1, Date::fromYmd(1999, 12, 31), 0), QString()) << "before the firm's first office";

    const qint64 office = db().insertReturningId(QStringLiteral("INSERT INTO URZEDY (NAZWA, KOD_URZEDU) VALUES ('Urząd Skarbowy Radom', '1437') "
                                                                "RETURNING ID_URZEDU"));
    // The new office takes over from 1 July 2013. The key of the assignment is kept because it can
    // be asked for directly below.
    const qint64 assignment = db().insertReturningId(QStringLiteral("INSERT INTO URZEDY_FIRMY (ID_FIRMY, ID_URZEDU, TYP_URZEDU, DATA_OD) "
                                                                    "VALUES (1, ?, 'US', ?) RETURNING ID_URZEDY_FIRMY"),
                                                     {office, Date::fromYmd(2013, 7, 1)});
    // 2 May lies before the new assignment starts, so the earlier office still answers; 2 July
    // lies after it and gives 1437.
    EXPECT_EQ(ormit::USTAL_URZAD_SKARBOWY(2, day2013, 0), QStringLiteral("1471"));
    EXPECT_EQ(ormit::USTAL_URZAD_SKARBOWY(2, Date::fromYmd(2013, 7, 2), 0), QStringLiteral("1437"));
    // A non-zero third argument names the assignment itself and outranks the day: Radom is
    // returned for 2 May, although it starts in July.
    EXPECT_EQ(ormit::USTAL_URZAD_SKARBOWY(1, day2013, int(assignment)), QStringLiteral("Urząd Skarbowy Radom"));
}

TEST_F(OrmitServicesTest, RightsAndRegisterUpdatesBelongToTheSignedInUserAndFirm)
{
    EXPECT_EQ(ormit::SPR_UPRAWNIENIA(QStringLiteral("5_2_3")), 0);
    EXPECT_EQ(ormit::SPR_UPRAWNIENIA(QStringLiteral("9_9_9")), 1);

    const int march = Date::fromYmd(2013, 3, 2);
    EXPECT_EQ(ormit::INFO_AKTUALIZACJA_VAT(QStringLiteral("S"), march), QStringLiteral("brak aktualizacji"));
    const QString update = QStringLiteral("INSERT INTO VAT_AKTUALIZACJA (ID_FIRMY, TYP_REJESTRU, DATA_OKRESU, DATA, CZAS, UZYTKOWNIK) "
                                          "VALUES (?, ?, ?, ?, ?, 'ADM')");
    // Times count hundredths of a second from midnight, starting at 1. So 3600001 is 10:00, and
    // 4500001 is 45000 seconds, or 12:30.
    db().exec(update, {1, "S", march, Date::fromYmd(2013, 4, 3), 3600001});
    db().exec(update, {1, "S", march, Date::fromYmd(2013, 4, 10), 4500001});
    // This row and the next two are dated later than 10 April, but each differs in one key:
    // register, firm or period. If any of the three were left out of the search, a wrong row would
    // win as the latest.
    db().exec(update, {1, "Z", march, Date::fromYmd(2013, 4, 20), 1});
    db().exec(update, {2, "S", march, Date::fromYmd(2013, 5, 1), 1});
    db().exec(update, {1, "S", Date::fromYmd(2013, 4, 2), Date::fromYmd(2013, 5, 5), 1});
    EXPECT_EQ(ormit::INFO_AKTUALIZACJA_VAT(QStringLiteral("S"), march), QStringLiteral("10-04-2013 12:30 (ADM)"));
}

TEST_F(OrmitServicesTest, SignInLoadsTheFirmsAddressOpenPeriodsAndRates)
{
    EXPECT_EQ(vessa::DANE_ADRES1_FIRMY, QStringLiteral("Marszałkowska 10/5"));
    EXPECT_EQ(vessa::DANE_ADRES2_FIRMY, QStringLiteral("00-001 Warszawa"));
    ASSERT_EQ(vessa::DOZWOLONE_OKRESY_KOL.size(), 13);
    EXPECT_EQ(vessa::DOZWOLONE_OKRESY_KOL.first().day, 77436);
    ASSERT_EQ(vessa::GGG_STAWKI_VAT.size(), 13);
    EXPECT_EQ(vessa::GGG_STAWKI_VAT.last().text, QStringLiteral("--"));

    // Closing March leaves April onwards.
    db().exec(QStringLiteral("UPDATE LATA_OBROTOWE SET ZAMKNIETY_OKRES = ? WHERE ID_LATA_OBROT = 1"), {Date::fromYmd(2013, 3, 1)});
    // The open periods are loaded at sign-in, so changing the table is not enough. With March
    // closed, three of the 13 entries drop out and April comes first among the remaining 10.
    vessa::signIn(db(), {1, 1, 1});
    ASSERT_EQ(vessa::DOZWOLONE_OKRESY_KOL.size(), 10);
    EXPECT_EQ(vessa::DOZWOLONE_OKRESY_KOL.first().day, Date::fromYmd(2013, 4, 1));
}

TEST_F(OrmitServicesTest, WindowSettingsAndCalendarComeBackAsStored)
{
    QTemporaryDir folder;
    // The settings path is a global shared with other code; it is kept here and put back once the
    // temporary file is no longer needed.
    const QString settingsFile = vessa::GGG_SCIEZKA_SET;
    vessa::GGG_SCIEZKA_SET = folder.filePath(QStringLiteral("ustawienia.ini"));
    // Mode 1 loads. The new file holds nothing for window 9106, so the split positions 200 and 300
    // are defaults.
    ormit::KONFIGURACJA_OKNA_PUNKTY(1, 9106, 800, 600);
    EXPECT_EQ(vessa::GGG_VSPLITPOS, 200);
    EXPECT_EQ(vessa::GGG_HSPLITPOS, 300);
    vessa::GGG_SORTOWANIE_LP = 2;
    vessa::GGG_SORTOWANIE_DIR = 1;
    vessa::GGG_VSPLITPOS = 250;
    // Mode 2 stores the current globals under the window's number.
    ormit::KONFIGURACJA_OKNA_PUNKTY(2, 9106, 0, 0);
    // Zeroed so that the values checked after loading can only have come from the file.
    vessa::GGG_SORTOWANIE_LP = vessa::GGG_SORTOWANIE_DIR = vessa::GGG_VSPLITPOS = 0;
    ormit::KONFIGURACJA_OKNA_PUNKTY(1, 9106, 800, 600);
    EXPECT_EQ(vessa::GGG_SORTOWANIE_LP, 2);
    EXPECT_EQ(vessa::GGG_SORTOWANIE_DIR, 1);
    EXPECT_EQ(vessa::GGG_VSPLITPOS, 250);
    vessa::GGG_SCIEZKA_SET = settingsFile;

    ormit::setCalendarPicker([](int x, int y, const QString &day) { return QString::number(day.toInt() + x + y); });
    // The picker gets the position and the day as given, and its text is returned: 77436 + 1 + 2 =
    // 77439.
    EXPECT_EQ(ormit::KALENDARZ(1, 2, QStringLiteral("77436")), QStringLiteral("77439"));
    ormit::setCalendarPicker({});

    const QString path = folder.filePath(QStringLiteral("eksport"));
    EXPECT_TRUE(vessa::CREATEDIRECTORY(path));
    EXPECT_TRUE(QDir(path).exists());
    // Only the last folder of a path is created; with its parent missing the call returns false.
    EXPECT_FALSE(vessa::CREATEDIRECTORY(folder.filePath(QStringLiteral("nie/ma/rodzica"))));
}
