/*
 * Exercises the opening VAT-7 figures of a firm against a real test database, from stored rows to
 * form fields and back. Rows are planted and inspected with plain SQL, so the reading and saving
 * code is checked from outside rather than against itself. In between, an OpeningData reads the
 * firm's rows and an OpeningDataForm built on it edits and saves them. The order matters: rows
 * first, then read(), then the form. The last test calls the exported entry point with no firm
 * set.
 */
#include "support/Fixtures.h"
#include "support/ScriptedDialogs.h"

#include "kesta4/common/Exports.h"
#include "kesta4/common/LibraryFrame.h"
#include "kesta4/vat7/OpeningData.h"
#include "product/vessa/Vessa.h"

#include <QLineEdit>

using namespace kesta4::vat7;
using testsupport::dialogs;

namespace {

constexpr int kFirm = 5;
constexpr int kOtherFirm = 6;

class OpeningDataTest : public testsupport::DbTest {
protected:
    // Inserts one row directly, bypassing OpeningData, so a test can also plant codes the form has
    // no field for, such as xx1.
    void store(int firm, const char *group, const char *code, const char *amount)
    {
        db().exec(QStringLiteral("INSERT INTO DEKLARACJE_POCZ (ID_FIRMY, TYP_WSKAZNIKA, TYP_KWOTY, KWOTA) VALUES (?, ?, ?, ?)"),
                  {firm, QString::fromLatin1(group), QString::fromLatin1(code), QString::fromLatin1(amount)});
    }

