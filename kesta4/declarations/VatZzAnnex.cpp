/*
 * Describes the VAT-ZZ refund request in two variants, which differ in their reason texts,
 * templates and procedure name, and opens the shared annex window on the one chosen. The newer
 * flag selects the variant everywhere, and it is fixed by the procedure called rather than read
 * from the return. The requested amount is preset by a callback that reads one box of the return
 * in hand, and printing goes through one procedure for both variants.
 */
#include "VatZzAnnex.h"

#include "AnnexCaptions.h"
#include "VatZzPrint.h"

#include "kesta4/common/Exports.h"
#include "kesta4/vat7/FormTemplates.h"

namespace kesta4::declarations {

using platform::text::Decimal;
using vat7::kAnnexZZ;

// Both lists are function statics, built on the first call and kept until the program ends, so the
// returned reference stays valid. The numbers are part of the texts, and the fourth later reason
// refers to points 1 to 3, so the order cannot change without rewording.
const QStringList &vatZzReasons(bool newer)
{
    static const QStringList older{
        QStringLiteral("1. ZWROT PODATNIKOWI WYKONUJĄCEMU CZYNNOŚCI POZA TERYTORIUM KRAJU (ART.87 UST.5 USTAWY O PODATKU OD "
                       "TOWARÓW I USŁUG)"),
        QStringLiteral("2. ZWROT W FORMIE ZALICZKI (ART.93 USTAWY O PODATKU OD TOWARÓW I USŁUG)"),
        QStringLiteral("3. ZWROT DLA JEDNOSTKI POSZUKUJĄCEJ I ROZPOZNAJĄCEJ ZŁOŻA KOPALIN (§19 UST.2 ROZPORZĄDZENIA MF Z DNIA "
                       "27.04.2004R. DZ.U. NR 97, POZ.970 Z PÓŹN. ZM.)"),
        QStringLiteral("4. ZWROT DOTYCZĄCY NABYCIA I IMPORTU FINANSOWEGO Z BEZZWROTNEJ POMOCY (§27 ROZPORZĄDZENIA MF Z DNIA "
                       "27.04.2004R. DZ.U. NR 97, POZ.970 Z PÓŹN. ZM.)"),
    };
    static const QStringList later{
        QStringLiteral("1. Zwrot podatnikowi, który dokonywał dostawy towarów lub świadczył usługi poza terytorium kraju i nie "
                       "dokonywał sprzedaży opodatkowanej"),
        QStringLiteral("2. Zwrot podatnikowi, który nie dokonywał w okresie rozliczeniowym czynności opodatkowanych na "
                       "terytorium kraju oraz czynności, o których mowa w art. 86 ust. 8 pkt 1 ustawy"),
        QStringLiteral("3. Zwrot podatnikowi, który dokonywał nabycia (importu) towarów lub usług finansowanych ze środków "
                       "bezzwrotnej pomocy zagranicznej"),
        QStringLiteral("4. W innych przypadkach niż wymienione w pkt 1 – 3, jeżeli wniosek o zwrot składany jest zgodnie z "
                       "przepisami o podatku od towarów i usług, wraz z deklaracją podatkową, a kwota wnioskowanego zwrotu "
                       "stanowi kwotę podatku naliczonego lub kwotę różnicy podatku, wynikającą z tej deklaracji"),
    };
    return newer ? later : older;
}

void fillVatZzRefund(vat7::ReturnInHand &r, bool always)
{
    // An amount already entered in field 9 is kept on opening; with always set it is replaced by
    // the box.
    if (!always && !Decimal::fromText(r.annex(kAnnexZZ, 9)).isZero())
        return;
    // The refund to the taxpayer's account of the return's own form: box 58 of
    // a later VAT-7 is the tax payable, box 61 of a VAT-7D too.
    const bool later = r.GLO_ID_DEKLARACJE_WZORZEC >= 15;
    // A VAT-7 reads box 58 up to template 14 and box 61 from 15 on; a VAT-7D reads 64 and 67. Both
    // shift by three, but neither the kind nor the template alone is enough to pick the box.
    QString box;
    if (r.kind.trimmed() == vat7::kKindVat7D)
        box = later ? QStringLiteral("67") : QStringLiteral("64");
    else
        box = later ? QStringLiteral("61") : QStringLiteral("58");
    r.setAnnex(kAnnexZZ, 9, wholeZloty(r.text(box)));
}

AnnexSpec vatZzSpec(bool newer)
{
    using F = AnnexFieldSpec;
    AnnexSpec definition;
    definition.annex = kAnnexZZ;
    definition.procedureName = newer ? QStringLiteral("VAT_ZZ_16") : QStringLiteral("VAT_ZZ");
    definition.symbol = QStringLiteral("VAT-ZZ");
    definition.title = QStringLiteral("WNIOSEK O ZWROT PODATKU VAT");
    definition.fields = refundRequestIdentity();
    definition.fields << QList<AnnexFieldSpec>{
        {8, QStringLiteral("8. Powód zwrotu"), F::LongText},
        {9, QStringLiteral("9. Wnioskowana kwota zwrotu"), F::Amount, 19},
        {10, QString::fromUtf8(captions::kZzJustification), F::LongText},
    };
    // Must name the field listed above as the reason for the refund, since the reasons belong to
    // it.
    definition.reasonField = 8;
    definition.reasons = vatZzReasons(newer);
    // The two template lists do not overlap, so a template belongs to one variant of the request.
    definition.templates = newer ? QList<int>{16, 17} : QList<int>{14, 15};
    definition.computed = fillVatZzRefund;
    definition.print = [] { PRN_VAT_ZZ(); };
    return definition;
}

// The kind the caller names is not looked at: the amounts come from the return in hand.
void VAT_ZZ(int period, const QString &)
{
    runAnnexWindow(vatZzSpec(false), period);
}

void VAT_ZZ_16(int period, const QString &)
{
    runAnnexWindow(vatZzSpec(true), period);
}

namespace {
// Has to stand before vatZzExports: objects of one source file are initialized in order, and
// vatZzExport reads this list while that array is being built.
const QStringList kParameters{QStringLiteral("Okres (numer dnia)"), QStringLiteral("Rodzaj (VAT-7 lub VAT-7D)")};
ExportRegistrar vatZzExport(const QString &name, bool newer)
{
    return ExportRegistrar(name, kParameters, [newer](const QStringList &arguments) {
        // The lambda keeps its own copy of newer, so it does not depend on the parameter once this
        // function has returned. A missing or non-numeric period becomes 0.
        runAnnexWindow(vatZzSpec(newer), arguments.value(0).trimmed().toInt(), AnnexRoad::Menu);
        return QString();
    });
}
const ExportRegistrar vatZzExports[] = {vatZzExport(QStringLiteral("VAT_ZZ"), false), vatZzExport(QStringLiteral("VAT_ZZ_16"), true)};
} // namespace

} // namespace kesta4::declarations
