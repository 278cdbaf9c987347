#include "support/Fixtures.h"
#include "support/PdfText.h"
#include "support/PrintGlobals.h"
#include "support/ScratchFiles.h"

#include "PrintChecks.h"

#include "kesta4/declarations/OrdZuPrint.h"
#include "kesta4/declarations/VatZdPrint.h"
#include "kesta4/declarations/VatZtPrint.h"
#include "kesta4/declarations/VatZzPrint.h"
#include "kesta4/vat7/Vat7EntryWindows.h"
#include "kesta4/vat7_print/Vat7Prints.h"
#include "kesta4/vat7_print/Vat7dPrints.h"
#include "kesta4/vat7d/Vat7dEntryWindows.h"
#include "kesta4/vatue/VatUePrints.h"

#include "platform/report/LayoutFile.h"
#include "platform/report/ReportOutput.h"
#include "platform/text/Date.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineF>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <functional>

// The plain-paper forms as a bookkeeper files them: every row captioned, every
// text inside its cell and inside what a printer prints of an A4 sheet, and the
// values where the forms' tables put them.
using namespace platform::report;
using kesta4::DeclarationPrint;
using kesta4::vat7::ReturnInHand;
using platform::text::Decimal;
using testsupport::PdfPage;
using testsupport::PdfWord;
using testsupport::milsToPoints;

namespace {

// What a printer leaves unprinted at each edge of the sheet, in points (about 4.2 mm).
constexpr double kUnprintable = 12;

const QString kLongText = QStringLiteral(
    "Przedsiębiorstwo Produkcyjno-Handlowo-Usługowe WIELKOPOLSKA Spółka z ograniczoną odpowiedzialnością "
    "Spółka komandytowo-akcyjna, ul. Marszałka Józefa Piłsudskiego 125/127 lok. 14, Grodzisk Wielkopolski ");

QString longText(int characters)
{
    QString text;
    while (text.size() < characters)
        text += kLongText;
    return text.left(characters).trimmed();
}

// The widest value the picture prints: twelve digits in the amount boxes (which print
// it smaller), elsewhere the most digits that do not turn into "#".
QString widestAmount(const QString &picture)
{
    const bool places = picture.contains(QLatin1Char('.'));
    if (pictureWidth(picture) >= 14)
        return QStringLiteral("-") + QString(12, QLatin1Char('9')) + (places ? QStringLiteral(".99") : QString());
    QString widest = QStringLiteral("0");
    for (int digits = 1; digits < 19; ++digits) {
        const QString candidate = QStringLiteral("-") + QString(digits, QLatin1Char('9')) + (places ? QStringLiteral(".99") : QString());
        if (formatValue(candidate, picture).contains(QLatin1Char('#')))
            break;
        widest = candidate;
    }
    return widest;
}

// The print with the longest value each of its fields can show: texts as long as
// their pictures let them be, amounts as wide as they print, wrapped notes of
// two thousand characters, the last day of 2099.
DeclarationPrint withLongestValues(DeclarationPrint print)
{
    QHash<QString, QString> pictures;
    for (const Band &band : print.layout.bands)
        for (const Control &c : band.controls)
            if (testsupport::isValueControl(c))
                pictures.insert(c.name, c.picture);
    print.values = [pictures, values = print.values](const QString &name) -> QVariant {
        const auto it = pictures.constFind(name);
        if (it == pictures.constEnd())
            return values ? values(name) : QVariant();
        const QString &picture = *it;
        if (picture.startsWith(QLatin1String("@n"), Qt::CaseInsensitive))
            return widestAmount(picture);
        if (picture.startsWith(QLatin1String("@d"), Qt::CaseInsensitive))
            return QString::number(platform::text::Date::fromYmd(2099, 12, 31));
        const int width = pictureWidth(picture);
        return longText(width > 0 ? width : 2000);
    };
    return print;
}

// A page as laid and as the PDF shows it.
struct Sheet {
    Page laid;
    PdfPage pdf;
};

class PlainFormsTest : public testsupport::ZqTest, protected testsupport::ScratchFiles {
protected:
    QList<Sheet> render(const DeclarationPrint &print, const QString &kind = {})
    {
        const QList<Page> laid = kesta4::declarationPages(print, kind);
        const QString file = path(QStringLiteral("form-%1.pdf").arg(++m_files));
        QString error;
        EXPECT_TRUE(writePdf(laid, file, print.jobName, &error)) << error.toStdString();
        const QList<PdfPage> pdf = testsupport::readPdf(file);
        EXPECT_EQ(pdf.size(), laid.size());
        QList<Sheet> sheets;
        for (qsizetype i = 0; i < laid.size() && i < pdf.size(); ++i)
            sheets.append({laid[i], pdf[i]});
        return sheets;
    }

    // Every word inside the printable area of the sheet, and inside the smallest
    // box it starts in. Answers how many words were checked.
    static int expectEveryTextInItsCell(const QList<Sheet> &sheets)
    {
        int words = 0;
        for (qsizetype p = 0; p < sheets.size(); ++p) {
            const Sheet &sheet = sheets[p];
            const double toPoints = sheet.laid.unit == Unit::Mil ? 0.072 : 72.0 / 25.4;
            QList<QRectF> cells;
            for (const PageItem &item : sheet.laid.items)
                if (item.kind == ControlKind::Box)
                    cells << QRectF(item.rect.x() * toPoints, item.rect.y() * toPoints, item.rect.width() * toPoints,
                                    item.rect.height() * toPoints);
            for (const PdfWord &w : sheet.pdf.words) {
                SCOPED_TRACE(QStringLiteral("page %1 \"%2\" at %3, %4").arg(p + 1).arg(w.text).arg(w.xMin).arg(w.yMin).toStdString());
                EXPECT_GE(w.xMin, kUnprintable);
                EXPECT_GE(w.yMin, kUnprintable);
                EXPECT_LE(w.xMax, sheet.pdf.width - kUnprintable);
                EXPECT_LE(w.yMax, sheet.pdf.height - kUnprintable);
                // The font's box of a mark reaches well above its glyph: the "x" itself
                // stands between the baseline and the x-height of an Arial.
                double top = w.yMin, bottom = w.yMax;
                if (w.text == QLatin1String("x")) {
                    const double size = (w.yMax - w.yMin) / 1.117;
                    bottom = w.yMax - 0.212 * size;
                    top = bottom - 0.53 * size;
                }
                const QPointF start(w.xMin + 0.5, (top + bottom) / 2);
                const QRectF *cell = nullptr;
                for (const QRectF &c : cells)
                    if (c.contains(start) && (!cell || c.width() * c.height() < cell->width() * cell->height()))
                        cell = &c;
                if (cell) {
                    EXPECT_LE(w.xMax, cell->right() + 0.5);
                    EXPECT_LE(bottom, cell->bottom() + 1);
                    EXPECT_GE(top, cell->top() - 1);
                }
                ++words;
            }
        }
        return words;
    }