    // Keys each amount as "group:code", for example "PDO:pn1", trimming both parts so column
    // padding cannot break a lookup. Two rows with the same key would collapse into one, so the
    // size counts distinct codes, not rows.
    QMap<QString, Decimal> stored(int firm)
    {
        QMap<QString, Decimal> rows;
        const auto result = db().select(
            QStringLiteral("SELECT TYP_WSKAZNIKA, TYP_KWOTY, KWOTA FROM DEKLARACJE_POCZ WHERE ID_FIRMY = ?"), {firm});
        for (int r = 0; r < result.size(); ++r)
            rows.insert(result.value(r, 0).toString().trimmed() + QLatin1Char(':') + result.value(r, 1).toString().trimmed(),
                        Decimal::fromVariant(result.value(r, 2)));
        return rows;
    }
};

// Rows stored by other means, some codes only: each amount lands in the
// field its code names, not in the next free one.
TEST_F(OpeningDataTest, FiguresAreReadByTheirCodes)
{
    // Field names don't simply repeat the codes: n44 fills P44, while n41 fills N41.
    store(kFirm, "ZNR", "n44", "44.40");
    store(kFirm, "ZNR", "n41", "41.10");
    store(kFirm, "PDO", "pn2", "1200.50");
    store(kFirm, "PDO", "xx1", "7.00");
    store(kOtherFirm, "PDO", "on1", "999.00");
    OpeningData logic(db(), kFirm);
    ASSERT_TRUE(logic.read());
    const QMap<QString, Decimal> expected{{"N41", Decimal::fromText(u"41.10")}, {"P44", Decimal::fromText(u"44.40")},
                                          {"PN2", Decimal::fromText(u"1200.50")}};
    // The loop only visits keys that exist, so the count is checked first. For the fields without
    // a stored row, expected.value() yields a default Decimal, which requires them to be zero.
    ASSERT_EQ(logic.values().size(), 18);
    for (auto it = logic.values().begin(); it != logic.values().end(); ++it)
        EXPECT_EQ(it.value(), expected.value(it.key())) << it.key().toStdString();
}

// "Zapisz" replaces every row of the firm with the eighteen figures, zeros
// too, and leaves other firms alone; typed amounts come back to their fields.
TEST_F(OpeningDataTest, SaveReplacesTheFirmsFigures)
{
    store(kFirm, "PDO", "pn1", "5.00");
    store(kFirm, "PDO", "xx1", "7.00");
    store(kOtherFirm, "PDO", "on1", "999.00");
    OpeningData logic(db(), kFirm);
    ASSERT_TRUE(logic.read());
    {
        OpeningDataForm form(logic, kesta4::windowServices());
        EXPECT_EQ(form.entry(QStringLiteral("PN1"))->text(), QStringLiteral("5.00"));
        EXPECT_EQ(form.entry(QStringLiteral("ON6")), nullptr) << "the sixth month is never kept";
        // A space between thousands and a decimal comma are accepted: this is saved as 1234.56.
        form.entry(QStringLiteral("ON3"))->setText(QStringLiteral("1 234,56"));
        form.entry(QStringLiteral("P48"))->setText(QStringLiteral("-3.10"));
        form.entry(QStringLiteral("PN1"))->clear();
        form.saveClicked();
        EXPECT_TRUE(form.saved());
    }
    const QMap<QString, Decimal> rows = stored(kFirm);
    EXPECT_EQ(rows.size(), 18);
    EXPECT_EQ(rows.value(QStringLiteral("PDO:on3")), Decimal::fromText(u"1234.56"));
    EXPECT_EQ(rows.value(QStringLiteral("ZNR:n48")), Decimal::fromText(u"-3.10"));
    // value() returns a default Decimal for an absent key too, so only contains() proves that the
    // cleared field was written as a zero row.
    EXPECT_TRUE(rows.contains(QStringLiteral("PDO:pn1")));
    EXPECT_EQ(rows.value(QStringLiteral("PDO:pn1")), Decimal());
    EXPECT_FALSE(rows.contains(QStringLiteral("PDO:xx1")));
    EXPECT_EQ(stored(kOtherFirm).size(), 1);

    // A fresh object has to load from the database, so these values cannot be left over in the
    // first one's memory.
    OpeningData again(db(), kFirm);
    ASSERT_TRUE(again.read());
    EXPECT_EQ(again.values().value(QStringLiteral("ON3")), Decimal::fromText(u"1234.56"));
    EXPECT_EQ(again.values().value(QStringLiteral("P48")), Decimal::fromText(u"-3.10"));
}

TEST_F(OpeningDataTest, BadAmountsAndFailuresWriteNothing)
{
    store(kFirm, "PDO", "pn1", "5.00");
    OpeningData logic(db(), kFirm);
    ASSERT_TRUE(logic.read());
    // In turn: a letter, a third decimal place, and a fourteen-digit whole part.
    for (const char *bad : {"12a", "1.005", "10000000000000"}) {
        OpeningDataForm form(logic, kesta4::windowServices());
        form.entry(QStringLiteral("N45"))->setText(QString::fromLatin1(bad));
        dialogs().expectMessage(QStringLiteral("Niepoprawna kwota"));
        form.saveClicked();
        EXPECT_FALSE(form.saved()) << bad;
    }
    // A save that got through would have left eighteen rows here.
    EXPECT_EQ(stored(kFirm).size(), 1);

    // The database refuses an insert after the delete: the old rows stay.
    db().exec(onPostgres()
                  ? QStringLiteral("ALTER TABLE DEKLARACJE_POCZ ADD CONSTRAINT BEZ_N48 CHECK (TYP_KWOTY <> 'n48')")
                  : QStringLiteral("CREATE TRIGGER BEZ_N48 BEFORE INSERT ON DEKLARACJE_POCZ WHEN NEW.TYP_KWOTY = 'n48' "
                                   "BEGIN SELECT RAISE(ABORT, 'n48 odrzucone'); END"));
    // No field is edited this time, so the refusal comes from the n48 rule just added to the
    // table, which the existing pn1 row satisfies.
    OpeningDataForm form(logic, kesta4::windowServices());
    dialogs().expectMessage(QString());
    form.saveClicked();
    EXPECT_FALSE(form.saved());
    const QMap<QString, Decimal> rows = stored(kFirm);
    EXPECT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.value(QStringLiteral("PDO:pn1")), Decimal(5));
}

TEST_F(OpeningDataTest, NoFirmSignedInShowsNothing)
{
    EXPECT_NE(kesta4::exports().find(QStringLiteral("DANE_POCZ_VAT_7")), nullptr);
    // The firm id is a global shared with other tests, so it is put back right after the call.
    const int firm = vessa::DANE_ID_FIRMY;
    vessa::DANE_ID_FIRMY = 0;
    DANE_POCZ_VAT_7(); // a window would wait for the user here
    vessa::DANE_ID_FIRMY = firm;
    EXPECT_EQ(vessa::GLOBALRESPONSE, vessa::RequestCancelled);
}

} // namespace
