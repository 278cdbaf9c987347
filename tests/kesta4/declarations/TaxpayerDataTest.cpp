/*
 * Checks how the taxpayer details of a declaration are read from the database for a firm, a period
 * and a kind of form. read() calls readTaxpayer directly and reports any failed statement; the
 * last test also calls USTAL_DANE_PODATNIKA, which takes the firm from vessa::DANE_ID_FIRMY and
 * fills the library's global block. The demonstration data supplies one firm run by a person and
 * one company, and tests alter it where they need another case.
 */
#include "support/Fixtures.h"
#include "support/ScriptedDialogs.h"

#include "kesta4/declarations/TaxpayerData.h"
#include "product/vessa/Vessa.h"
#include "server/demo/Demo.h"

#include "platform/text/Date.h"

using kesta4::TaxpayerBlock;
using kesta4::declarations::readTaxpayer;
using platform::text::Date;
using testsupport::dialogs;

namespace {

class TaxpayerDataTest : public testsupport::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
    }
    TaxpayerBlock read(int firm, int period, const char *kind = "VAT-7")
    {
        QStringList failures;
        TaxpayerBlock block = readTaxpayer(db(), firm, period, QString::fromLatin1(kind), &failures);
        // A failed statement fails the test but does not stop it, so the block comes back and the
        // caller's own checks still run.
        EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
        return block;
    }
};

TEST_F(TaxpayerDataTest, ANaturalPersonsBusinessIsFiledUnderItsOwner)
{
    const TaxpayerBlock t = read(server::demo::kDemoFirm, Date::fromYmd(2013, 12, 2));
    EXPECT_EQ(t.GLO_PODATNIK_NIP, QStringLiteral("1234563218"));
    // 2 marks a natural person, 1 a company. The kind decides which identity fields are filled:
    // here surname, birth date and PESEL, with REGON and the full name left empty.
    EXPECT_EQ(t.GLO_PODATNIK_RODZAJ, 2);
    EXPECT_EQ(t.GLO_PODATNIK_OPIS, QStringLiteral("KOWALSKI JAN PIOTR   UR.07-05-1970, PESEL 70050712347"));
    EXPECT_EQ(t.GLO_PODATNIK_NAZWISKO, QStringLiteral("KOWALSKI"));
    EXPECT_EQ(t.GLO_PODATNIK_IMIE, QStringLiteral("JAN"));
    EXPECT_EQ(t.GLO_PODATNIK_DATA_UR, QStringLiteral("07-05-1970"));
    EXPECT_EQ(t.GLO_PODATNIK_PESEL, QStringLiteral("70050712347"));
    EXPECT_EQ(t.GLO_PODATNIK_ID_WLASC, 1);
    EXPECT_TRUE(t.GLO_PODATNIK_REGON.isEmpty());
    EXPECT_TRUE(t.GLO_PODATNIK_NAZWA_PELNA.isEmpty());
    EXPECT_EQ(t.GLO_PODATNIK_KRAJ, QStringLiteral("POLSKA"));
    EXPECT_EQ(t.GLO_PODATNIK_WOJEWODZTWO, QStringLiteral("MAZOWIECKIE"));
    EXPECT_EQ(t.GLO_PODATNIK_ULICA, QStringLiteral("MARSZAŁKOWSKA"));
    EXPECT_EQ(t.GLO_PODATNIK_NR_DOMU, QStringLiteral("10"));
    EXPECT_EQ(t.GLO_PODATNIK_NR_LOKALU, QStringLiteral("5"));
    EXPECT_EQ(t.GLO_PODATNIK_KOD_POCZTOWY, QStringLiteral("00-001"));
    EXPECT_EQ(t.GLO_PODATNIK_MIEJSCOWOSC, QStringLiteral("WARSZAWA"));
    EXPECT_EQ(t.GLO_PODATNIK_URZAD, QStringLiteral("Urząd Skarbowy Warszawa-Śródmieście"));
}

