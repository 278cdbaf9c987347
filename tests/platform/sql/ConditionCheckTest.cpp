#include "platform/sql/ConditionCheck.h"

#include <gtest/gtest.h>

using platform::sql::conditionFault;

TEST(ConditionCheckTest, OneExpressionPassesWhateverItsValuesHold)
{
    const char *accepted[] = {
        "",
        "A.ID_QJ_ZRDANYCH=5",
        "A.NUMER='1'';DROP TABLE T;--' AND (A.X=1 OR A.Y IN (SELECT ID FROM Z WHERE Z.K='/*'))",
        "\"DZIWNA;NAZWA\"=1",
        "UPPER(A.NAZWA) LIKE UPPER('%kowal%') AND A.DATA BETWEEN 41000 AND 41365",
        "CASE WHEN A.KWOTA>0 THEN 1 ELSE 0 END=1",
        "A.NAZWE='x' AND A.DATA_DO>A.DATA_OD AND A.UPDATED_BY=1 AND REPLACE(A.B,'-','')='1'",
        "A.OPIS='C:\\dane\\plik.txt'",
    };
    for (const char *text : accepted)
        EXPECT_EQ(conditionFault(QString::fromUtf8(text)), QString()) << text;
}

TEST(ConditionCheckTest, WhatCouldEndTheExpressionIsRefusedAndNamed)
{
    struct Case {
        const char *text;
        const char *named; // part of the reason shown
    };
    const Case cases[] = {
        {"A.X=1; DROP TABLE T", "średnik"},
        {"A.X=1;", "średnik"},
        {"A.X=1 OR drop table T", "„DROP”"},
        {"A.X IN (DELETE FROM T RETURNING ID)", "„DELETE”"},
        {"A.X=1 -- reszta", "„--”"},
        {"A.X=1 /* reszta", "„/*”"},
        {"A.X=1 */", "„*/”"},
        {"A.X='bez końca", "apostrof"},
        {"\"A.X=1", "cudzysłów"},
        {"(A.X=1", "nawias otwierający"},
        {"A.X=1) OR (1=1", "nawias zamykający"},
        {"A.X=$$'$$; DROP TABLE T; SELECT $$'$$", "„$”"},
        {"A.X=E'\\''; DROP TABLE T; SELECT '", "E'…'"},
        {"A.X=e'x'", "E'…'"},
        {"[A;B]=1", "„[”"},
        {"`A;B`=1", "„`”"},
    };
    for (const Case &c : cases) {
        const QString fault = conditionFault(QString::fromUtf8(c.text));
        EXPECT_TRUE(fault.startsWith(QStringLiteral("Warunek nie został użyty"))) << c.text;
        EXPECT_TRUE(fault.contains(QString::fromUtf8(c.named))) << c.text << ": " << fault.toStdString();
    }
}
