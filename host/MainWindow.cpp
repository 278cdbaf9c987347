/*
 * Turns the menu table into the visible main window: a group becomes a submenu, an entry an
 * action, and choosing it runs openMenuEntry and shows the text that comes back, if there is one.
 * The constructor copies the firm, year, period and user from the session's globals into the title
 * and the centre panel, so these must be filled in before the window is built; a later change of
 * them does not reach the labels. The database text is read once in the same way.
 */
#include "MainWindow.h"

#include "ProcedureMenu.h"

#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/text/Date.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>

namespace host {

namespace {

// A menu entry: the window's title ("&" kept as text), the procedure's name as
// its tooltip. A procedure that no library exports yet stays greyed out.
void addEntry(QMenu *menu, const MenuEntry &entry, MainWindow *window, std::function<void(const MenuEntry &)> open)
{
    QString text = entry.title;
    // QAction takes a single "&" as the mark of a shortcut letter, so "A & B" has to be passed as
    // "A && B" to show as written.
    text.replace(QLatin1Char('&'), QLatin1String("&&"));
    // The lambda holds its own copy of the entry and does not depend on the caller's loop
    // variable. With the window as context, the connection ends when the window is destroyed.
    QAction *action = menu->addAction(text, window, [open, entry] { open(entry); });
    action->setObjectName(entry.procedure);
    const bool exported = findExport(entry.procedure) != nullptr;
    action->setEnabled(exported);
    action->setToolTip(exported ? entry.procedure : QStringLiteral("%1 – jeszcze niedostępna").arg(entry.procedure));
}

} // namespace

// The error object is kept by reference and used on later menu choices, so it must outlive the
// window.
MainWindow::MainWindow(platform::ui::ErrorClass &errors, QWidget *parent) : QMainWindow(parent), m_errors(errors)
{
    setObjectName(QStringLiteral("ZqTelvoMain"));
    // Both values go into one arg() call, so a firm name that happens to contain "%2" is not
    // itself substituted.
    setWindowTitle(QStringLiteral("ZQ-Telvo – %1 – rok obrotowy %2").arg(vessa::DANE_NAZWA_FIRMY, vessa::DANE_LATA_OBROT_NAZWA));

    QMenu *program = menuBar()->addMenu(QStringLiteral("&Program"));
    program->addAction(QStringLiteral("&Zakończ"), QKeySequence::Quit, this, &QWidget::close);

    QMenu *ledger = menuBar()->addMenu(QStringLiteral("&Księgowanie"));
    QMenu *vat = menuBar()->addMenu(QStringLiteral("&Deklaracje VAT"));
    for (const MenuGroup &group : menuGroups()) {
        // A group of another library than lusor1 lands under the VAT menu, so a third library
        // would need its own branch here.
        QMenu *menu = (group.library == QLatin1String("lusor1") ? ledger : vat)->addMenu(group.title);
        // QMenu hides the tooltips of its actions unless told otherwise; without this the
        // procedure names would not show.
        menu->setToolTipsVisible(true);
        for (const MenuEntry &entry : group.entries)
            addEntry(menu, entry, this, [this](const MenuEntry &chosen) { open(chosen); });
    }

    QMenu *help = menuBar()->addMenu(QStringLiteral("Pomo&c"));
    help->addAction(QStringLiteral("&O programie"), this, [] {
        platform::ui::information(QStringLiteral("ZQ-Telvo|Księgowanie dokumentów z innych programów i deklaracje VAT."));
    });

    auto *panel = new QLabel(this);
    panel->setAlignment(Qt::AlignCenter);
    panel->setText(QStringLiteral("<h2>%1</h2><p>Rok obrotowy %2 (%3 – %4)</p><p>Użytkownik: %5</p>"
                                  "<p style='color:gray'>Procedury otwiera się z menu Księgowanie i Deklaracje VAT.</p>")
                       .arg(vessa::DANE_NAZWA_FIRMY.toHtmlEscaped(), vessa::DANE_LATA_OBROT_NAZWA.toHtmlEscaped(),
                            platform::text::Date::toQDate(vessa::DANE_POCZATEK_ROKU).toString(QStringLiteral("dd-MM-yyyy")),
                            platform::text::Date::toQDate(vessa::DANE_KONIEC_ROKU).toString(QStringLiteral("dd-MM-yyyy")),
                            vessa::DANE_ID_UZYT.toHtmlEscaped()));
    setCentralWidget(panel);

    // A permanent widget: the hints of the menu entries take the status bar's
    // message, not this.
    auto *database = new QLabel(databaseText(), this);
    database->setObjectName(QStringLiteral("databaseLabel"));
    statusBar()->addPermanentWidget(database);
    resize(900, 600);
}

QString MainWindow::databaseText()
{
    const platform::sql::Database *db = platform::sql::Database::current();
    // With no current database the SQLite text is used too, which keeps db->schema() below from
    // being called on a null pointer.
    if (!db || db->isSqlite())
        return QStringLiteral("Baza SQLite: %1").arg(vessa::GGG_BAZA);
    const QString server = vessa::GGG_SERWER.isEmpty() ? QStringLiteral("localhost") : vessa::GGG_SERWER;
    return QStringLiteral("Serwer PostgreSQL: %1, baza %2, schemat %3").arg(server, vessa::GGG_BAZA, db->schema());
}

void MainWindow::open(const MenuEntry &entry)
{
    // Only what the procedure has for the user: a status code or a value it
    // answers its caller with means nothing in a box of its own.
    const QString told = openMenuEntry(entry, m_errors);
    if (!told.isEmpty())
        platform::ui::information(QStringLiteral("%1:|%2").arg(entry.title, told));
}

} // namespace host
