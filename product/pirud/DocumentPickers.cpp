#include "DocumentPickers.h"

#include "product/MarkingPicker.h"
#include "product/vessa/Vessa.h"

namespace pirud {

qint64 DOKUMENTY_HANDLOWE(const QString &, const QString &)
{
    return product::pickAndMark({QStringLiteral("Dokumenty handlowe"),
                                 {QStringLiteral("Numer"), QStringLiteral("Kontrahent")},
                                 QStringLiteral("SELECT ID_DOKUMENTU_HANDLOWEGO, NUMER, COALESCE(KONTRAHENT, '') FROM DOKUMENT_HANDLOWY "
                                                "WHERE ID_FIRMY = ? ORDER BY DATA_WYSTAWIENIA, NUMER"),
                                 {vessa::DANE_ID_FIRMY},
                                 kTradePicker});
}

qint64 DOKUMENTY_FINANSOWE(const QString &, const QString &)
{
    return product::pickAndMark({QStringLiteral("Dokumenty finansowe"),
                                 {QStringLiteral("Numer"), QStringLiteral("Płatnik")},
                                 QStringLiteral("SELECT ID_DOKUMENTU_FINANSOWEGO, NUMER, COALESCE(PLATNIK, '') FROM DOKUMENT_FINANSOWY "
                                                "WHERE ID_FIRMY = ? ORDER BY DATA, NUMER"),
                                 {vessa::DANE_ID_FIRMY},
                                 kFinancialPicker});
}

qint64 RAPORT_KASOWY(const QString &, const QString &)
{
    return product::pickAndMark({QStringLiteral("Raporty kasowe"),
                                 {QStringLiteral("Numer"), QStringLiteral("Rodzaj")},
                                 QStringLiteral("SELECT R.ID_RAP, R.NUMER, R.RODZAJ FROM RAPORT_KAS_BANK R WHERE EXISTS (SELECT 1 FROM "
                                                "DOKUMENT_FINANSOWY D WHERE D.ID_RAP = R.ID_RAP AND D.ID_FIRMY = ?) ORDER BY R.DATA, R.NUMER"),
                                 {vessa::DANE_ID_FIRMY},
                                 kCashReportPicker});
}

} // namespace pirud
