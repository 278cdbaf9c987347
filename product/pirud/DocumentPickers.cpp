/*
 * Offers three document lists for picking, each a title, two column headings, a query and a
 * browser id that go through pick to product::pickAndMark, whose id comes back unchanged. The
 * queries share one shape, the id first and then the two shown columns. The mode and filter texts
 * have no effect.
 */
#include "DocumentPickers.h"

#include "product/MarkingPicker.h"
#include "product/vessa/Vessa.h"

namespace pirud {

namespace {
// The firm's id is the only bound value, so each query must hold exactly one placeholder.
qint64 pick(const char *title, const char *first, const char *second, const char *sql, int browser)
{
    return product::pickAndMark({QString::fromUtf8(title),
                                 {QString::fromUtf8(first), QString::fromUtf8(second)},
                                 QString::fromUtf8(sql),
                                 {vessa::DANE_ID_FIRMY},
                                 browser});
}
} // namespace

qint64 DOKUMENTY_HANDLOWE(const QString &, const QString &)
{
    return pick("Dokumenty handlowe", "Numer", "Kontrahent",
                "SELECT ID_DOKUMENTU_HANDLOWEGO, NUMER, COALESCE(KONTRAHENT, '') FROM DOKUMENT_HANDLOWY WHERE ID_FIRMY = ? "
                "ORDER BY DATA_WYSTAWIENIA, NUMER",
                kTradePicker);
}

qint64 DOKUMENTY_FINANSOWE(const QString &, const QString &)
{
    return pick("Dokumenty finansowe", "Numer", "Płatnik",
                "SELECT ID_DOKUMENTU_FINANSOWEGO, NUMER, COALESCE(PLATNIK, '') FROM DOKUMENT_FINANSOWY WHERE ID_FIRMY = ? ORDER BY DATA, NUMER",
                kFinancialPicker);
}

qint64 RAPORT_KASOWY(const QString &, const QString &)
{
    // A report is tied to the firm only through its financial documents. EXISTS lists it once
    // however many of them match, where a join would repeat it.
    return pick("Raporty kasowe", "Numer", "Rodzaj",
                "SELECT R.ID_RAP, R.NUMER, R.RODZAJ FROM RAPORT_KAS_BANK R WHERE EXISTS (SELECT 1 FROM DOKUMENT_FINANSOWY D "
                "WHERE D.ID_RAP = R.ID_RAP AND D.ID_FIRMY = ?) ORDER BY R.DATA, R.NUMER",
                kCashReportPicker);
}

} // namespace pirud
