#include "VatZtAnnex.h"

#include "AnnexCaptions.h"
#include "VatZtPrint.h"

#include "kesta4/common/Exports.h"

namespace kesta4::declarations {

using platform::text::Decimal;
using vat7::kAnnexZT;

void fillVatZtRefunds(vat7::ReturnInHand &r, const QString &kind, bool always)
{
    if (!always && !Decimal::fromText(r.annex(kAnnexZT, 8)).isZero())
        return;
    // Templates from 15 on moved the refund boxes down by three.
    const bool later = r.GLO_ID_DEKLARACJE_WZORZEC >= 15;
    QString sixtyDays, twentyFiveDays;
    if (kind == QLatin1String("VAT-7")) {
        sixtyDays = later ? QStringLiteral("63") : QStringLiteral("60");
        twentyFiveDays = later ? QStringLiteral("62") : QStringLiteral("59");
    } else if (kind == QLatin1String("VAT-7D")) {
        sixtyDays = later ? QStringLiteral("69") : QStringLiteral("66");
        twentyFiveDays = later ? QStringLiteral("68") : QStringLiteral("65");
    } else {
        return;
    }
    const QString in60 = r.text(sixtyDays);
    const QString in25 = r.text(twentyFiveDays);
    r.setAnnex(kAnnexZT, 9, in60);
    r.setAnnex(kAnnexZT, 10, in25);
    r.setAnnex(kAnnexZT, 8, (Decimal::fromText(in60) + Decimal::fromText(in25)).toString(0));
}

AnnexSpec vatZtSpec(const QString &kind)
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
    definition.computed = [kind](vat7::ReturnInHand &r, bool always) { fillVatZtRefunds(r, kind, always); };
    definition.print = [] { PRN_VAT_ZT(); };
    return definition;
}

void VAT_ZT(int period, const QString &kind)
{
    runAnnexWindow(vatZtSpec(kind), period);
}

namespace {
const ExportRegistrar vatZtExport(QStringLiteral("VAT_ZT"),
                                  {QStringLiteral("Okres (numer dnia)"), QStringLiteral("Rodzaj (VAT-7 lub VAT-7D)")},
                                  [](const QStringList &arguments) {
                                      VAT_ZT(arguments.value(0).trimmed().toInt(), arguments.value(1).trimmed());
                                      return QString();
                                  });
} // namespace

} // namespace kesta4::declarations