    // Every grey label cell of a row carries the window's caption of that row, whole.
    static int expectRowCaptions(const DeclarationPrint &print, const QList<Sheet> &sheets,
                                 const kesta4::vat7::EntryTemplate &entry)
    {
        const QHash<QString, QString> captions = kesta4::vat7::rowCaptions(entry);
        int rows = 0;
        for (qsizetype p = 0; p < print.pageBands.size() && p < sheets.size(); ++p) {
            const Band *band = print.layout.band(print.pageBands[p]);
            QStringList laidTexts;
            for (const PageItem &item : sheets[p].laid.items)
                laidTexts << item.text;
            QSet<QString> words;
            for (const PdfWord &w : sheets[p].pdf.words)
                words.insert(w.text);
            for (const Control &c : band->controls) {
                if (!c.name.startsWith(QLatin1String("ROW_")))
                    continue;
                const QString field = testsupport::boxOf(c.name.mid(4)); // "ROW_V20A" → "20a"
                SCOPED_TRACE(c.name.toStdString());
                EXPECT_TRUE(captions.contains(field)) << "no caption for the row";
                const QString caption = captions.value(field);
                // A note the form prints under the caption, at its left edge, is left out of the caption, not lost.
                QStringList notesBelow;
                for (const PageItem &laid : sheets[p].laid.items)
                    if (laid.name == c.name)
                        for (const PageItem &item : sheets[p].laid.items)
                            if (item.name.isEmpty() && qAbs(item.rect.left() - laid.rect.left()) < 2 && item.rect.top() > laid.rect.top())
                                notesBelow << item.text;
                QString laidCaption = caption;
                for (bool chopped = true; chopped;) {
                    chopped = false;
                    for (const QString &text : std::as_const(notesBelow))
                        if (text.size() > 20 && text != laidCaption && laidCaption.endsWith(text)) {
                            laidCaption = laidCaption.chopped(text.size()).trimmed();
                            chopped = true;
                        }
                }
                EXPECT_TRUE(laidTexts.contains(laidCaption)) << caption.toStdString();
                for (const QString &word : caption.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                    EXPECT_TRUE(words.contains(word)) << word.toStdString() << " of " << caption.toStdString();
                ++rows;
            }
        }
        return rows;
    }

    // A value at its place in a form's table: page, x, y in thousandths of an
    // inch from the designed origin, and how it is aligned ('l', 'r' for an
    // amount as wide as 14 digits of Arial 10, 'c' in the width).
    struct Place {
        QString word;
        int page;
        double x, y;
        char align = 'l';
        double width = 0;
    };
    static void expectAtPlaces(const QList<Sheet> &sheets, const QList<Place> &places)
    {
        const double digit = 10 * 0.556;
        for (const Place &place : places) {
            SCOPED_TRACE(QStringLiteral("%1 on page %2").arg(place.word).arg(place.page).toStdString());
            ASSERT_LE(place.page, sheets.size());
            const PdfPage &page = sheets[place.page - 1].pdf;
            const double left = milsToPoints(396 + place.x);
            const double top = milsToPoints(396 + place.y);
            const auto found = testsupport::nearest(page, place.word, top);
            ASSERT_TRUE(found) << page.text().toStdString();
            EXPECT_NEAR(found->yMin, top, 3.0);
            if (place.align == 'r')
                EXPECT_NEAR(found->xMax, left + 14 * digit, 2.5);
            else if (place.align == 'c')
                EXPECT_NEAR((found->xMin + found->xMax) / 2, left + milsToPoints(place.width) / 2, 2.5);
            else
                EXPECT_NEAR(found->xMin, left, 2);
        }
    }

    testsupport::PrintGlobals globals; // offsets unset: the forms print at their designed origin

private:
    int m_files = 0;
};

struct Vat7Form {
    int templateNumber;
    bool vat7d;
};
constexpr Vat7Form kVat7Forms[] = {{1, false},  {11, false}, {12, false}, {13, false}, {14, false}, {15, false}, {16, false},
                                   {17, false}, {14, true},  {15, true},  {16, true},  {17, true}};

DeclarationPrint plainPrint(const Vat7Form &form, const ReturnInHand &hand = {})
{
    QString error;
    const auto print = form.vat7d ? kesta4::vat7dPrint(form.templateNumber, false, hand, &error)
                                  : kesta4::vat7Print(form.templateNumber, false, hand, &error);
    EXPECT_TRUE(print) << error.toStdString();
    return print.value_or(DeclarationPrint{});
}

const kesta4::vat7::EntryTemplate &entryOf(const Vat7Form &form)
{
    return form.vat7d ? kesta4::vat7d::vat7dEntryTemplate(form.templateNumber)
                      : kesta4::vat7::vat7EntryTemplate(form.templateNumber);
}

} // namespace

// Each plain VAT-7, VAT-7K and VAT-7D form, filled with the longest values its
// boxes take: every row captioned as its entry window captions it, and nothing
// outside its cell or the printable part of the sheet.
TEST_F(PlainFormsTest, EveryVat7FormCaptionsItsRowsAndKeepsItsTextsInTheirCells)
{
    for (const Vat7Form &form : kVat7Forms) {
        for (const QString &kind : {QStringLiteral("VAT-7"), QStringLiteral("VAT-7K")}) {
            if (form.vat7d && kind != QLatin1String("VAT-7"))
                continue;
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(form.vat7d ? QStringLiteral("VAT-7D") : kind).arg(form.templateNumber).toStdString());
            const DeclarationPrint print = withLongestValues(plainPrint(form));
            const QList<Sheet> sheets = render(print, kind);
            ASSERT_EQ(sheets.size(), print.pageBands.size());
            EXPECT_GT(expectEveryTextInItsCell(sheets), 300);
            const int rows = expectRowCaptions(print, sheets, entryOf(form));
            if (form.templateNumber != 11) {
                EXPECT_GT(rows, 15);
            }
        }
    }
}

