/*
 * Builds a two-page test declaration and prints it through the common declaration frame, to show
 * where the offsets place the fields on the sheet. The layout, the box table and the value
 * callback meet by control name: a field V4 in the layout is filled by the answer for "V4". The
 * print starts after the parameter step has answered 1, and it can also be called by name through
 * the export registered at the end.
 */
#include "SamplePrints.h"

#include "kesta4/common/Exports.h"
#include "product/morlen/DeclarationPrintParameters.h"
#include "product/vessa/Vessa.h"

#include "platform/text/Date.h"

namespace kesta4 {

using namespace platform::report;

DeclarationPrint sampleDeclarationPrint()
{
    DeclarationPrint print;
    print.jobName = QStringLiteral("Prn_Probny_Deklaracji");
    // It shows where the offsets put the fields of an overprint.
    print.overprint = true;
    ReportLayout &layout = print.layout;
    layout.title = QStringLiteral("Wydruk próbny deklaracji");
    layout.unit = Unit::Mil;
    // For an overprint the frame takes the origin from the offsets alone, so the corner 396, 396
    // gives way to them even when both are 0.
    layout.detail = QRectF(396, 396, 7438, 10875);
    const FontSpec caption{QStringLiteral("Arial"), 6, true};
    const QColor shade(222, 222, 222);

    Band page1{QStringLiteral("STRONA1"), 10917, FontSpec{QStringLiteral("Courier"), 9}};
    page1.controls = {
        box(0, 0, 7438, 700, shade),
        Control{ControlKind::Text, QStringLiteral("TXT_SYMBOL"), QStringLiteral("VAT-7"), {}, QRectF(150, 150, 2000, 0),
                FontSpec{QStringLiteral("Arial"), 14, true}},
        withFont(text(2300, 120, 5000, QStringLiteral("WYDRUK PRÓBNY: POŁOŻENIE PÓL NA ARKUSZU")), caption),
        withFont(text(2300, 300, 5000, QStringLiteral("Przesunięcia z parametrów wydruku zastępują lewy górny róg obszaru wydruku.")),
                 caption),
        checkBox(QStringLiteral("V67"), 6700, 2250, 180),
    };
    // Box and value are both placed from the corner of the band, not the value from its box: the
    // month box starts at 3700 and its value at 3900. The last box of that row ends at 5500 + 1938
    // = 7438, the full width.
    const struct {
        QRectF rect;
        QString caption;
        Control value;
    } boxes[] = {
        {{0, 900, 3600, 450}, QStringLiteral("1. Numer Identyfikacji Podatkowej"), field(QStringLiteral("V1"), 200, 1100, 3300, QStringLiteral("@s13"))},
        {{3700, 900, 1700, 450}, QStringLiteral("4. Miesiąc"), field(QStringLiteral("V4"), 3900, 1100, 0, QStringLiteral("@s2"))},
        {{5500, 900, 1938, 450}, QStringLiteral("5. Rok"), field(QStringLiteral("V5"), 5700, 1100, 0, QStringLiteral("@s4"))},
        {{0, 1500, 7438, 450}, QStringLiteral("8. Nazwa pełna"), field(QStringLiteral("V8"), 200, 1700, 7000, QStringLiteral("@s150"))},
        {{0, 2100, 7438, 450}, QStringLiteral("19. Kwota próbna (zł)"),
         field(QStringLiteral("V19"), 4240, 2300, 0, QStringLiteral("@n-14"), Qt::AlignRight)},
    };
    // Here b.caption is the text of the box, while plain caption is the small bold font declared
    // above.
    for (const auto &b : boxes)
        page1.controls << formBox(b.rect, b.caption, caption, b.value);
    Band page2{QStringLiteral("STRONA2"), 10604, caption};
    page2.controls = {
        box(0, 0, 7438, 400, shade),
        text(100, 120, 7000, QStringLiteral("STRONA 2 WYDRUKU PRÓBNEGO")),
        line(0, 600, 7438, 600),
        text(100, 700, 7000, QStringLiteral("Każda strona deklaracji drukuje się na osobnym arkuszu.")),
    };
    layout.bands = {page1, page2};
    // These must match the band names above; their order is the page order.
    print.pageBands = {QStringLiteral("STRONA1"), QStringLiteral("STRONA2")};
    // The symbol is a named control, unlike the texts around it, so that this entry can find it
    // and replace its text.
    print.vat7kTexts = {{QStringLiteral("TXT_SYMBOL"), QStringLiteral("VAT-7K")}};
    // Captures nothing and reads the company data when a field is asked for, so the print shows
    // the values current at that time, not those at the time it was built.
    print.values = [](const QString &name) -> QVariant {
        int year = 0, month = 0, day = 0;
        platform::text::Date::split(vessa::DANE_DATA_OKRESU, &year, &month, &day);
        if (name == QLatin1String("V1"))
            return vessa::DANE_NIP_FIRMY;
        // A month of 0 leaves the field blank; otherwise it is padded to two digits, so March
        // gives 03.
        if (name == QLatin1String("V4"))
            return month ? QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0')) : QString();
        if (name == QLatin1String("V5"))
            return year ? QString::number(year) : QString();
        if (name == QLatin1String("V8"))
            return vessa::DANE_NAZWA_FIRMY;
        if (name == QLatin1String("V19"))
            return QStringLiteral("1234567.89");
        if (name == QLatin1String("V67"))
            return QStringLiteral("1");
        // A name not handled above gets an invalid QVariant.
        return {};
    };
    return print;
}

void PRN_PROBNY_DEKLARACJI(const QString &kind)
{
    // Any answer but 1 ends here without a print, and GLOBALRESPONSE is then not touched by the
    // frame. After a print the result is left there, as the return value is dropped.
    if (morlen::PARAM_PRN_DEKLAR(kind) == 1)
        printDeclaration(sampleDeclarationPrint(), kind);
}

namespace {
// Registered while the program's static objects are built. A call without an argument passes an
// empty kind, which prints the form with its VAT-7 symbol.
const ExportRegistrar sampleExport(QStringLiteral("PRN_PROBNY_DEKLARACJI"), {QStringLiteral("Rodzaj (VAT-7 lub VAT-7K)")},
                                   [](const QStringList &arguments) {
                                       PRN_PROBNY_DEKLARACJI(arguments.value(0));
                                       return QString();
                                   });
} // namespace

} // namespace kesta4
