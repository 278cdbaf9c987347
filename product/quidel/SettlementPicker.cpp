/*
 * Describes one firm's settlements as a picker specification, runs the shared marking picker on it
 * and returns that picker's result unchanged.
 */
#include "SettlementPicker.h"

#include "product/MarkingPicker.h"

namespace quidel {

qint64 QUIDEL(const QString &mode, const QString &firm)
{
    Q_UNUSED(mode);
    product::MarkingPickerSpec picker;
    picker.title = QStringLiteral("Rozrachunki");
    picker.headings = {QStringLiteral("Nr dokumentu"), QStringLiteral("Kontrahent"), QStringLiteral("Strona"),
                     QStringLiteral("Kwota")};
    // The row id comes first and has no heading; the other four columns follow the headings. The
    // left join keeps settlements without a matching 'K' party, with an empty name.
    picker.sql = QStringLiteral("SELECT r.ID_ROZRACHUNKU, r.NR_DOK, COALESCE(k.NAZWA_PELNA, ''), r.STRONA, r.KWOTA "
                              "FROM ROZRACHUNEK r LEFT JOIN KONTRAHENT k ON k.ID_KONTRAHENTA = r.ID_KONTRAHENTA "
                              "AND r.TYP_KARTOTEKI = 'K' WHERE r.ID_FIRMY = ? ORDER BY r.DATA_DOK, r.ID_ROZRACHUNKU");
    picker.pictures = {{}, {}, {}, QStringLiteral("@n-15.2")};
    // Text that is not a whole number becomes 0.
    picker.values = {firm.trimmed().toInt()};
    picker.browser = kSettlementsForExport;
    return product::pickAndMark(picker);
}

} // namespace quidel