// The values stand where the forms' own tables put them, from the designed
// origin: VAT-7 (13) of template 17 and VAT-7D (4) of template 17.
TEST_F(PlainFormsTest, Vat7AndVat7dValuesStandAtTheirFormsPlaces)
{
    const Vat7Form vat7{17, false};
    const ReturnInHand hand = testsupport::filledReturn(plainPrint(vat7), 17);
    expectAtPlaces(render(plainPrint(vat7, hand)), {
                                                       {QStringLiteral("T1"), 1, 1958, 417},
                                                       {QStringLiteral("T6"), 1, 260, 1875},
                                                       {QStringLiteral("T9"), 1, 250, 2823},
                                                       {QStringLiteral("T10"), 1, 479, 3135, 'c', 1146},
                                                       {QStringLiteral("120"), 1, 4188, 4375, 'r'},
                                                       {QStringLiteral("146"), 1, 6198, 9771, 'r'},
                                                       {QStringLiteral("147"), 2, 6198, 865, 'r'},
                                                       {QStringLiteral("162"), 2, 2510, 5979, 'r'},
                                                       {QStringLiteral("T75"), 2, 260, 8813},
                                                   });

    const Vat7Form vat7d{17, true};
    const ReturnInHand quarter = testsupport::filledReturn(plainPrint(vat7d), 17);
    expectAtPlaces(render(plainPrint(vat7d, quarter)), {
                                                           {QStringLiteral("T1"), 1, 1958, 417},
                                                           {QStringLiteral("T9"), 1, 250, 3208},
                                                           {QStringLiteral("T10"), 1, 479, 3771, 'c', 1146},
                                                           {QStringLiteral("120"), 1, 4188, 5010, 'r'},
                                                           {QStringLiteral("145"), 1, 4188, 10094, 'r'},
                                                           {QStringLiteral("147"), 2, 6198, 1073, 'r'},
                                                           {QStringLiteral("149"), 2, 4198, 2042, 'r'},
                                                       });
}

// The window and the print of a form read one caption for a row, and box 70
// of template 17 asks of the increase of input tax under art.89b ust.4 in both.
TEST_F(PlainFormsTest, TheWindowAndThePrintCaptionARowAlike)
{
    const Vat7Form form{17, false};
    const QHash<QString, QString> captions = kesta4::vat7::rowCaptions(entryOf(form));
    EXPECT_EQ(captions.value(QStringLiteral("20")),
              QStringLiteral("1. Dostawa towarów oraz świadczenie usług na terytorium kraju, zwolnione od podatku"));
    const QList<Page> pages = kesta4::declarationPages(plainPrint(form));
    ASSERT_EQ(pages.size(), 2);
    QStringList printed;
    for (const Page &page : pages)
        for (const PageItem &item : page.items)
            printed << item.text;
    EXPECT_TRUE(printed.contains(captions.value(QStringLiteral("20"))));
    EXPECT_TRUE(printed.contains(captions.value(QStringLiteral("47"))));

    // Rows 44 and 45 of VAT-7D (4) overlap: the total's note low in row 44's label is row 45's.
    const Vat7Form quarterly{17, true};
    const QString row44 = kesta4::vat7::rowCaptions(entryOf(quarterly)).value(QStringLiteral("44"));
    ASSERT_FALSE(row44.isEmpty());
    QStringList quarterlyTexts;
    for (const Page &page : kesta4::declarationPages(plainPrint(quarterly)))
        for (const PageItem &item : page.items)
            quarterlyTexts << item.text;
    EXPECT_TRUE(quarterlyTexts.contains(row44)) << row44.toStdString();

    QString window;
    for (const auto &page : entryOf(form).pages)
        for (const auto &row : page)
            for (const auto &box : row.boxes)
                if (box.field == QLatin1String("70"))
                    window = box.caption;
    EXPECT_TRUE(window.contains(QLatin1String("art.89b ust.4"))) << window.toStdString();
    const DeclarationPrint print = plainPrint(form);
    bool inPrint = false;
    for (const Control &c : print.layout.band(QStringLiteral("STRONA2"))->controls)
        inPrint = inPrint || c.text.startsWith(window);
    EXPECT_TRUE(inPrint) << window.toStdString();
}

