/*
 * Builds and prints a one-page trial annex, so that field positions, offsets, copies and PDF
 * output can be tried without a return. The layout and the function that supplies its values
 * travel together in one AnnexPrint, and the printing frame asks for values by field name.
 */
#include "SampleAnnexPrint.h"

#include "kesta4/common/Exports.h"
#include "product/morlen/DeclarationPrintParameters.h"
#include "product/vessa/Vessa.h"

namespace kesta4 {

using namespace platform::report;

AnnexPrint sampleAnnexPrint()
{
    AnnexPrint print;
    print.jobName = QStringLiteral("Prn_Probny_Zalacznika");
    print.layout.title = QStringLiteral("Wydruk próbny załącznika");
    print.layout.unit = Unit::Mil;
    print.layout.detail = QRectF(396, 396, 7438, 10875);
    const FontSpec caption{QStringLiteral("Arial"), 6, true};
    Band page{QStringLiteral("STRONA1"), 10917, FontSpec{QStringLiteral("Arial"), 9}};
    page.controls = {
        box(0, 0, 7438, 500, QColor(222, 222, 222)),
        withFont(text(0, 130, 7438, QStringLiteral("ZAŁĄCZNIK PRÓBNY"), Qt::AlignHCenter), FontSpec{QStringLiteral("Arial"), 12, true}),
    };
    // Positions are relative to the band, and a field must stay inside its own box: the last one
    // ends at 2000 + 950 = 2950, its box at 1800 + 1200 = 3000.
    page.controls << formBox({0, 700, 7438, 450}, QStringLiteral("1. Numer Identyfikacji Podatkowej"), caption,
                             field(QStringLiteral("NIP"), 200, 900, 3000, QStringLiteral("@s13")))
                  << formBox({0, 1250, 7438, 450}, QStringLiteral("4. Nazwa pełna"), caption,
                             field(QStringLiteral("NAZWA"), 200, 1450, 7000, QStringLiteral("@s200")))
                  << formBox({0, 1800, 7438, 1200}, QStringLiteral("11. Uzasadnienie"), caption,
                             multiLineField(QStringLiteral("UZASADNIENIE"), 200, 2000, 7000, 950));
    print.layout.bands = {page};
    // The names must match those given to the fields above; an unknown name yields an empty value.
    print.values = [](const QString &name) -> QVariant {
        if (name == QLatin1String("NIP"))
            return vessa::DANE_NIP_FIRMY;
        if (name == QLatin1String("NAZWA"))
            return vessa::DANE_NAZWA_FIRMY;
        if (name == QLatin1String("UZASADNIENIE"))
            return QStringLiteral("Wydruk próbny: sprawdza położenie pól załącznika na arkuszu, przesunięcia, liczbę kopii "
                                  "i zapis do pliku PDF. Tekst dłuższy niż jeden wiersz zawija się w swoim polu.");
        return {};
    };
    return print;
}

void PRN_PROBNY_ZALACZNIKA()
{
    // The parameters dialog is opened under the VAT-ZT name, and an answer other than 1 prints
    // nothing.
    if (morlen::PARAM_PRN_DEKLAR(QStringLiteral("VAT-ZT")) == 1)
        printAnnex(sampleAnnexPrint());
}

namespace {
const ExportRegistrar sampleExport(QStringLiteral("PRN_PROBNY_ZALACZNIKA"), [] { PRN_PROBNY_ZALACZNIKA(); });
} // namespace

} // namespace kesta4
