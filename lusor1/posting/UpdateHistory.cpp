/*
 * Shows the rows of QJD_TABELA_AKTUALIZACJI in a list ordered by ID_WPISU, in a window that offers
 * no editing. The exported function turns its text argument into a mode, builds the window only
 * when a database is open, and runs it. The mode changes nothing but the title and the heading;
 * the rows are the same for each mode.
 */
#include "UpdateHistory.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/BrowseList.h"

#include <QLabel>
#include <QVBoxLayout>

namespace lusor1 {

namespace ui = platform::ui;

UpdateHistoryWindow::UpdateHistoryWindow(int mode, Services services, QWidget *parent)
    : ui::BrowseWindow(QStringLiteral("WykonaneAktualizacje"), std::move(services), parent), m_request(vessa::GLOBALREQUEST)
{
    // The help of the data-sources window, from which the log is opened.
    setHelpTopic(QStringLiteral("ZrodlaDanych_Brw"));
    // Only 1 counts as just done. A missing or non-numeric argument reaches here as 0, because
    // toInt gives 0 for such text, and so shows the titles for the last update.
    const bool justDone = mode == 1;
    setWindowTitle(justDone ? QStringLiteral("Wykonana aktualizacja") : QStringLiteral("Ostatnia aktualizacja struktur importowych"));
    auto *layout = new QVBoxLayout(this);
    m_heading = platform::ui::addHeading(layout, justDone ? QStringLiteral("Wykonana aktualizacja") : QStringLiteral("Ostatnia aktualizacja "), this);

    m_list = new ui::BrowseList(this);
    m_list->setObjectName(QStringLiteral("LIST"));
    m_list->setSource(QStringLiteral("QJD_TABELA_AKTUALIZACJI A"), QStringLiteral("A.ID_WPISU"),
                      {{QStringLiteral("Opis aktualizacji struktury"), QStringLiteral("A.WPIS"), 48, QStringLiteral("@s254")},
                       {QStringLiteral("Liczba wpisów do bazy"), QStringLiteral("A.ILOSC"), 18, QStringLiteral("@n4"), Qt::AlignRight},
                       {QStringLiteral("Uwagi"), QStringLiteral("A.UWAGI"), 30, QStringLiteral("@s120")}});
    m_list->setDefaultOrder(QStringLiteral("A.ID_WPISU"));
    m_list->refresh();
    setList(m_list);
    layout->addWidget(m_list, 1);
    addButtonRow(layout, {});
    resize(820, 360);
}

void UpdateHistoryWindow::closeClicked()
{
    // The request was copied from GLOBALREQUEST when the window was built. Under a select request,
    // closing means that no row was chosen, so the answer is Cancelled.
    closeWith(m_request == vessa::SelectRecord ? ui::Cancelled : ui::Completed);
}

void WYKONANEAKTUALIZACJE(int mode)
{
    if (!platform::sql::Database::current())
        return;
    UpdateHistoryWindow window(mode, windowServices());
    window.run();
}

namespace {
const ExportRegistrar historyExport(QStringLiteral("WYKONANEAKTUALIZACJE"), {QStringLiteral("Tryb")}, [](const QStringList &arguments) {
    WYKONANEAKTUALIZACJE(arguments.value(0).trimmed().toInt());
    return QString();
});
} // namespace

} // namespace lusor1