// The offsets unset, a plain form prints at its designed origin and an
// overprint where they put it; set, they place both.
TEST_F(PlainFormsTest, UnsetOffsetsLeaveAPlainFormAtItsDesignedOrigin)
{
    ReportLayout inch;
    inch.detail = QRectF(396, 396, 7438, 10875);
    ReportLayout millimetre;
    millimetre.unit = Unit::Millimetre;
    millimetre.detail = QRectF(10, 10, 186, 272);
    EXPECT_EQ(kesta4::printOrigin(inch, false, 0, 0), QPointF(396, 396));
    EXPECT_EQ(kesta4::printOrigin(millimetre, false, 0, 0), QPointF(10, 10));
    EXPECT_EQ(kesta4::printOrigin(inch, true, 0, 0), QPointF(0, 0));
    EXPECT_EQ(kesta4::printOrigin(millimetre, true, 0, 0), QPointF(0, 0));
    EXPECT_EQ(kesta4::printOrigin(inch, false, 12, 8), QPointF(472.2, 314.8));
    EXPECT_EQ(kesta4::printOrigin(inch, true, 12, 8), QPointF(472.2, 314.8));
    EXPECT_EQ(kesta4::printOrigin(inch, false, 0, 5), QPointF(0, 196.75));

    // The first line of template 17 no longer sits against the sheet's top edge.
    const QList<Sheet> sheets = render(plainPrint({17, false}));
    ASSERT_EQ(sheets.size(), 2);
    const auto first = sheets[0].pdf.find(QStringLiteral("POLA"));
    ASSERT_TRUE(first);
    EXPECT_NEAR(first->yMin, milsToPoints(396 + 42), 2.5);
    EXPECT_NEAR(first->xMin, milsToPoints(396 + 875), 2);
}

// The values of VAT-UE (2) and VAT-UEK (1) where their tables put them, from the designed origin.
TEST_F(PlainFormsTest, VatUeValuesStandAtTheirFormsPlaces)
{
    using namespace kesta4::vatue;
    VatUeDeclaration d;
    d.form.startNew(kTemplate42);
    d.setBox(1, QStringLiteral("5260001246"));
    d.setBox(4, QStringLiteral("03"));
    d.setBox(7, QStringLiteral("URZĄD"));
    d.setBox(9, QStringLiteral("ALFA"));
    d.setBox(10, QStringLiteral("POLSKA"));
    expectAtPlaces(render(vatUeFormPrint(d, kTemplate42, false)), {
                                                                      {QStringLiteral("5260001246"), 1, 2135, 417},
                                                                      {QStringLiteral("03"), 1, 2875, 1281},
                                                                      {QStringLiteral("URZĄD"), 1, 313, 3750, 'c', 7031},
                                                                      {QStringLiteral("ALFA"), 1, 250, 5156},
                                                                      {QStringLiteral("POLSKA"), 1, 479, 5896, 'c', 1146},
                                                                  });

    // The correction form VAT-UEK (1) places its head apart from the statement's.
    VatUeDeclaration k;
    k.form.startNew(kTemplate41);
    k.setBox(1, QStringLiteral("5260001246"));
    k.setBox(5, QStringLiteral("2013"));
    k.setBox(8, QStringLiteral("ALFA"));
    expectAtPlaces(render(vatUekPrint(k, kTemplate41, 1, 1, false)), {
                                                                         {QStringLiteral("5260001246"), 1, 2135, 417},
                                                                         {QStringLiteral("2013"), 1, 2885, 1563},
                                                                         {QStringLiteral("ALFA"), 1, 250, 4521},
                                                                     });
}

namespace {

// A statement whose every contractor row is as wide as its fields let it be:
// a 19-character VAT number, the widest amount, the triangular mark.
kesta4::vatue::VatUeDeclaration widestStatement(int templateId)
{
    using namespace kesta4::vatue;
    VatUeDeclaration d;
    d.form.startNew(templateId);
    const kesta4::EuStatementRow widest{QStringLiteral("WW"), QStringLiteral("WWWWWWWWWWWWWWWWWWW"),
                                        Decimal::fromText(widestAmount(QStringLiteral("@n-14.2"))), true};
    for (QList<kesta4::EuStatementRow> *rows : {&d.rows.GWDT, &d.rows.GWNT, &d.rows.GWSU}) {
        for (int i = 0; i < 20; ++i)
            rows->append(widest);
    }
    for (QList<kesta4::EuCorrectionRow> *rows : {&d.rows.GWDTK, &d.rows.GWNTK, &d.rows.GWSUK}) {
        for (int i = 0; i < 20; ++i)
            rows->append(kesta4::EuCorrectionRow{kesta4::vatue::statusAt(i), widest});
    }
    return d;
}

// A plain form as a bookkeeper files it, filled with the longest values its boxes take.
struct PlainForm {
    QString name;
    DeclarationPrint print;
    QString kind;
    const kesta4::vat7::EntryTemplate *entry = nullptr; // the window that captions its boxes
};

// Every plain form: VAT-7 and VAT-7K of every template, VAT-7D of every
// template, VAT-UE and VAT-UEK with their annexes, and the annexes of the return.
QList<PlainForm> everyPlainForm()
{
    using namespace kesta4::vatue;
    using namespace kesta4::declarations;
    QList<PlainForm> forms;
    for (const Vat7Form &form : kVat7Forms) {
        for (const QString &kind : {QStringLiteral("VAT-7"), QStringLiteral("VAT-7K")}) {
            if (form.vat7d && kind != QLatin1String("VAT-7"))
                continue;
            forms.append({QStringLiteral("%1 of template %2").arg(form.vat7d ? QStringLiteral("VAT-7D") : kind).arg(form.templateNumber),
                          withLongestValues(plainPrint(form)), kind, &entryOf(form)});
        }
    }
    // A debtor whose name takes both lines of the VAT-ZD row.
    auto &hand = kesta4::vat7::returnInHand();
    hand.clearValues();
    hand.setAnnex(kesta4::vat7::kAnnexZD, 9, longText(200));
    kesta4::vat7::VatZdEntry debtor{1, longText(200), QStringLiteral("WWWWWWWWWWWWWWWWWWWW"), longText(50), 77820, 77820,
                                    Decimal::fromText(QStringLiteral("-99999999999999.99")),
                                    Decimal::fromText(QStringLiteral("-99999999999999.99"))};
    hand.GVZDQ = QList<kesta4::vat7::VatZdEntry>(8, debtor);
    const VatUeDeclaration ue41 = widestStatement(kTemplate41), ue42 = widestStatement(kTemplate42);
    const auto add = [&forms](const QString &name, const DeclarationPrint &print) {
        forms.append({name, withLongestValues(print), {}, nullptr});
    };
    add(QStringLiteral("VAT-UE (1)"), vatUeFormPrint(ue41, kTemplate41, false));
    add(QStringLiteral("VAT-UE (2)"), vatUeFormPrint(ue42, kTemplate42, false));
    add(QStringLiteral("VAT-UE/A (1)"), *vatUeAnnexPrint(ue41, kTemplate41, QStringLiteral("A"), 1, false));
    add(QStringLiteral("VAT-UE/B (1)"), *vatUeAnnexPrint(ue41, kTemplate41, QStringLiteral("B"), 1, false));
    add(QStringLiteral("VAT-UE/A (2)"), *vatUeAnnexPrint(ue42, kTemplate42, QStringLiteral("A"), 1, false));
    add(QStringLiteral("VAT-UE/B (2)"), *vatUeAnnexPrint(ue42, kTemplate42, QStringLiteral("B"), 1, false));
    add(QStringLiteral("VAT-UE/C (2)"), *vatUeAnnexPrint(ue42, kTemplate42, QStringLiteral("C"), 1, false));
    add(QStringLiteral("VAT-UEK (1)"), vatUekPrint(ue41, kTemplate41, 1, 1, false));
    add(QStringLiteral("VAT-UEK (2)"), vatUekPrint(ue42, kTemplate42, 1, 1, false));
    add(QStringLiteral("VAT-ZZ"), kesta4::annexFrame(vatZzPrint()));
    add(QStringLiteral("VAT-ZT"), kesta4::annexFrame(vatZtPrint()));
    add(QStringLiteral("ORD-ZU"), kesta4::annexFrame(ordZuPrint()));
    add(QStringLiteral("VAT-ZD"), kesta4::annexFrame(vatZdPrint(1, 1)));
    return forms;
}

} // namespace

