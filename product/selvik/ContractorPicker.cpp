/*
 * Shows the contractors of the signed-in firm in the shared marking picker. The firm is read from
 * the vessa session globals and the result goes back through one of them, so sign-in must come
 * first.
 */
#include "ContractorPicker.h"

#include "product/MarkingPicker.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"

namespace selvik {

void SELVIK(const QString &filter, const QString &mode, const QString &code)
{
    Q_UNUSED(filter);
    Q_UNUSED(mode);
    product::MarkingPickerSpec picker;
    picker.title = QStringLiteral("Kontrahenci");
    picker.headings = {QStringLiteral("Kod"), QStringLiteral("Nazwa pełna"), QStringLiteral("NIP")};
    picker.sql = QStringLiteral("SELECT ID_KONTRAHENTA, KOD_KONTRAHENTA, NAZWA_PELNA, NIP FROM KONTRAHENT "
                              "WHERE ID_FIRMY = ? ORDER BY NAZWA_PELNA, ID_KONTRAHENTA");
    picker.values = {vessa::DANE_ID_FIRMY};
    picker.browser = kContractorBrowser;
    // Turns the code into the row id that the picker preselects. A blank code skips the query and
    // leaves the preselection at its default; a non-numeric one is looked up as 0.
    if (!code.trimmed().isEmpty()) {
        picker.current = platform::sql::Database::current()
                           ->scalar(QStringLiteral("SELECT ID_KONTRAHENTA FROM KONTRAHENT WHERE ID_FIRMY = ? AND "
                                                   "KOD_KONTRAHENTA = ?"),
                                    {vessa::DANE_ID_FIRMY, code.trimmed().toInt()})
                           .toLongLong();
    }
    // Overwrites any earlier value, also when nothing was chosen.
    vessa::DANE_ID_KARTOTEKI = int(product::pickAndMark(picker));
}

} // namespace selvik
