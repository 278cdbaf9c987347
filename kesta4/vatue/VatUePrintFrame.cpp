/*
 * Builds and fills the bands from which the VAT-UE statement, its annexes and the corrections are
 * printed. The helpers assemble FormBand values: boxes and fixed texts for plain paper, fields for
 * both kinds of print, and separate controls for each kind. formLayout turns a list of them into a
 * report layout, and vatUePrint joins that layout with the box values of a copied declaration and
 * a body that prints bands by name. While the body runs, printStatementRow and printCorrectionRow
 * set the row's values first and then print its band. Positions are in mils, counted from the top
 * left of the band.
 */
#include "VatUePrintFrame.h"

#include "platform/report/Report.h"

namespace kesta4::vatue {

using namespace platform::report;

namespace {

const FontSpec kValueFont{QStringLiteral("Arial"), 10, true};
const FontSpec kMarkFont{QStringLiteral("Arial"), 13, true};
// Right edge of the full-width boxes and rules, in mils. VatUePrints.cpp writes the same 7448 out
// as a number, so a change here has to be made there too.
constexpr double kWidth = 7448;

// Texts built at run time outlive the table rows that point at them.
const char *kept(const QString &text)
{
    // A QByteArray keeps its characters on the heap, so a pointer handed out earlier stays good
    // when the list grows and moves its elements. Nothing is removed from the list, so the
    // pointers last as long as the thread that asked for them; a band table must not outlive that
    // thread.
    thread_local QList<QByteArray> texts;
    // A text already held is handed out again, so building the same form a second time adds
    // nothing to the list.
    for (const QByteArray &t : texts)
        if (t == text.toUtf8())
            return t.constData();
    texts.append(text.toUtf8());
    return texts.last().constData();
}

Control namedText(const QString &name, double x, double y, const QString &caption, const FontSpec &font)
{
    Control c = withFont(text(x, y, 0, caption), font);
    c.name = name;
    return c;
}

} // namespace

// Both kinds of print get the fields. Boxes, texts and plain controls go in on plain paper alone,
// and the overprint gets its own controls in their place. Apart from plain-only bands the heights
// are equal, so values fall at the same height within a band in both prints.
ReportLayout formLayout(const QString &jobName, const QList<FormBand> &bands, bool overprint)
{
    ReportLayout layout;
    layout.unit = Unit::Mil;
    layout.detail = QRectF(396, 396, 7438, 10875);
    layout.font = FontSpec{QStringLiteral("Arial"), 10};
    layout.jobName = jobName;
    for (const FormBand &b : bands) {
        // The band stays in the list under its name, because the print body asks for it in either
        // kind of print. The early continue also passes over pageBreakAfter, so a band that ends a
        // page must not be plainOnly.
        if (overprint && b.plainOnly) {
            layout.bands << Band{b.name, 0};
            continue;
        }
        Band band = overprint ? declarations::printBand(b.name, b.height, {}, {}, b.fields)
                              : declarations::printBand(b.name, b.height, b.boxes, b.texts, b.fields);
        band.controls << (overprint ? b.overprintControls : b.plainControls);
        band.pageBreakAfter = b.pageBreakAfter;
        layout.bands << band;
    }
    return layout;
}

// Resolves a field name at print time: "V13" is cut to "13" and read from box 13. Names that are
// not a V with a number, such as "L" or "ZM_2", give an invalid variant; the row functions supply
// those through setValue. The lambda holds its own copy of the declaration, so it can run after
// the caller's is gone.
std::function<QVariant(const QString &name)> boxValues(const VatUeDeclaration &declaration)
{
    return [declaration](const QString &name) -> QVariant {
        // Needs its own case: without the first V this name leaves "V6", which does not parse as a
        // number, so the lookup below would find nothing.
        if (name == QLatin1String("VV6"))
            return declaration.VV6;
        if (name.startsWith(QLatin1Char('V'))) {
            bool number = false;
            const int n = name.mid(1).toInt(&number);
            if (number)
                return declaration.box(n);
        }
        return {};
    };
}

QString vatUeTitle(const QString &form, bool second, bool overprint)
{
    // The three parts go into one arg call, so a percent sign in the form's name is not taken for
    // a placeholder. An overprint of the second version ends in "(2) – nadruk".
    return QStringLiteral("%1 (%2)%3").arg(form, second ? QStringLiteral("2") : QStringLiteral("1"),
                                           overprint ? QStringLiteral(" – nadruk") : QString());
}

// The declaration is copied into the value lookup, but the body has to bring its own copy for the
// contractor rows. The callers set the layout's title on the result, and an annex also replaces
// the document name given here.
DeclarationPrint vatUePrint(const QString &jobName, const QList<FormBand> &bands, bool overprint,
                            const VatUeDeclaration &declaration, std::function<void(Report &report)> body)
{
    DeclarationPrint print;
    print.jobName = jobName;
    print.documentName = vat7::documentName(declaration.form);
    print.layout = formLayout(jobName, bands, overprint);
    print.overprint = overprint;
    print.pdfStep = true;
    print.askPartialPreview = true;
    print.steps = 1;
    print.values = boxValues(declaration);
    print.body = std::move(body);
    return print;
}

int printVatUe(const DeclarationPrint &print) { return printDeclaration(print); }

QList<PrintText> fillingInstructions(double y, bool finalStops)
{
    const QString first = QStringLiteral("POLA JASNE WYPEŁNIA PODATNIK, POLA CIEMNE WYPEŁNIA URZĄD SKARBOWY. WYPEŁNIAĆ NA "
                                         "MASZYNIE, KOMPUTEROWO LUB RĘCZNIE, DUŻYMI");
    const QString second = QStringLiteral("DRUKOWANYMI LITERAMI, CZARNYM LUB NIEBIESKIM KOLOREM. PRZED WYPEŁNIENIEM "
                                          "ZAPOZNAĆ SIĘ Z OBJAŚNIENIAMI");
    return {{875, y, kept(finalStops ? first + QLatin1Char(',') : first), 6},
            {875, y + 83, kept(finalStops ? second + QLatin1Char('.') : second), 6}};
}

// The rules lie 50 and 20 above the band's foot, so at 231 and 261 for a height of 281.
// overprintRules counts from the upper one: 1 draws the line at 231 alone, 0 draws none, and 2 is
// the number plain paper has.
FormBand pageHead(const QString &name, double height, int overprintRules, bool finalStops)
{
    FormBand band{name, height};
    band.texts = fillingInstructions(21, finalStops);
    band.boxes = {{0, height - 50, kWidth, 0, Fill::None}, {0, height - 20, kWidth, 0, Fill::None}};
    for (int i = 0; i < overprintRules; ++i)
        band.overprintControls << line(0, height - 50 + 30 * i, kWidth, height - 50 + 30 * i);
    return band;
}

// The foot goes into the plain controls and the texts, so an overprint leaves its place empty. The
// page total "/2" is fixed, which suits forms of two pages.
void addFoot(FormBand &band, double y, const QString &formMark, const QString &version, int page, bool right,
             const QString &markField, const QString &versionField)
{
    const double x = right ? 6150 : 42;
    const FontSpec markFont{QStringLiteral("Arial"), 11, true};
    const FontSpec versionFont{QStringLiteral("Arial"), 6};
    band.plainControls << namedText(markField, x, y, formMark, markFont)
                       << namedText(versionField, x + 850, y + 110, version, versionFont);
    band.texts << PrintText{x + 985, y, kept(QString::number(page)), 11, true} << PrintText{x + 1090, y + 52, "/2", 9, true};
}

// The foot starts 230 above the band's lower edge, and extra height becomes space above it: 240
// puts it at 10, 271 at 41.
FormBand pageFoot(const QString &name, double height, const QString &formMark, const QString &version, int page, bool right,
                  const QString &markField, const QString &versionField)
{
    FormBand band{name, height};
    addFoot(band, height - 230, formMark, version, page, right, markField, versionField);
    return band;
}

// The heads end with the band, so the rows can follow without a gap. With a heading and height
// 625, 625 - 213 is 412, cut to 402; the heads start at 223 and the heading's text stands at 23.
// Without a heading, 615 leaves 213 free on top for the caller to fill, and 320 is heads
// throughout.
FormBand partHeading(const QString &name, double height, const QString &heading, const QString &amountHead, double amountEdge,
                     bool triangular, bool correction)
{
    FormBand band{name, height};
    // A heading keeps a strip of 213 over the heads, which give up what they must of their 402.
    const double headsHeight = qMin(402.0, heading.isEmpty() ? height : height - 213);
    const double heads = height - headsHeight;
    if (!heading.isEmpty()) {
        band.boxes << PrintBox{0, 0, kWidth, heads, Fill::LightGrey};
        band.texts << PrintText{83, qMax(0.0, heads - 200), kept(heading), 11, true};
    }
    // A correction has one more column, for the words before and after, so its country code and
    // number start further right. 833 and 1458 are also cell edges in correctionRow and must
    // change together with them.
    if (correction)
        addColumnHeads(band, heads, headsHeight, amountHead, amountEdge, triangular, false, 833, 1458);
    else
        addColumnHeads(band, heads, headsHeight, amountHead, amountEdge, triangular);
    return band;
}

FormBand continuedHeads(const QString &name, double height, const QString &amountHead, double amountEdge, bool triangular,
                        bool correction)
{
    FormBand band = partHeading(name, height, {}, amountHead, amountEdge, triangular, correction);
    // In the overprint the band takes no height, so the rows after it start higher on the page
    // than they do on plain paper.
    band.plainOnly = true;
    return band;
}

// Draws nothing; printing it ends the page. It comes after the page's foot, and its height of 10
// has to fit there as well.
FormBand pageBreakBand()
{
    FormBand band{QStringLiteral("ZMIEN_STRONE"), 10};
    band.pageBreakAfter = true;
    return band;
}

// The row has fixed heights, from 240 to 604, so it belongs in the band that opens a page. "PL"
// stands 229 left of the value: at 1906 for a valueX of 2135. Boxes 2 and 3 are shaded and get no
// field.
void addIdentifierRow(FormBand &band, double valueX)
{
    band.boxes << PrintBox{0, 240, kWidth, 0, Fill::None} << PrintBox{0, 281, 3521, 323}
               << PrintBox{3521, 281, 2000, 323, Fill::Grey} << PrintBox{5521, 281, 604, 323, Fill::Grey};
    band.texts << PrintText{42, 302, "1. Numer Identyfikacji Podatkowej podatnika", 6, true}
               << PrintText{3563, 302, "2. Nr dokumentu", 6, true} << PrintText{5563, 302, "3. Status", 6, true}
               << PrintText{valueX - 229, 417, "PL", 10, true};
    band.fields << PrintField{"V1", valueX, 417, 1354, 0, 10, true, "@s13"};
}

// kindY is the top of the two squares and nameY the line of the name's value; the frames start 178
// and 156 above them. The kind marks are controls, not fields, so they do not reach the overprint
// by themselves: overprintMarks adds them there, lowered by overprintMarkDy.
void addTaxpayer(FormBand &band, int kindBox, const QString &kindValue, double kindY, int nameBox, const QString &nameValue,
                 double nameY, const QString &nameLabel, bool overprintMarks, double overprintMarkDy)
{
    band.boxes << PrintBox{198, kindY - 178, 7240, 340} << PrintBox{1700, kindY, 160, 160} << PrintBox{5221, kindY, 160, 160}
               << PrintBox{198, nameY - 156, 7240, 440};
    band.texts << PrintText{229, kindY - 160, kept(QStringLiteral("%1. Rodzaj podatnika").arg(kindBox)), 6, true}
               << PrintText{1350, kindY - 160, "(zaznaczyć właściwy kwadrat):", 6}
               << PrintText{1950, kindY, "1. podatnik niebędący osobą fizyczną", 8}
               << PrintText{5470, kindY, "2.osoba fizyczna", 8}
               << PrintText{229, nameY - 140, kept(QStringLiteral("%1. %2").arg(nameBox).arg(nameLabel)), 6, true};
    // Both marks look at the same value and are told apart by "1" and "2". Each stands 19 right of
    // its square's left edge.
    const auto marks = [&](double dy) {
        return QList<Control>{withFont(mark(kindValue, 1719, kindY + dy, QStringLiteral("1")), kValueFont),
                              withFont(mark(kindValue, 5240, kindY + dy, QStringLiteral("2")), kValueFont)};
    };
    band.plainControls << marks(0);
    if (overprintMarks)
        band.overprintControls << marks(overprintMarkDy);
    band.fields << PrintField{kept(nameValue), 250, nameY, 7135, 0, 10, true, "@s150"};
}

// Lays ten boxes in three rows. A slot's place in the table gives its box number, its value name
// and its picture, so the order has to follow the form. With firstBox and firstValue 10, the ninth
// slot, "Kod pocztowy", becomes box 18 with field V18.
void addAddress(FormBand &band, int firstBox, int firstValue, double rowY, bool correctionForm)
{
    struct Slot {
        const char *label;
        double from, to, x, dy, width;
    };
    const Slot places[] = {
        {"Kraj", 198, 1700, 479, 0, 1146},
        {"Województwo", 1700, 4750, correctionForm ? 1760.0 : 1781.0, 0, 2917},
        {"Powiat", 4750, 7438, correctionForm ? 4802.0 : 4844.0, 0, correctionForm ? 2604.0 : 2521.0},
        {"Gmina", 198, 2300, 323, 302, 1677},
        {"Ulica", 2300, 5650, 2396, 302, 3156},
        {"Nr domu", 5650, 6700, 5792, 292, 700},
        {"Nr lokalu", 6700, 7438, 6771, 302, 615},
        {"Miejscowość", 198, 3450, 250, 594, 3177},
        {"Kod pocztowy", 3450, 4450, 3510, 583, 850},
        {"Poczta", 4450, 7438, 4510, 594, 2854},
    };
    band.texts << PrintText{83, rowY - 360, "B.2. ADRES SIEDZIBY * / ADRES ZAMIESZKANIA **", 9, true};
    int n = 0;
    for (const Slot &s : places) {
        // dy places the value, while the frame snaps to its row: 292 and 302 both mean the second
        // row, 583 and 594 the third. At rowY 5896 the frames start at 5750, 6052 and 6344.
        const double row = rowY + (s.dy > 0 ? (s.dy > 400 ? 594 : 302) : 0) - 146;
        band.boxes << PrintBox{s.from, row, s.to - s.from, 302};
        band.texts << PrintText{s.from + 31, row + 10, kept(QStringLiteral("%1. %2").arg(firstBox + n).arg(QString::fromUtf8(s.label))),
                                6, true};
        // Positions 5, 6 and 8 are the house number, the flat number and the postcode; inserting a
        // slot before them shifts these tests.
        const char *picture = n == 0 ? "@s30" : (n == 5 || n == 6 || n == 8) ? "@s10" : "@s40";
        band.fields << PrintField{kept(QStringLiteral("V%1").arg(firstValue + n)), s.x, rowY + s.dy, s.width, 0, 10, true, picture,
                                  Qt::AlignHCenter};
        ++n;
    }
}

// The cell edges match those of statementRow and correctionRow, so an edge has to be moved in both
// places. A cell runs 10 to 15 into its right neighbour, which leaves no gap between the frames.
void addColumnHeads(FormBand &band, double y, double height, const QString &amountHead, double amountEdge, bool triangular,
                    bool letters, double codeFrom, double nipFrom)
{
    const double amountTo = triangular ? 6563 : kWidth;
    band.boxes << PrintBox{0, y, 218, height, Fill::LightGrey}
               << PrintBox{codeFrom, y, nipFrom - codeFrom + 10, height, Fill::LightGrey}
               << PrintBox{nipFrom, y, amountEdge - nipFrom + 11, height, Fill::LightGrey}
               << PrintBox{amountEdge, y, amountTo - amountEdge, height, Fill::LightGrey};
    if (codeFrom > 208)
        band.boxes << PrintBox{208, y, codeFrom - 208 + 15, height, Fill::LightGrey};
    if (triangular)
        band.boxes << PrintBox{6552, y, kWidth - 6552, height, Fill::LightGrey};
    const bool compact = height < 402;
    const double codeX = (codeFrom + nipFrom) / 2;
    // Without the letters the two lines stand in the middle.
    const double textY = y + (!letters ? qMax(15.0, (height - 210) / 2) : compact ? 15 : 40);
    // At the full 402 with letters the two lines stand at 40 and 150 and the letters at 282;
    // squeezed to 320 they stand at 15, 105 and 220. Without letters, 402 puts the first line at
    // (402 - 210) / 2 = 96.
    const double nextLine = compact && letters ? 90 : 110;
    const double middleY = textY + nextLine / 2 - 5;
    band.texts << PrintText{36, middleY, "Lp.", 7, true} << PrintText{codeX - 110, textY, "Kod", 7, true}
               << PrintText{codeX - 140, textY + nextLine, "kraju", 7, true}
               << PrintText{(nipFrom + amountEdge) / 2 - 1050, middleY, "Numer Identyfikacyjny VAT kontrahenta", 7, true}
               << PrintText{(amountEdge + amountTo) / 2 - 500, middleY, kept(amountHead), 7, true};
    if (codeFrom > 208)
        band.texts << PrintText{(208 + codeFrom) / 2 - 115, middleY, "Dane", 7, true};
    if (triangular)
        band.texts << PrintText{6700, textY, "Transakcje", 7, true} << PrintText{6680, textY + nextLine, "trójstronne", 7, true};
    if (!letters)
        return;
    const double lettersY = y + height - (compact ? 100 : 120);
    band.texts << PrintText{codeX - 20, lettersY, "a", 7} << PrintText{(nipFrom + amountEdge) / 2, lettersY, "b", 7}
               << PrintText{(amountEdge + amountTo) / 2, lettersY, "c", 7};
    if (triangular)
        band.texts << PrintText{7000, lettersY, "d", 7};
}

// The frames follow from the two value lines. With nameY 1135 and phoneY 1563 the name boxes start
// at 1035, the phone row at 1428 and the office's part at 2143. The heading and the declaration
// hang from y instead, so y must lie far enough above the name boxes to hold both.
void addStatement(FormBand &band, double y, const StatementBoxes &s)
{
    const QChar letter = QLatin1Char(s.section);
    const QChar office = QLatin1Char(char(s.section + 1));
    const double name = s.nameY - 100;
    const double phone = s.phoneY - 135;
    const double annotations = s.phoneY + 580;
    band.boxes << PrintBox{0, y, kWidth, annotations - y, Fill::LightGrey} << PrintBox{198, name, 3520, 265}
               << PrintBox{3740, name, 3698, 265} << PrintBox{198, phone, 2240, 420} << PrintBox{2460, phone, 1500, 420}
               << PrintBox{3980, phone, 3458, 420} << PrintBox{0, annotations, kWidth, 520, Fill::LightGrey}
               << PrintBox{198, annotations + 195, 3000, 305, Fill::Grey} << PrintBox{3220, annotations + 195, 2000, 305, Fill::Grey}
               << PrintBox{5240, annotations + 195, 2198, 305, Fill::Grey};
    const auto label = [&](int offset, const char *text) {
        return kept(QStringLiteral("%1. %2").arg(s.firstBox + offset).arg(QString::fromUtf8(text)));
    };
    band.texts << PrintText{83, y + 15, kept(QStringLiteral("%1. OŚWIADCZENIE PODATNIKA LUB OSOBY REPREZENTUJĄCEJ PODATNIKA").arg(letter)),
                            11, true}
               << PrintText{83, y + 185,
                            "Oświadczam, że są mi znane przepisy Kodeksu karnego skarbowego o odpowiedzialności za podanie "
                            "danych niezgodnych z rzeczywistością.",
                            6}
               << PrintText{229, name + 10, label(0, "Imię"), 6, true} << PrintText{3771, name + 10, label(1, "Nazwisko"), 6, true}
               << PrintText{229, phone + 10, label(2, "Telefon kontaktowy"), 6, true}
               << PrintText{2491, phone + 10, label(3, "Data wypełnienia"), 6, true}
               << PrintText{2600, phone + 300, "(dzień - miesiąc - rok)", 6}
               << PrintText{4011, phone + 10, label(4, "Podpis (i pieczątka) podatnika lub osoby reprezentującej podatnika"), 5, true}
               << PrintText{83, annotations + 12, kept(QStringLiteral("%1. ADNOTACJE URZĘDU SKARBOWEGO").arg(office)), 11, true}
               << PrintText{229, annotations + 205, label(5, "Uwagi urzędu skarbowego"), 6, true}
               << PrintText{3251, annotations + 205, label(6, "Identyfikator przyjmującego formularz"), 6, true}
               << PrintText{5271, annotations + 205, label(7, "Podpis przyjmującego formularz"), 6, true};
    // The first four boxes have values. The signature and the office's boxes get no field and stay
    // empty in both kinds of print.
    const auto value = [&](int offset) { return kept(QStringLiteral("V%1").arg(s.firstValue + offset)); };
    band.fields << PrintField{value(0), 260, s.nameY, 2708, 0, 10, true, "@s40"}
                << PrintField{value(1), 3854, s.nameY, 3438, 0, 10, true, "@s40"}
                << PrintField{value(2), 260, s.phoneY, 1979, 0, 10, true, "@s30"}
                << PrintField{value(3), 2583, s.phoneY, 1198, 0, 10, true, "@d6-", Qt::AlignRight};
}

// The field names are the ones printStatementRow and printCorrectionRow set, so they have to be
// renamed on both sides.
FormBand rowBand(const QString &name, const RowShape &shape)
{
    FormBand band{name, 313};
    for (qsizetype i = 0; i < shape.cells.size(); ++i) {
        const auto &[from, to] = shape.cells[i];
        band.boxes << PrintBox{from, 0, to - from, 313, i < shape.shadedCells ? Fill::LightGrey : Fill::White};
    }
    if (shape.markSquareX > 0)
        band.boxes << PrintBox{shape.markSquareX, 94, shape.markSquareSize, shape.markSquareSize};
    // The first cell shows a correction's pair number or a statement's row number. As a field the
    // row number reaches both kinds of print; as a plain control it stays off the overprint.
    if (shape.correction) {
        band.fields << PrintField{"ZM_0", 0, 156, 208, 0, 10, true, "@n2b", Qt::AlignHCenter}
                    << PrintField{"ZM_1", 271, shape.valueY, 521, 0, 10, true, "@s19"};
    } else if (shape.numberInOverprint) {
        band.fields << PrintField{"L", shape.numberX, shape.numberY, 0, 0, 10, true, "@n2"};
    } else {
        band.plainControls << withFont(field(QStringLiteral("L"), shape.numberX, shape.numberY, 0, QStringLiteral("@n2")), kValueFont);
    }
    band.fields << PrintField{"ZM_2", shape.codeX, shape.valueY, 400, 0, 10, true, "@s19"}
                << PrintField{"ZM_3", shape.nipX, shape.valueY, shape.nipWidth, 0, 10, true, "@s255"}
                << PrintField{"ZM_4", shape.amountX, shape.valueY, 1771, 0, 10, true, "@n-14.2", Qt::AlignRight};
    if (shape.markSquareX > 0)
        band.fields << PrintField{"STR_X", shape.markX, 63, 0, 0, 13, true, "@s1"};
    return band;
}

// Without the triangular column the amount cell runs to the full width; with it, the cell stops at
// 6563, 11 past the edge of the next one. The result is a starting shape that callers adjust
// before passing it to rowBand.
RowShape statementRow(double amountEdge, bool triangular)
{
    RowShape shape;
    shape.cells = {{0, 218}, {208, 1000}, {990, amountEdge + 11}, {amountEdge, triangular ? 6563 : kWidth}};
    if (triangular) {
        shape.cells << std::pair<double, double>{6552, kWidth};
        shape.markSquareX = 6917;
    }
    return shape;
}

// The extra cell from 208 to 848 holds the word before or after and is shaded like the number's.
// The amount stays at the default position of a statement row.
RowShape correctionRow(bool triangular, double amountEdge)
{
    RowShape shape;
    shape.correction = true;
    shape.shadedCells = 2;
    shape.cells = {{0, 218}, {208, 848}, {833, 1473}, {1458, amountEdge + 11}, {amountEdge, triangular ? 6563 : kWidth}};
    if (triangular) {
        shape.cells << std::pair<double, double>{6552, kWidth};
        shape.markSquareX = 6917;
    }
    shape.valueY = 83;
    shape.codeX = 1042;
    shape.nipX = 1740;
    shape.nipWidth = 2188;
    return shape;
}

FormBand stripBand(bool inOverprint)
{
    FormBand band{QStringLiteral("WYPELNIENIE"), 271};
    band.boxes << PrintBox{0, 0, kWidth, 271, Fill::LightGrey};
    // The overprint gets no boxes, so the strip and its two sides are drawn there as controls.
    if (inOverprint)
        band.overprintControls << box(0, 0, kWidth, 271, QColor(227, 227, 227), false) << line(0, 0, 0, 271)
                               << line(kWidth, 0, kWidth, 271);
    return band;
}

FormBand ruleBand(bool inOverprint)
{
    FormBand band{QStringLiteral("LINIA"), 0};
    band.boxes << PrintBox{0, 0, kWidth, 0, Fill::None};
    if (inOverprint)
        band.overprintControls << line(0, 0, kWidth, 0);
    return band;
}

// The band is printed even when index lies outside the list, so a form keeps its number of rows
// and what follows stays in place. Every value is set on each call, so nothing carries over from
// the row before. A blank row keeps its number and gets the amount 0.
void printStatementRow(Report &report, const QString &band, const QList<EuStatementRow> &rows, qsizetype index, int number,
                       bool triangular)
{
    const EuStatementRow *row = index >= 0 && index < rows.size() ? &rows[index] : nullptr;
    report.setValue(QStringLiteral("L"), number);
    report.setValue(QStringLiteral("ZM_2"), row ? row->KOD : QString());
    report.setValue(QStringLiteral("ZM_3"), row ? row->NIP : QString());
    report.setValue(QStringLiteral("ZM_4"), row ? row->KWOTA.toString() : QStringLiteral("0"));
    report.setValue(QStringLiteral("STR_X"), triangular && row && row->CZY_TROJSTRONNA ? QStringLiteral("x") : QString());
    report.print(band);
}

void printCorrectionRow(Report &report, const QString &band, const QList<EuCorrectionRow> &rows, qsizetype index, int counter,
                        bool triangular)
{
    // Counter starts at 1: 1 gives pair 1 before, 2 gives pair number 0 after, and 3 gives pair 2
    // before.
    const bool after = counter % 2 == 0;
    report.setValue(QStringLiteral("ZM_0"), after ? 0 : counter / 2 + 1);
    report.setValue(QStringLiteral("ZM_1"), after ? kAfter : kBefore);
    // A list of one row lets printStatementRow do the rest, and index -1 asks it for a blank row.
    // The pair's values have to be set before that call, because it prints the band.
    QList<EuStatementRow> plain;
    if (index >= 0 && index < rows.size())
        plain << rows[index].row;
    printStatementRow(report, band, plain, plain.isEmpty() ? -1 : 0, counter, triangular);
}

} // namespace kesta4::vatue