// The VAT-UE and VAT-UEK forms, their annexes and the annexes of the return,
// filled with the longest values their boxes and rows take: nothing outside its
// cell or the printable part of the sheet.
TEST_F(PlainFormsTest, EveryOtherPlainFormKeepsItsTextsInTheirCells)
{
    for (const PlainForm &form : everyPlainForm()) {
        if (form.entry)
            continue; // a VAT-7 form, checked above
        SCOPED_TRACE(form.name.toStdString());
        EXPECT_GT(expectEveryTextInItsCell(render(form.print)), 100);
    }
    kesta4::vat7::returnInHand().clearValues();
}

namespace {

QRectF inPoints(const QRectF &r, Unit unit)
{
    const double k = unit == Unit::Mil ? 0.072 : 72.0 / 25.4;
    return QRectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k);
}

// Where a word's letters stand, in points: pdftotext's box reaches from the
// font's ascent to its descent, the letters from about the capitals' height to
// a little under the baseline, inside the side bearings.
QRectF ink(const PdfWord &w)
{
    const double size = (w.yMax - w.yMin) / 1.117;
    const double baseline = w.yMax - 0.212 * size;
    return QRectF(QPointF(w.xMin + 0.25, baseline - 0.7 * size), QPointF(w.xMax - 0.25, baseline + 0.1 * size));
}

// The straight strokes a page draws, in points: its lines and the edges of its framed boxes.
QList<QLineF> rules(const Page &page)
{
    QList<QLineF> strokes;
    for (const PageItem &item : page.items) {
        const QRectF r = inPoints(item.rect, page.unit);
        if (item.kind == ControlKind::Line)
            strokes << QLineF(r.topLeft(), r.bottomRight());
        else if (item.kind == ControlKind::Box && item.frame)
            strokes << QLineF(r.topLeft(), r.topRight()) << QLineF(r.bottomLeft(), r.bottomRight())
                    << QLineF(r.topLeft(), r.bottomLeft()) << QLineF(r.topRight(), r.bottomRight());
    }
    return strokes;
}

bool crosses(const QLineF &stroke, const QRectF &letters)
{
    constexpr double margin = 0.15;
    const QRectF inner = letters.adjusted(margin, margin, -margin, -margin);
    if (inner.isEmpty())
        return false;
    for (int i = 0; i <= 64; ++i)
        if (inner.contains(stroke.pointAt(i / 64.0)))
            return true;
    return false;
}

// A stroke through a mark, not along its outline: a check box's square, a
// radio's circle, a little inside either.
bool crossesMark(const QLineF &stroke, const QRectF &mark, bool round)
{
    constexpr double margin = 0.5;
    const QRectF inner = mark.adjusted(margin, margin, -margin, -margin);
    if (inner.isEmpty())
        return false;
    const QPointF centre = inner.center();
    const double rx = inner.width() / 2, ry = inner.height() / 2;
    const int steps = qMax(64, int(stroke.length() * 4)); // a quarter of a point apart, finer than any mark
    for (int i = 0; i <= steps; ++i) {
        const QPointF p = stroke.pointAt(double(i) / steps);
        const double dx = (p.x() - centre.x()) / rx, dy = (p.y() - centre.y()) / ry;
        if (round ? dx * dx + dy * dy < 1 : inner.contains(p))
            return true;
    }
    return false;
}