TEST_F(TaxpayerDataTest, ACompanyIsFiledUnderItsNamesAndSeat)
{
    const TaxpayerBlock t = read(server::demo::kCashMethodFirm, Date::fromYmd(2013, 3, 2));
    EXPECT_EQ(t.GLO_PODATNIK_RODZAJ, 1);
    EXPECT_EQ(t.GLO_PODATNIK_OPIS, QStringLiteral("Beta Spółka z ograniczoną odpowiedzialnością, REGON 012345675"));
    EXPECT_EQ(t.GLO_PODATNIK_NAZWA_SKROCONA, QStringLiteral("Beta Sp. z o.o."));
    EXPECT_EQ(t.GLO_PODATNIK_REGON, QStringLiteral("012345675"));
    EXPECT_EQ(t.GLO_PODATNIK_ID_WLASC, 0);
    EXPECT_TRUE(t.GLO_PODATNIK_PESEL.isEmpty());
    EXPECT_TRUE(t.GLO_PODATNIK_NAZWISKO.isEmpty());
    EXPECT_EQ(t.GLO_PODATNIK_ULICA, QStringLiteral("NOWY ŚWIAT"));
    EXPECT_TRUE(t.GLO_PODATNIK_NR_LOKALU.isEmpty());

    // The kind of taxpayer follows rodzaj_platnika alone.
    db().exec(QStringLiteral("UPDATE FIRMA SET RODZAJ_PLATNIKA = 'Osoba Fizyczna' WHERE ID_FIRMY = ?"), {server::demo::kCashMethodFirm});
    // Only RODZAJ_PLATNIKA was changed; the firm's names and REGON are as before, yet the kind
    // turns from 1 to 2.
    EXPECT_EQ(read(server::demo::kCashMethodFirm, Date::fromYmd(2013, 3, 2)).GLO_PODATNIK_RODZAJ, 2);
}

// PESEL and REGON join the identification line from December 2008 on, on the
// VAT-UE statements from January 2010 on.
TEST_F(TaxpayerDataTest, TheIdentityNumberJoinsTheLineFromTheFormsThatAskForIt)
{
    // Ties the bare day numbers below to the calendar: 75915 is 2 November 2008, 76310 is 2
    // December 2009 and 76341 is 2 January 2010, so each limit is tried one month before and in
    // its first month.
    EXPECT_EQ(Date::fromYmd(2008, 12, 2), 75945);
    const struct {
        int period;
        const char *kind;
        bool withNumber;
    } cases[] = {{75915, "VAT-7", false}, {75945, "VAT-7", true}, {75945, "VAT-UE", false},
                 {76310, "VAT-UE", false}, {76341, "VAT-UE", true}, {76341, "VAT-7", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.period);
        EXPECT_EQ(read(server::demo::kDemoFirm, c.period, c.kind).GLO_PODATNIK_OPIS.contains(QStringLiteral(", PESEL ")), c.withNumber);
        EXPECT_EQ(read(server::demo::kCashMethodFirm, c.period, c.kind).GLO_PODATNIK_OPIS.contains(QStringLiteral(", REGON ")),
                  c.withNumber);
    }
}

