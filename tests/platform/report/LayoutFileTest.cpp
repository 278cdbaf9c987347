/*
 * Checks how a layout written as text becomes bands and controls, and how a long value changes its
 * font in print. Layouts sit in memory by name, and the reader fetches the first one and its
 * includes through the same callback. Most tests share one base form and inspect the controls that
 * result, including the cells the grid adds. The coordinates expected in the tests follow from
 * that form, so moving a field in it changes them. The last test carries a layout on through a
 * report to a finished page.
 */
#include "support/Fixtures.h"

#include "platform/report/LayoutFile.h"
#include "platform/report/Report.h"

#include <QHash>

using namespace platform::report;

namespace {

// Layouts held in memory by name, as the reader asks for them.
struct Shelf {
    QHash<QString, QString> files;
    // The result is empty when reading fails, and the error text is optional.
    std::optional<LayoutFile> read(const QString &name, QString *error = nullptr) const
    {
        // An unknown name gives an empty string, which the reader reports as a missing layout.
        return readLayout(name, [this](const QString &n) { return files.value(n); }, error);
    }
};

// The grid line gives the left edge 198 and the column starts 3438 and 5438. Only fields with a
// box number get a cell: V1 has none, while V20 and V21 share a row at 1615 and V22 stands alone
// at 1938. The text "20." at 240, 1500 falls inside the label cell of the first row, which is why
// that row gets no caption of its own. Inside quotes, two quotes stand for one.
const QString kBase = QStringLiteral(R"(# a two-band form
unit mil
detail 396 396 7438 10875
job Prn_Base
band STRONA1 10917 Courier/9
box 0 1000 7438 3000 fill=E3E3E3 frame=0
text 83 625 0 "VAT-7" name=SYMBOL font=Arial/11/b
text 100 900 0 "Podstawa ""prawna""" font=Arial/7
text 240 1500 0 "20."
grid 198 3438 5438
field V1 1958 417 1125 @s13 font=Arial/10/b
field V20 4188 1615 0 @n-14 align=r box=20
field V21 6198 1615 0 @n-14 align=r box=21
field V22 2510 1938 0 @n-14 align=r box=22
radio V7 5027 1900 100 1
band STRONA2 10604 Arial/6/b
box 198 8000 7240 400 fill=C0C0C0 name=OFFICE
line 198 8200 7438 8200 name=OFFICE
check V66 400 7000 110
field V79 3906 9125 0 @d6- align=r font=Arial/10/b
variant SYMBOL "VAT-7K"
)");

} // namespace

TEST(LayoutFileTest, ReadsBandsControlsAndTheVariantTexts)
{
    Shelf shelf{{{QStringLiteral("base"), kBase}}};
    const auto file = shelf.read(QStringLiteral("base"));
    ASSERT_TRUE(file);
    const ReportLayout &layout = file->layout;
    EXPECT_EQ(layout.unit, Unit::Mil);
    EXPECT_EQ(layout.detail, QRectF(396, 396, 7438, 10875));
    EXPECT_EQ(layout.jobName, QStringLiteral("Prn_Base"));
    EXPECT_EQ(file->bandOrder(), QStringList({"STRONA1", "STRONA2"}));
    EXPECT_EQ(layout.band(QStringLiteral("STRONA1"))->font->family, QStringLiteral("Courier"));
    // The variant text is kept beside the layout under the control's name.
    EXPECT_EQ(file->variantTexts.value(QStringLiteral("SYMBOL")), QStringLiteral("VAT-7K"));

    const Band &page1 = *layout.band(QStringLiteral("STRONA1"));
    // Looks only at the first band, so V66 and V79 cannot be asked for through it.
    const auto named = [&](const QString &name) {
        return *std::find_if(page1.controls.cbegin(), page1.controls.cend(), [&](const Control &c) { return c.name == name; });
    };
    EXPECT_EQ(named(QStringLiteral("V20")).align, Qt::AlignRight);
    EXPECT_EQ(named(QStringLiteral("V1")).font->bold, true);
    EXPECT_EQ(named(QStringLiteral("V7")).kind, ControlKind::Radio);
    // This caption has no name in the layout, so it is found by its text, with the doubled quotes
    // already reduced to one.
    EXPECT_TRUE(std::any_of(page1.controls.cbegin(), page1.controls.cend(),
                            [](const Control &c) { return c.text == QStringLiteral("Podstawa \"prawna\""); }));
}