// What overprints what on a sheet: two words from different places, a word
// and a rule, a word and an option mark, a mark and a rule.
QStringList overprints(const Sheet &sheet)
{
    QStringList found;
    const QList<PdfWord> &words = sheet.pdf.words;
    QList<QRectF> letters;
    for (const PdfWord &w : words)
        letters << ink(w);
    const auto where = [](const PdfWord &w) { return QStringLiteral("\"%1\" at %2,%3").arg(w.text).arg(w.xMin, 0, 'f', 1).arg(w.yMin, 0, 'f', 1); };
    for (qsizetype i = 0; i < words.size(); ++i)
        for (qsizetype j = i + 1; j < words.size(); ++j) {
            const QRectF both = letters[i].intersected(letters[j]);
            if (both.width() > 0.3 && both.height() > 0.3)
                found << QStringLiteral("%1 overprints %2").arg(where(words[i]), where(words[j]));
        }
    // A cross marking an option stands in a small box of its own: that box's
    // frame holds it, it does not strike it.
    QList<QRectF> markBoxes;
    for (const PageItem &item : sheet.laid.items) {
        const QRectF r = inPoints(item.rect, sheet.laid.unit);
        if (item.kind == ControlKind::Box && item.frame && r.width() < 16 && r.height() < 16)
            markBoxes << r;
    }
    const auto framesItsMark = [&](const QLineF &stroke, const PdfWord &w) {
        if (w.text.compare(QLatin1String("x"), Qt::CaseInsensitive) != 0)
            return false;
        const QPointF centre = ink(w).center();
        return std::any_of(markBoxes.cbegin(), markBoxes.cend(), [&](const QRectF &box) {
            return box.contains(centre) && box.adjusted(-0.5, -0.5, 0.5, 0.5).contains(stroke.p1()) &&
                   box.adjusted(-0.5, -0.5, 0.5, 0.5).contains(stroke.p2());
        });
    };
    for (const QLineF &stroke : rules(sheet.laid))
        for (qsizetype i = 0; i < words.size(); ++i)
            if (crosses(stroke, letters[i]) && !framesItsMark(stroke, words[i]))
                found << QStringLiteral("a rule from %1,%2 to %3,%4 strikes %5")
                             .arg(stroke.x1(), 0, 'f', 1).arg(stroke.y1(), 0, 'f', 1).arg(stroke.x2(), 0, 'f', 1)
                             .arg(stroke.y2(), 0, 'f', 1).arg(where(words[i]));
    for (const PageItem &item : sheet.laid.items) {
        if (item.kind != ControlKind::Radio && item.kind != ControlKind::CheckBox)
            continue;
        const QRectF mark = inPoints(item.rect, sheet.laid.unit);
        for (qsizetype i = 0; i < words.size(); ++i) {
            const QRectF both = mark.intersected(letters[i]);
            if (both.width() > 0.2 && both.height() > 0.2)
                found << QStringLiteral("the mark of %1 sits on %2").arg(item.name, where(words[i]));
        }
        // A mark drawn across a rule or a box's edge stands on the border of two boxes.
        for (const QLineF &stroke : rules(sheet.laid))
            if (crossesMark(stroke, mark, item.kind == ControlKind::Radio))
                found << QStringLiteral("a rule from %1,%2 to %3,%4 crosses the mark of %5")
                             .arg(stroke.x1(), 0, 'f', 1).arg(stroke.y1(), 0, 'f', 1).arg(stroke.x2(), 0, 'f', 1)
                             .arg(stroke.y2(), 0, 'f', 1).arg(item.name);
    }
    return found;
}

// A box number as the forms print it: "20.", "20a.", "62. w terminie 25 dni".
const QRegularExpression kBoxNumber(QStringLiteral("^\\s*(\\d+[a-z]?)\\.(?:\\s|$)|^\\s*(\\d+[a-z]?)\\.(\\S)"));

QString boxNumberOf(const QString &text)
{
    const auto m = kBoxNumber.match(text);
    return m.hasMatch() ? (m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)) : QString();
}