// The newest owner, and the address valid on the first day of the period's month.
TEST_F(TaxpayerDataTest, TheNewestOwnerAndTheAddressInForceOnTheFirstOfTheMonth)
{
    // The demonstration firm already has an owner, id 1; this second row must win over it.
    const qint64 owner = db().insertReturningId(
        QStringLiteral("INSERT INTO WLASCICIELE (ID_FIRMY, NAZWISKO, IMIE_1, IMIE_2, DATA_UR, PESEL) "
                       "VALUES (?, 'Nowak', 'Anna', '', ?, '80010112345') RETURNING ID_WLASC"),
        {server::demo::kDemoFirm, Date::fromYmd(1980, 1, 1)});
    for (const auto &[from, street] : {std::pair{Date::fromYmd(2013, 6, 1), "Długa"}, std::pair{Date::fromYmd(2013, 7, 2), "Krótka"}})
        db().exec(QStringLiteral("INSERT INTO ADRESY_WLASC (ID_WLASC, TYP_ADRESU, DATA_OD, ULICA, MIEJSCOWOSC) VALUES (?, 'M', ?, ?, 'Łódź')"),
                  {owner, from, QString::fromUtf8(street)});
    // An address of another type, later than Długa's 1 June and already in force on 1 July: were
    // the type ignored, the July read would give INNA.
    db().exec(QStringLiteral("INSERT INTO ADRESY_WLASC (ID_WLASC, TYP_ADRESU, DATA_OD, ULICA) VALUES (?, 'Z', ?, 'Inna')"),
              {owner, Date::fromYmd(2013, 6, 15)});

    // Krótka starts on 2 July, the very day passed in, but the address is taken as of 1 July, so
    // Długa still holds; the August read gets Krótka.
    TaxpayerBlock t = read(server::demo::kDemoFirm, Date::fromYmd(2013, 7, 2));
    EXPECT_EQ(t.GLO_PODATNIK_ID_WLASC, owner);
    // Four spaces before UR. where Kowalski's line has three: the empty second name still leaves
    // its separator.
    EXPECT_EQ(t.GLO_PODATNIK_OPIS, QStringLiteral("NOWAK ANNA    UR.01-01-1980, PESEL 80010112345"));
    EXPECT_EQ(t.GLO_PODATNIK_ULICA, QStringLiteral("DŁUGA"));
    EXPECT_EQ(read(server::demo::kDemoFirm, Date::fromYmd(2013, 8, 2)).GLO_PODATNIK_ULICA, QStringLiteral("KRÓTKA"));
    t = read(server::demo::kDemoFirm, Date::fromYmd(2013, 5, 2));
    // No address is in force on 1 May, so the street is empty, while the country is still filled
    // in.
    EXPECT_TRUE(t.GLO_PODATNIK_ULICA.isEmpty());
    EXPECT_EQ(t.GLO_PODATNIK_KRAJ, QStringLiteral("POLSKA"));
}

// The library's block holds only the firm last asked for; a failed statement
// is shown and the rest is read all the same.
TEST_F(TaxpayerDataTest, TheLibraryBlockIsFilledAnewAndFailuresAreShown)
{
    kesta4::declarations::USTAL_DANE_PODATNIKA(Date::fromYmd(2013, 3, 2), QStringLiteral("VAT-7"));
    EXPECT_EQ(kesta4::taxpayer().GLO_PODATNIK_RODZAJ, 2);
    vessa::DANE_ID_FIRMY = server::demo::kCashMethodFirm;
    kesta4::declarations::USTAL_DANE_PODATNIKA(Date::fromYmd(2013, 3, 2), QStringLiteral("VAT-7"));
    // Equality with a fresh read shows that nothing of the first firm's owner, such as surname or
    // PESEL, is left over.
    EXPECT_EQ(kesta4::taxpayer(), read(server::demo::kCashMethodFirm, Date::fromYmd(2013, 3, 2)));

    // Renaming the table makes the address query fail while the rest can still be read.
    db().exec(QStringLiteral("ALTER TABLE ADRESY_FIRMY RENAME TO ADRESY_FIRMY_X"));
    dialogs().expectMessage(QString()); // the driver's text
    kesta4::declarations::USTAL_DANE_PODATNIKA(Date::fromYmd(2013, 3, 2), QStringLiteral("VAT-7"));
    EXPECT_EQ(kesta4::taxpayer().GLO_PODATNIK_REGON, QStringLiteral("012345675"));
    EXPECT_TRUE(kesta4::taxpayer().GLO_PODATNIK_ULICA.isEmpty());
    EXPECT_FALSE(kesta4::taxpayer().GLO_PODATNIK_URZAD.isEmpty());
    db().exec(QStringLiteral("ALTER TABLE ADRESY_FIRMY_X RENAME TO ADRESY_FIRMY"));
}

} // namespace
