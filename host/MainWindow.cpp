#include "MainWindow.h"

#include "ProcedureMenu.h"

#include "product/vessa/Vessa.h"

#include "platform/text/Date.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>

namespace host {

MainWindow::MainWindow(platform::ui::ErrorClass &errors, QWidget *parent) : QMainWindow(parent), m_errors(errors)
{
    setObjectName(QStringLiteral("ZqTelvoMain"));
    setWindowTitle(QStringLiteral("ZQ-Telvo – %1 – rok obrotowy %2").arg(vessa::DANE_NAZWA_FIRMY, vessa::DANE_LATA_OBROT_NAZWA));

    QMenu *program = menuBar()->addMenu(QStringLiteral("&Program"));
    program->addAction(QStringLiteral("&Zakończ"), QKeySequence::Quit, this, &QWidget::close);

    QMenu *ledger = menuBar()->addMenu(QStringLiteral("&Księgowanie"));
    QMenu *vat = menuBar()->addMenu(QStringLiteral("&Deklaracje VAT"));
    for (const MenuGroup &group : menuGroups()) {
        QMenu *menu = (group.library == QLatin1String("lusor1") ? ledger : vat)->addMenu(group.title);
        for (const QString &procedure : group.procedures)
            menu->addAction(procedure, this, [this, procedure] { open(procedure); });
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
                            platform::text::Date::toQDate(vessa::DANE_POCZATEK_ROKU).toString(QStringLiteral("dd.MM.yyyy")),
                            platform::text::Date::toQDate(vessa::DANE_KONIEC_ROKU).toString(QStringLiteral("dd.MM.yyyy")),
                            vessa::DANE_ID_UZYT.toHtmlEscaped()));
    setCentralWidget(panel);
    statusBar()->showMessage(QStringLiteral("Baza: %1").arg(vessa::GGG_SERWER.isEmpty()
                                                                 ? vessa::GGG_BAZA
                                                                 : vessa::GGG_SERWER + QLatin1Char('/') + vessa::GGG_BAZA));
    resize(900, 600);
}

void MainWindow::open(const QString &procedure)
{
    const QString result = openProcedure(procedure, m_errors);
    if (!result.isEmpty())
        platform::ui::information(QStringLiteral("%1:|%2").arg(procedure, result));
}

} // namespace host