// Each value of a sheet (a field, a group of option marks) in its cell: the
// smallest framed box it stands in, cut by the rules drawn across that box. A
// cell that holds a value carries its box's number and a caption: in the cell,
// or, for an amount of a row, in the row's label left of it.
QStringList boxesWithoutNumberOrCaption(const Page &page)
{
    QList<const PageItem *> boxes, lines, texts, marks;
    for (const PageItem &item : page.items) {
        if (item.kind == ControlKind::Box && item.frame)
            boxes << &item;
        else if (item.kind == ControlKind::Line)
            lines << &item;
        else if (item.kind == ControlKind::Text && !item.text.trimmed().isEmpty() && (!item.value || item.name.startsWith(QLatin1String("ROW_"))))
            texts << &item;
        else if (item.kind == ControlKind::Radio || item.kind == ControlKind::CheckBox)
            marks << &item;
    }
    const auto smallestBox = [&](const QPointF &p) -> const PageItem * {
        const PageItem *best = nullptr;
        for (const PageItem *b : std::as_const(boxes))
            if (b->rect.contains(p) && (!best || b->rect.width() * b->rect.height() < best->rect.width() * best->rect.height()))
                best = b;
        return best;
    };
    const auto cellOf = [&](const QPointF &p, const PageItem *box) {
        double left = box->rect.left(), right = box->rect.right(), top = box->rect.top(), bottom = box->rect.bottom();
        for (const PageItem *l : std::as_const(lines)) {
            const QRectF r = l->rect.normalized();
            if (r.width() < 1 && r.top() <= p.y() && r.bottom() >= p.y() && r.left() > left && r.left() < right)
                (r.left() <= p.x() ? left : right) = r.left();
            else if (r.height() < 1 && r.left() <= p.x() && r.right() >= p.x() && r.top() > top && r.top() < bottom)
                (r.top() <= p.y() ? top : bottom) = r.top();
        }
        return QRectF(QPointF(left, top), QPointF(right, bottom));
    };
    // Texts of the option marks ("1. tak") stand just right of their marks: they are no box numbers.
    const auto isChoiceText = [&](const PageItem *t) {
        return std::any_of(marks.cbegin(), marks.cend(), [&](const PageItem *m) {
            return t->rect.left() >= m->rect.left() && t->rect.left() - m->rect.right() < 250 &&
                   qAbs(t->rect.center().y() - m->rect.center().y()) < 90;
        });
    };
    const auto fixedTextsIn = [&](const QRectF &cell) {
        QList<const PageItem *> in;
        for (const PageItem *t : std::as_const(texts))
            if (cell.adjusted(-5, -5, 5, 5).contains(t->rect.topLeft() + QPointF(1, 1)) && !isChoiceText(t))
                in << t;
        return in;
    };
    // A row's label: the boxes left of the cell, adjacent one after another, until one holds a text.
    // A text in a box of its own inside the label (another box's question) is no caption of the row.
    const auto captionsIn = [&](const PageItem *label) {
        const QList<const PageItem *> in = fixedTextsIn(label->rect);
        return std::any_of(in.cbegin(), in.cend(), [&](const PageItem *t) {
            const PageItem *own = smallestBox(t->rect.topLeft() + QPointF(1, 1));
            return own && own->rect.width() > label->rect.width() - 16;
        });
    };
    const std::function<bool(const QRectF &, int)> labelLeftOf = [&](const QRectF &cell, int depth) {
        if (depth > 4)
            return false;
        for (const PageItem *b : std::as_const(boxes)) {
            if (qAbs(b->rect.right() - cell.left()) > 8 || qAbs(b->rect.top() - cell.top()) > 15)
                continue;
            if (captionsIn(b))
                return true;
            if (labelLeftOf(b->rect, depth + 1))
                return true;
        }
        return false;
    };
    // A table's cell: the boxes above it in its column, one on the next, up to the
    // table's header, which carries the column's caption for every row. A bare
    // strip across the table between its rows (the pairs of a correction) leaves
    // the column under its header.
    const auto headedColumn = [&](const QRectF &cell) {
        QRectF at = cell;
        for (int rows = 0; rows < 60; ++rows) {
            const PageItem *above = nullptr, *strip = nullptr;
            for (const PageItem *b : std::as_const(boxes)) {
                if (qAbs(b->rect.bottom() - at.top()) > 15)
                    continue;
                if (b->rect.left() <= at.center().x() && b->rect.right() >= at.center().x() && qAbs(b->rect.left() - at.left()) <= 15 &&
                    qAbs(b->rect.right() - at.right()) <= 15)
                    above = b;
                else if (b->rect.left() <= at.left() && b->rect.right() >= at.right() && b->rect.height() < at.height() &&
                         fixedTextsIn(b->rect).isEmpty())
                    strip = b;
            }
            if (!above && strip) {
                at = QRectF(at.left(), strip->rect.top(), at.width(), strip->rect.height());
                continue;
            }
            if (!above)
                return false;
            if (!fixedTextsIn(above->rect).isEmpty())
                return true;
            at = above->rect;
        }
        return false;
    };
    QStringList found;
    QList<QRectF> checked;
    for (const PageItem &item : page.items) {
        if (!item.value || item.name.startsWith(QLatin1String("ROW_")) || item.kind == ControlKind::Line || item.kind == ControlKind::Box)
            continue;
        const QPointF at = item.rect.topLeft() + QPointF(1, 1);
        const PageItem *box = smallestBox(at);
        if (!box)
            continue;
        const QRectF cell = cellOf(at, box);
        if (checked.contains(cell))
            continue;
        checked << cell;
        const QList<const PageItem *> in = fixedTextsIn(cell);
        QString number;
        bool captioned = false;
        for (const PageItem *t : in) {
            const QString n = boxNumberOf(t->text);
            if (!n.isEmpty() && number.isEmpty()) {
                number = n;
                captioned = captioned || t->text.trimmed().size() > n.size() + 1;
            } else {
                captioned = true;
            }
        }
        captioned = captioned || labelLeftOf(cell, 0);
        // A check box is captioned by the text beside its mark ("art.119 ustawy").
        if (item.kind == ControlKind::CheckBox)
            captioned = captioned || std::any_of(texts.cbegin(), texts.cend(), [&](const PageItem *t) {
                            return cell.adjusted(-5, -5, 5, 5).contains(t->rect.topLeft() + QPointF(1, 1)) && isChoiceText(t);
                        });
        if (in.isEmpty() && headedColumn(cell))
            continue;
        if (number.isEmpty() || !captioned)
            found << QStringLiteral("the box of %1 at %2,%3 has %4")
                         .arg(item.name)
                         .arg(item.rect.x(), 0, 'f', 0)
                         .arg(item.rect.y(), 0, 'f', 0)
                         .arg(number.isEmpty() ? (captioned ? QStringLiteral("no number") : QStringLiteral("neither number nor caption"))
                                               : QStringLiteral("no caption"));
    }
    return found;
}

} // namespace

// A plain form, filled with the longest values its boxes take, prints
// clean: no text on another, no rule or option mark across a text, no mark on a
// rule or a box's edge, and every box that holds a value shows its number and
// caption; the forms that have an entry window print the number of every box
// the window numbers.
TEST_F(PlainFormsTest, EveryPlainFormPrintsCleanWithEveryBoxNumberedAndCaptioned)
{
    // Every form, or those ZQ_PLAIN_FORMS_CHECK names (comma-separated) while a layout is worked on.
    const QStringList only = qEnvironmentVariable("ZQ_PLAIN_FORMS_CHECK").split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QList<PlainForm> forms = everyPlainForm();
    for (const PlainForm &form : forms) {
        if (!only.isEmpty() && !only.contains(form.name))
            continue;
        SCOPED_TRACE(form.name.toStdString());
        const QList<Sheet> sheets = render(form.print, form.kind);
        ASSERT_FALSE(sheets.isEmpty());
        QStringList problems;
        QStringList printedTexts;
        for (qsizetype p = 0; p < sheets.size(); ++p) {
            for (const QString &problem : overprints(sheets[p]))
                problems << QStringLiteral("page %1: %2").arg(p + 1).arg(problem);
            for (const QString &problem : boxesWithoutNumberOrCaption(sheets[p].laid))
                problems << QStringLiteral("page %1: %2").arg(p + 1).arg(problem);
            for (const PageItem &item : sheets[p].laid.items)
                if (item.kind == ControlKind::Text && !item.value)
                    printedTexts << item.text.trimmed();
        }
        if (form.entry) {
            for (const auto &page : form.entry->pages)
                for (const auto &row : page)
                    for (const auto &box : row.boxes) {
                        QString number = boxNumberOf(box.caption);
                        if (number.isEmpty() && box.control == kesta4::vat7::BoxControl::Check)
                            number = boxNumberOf(box.choices.value(0));
                        if (number.isEmpty())
                            continue;
                        const bool numbered = std::any_of(printedTexts.cbegin(), printedTexts.cend(),
                                                          [&](const QString &t) { return boxNumberOf(t) == number; });
                        if (!numbered)
                            problems << QStringLiteral("box %1 (\"%2\") is not numbered").arg(number, box.caption);
                    }
        }
        EXPECT_TRUE(problems.isEmpty()) << problems.size() << " faults:\n" << problems.mid(0, 80).join(QLatin1Char('\n')).toStdString();
    }
    kesta4::vat7::returnInHand().clearValues();
}

