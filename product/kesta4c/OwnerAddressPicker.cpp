/*
 * Lists the ADRESY_WLASC rows of one owner and returns the id of the row the user picks.
 * WYBIERZ_ADRES_WLASCICIELA runs the window until it closes and then reads the chosen id, which
 * stays 0 unless choose has stored one.
 */
#include "OwnerAddressPicker.h"

#include "platform/sql/Database.h"
#include "platform/ui/BrowseList.h"
#include "platform/ui/BrowseWindow.h"
#include "platform/ui/SqlBrowseModel.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace kesta4c {

namespace ui = platform::ui;

namespace {

class OwnerAddressPicker : public ui::BrowseWindow {
public:
    explicit OwnerAddressPicker(qint64 owner) : ui::BrowseWindow(QStringLiteral("Wybierz_Adres_Wlasciciela"), {})
    {
        const QString title = QStringLiteral("Adresy właściciela");
        setWindowTitle(title);
        resize(700, 360);
        auto *layout = new QVBoxLayout(this);
        ui::addHeading(layout, title, this);
        m_list = new ui::BrowseList(this);
        // The last argument limits the list to the owner. It is put together as text, which needs
        // no quoting because the owner is an integer: 12 gives "ID_WLASC = 12".
        m_list->setSource(QStringLiteral("ADRESY_WLASC"), QStringLiteral("ID_ADRESY_WLASC"),
                          {{QStringLiteral("Data"), QStringLiteral("DATA_OD"), 10, QStringLiteral("@d6-"), Qt::AlignRight},
                           {QStringLiteral("Ulica"), QStringLiteral("ULICA"), 18, QStringLiteral("@s40")},
                           {QStringLiteral("Nr domu"), QStringLiteral("NR_DOMU"), 8, QStringLiteral("@s10")},
                           {QStringLiteral("Kod"), QStringLiteral("KOD_POCZTOWY"), 10, QStringLiteral("@s10")},
                           {QStringLiteral("Miejscowość"), QStringLiteral("MIEJSCOWOSC"), 30, QStringLiteral("@s40")}},
                          QStringLiteral("ID_WLASC = %1").arg(owner));
        m_list->setDefaultOrder(QStringLiteral("ID_WLASC, TYP_ADRESU, DATA_OD"));
        setList(m_list);
        layout->addWidget(m_list, 1);
        m_choose = chooseButton();
        addButtonRow(layout, {m_choose});
        // The rows must be loaded before they are counted. The first one then becomes current, or
        // row -1 when the list is empty, and the button is enabled only when there is a row.
        m_list->refresh();
        m_list->setCurrentRowNumber(m_list->browseModel()->rowCount() > 0 ? 0 : -1);
        m_choose->setEnabled(m_list->browseModel()->rowCount() > 0);
    }
    // Requests coming from the list are ignored, so no row is changed here.
    void request(int) override {}
    void choose() override
    {
        // With an empty list or no current row nothing is stored and the window stays open.
        if (!m_choose->isEnabled() || m_list->currentId() == 0)
            return;
        m_chosen = m_list->currentId();
        closeWith(ui::Completed);
    }
    qint64 chosen() const { return m_chosen; }

private:
    ui::BrowseList *m_list = nullptr;
    QPushButton *m_choose = nullptr;
    qint64 m_chosen = 0;
};

} // namespace

int WYBIERZ_ADRES_WLASCICIELA(qint64 owner)
{
    // Without a database the answer is 0, as for a list closed without a choice.
    if (!platform::sql::Database::current())
        return 0;
    OwnerAddressPicker window(owner);
    window.run();
    return int(window.chosen());
}

} // namespace kesta4c
