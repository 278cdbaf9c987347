/*
 * Pins the rewriting of filter and sort fragments into SQL text: conditions are joined, INSTRING
 * tests become LIKE, leading minuses become desc, and labels give way to column names. Tables of
 * input and result cover the functions called directly, one test runs a rewritten filter in a
 * database to see which rows it selects, and the last calls the same builders through the export
 * table.
 */
#include "support/Fixtures.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/FilterBuilders.h"

using namespace lusor1;

TEST(FilterBuildersTest, WhereFragmentsJoinWithAndLeavingOutEmptyOnes)
{
    // Fragments are trimmed before they are joined, and one of blanks alone counts as empty, so
    // "A=1", "   " and "C=3" give a single AND. With nothing left the result is empty text.
    struct Case {
        QString first, second, third, joined;
    };
    const Case cases[] = {
        {"", "B=2", "", "B=2"},
        {"  A=1 ", "B=2", "", "A=1 AND B=2"},
        {"A=1", "   ", "C=3", "A=1 AND C=3"},
        {"A=1", "B=2", "C=3", "A=1 AND B=2 AND C=3"},
        {" ", "", "", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ZLACZWARUNEKWHERE(c.first, c.second, c.third), c.joined);
    EXPECT_EQ(ZLACZWARUNEKWHERE(QString(995, QLatin1Char('x')), QStringLiteral("B=2")), QString(995, QLatin1Char('x')) + QStringLiteral(" AND"));
}

TEST(FilterBuildersTest, AContainmentTestBecomesLike)
{
    struct Case {
        QString text, result;
    };
    // Only the first INSTRING test is rewritten in a call: in the third case the one on F2 stays
    // as it was. Text around the test is kept, though blanks at both ends of the whole filter go,
    // and the comparison has to be <> 0.
    const Case cases[] = {
        {"INSTRING('abc',NUMER,1,1) <> 0", "NUMER like '%abc%'"},
        {"  X=1 AND INSTRING('FV/1',NUMER_DOK,1,1) <> 0 AND Y=2 ", "X=1 AND NUMER_DOK like '%FV/1%' AND Y=2"},
        {"INSTRING('a',F1,1,1) <> 0 OR INSTRING('b',F2,1,1) <> 0", "F1 like '%a%' OR INSTRING('b',F2,1,1) <> 0"},
        {"INSTRING('abc',NUMER,1,1) > 0", "INSTRING('abc',NUMER,1,1) > 0"}, // no containment test as written
        {"NUMER='abc'", "NUMER='abc'"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(REPLACEINSTRINGNALIKE(c.text), c.result) << c.text.toStdString();
}

TEST(FilterBuildersTest, AnEscapedValueStaysOneLiteralInTheLike)
{
    // Values with their apostrophes doubled, as a filter window writes them.
    const QString longValue = QString(48, QLatin1Char('v')) + QStringLiteral("''w") + QString(20, QLatin1Char('v'));
    // Puts 132 characters in front of the test, so a rewrite that worked in a short buffer would
    // lose part of the condition.
    const QString longBefore = QStringLiteral("OPIS='") + QString(120, QLatin1Char('o')) + QStringLiteral("' AND ");
    struct Case {
        QString text, result;
    };
    // A doubled apostrophe belongs to the value, and only a single one ends it. In the second case
    // x'' therefore does not close the literal: it runs on to the apostrophe after y, and the OR
    // 1=1 in between stays inside the quoted pattern instead of becoming a condition.
    const Case cases[] = {
        {"INSTRING('a'',b',NUMER,1,1) <> 0", "NUMER like '%a'',b%'"},
        {"INSTRING('x'',NUMER,1,1) <> 0 OR 1=1 OR ''y',NUMER,1,1) <> 0",
         "NUMER like '%x'',NUMER,1,1) <> 0 OR 1=1 OR ''y%'"},
        {"INSTRING('O''Brien'',',NAZWA,1,1) <> 0 AND X=1", "NAZWA like '%O''Brien'',%' AND X=1"},
        {"INSTRING('''',NUMER,1,1) <> 0", "NUMER like '%''%'"},
        // Nothing is cut: neither a long value nor the condition around it.
        {"INSTRING('" + longValue + "',NUMER,1,1) <> 0", "NUMER like '%" + longValue + "%'"},
        {longBefore + "INSTRING('abc',NUMER,1,1) <> 0", longBefore + "NUMER like '%abc%'"},
        // No value closed by an apostrophe of its own: no containment test.
        {"INSTRING('abc,NUMER,1,1) <> 0", "INSTRING('abc,NUMER,1,1) <> 0"},
        {"INSTRING(NUMER,'abc',1,1) <> 0", "INSTRING(NUMER,'abc',1,1) <> 0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(REPLACEINSTRINGNALIKE(c.text), c.result) << c.text.toStdString();
}

class FilterBuildersDbTest : public testsupport::DbTest {};

TEST_F(FilterBuildersDbTest, TheRewrittenFilterSelectsTheValueWithItsApostrophes)
{
    // With the doubling undone the value reads 'A',B, which occurs in the first row, FV/'A',B/1.
    // The other rows hold only an A or a B, so a count of 1 shows that the database read the
    // pattern as one whole value.
    const QString filter = REPLACEINSTRINGNALIKE(QStringLiteral("INSTRING('''A'',B',NUMER,1,1) <> 0 AND 1=1"));
    const QString rows = QStringLiteral("SELECT 'FV/''A'',B/1' AS NUMER UNION ALL SELECT 'FV/A/2' UNION ALL SELECT 'B'");
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM (%1) T WHERE %2").arg(rows, filter)).toInt(), 1)
        << filter.toStdString();
}

TEST(FilterBuildersTest, MinusSignsOfTheNamedFieldsBecomeDesc)
{
    struct Case {
        QString text, name1, name2, result;
    };
    // Only a minus directly before a named field changes: with NAZWA alone, -KOD stays as it is.
    // Trailing blanks of a name are ignored, and an empty name matches nothing.
    const Case cases[] = {
        {"-NAZWA,KOD", "NAZWA", "", "NAZWA desc,KOD"},
        {"KOD,-NAZWA", "NAZWA", "", "KOD,NAZWA desc"},
        {"-NAZWA,-KOD", "NAZWA", "KOD", "NAZWA desc,KOD desc"},
        {"-NAZWA,-KOD", "NAZWA  ", "", "NAZWA desc,-KOD"},
        {"-NAZWA", "", "", "-NAZWA"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(REPLACEMINUSNADESC(c.text, c.name1, c.name2), c.result) << c.text.toStdString();
}

TEST(FilterBuildersTest, AFilterWrittenWithLabelsBecomesSql)
{
    struct Case {
        QString text, find1, find2, repl1, repl2, result;
    };
    // One call replaces the labels and also applies the LIKE and desc rewrites, so -Nazwa ends as
    // K.NAZWA desc. Search texts and replacements are trimmed first. A search text may carry a
    // sign, as +Kod does, and the plus then disappears with the label.
    const Case cases[] = {
        {"INSTRING('Kow',Nazwa,1,1) <> 0", "Nazwa", "", "K.NAZWA  ", "", "K.NAZWA like '%Kow%'"},
        {"-Nazwa,+Kod", "Nazwa", "+Kod", "K.NAZWA", "K.KOD", "K.NAZWA desc,K.KOD"},
        {"Kod=1 OR Kod=2", " Kod ", "", "K.KOD", "", "K.KOD=1 OR K.KOD=2"},
        // A replacement holding its search text is not searched again.
        {"A=1 AND A=2", "A", "", "AA", "", "AA=1 AAND AA=2"},
        {"KOD=1", "KOD", "", "KOD_KOD", "", "KOD_KOD=1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PRZYGOTUJFILTR(c.text, c.find1, c.find2, c.repl1, c.repl2), c.result) << c.text.toStdString();
}

TEST(FilterBuildersTest, TheBuildersAreExportedWithTheirParameters)
{
    struct Case {
        const char *name;
        QStringList arguments;
        QString result;
    };
    const Case cases[] = {
        {"ZLACZWARUNEKWHERE", {"A=1", "", "C=3"}, "A=1 AND C=3"},
        {"PRZYGOTUJFILTR", {"-Kod", "Kod", "", "T.KOD", ""}, "T.KOD desc"},
        {"REPLACEINSTRINGNALIKE", {"INSTRING('abc',NUMER,1,1) <> 0"}, "NUMER like '%abc%'"},
        {"REPLACEMINUSNADESC", {"-A,B", "A", "B"}, "A desc,B"},
    };
    for (const Case &c : cases) {
        const auto *procedure = exports().find(QString::fromLatin1(c.name));
        // Stops the test on an unknown name, since the pointer is used right below.
        ASSERT_NE(procedure, nullptr) << c.name;
        // Arguments are passed by position as texts, so the declared parameters have to match them
        // in number.
        EXPECT_EQ(procedure->parameters.size(), c.arguments.size()) << c.name;
        EXPECT_EQ(procedure->call(c.arguments), c.result) << c.name;
    }
}
