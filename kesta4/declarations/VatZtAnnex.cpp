/*
 * Describes the VAT-ZT annex as data and hands that description to the shared annex window. The
 * spec carries the fields, the templates, a callback that fills fields 8 to 10 from the refund
 * boxes of the return, and a callback that prints. The VAT_ZT call and the export of the same name
 * each build a fresh spec, and only the export passes AnnexRoad::Menu.
 */
#include "VatZtAnnex.h"

#include "AnnexCaptions.h"
#include "VatZtPrint.h"

#include "kesta4/common/Exports.h"
#include "kesta4/vat7/FormTemplates.h"

namespace kesta4::declarations {

using platform::text::Decimal;
using vat7::kAnnexZT;

void fillVatZtRefunds(vat7::ReturnInHand &r, bool always)
{
    // A non-zero amount in field 8 stops the whole refill, so fields 9 and 10 keep their values
    // too.
    if (!always && !Decimal::fromText(r.annex(kAnnexZT, 8)).isZero())
        return;
    // Templates from 15 on moved the refund boxes down by three.
    const bool later = r.GLO_ID_DEKLARACJE_WZORZEC >= 15;
    // For example, a VAT-7D on template 16 reads boxes 69 and 68, while a VAT-7 on template 14
    // reads 60 and 59.
    QString sixtyDays, twentyFiveDays;
    if (r.kind.trimmed() == vat7::kKindVat7D) {
        sixtyDays = later ? QStringLiteral("69") : QStringLiteral("66");
        twentyFiveDays = later ? QStringLiteral("68") : QStringLiteral("65");
    } else {
        sixtyDays = later ? QStringLiteral("63") : QStringLiteral("60");
        twentyFiveDays = later ? QStringLiteral("62") : QStringLiteral("59");
    }
    const QString in60 = wholeZloty(r.text(sixtyDays));
    const QString in25 = wholeZloty(r.text(twentyFiveDays));
    r.setAnnex(kAnnexZT, 9, in60);
    r.setAnnex(kAnnexZT, 10, in25);
    // Adds the two amounts after wholeZloty, not the raw boxes, so field 8 agrees with fields 9
    // and 10 as they are shown.
    r.setAnnex(kAnnexZT, 8, (Decimal::fromText(in60) + Decimal::fromText(in25)).toString(0));
}

AnnexSpec vatZtSpec()
{
    using F = AnnexFieldSpec;
    AnnexSpec definition;
    definition.annex = kAnnexZT;
    definition.procedureName = QStringLiteral("VAT_ZT");
    definition.symbol = QStringLiteral("VAT-ZT");
    definition.title = QStringLiteral("WNIOSEK O PRZYSPIESZENIE TERMINU ZWROTU PODATKU");
    definition.fields = refundRequestIdentity();
    definition.fields << QList<AnnexFieldSpec>{
        {8, QStringLiteral("8. Kwota zwrotu, o której przyspieszenie wnioskuje podatnik"), F::Amount, 19},
        {9, QStringLiteral("9. Kwota zwrotu w terminie 60 dni"), F::Amount, 19},
        {10, QStringLiteral("10. Kwota zwrotu w terminie 25 dni"), F::Amount, 19},
        {11, QString::fromUtf8(captions::kZtJustification), F::LongText},
    };
    definition.templates = {14, 15, 16, 17};
    definition.computed = fillVatZtRefunds;
    definition.print = [] { PRN_VAT_ZT(); };
    return definition;
}

// The kind the caller names is not looked at: the amounts come from the return in hand.
void VAT_ZT(int period, const QString &)
{
    runAnnexWindow(vatZtSpec(), period);
}

namespace {
const ExportRegistrar vatZtExport(QStringLiteral("VAT_ZT"),
                                  {QStringLiteral("Okres (numer dnia)"), QStringLiteral("Rodzaj (VAT-7 lub VAT-7D)")},
                                  [](const QStringList &arguments) {
                                      // A period that is missing or not a number becomes 0; the
                                      // second argument is not read.
                                      runAnnexWindow(vatZtSpec(), arguments.value(0).trimmed().toInt(), AnnexRoad::Menu);
                                      return QString();
                                  });
} // namespace

} // namespace kesta4::declarations
