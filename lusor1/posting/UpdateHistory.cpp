#include "UpdateHistory.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/TabNavigator.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/BrowseList.h"
#include "platform/ui/Help.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lusor1 {

namespace ui = platform::ui;

UpdateHistoryWindow::UpdateHistoryWindow(int mode, Services services, QWidget *parent)
    : ui::Window(QStringLiteral("WykonaneAktualizacje"), services, parent), m_request(vessa::GLOBALREQUEST)
{
    m_navigator = std::make_unique<TabNavigatorClass>(this);
    const bool justDone = mode == 1;
    setWindowTitle(justDone ? QStringLiteral("Wykonana aktualizacja") : QStringLiteral("Ostatnia aktualizacja struktur importowych"));
    auto *layout = new QVBoxLayout(this);
    m_heading = platform::ui::addHeading(layout, justDone ? QStringLiteral("Wykonana aktualizacja") : QStringLiteral("Ostatnia aktualizacja "), this);

    m_list = new ui::BrowseList(this);
    m_list->setObjectName(QStringLiteral("LIST"));
    m_list->setSource(QStringLiteral("QJD_TABELA_AKTUALIZACJI A"), QStringLiteral("A.ID_WPISU"),
                      {{QStringLiteral("Opis aktualizacji struktury"), QStringLiteral("A.WPIS"), 48, QStringLiteral("@s254")},
                       {QStringLiteral("Liczba wpisów do bazy"), QStringLiteral("A.ILOSC"), 18, QStringLiteral("@s4"), Qt::AlignRight},
                       {QStringLiteral("Uwagi"), QStringLiteral("A.UWAGI"), 30, QStringLiteral("@s120")}});
    m_list->setDefaultOrder(QStringLiteral("A.ID_WPISU"));
    m_list->refresh();
    layout->addWidget(m_list, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_close = new QPushButton(QStringLiteral("Zamknij"), this);
    m_close->setToolTip(QStringLiteral("Esc"));
    m_close->setAutoDefault(false);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);
    connect(m_close, &QPushButton::clicked, this, &UpdateHistoryWindow::closeClicked);
    resize(820, 360);
    m_navigator->Init(0);
}

UpdateHistoryWindow::~UpdateHistoryWindow() = default;

void UpdateHistoryWindow::closeClicked()
{
    vessa::GLOBALRESPONSE = m_request == vessa::SelectRecord ? vessa::RequestCancelled : vessa::RequestCompleted;
    accept();
}

void UpdateHistoryWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        closeClicked();
        return;
    }
    // The help of the data-sources window, from which the log is opened.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        ui::Help::open(QStringLiteral("ZrodlaDanych_Brw"));
        return;
    }
    ui::Window::keyPressEvent(event);
}

void WYKONANEAKTUALIZACJE(int mode)
{
    if (!platform::sql::Database::current())
        return;
    UpdateHistoryWindow window(mode, {IniManager, ErrorManager, &vessa::XTOOLTIP});
    window.run();
}

namespace {
const ExportRegistrar historyExport(QStringLiteral("WYKONANEAKTUALIZACJE"), {QStringLiteral("Tryb")}, [](const QStringList &arguments) {
    WYKONANEAKTUALIZACJE(arguments.value(0).trimmed().toInt());
    return QString();
});
} // namespace

} // namespace lusor1