// The second process of the test below: every plain form as a PDF in the folder
// that ZQ_PLAIN_FORMS_OUT names, under the fonts that process sees.
TEST_F(PlainFormsTest, WritesEveryPlainFormForAnotherProcess)
{
    const QString out = qEnvironmentVariable("ZQ_PLAIN_FORMS_OUT");
    if (out.isEmpty())
        GTEST_SKIP() << "run by EveryPlainFormPrintsAlikeWhicheverFontsTheMachinePrefers";
    int written = 0;
    for (const PlainForm &form : everyPlainForm()) {
        QString error;
        const QString file = QDir(out).filePath(QStringLiteral("%1.pdf").arg(++written, 2, 10, QLatin1Char('0')));
        ASSERT_TRUE(writePdf(kesta4::declarationPages(form.print, form.kind), file, form.name, &error)) << error.toStdString();
    }
    kesta4::vat7::returnInHand().clearValues();
}

// A print does not change with what else a machine has installed: under a font
// configuration that sends the forms' families, and the program's own faces, to
// other installed faces and hints them in full, every plain form prints its
// words in the same places as under the machine's own.
TEST_F(PlainFormsTest, EveryPlainFormPrintsAlikeWhicheverFontsTheMachinePrefers)
{
    QString rules;
    const struct {
        const char *to;
        QStringList from;
    } aliases[] = {
        {"DejaVu Sans", {"Arial", "Helvetica", "Liberation Sans", "sans-serif"}},
        {"DejaVu Sans Mono", {"Courier", "Courier New", "Liberation Mono", "monospace"}},
        {"DejaVu Serif", {"Times New Roman", "Liberation Serif", "serif"}},
    };
    for (const auto &alias : aliases)
        for (const QString &family : alias.from)
            rules += QStringLiteral("  <match target=\"pattern\"><test name=\"family\"><string>%1</string></test>"
                                    "<edit name=\"family\" mode=\"assign\" binding=\"strong\"><string>%2</string></edit></match>\n")
                         .arg(family, QLatin1String(alias.to));
    const QString config = path(QStringLiteral("fonts.conf"));
    put(config, QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
                               "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n%1"
                               "  <match target=\"font\"><edit name=\"hinting\" mode=\"assign\"><bool>true</bool></edit>"
                               "<edit name=\"hintstyle\" mode=\"assign\"><const>hintfull</const></edit></match>\n"
                               "</fontconfig>\n")
                    .arg(rules)
                    .toUtf8());

    const auto writeForms = [&](const QString &folder, const QString &fontConfig) {
        QDir().mkpath(folder);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_FILTER", "GTEST_OUTPUT", "FONTCONFIG_FILE"})
            env.remove(QLatin1String(name));
        if (!fontConfig.isEmpty())
            env.insert(QStringLiteral("FONTCONFIG_FILE"), fontConfig);
        env.insert(QStringLiteral("ZQ_PLAIN_FORMS_OUT"), folder);
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=PlainFormsTest.WritesEveryPlainFormForAnotherProcess")});
        const bool finished = child.waitForFinished(300000);
        const QByteArray output = child.readAll();
        EXPECT_TRUE(finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0) << output.toStdString();
        return QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    };
    const QString own = path(QStringLiteral("own")), other = path(QStringLiteral("other"));
    const QStringList files = writeForms(own, {});
    ASSERT_GT(files.size(), 20);
    ASSERT_EQ(writeForms(other, config), files);

    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        const QList<PdfPage> a = testsupport::readPdf(QDir(own).filePath(file));
        const QList<PdfPage> b = testsupport::readPdf(QDir(other).filePath(file));
        ASSERT_EQ(a.size(), b.size());
        int differences = 0;
        for (qsizetype p = 0; p < a.size(); ++p) {
            ASSERT_EQ(a[p].words.size(), b[p].words.size()) << "page " << p + 1;
            for (qsizetype i = 0; i < a[p].words.size() && differences < 5; ++i) {
                const PdfWord &x = a[p].words[i], &y = b[p].words[i];
                const bool same = x.text == y.text && qAbs(x.xMin - y.xMin) < 0.01 && qAbs(x.xMax - y.xMax) < 0.01 &&
                                  qAbs(x.yMin - y.yMin) < 0.01 && qAbs(x.yMax - y.yMax) < 0.01;
                if (!same)
                    ++differences;
                EXPECT_TRUE(same) << "page " << p + 1 << ": \"" << x.text.toStdString() << "\" " << x.xMin << "," << x.yMin << "-"
                                  << x.xMax << " against \"" << y.text.toStdString() << "\" " << y.xMin << "," << y.yMin << "-" << y.xMax;
            }
        }
    }
}