// The cells of the amounts follow their fields: one grey label cell per row
// up to its first cell, a white cell in the column of each value, a narrow cell
// for a value left of the base column, each with its box number.
TEST(LayoutFileTest, TheGridLaysACellUnderEveryNumberedAmount)
{
    Shelf shelf{{{QStringLiteral("base"), kBase}}};
    const auto file = shelf.read(QStringLiteral("base"));
    ASSERT_TRUE(file);
    QList<QRectF> white, grey;
    QStringList numbers;
    QList<Control> captions;
    // The controls carry no mark saying that the grid made them, so they are sorted by look: white
    // boxes are value cells, other boxes 323 high are label cells, and unnamed 6 point texts are
    // box numbers. The form's own grey box is 3000 high, and its own captions on this band are set
    // in other sizes, so they stay out.
    for (const Control &c : file->layout.band(QStringLiteral("STRONA1"))->controls) {
        if (c.kind == ControlKind::Box && c.fill == QColor(Qt::white))
            white << c.rect;
        else if (c.kind == ControlKind::Box && c.rect.height() == 323)
            grey << c.rect;
        else if (c.kind == ControlKind::Text && c.font && c.font->points == 6 && c.name.isEmpty())
            numbers << c.text;
        else if (c.kind == ControlKind::Text && c.name.startsWith(QLatin1String("ROW_")))
            captions << c;
    }
    // A cell starts 115 above its field: 1615 gives 1500 and 1938 gives 1823. V20 at 4188 falls in
    // the column from 3438 and V21 at 6198 in the one from 5438. V22 at 2510 is left of both and
    // gets a cell 1700 wide from 2042.
    EXPECT_EQ(white, QList<QRectF>({{3438, 1500, 2000, 323}, {5438, 1500, 2000, 323}, {2042, 1823, 1700, 323}}));
    // Each label cell runs from 198 to the first value cell of its row: 3438 - 198 = 3240 and 2042
    // - 198 = 1844.
    EXPECT_EQ(grey, QList<QRectF>({{198, 1500, 3240, 323}, {198, 1823, 1844, 323}}));
    EXPECT_EQ(numbers, QStringList({"20.", "21.", "22."}));
    // The first row's label is written in the layout ("20."); the second's is the print's to give.
    ASSERT_EQ(captions.size(), 1);
    // The caption is named after the row's field; the next check fixes the literal form, which
    // layouts and print code can refer to.
    EXPECT_EQ(captions[0].name, rowCaptionName(QStringLiteral("V22")));
    EXPECT_EQ(captions[0].name, QStringLiteral("ROW_V22"));
    EXPECT_TRUE(captions[0].multiLine);
    EXPECT_TRUE(captions[0].text.isEmpty());
    EXPECT_TRUE(QRectF(198, 1823, 1844, 323).contains(captions[0].rect));
}

