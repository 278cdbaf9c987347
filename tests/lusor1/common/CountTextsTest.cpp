/*
 * Checks the Polish count phrases and the run summary built on them, each from a table of inputs
 * with the full expected sentence. Whole strings are compared, so a wrong noun ending, comma or
 * full stop fails the case.
 */
#include "lusor1/common/CountTexts.h"

#include <gtest/gtest.h>

using namespace lusor1;

// The Polish forms: 1 dokument; 2–4 dokumenty, but 12–14 dokumentów; 22–24
// dokumenty again; 0, 5–21, 25… and 111 dokumentów.
TEST(CountTextsTest, DocumentsAreCountedInTheirPolishForm)
{
    const struct {
        qint64 count;
        const char *text;
    } cases[] = {{0, "0 dokumentów"},   {1, "1 dokument"},      {2, "2 dokumenty"},     {4, "4 dokumenty"},
                 {5, "5 dokumentów"},   {11, "11 dokumentów"},  {12, "12 dokumentów"},  {14, "14 dokumentów"},
                 {21, "21 dokumentów"}, {22, "22 dokumenty"},   {104, "104 dokumenty"}, {111, "111 dokumentów"},
                 {112, "112 dokumentów"}, {1002, "1002 dokumenty"}};
    for (const auto &c : cases)
        EXPECT_EQ(documentCount(c.count), QString::fromUtf8(c.text)) << c.count;
}

TEST(CountTextsTest, ARunSaysWhatItDidRefusedAndLeft)
{
    // The third count is named only when it is above zero: {3, 1, 4} ends with "pozostawiono 4",
    // while {5, 0, 0} stops after "odrzucono 0". A sentence of its own appears only when all three
    // are zero; {0, 0, 2} keeps the counted form.
    const struct {
        DocumentRunCounts counts;
        const char *text;
    } cases[] = {
        {{5, 0, 0}, "Przeniesiono 5 dokumentów, odrzucono 0."},
        {{1, 2, 0}, "Przeniesiono 1 dokument, odrzucono 2."},
        {{3, 1, 4}, "Przeniesiono 3 dokumenty, odrzucono 1, pozostawiono 4."},
        {{0, 3, 0}, "Przeniesiono 0 dokumentów, odrzucono 3."},
        {{0, 0, 0}, "Nie przeniesiono żadnego dokumentu."},
        {{0, 0, 2}, "Przeniesiono 0 dokumentów, odrzucono 0, pozostawiono 2."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(documentRunSummary(QStringLiteral("Przeniesiono"), c.counts), QString::fromUtf8(c.text));
}