// A derived layout says only how it differs: a field laid again moves (its
// cell with it), captions change, boxes go, and an overprint keeps the values.
TEST(LayoutFileTest, ADerivedLayoutSaysOnlyHowItDiffers)
{
    // The include comes first because the later lines act on what it brought in. Naming STRONA1
    // again reopens the included band, so the new V20 replaces the old one there.
    Shelf shelf{{{QStringLiteral("base"), kBase},
                 {QStringLiteral("moved"), QStringLiteral("include base\njob Prn_Moved\nband STRONA1 10917\n"
                                                          "field V20 4115 1715 0 @n-14 align=r box=19\n"
                                                          "retext \"20.\" \"19.\"\ndrop V21\nhide SYMBOL OFFICE\n")},
                 {QStringLiteral("over"), QStringLiteral("include base\nstrip\nmarks\n")}}};
    const auto moved = shelf.read(QStringLiteral("moved"));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->layout.jobName, QStringLiteral("Prn_Moved"));
    const Band &page1 = *moved->layout.band(QStringLiteral("STRONA1"));
    QStringList names, captions;
    QList<QRectF> cells;
    for (const Control &c : page1.controls) {
        // Hidden controls stay in the band, so they are filtered out here; SYMBOL would otherwise
        // be among the names. The captions made by the grid precede the fields, and V20, laid
        // again, moves to the end.
        if (!c.name.isEmpty() && !c.hidden)
            names << c.name;
        if (c.kind == ControlKind::Text && c.name.isEmpty())
            captions << c.text;
        if (c.kind == ControlKind::Box && c.fill == QColor(Qt::white))
            cells << c.rect;
    }
    // Each row's label cell now awaits its caption: the "20." written in the base was dropped.
    EXPECT_EQ(names, QStringList({"ROW_V22", "ROW_V20", "V1", "V22", "V7", "V20"}));
    // The new box number of V20 reads "19." as well, so the check that "20." is gone covers both
    // the old caption and the old number.
    EXPECT_TRUE(captions.contains(QStringLiteral("19.")));
    EXPECT_FALSE(captions.contains(QStringLiteral("20.")));
    // The cell of V22 is now first, as V20 was laid after it. V20 went down from 1615 to 1715, and
    // its cell top from 1500 to 1600 with it.
    EXPECT_EQ(cells.value(0), QRectF(2042, 1823, 1700, 323));
    EXPECT_EQ(cells.value(1), QRectF(3438, 1600, 2000, 323));
    // A box and a rule hide by their name, as a caption does.
    const QList<Control> &page2 = moved->layout.band(QStringLiteral("STRONA2"))->controls;
    // Two controls share the name OFFICE, the box and the line, and one hide covers both.
    EXPECT_EQ(std::count_if(page2.cbegin(), page2.cend(), [](const Control &c) { return c.name == QLatin1String("OFFICE") && c.hidden; }), 2);

    // Only controls that carry values remain. The kind is written as its number, so reordering
    // ControlKind changes the list below; the radio V7 and the check V66 both come out as 5, the
    // other fields as 0.
    const auto over = shelf.read(QStringLiteral("over"));
    ASSERT_TRUE(over);
    QStringList kept;
    for (const Band &b : over->layout.bands)
        for (const Control &c : b.controls)
            kept << c.name + QLatin1Char(':') + QString::number(int(c.kind));
    EXPECT_EQ(kept, QStringList({"V1:0", "V20:0", "V21:0", "V22:0", "V7:5", "V66:5", "V79:0"}));
    EXPECT_TRUE(over->variantTexts.isEmpty());
}

TEST(LayoutFileTest, AFaultNamesTheLayoutAndTheLine)
{
    // Lines count from 1, and the name in brackets is the one the layout was asked for by. A font
    // needs a size after its family, and a retext that finds nothing is a fault, not a silent
    // no-op. The layout that includes itself is stopped by the limit on depth, and that message
    // gives the name without a line.
    const struct {
        const char *text;
        const char *error;
    } cases[] = {
        {"unit mil\ntext 1 2 3 \"x\"", "[bad:2] kontrolka przed pierwszym pasmem"},
        {"band B 10\nfield V1 1 2 x @s2", "[bad:2] \"x\" nie jest liczbą"},
        {"band B 10\ntext 1 2 3 \"open", "[bad:2] niezamknięty cudzysłów"},
        {"band B 10 Arial", "[bad:1] zła czcionka \"Arial\""},
        {"band B 10\nbox 1 2 3 4 colour=red", "[bad:2] nieznana opcja \"colour\""},
        {"include missing", "[bad:1] brak układu \"missing\""},
        {"include bad", "zbyt głębokie włączanie układów (bad)"},
        {"retext \"a\" \"b\"", "[bad:1] brak tekstu \"a\""},
        {"frobnicate", "[bad:1] nieznane polecenie \"frobnicate\""},
    };
    for (const auto &c : cases) {
        Shelf shelf{{{QStringLiteral("bad"), QString::fromUtf8(c.text)}}};
        QString error;
        EXPECT_FALSE(shelf.read(QStringLiteral("bad"), &error)) << c.text;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
    }
}

// A long value takes the smaller font of its field; one at the limit keeps the field's.
TEST(LayoutFileTest, ALongValuePrintsInTheSmallerFont)
{
    // small=60 sets the longest value that still prints in the field's own font, so 60 characters
    // give 10 points and 61 give 7.
    Shelf shelf{{{QStringLiteral("name"), QStringLiteral("band B 1000 Arial/10/b\nfield V9 250 100 7135 @s255 small=60:Arial/7/b\n")}}};
    const auto file = shelf.read(QStringLiteral("name"));
    ASSERT_TRUE(file);
    for (int length : {60, 61}) {
        // A new report for each length, so the first page always belongs to the value under test.
        Report report(file->layout);
        report.setValue(QStringLiteral("V9"), QString(length, QLatin1Char('N')));
        report.print(QStringLiteral("B"));
        report.endPage();
        // value(0) returns a default item when nothing was printed, so an empty page shows up as a
        // wrong font size and not as an index out of range.
        EXPECT_EQ(report.pages().value(0).items.value(0).font.points, length > 60 ? 7 : 10) << length;
    }
}
