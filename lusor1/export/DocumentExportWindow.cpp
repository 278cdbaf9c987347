/*
 * Gathers settlements marked in a browser into a named batch that stays in the database or also
 * goes to an exchange file. The window itself holds a count of the marks, while the marks are rows
 * of ZAZNACZENIE, so choosing has to come before execute, which refuses a count of zero. Execute
 * lets a server procedure build the batch and, in file mode, passes its id to DocumentFileExport.
 * Both steps share one transaction, and the batch id is kept for callers after the commit.
 */
#include "DocumentExportWindow.h"

#include "DocumentFileExport.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "lusor1/import/ImportGlobals.h"
#include "lusor1/import/TradeExchangeImport.h"
#include "product/quidel/SettlementPicker.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/text/Date.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

#include <QApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace lusor1 {

namespace {

using platform::sql::SqlError;
using platform::text::Date;

// Shared by the constructor and clearChoice, so the label reads the same before a choice and after
// clearing one.
const QString kNothingChosen = QStringLiteral("Nie wybrano żadnego dokumentu");

} // namespace

DocumentExportWindow::DocumentExportWindow(platform::sql::Database &db, Services services, QWidget *parent)
    : platform::ui::Window(QStringLiteral("Export_dokumentow"), std::move(services), parent), m_db(db)
{
    setWindowTitle(QStringLiteral("Eksport dokumentów do ZQ-NOX"));
    setHelpTopic(QStringLiteral("12_03d_eksport_dokumentow_do_zqnox.htm"));
    auto *layout = new QVBoxLayout(this);
    platform::ui::addHeading(layout, QStringLiteral("Eksport dokumentów do ZQ-NOX"), this);

    auto *batch = new QGroupBox(QStringLiteral("Transakcja"), this);
    auto *form = new QFormLayout(batch);
    m_date = new QDateEdit(QDate::currentDate(), batch);
    m_date->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    m_date->setCalendarPopup(true);
    m_time = new QLabel(batch);
    // The default name copies the date text as the edit shows it now, so the display format must
    // be set before this line. Changing the date later leaves the name as it is.
    m_name = new QLineEdit(QStringLiteral("Transakcja z dnia ") + m_date->text(), batch);
    m_name->setMaxLength(50);
    form->addRow(QStringLiteral("Data:"), m_date);
    form->addRow(QStringLiteral("Czas:"), m_time);
    form->addRow(QStringLiteral("Nazwa:"), m_name);
    layout->addWidget(batch);
    auto showTime = [this] { m_time->setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))); };
    // Fills the label at once instead of leaving it blank until the first tick a second later. The
    // label is for show: execute reads the clock again for the batch's time.
    showTime();
    auto *clock = new QTimer(this);
    connect(clock, &QTimer::timeout, this, showTime);
    clock->start(1000);

    auto *chosen = new QGroupBox(QStringLiteral("Wybrane rozrachunki"), this);
    auto *chosenRow = new QHBoxLayout(chosen);
    m_chosenText = new QLabel(kNothingChosen, chosen);
    auto *choose = new QPushButton(QStringLiteral("Wybierz..."), chosen);
    auto *clear = new QPushButton(QStringLiteral("Wyczyść"), chosen);
    connect(choose, &QPushButton::clicked, this, [this] { chooseSettlements(); });
    connect(clear, &QPushButton::clicked, this, [this] { clearChoice(); });
    chosenRow->addWidget(m_chosenText, 1);
    chosenRow->addWidget(choose);
    chosenRow->addWidget(clear);
    layout->addWidget(chosen);

    m_modes[0] = new QRadioButton(QStringLiteral("Bezpośrednio do systemu ZQ-NOX"), this);
    m_modes[1] = new QRadioButton(QStringLiteral("Do pliku"), this);
    layout->addWidget(m_modes[0]);
    layout->addWidget(m_modes[1]);
    auto *fileRow = new QHBoxLayout;
    m_file = new QLineEdit(this);
    m_file->setMaxLength(300);
    m_file->setMinimumWidth(360);
    m_fileButton = new QToolButton(this);
    m_fileButton->setText(QStringLiteral("..."));
    connect(m_fileButton, &QToolButton::clicked, this, [this] { chooseFile(); });
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(m_fileButton);
    layout->addLayout(fileRow);
    // Watching one button is enough, because the two radio buttons share a parent and Qt unchecks
    // one when the other is checked.
    connect(m_modes[1], &QRadioButton::toggled, this, [this](bool toFile) {
        m_file->setVisible(toFile);
        m_fileButton->setVisible(toFile);
    });
    // The file button starts unchecked, so checking this one makes it send no toggled signal. That
    // is why the file controls are hidden by hand just below.
    m_modes[0]->setChecked(true);
    m_file->hide();
    m_fileButton->hide();

    m_waiting = new QLabel(QStringLiteral("Proszę czekać..."), this);
    m_waiting->hide();
    layout->addWidget(m_waiting);

    auto *buttons = new QHBoxLayout;
    auto *batches = new QPushButton(QStringLiteral("Transakcje"), this);
    auto *run = new QPushButton(QStringLiteral("Wykonaj"), this);
    auto *close = new QPushButton(QStringLiteral("Zamknij"), this);
    // Used by both the button and Ctrl+T. The procedure is looked up by name at each use, and
    // nothing happens when none is registered under it.
    auto openBatches = [] {
        if (const auto *procedure = exports().find(QStringLiteral("IMPORT_DOK")))
            procedure->call({QStringLiteral("1")});
    };
    connect(batches, &QPushButton::clicked, this, openBatches);
    connect(run, &QPushButton::clicked, this, [this] { execute(); });
    connect(close, &QPushButton::clicked, this, [this] { reject(); });
    buttons->addWidget(batches);
    buttons->addStretch();
    buttons->addWidget(run);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    bindKey(QKeySequence(Qt::Key_F10), [this] { execute(); });
    bindKey(QKeySequence(Qt::CTRL | Qt::Key_T), openBatches);
}

QString DocumentExportWindow::batchName() const { return m_name->text(); }
void DocumentExportWindow::setBatchName(const QString &name) { m_name->setText(name); }
// Any value other than 1 selects the direct mode. The toggled handler from the constructor then
// shows or hides the file controls.
void DocumentExportWindow::setMode(int mode) { m_modes[mode == 1 ? 1 : 0]->setChecked(true); }
void DocumentExportWindow::setFileName(const QString &name) { m_file->setText(name); }

// Marks are kept per user and per browser, so both ids are needed to leave out other users' marks
// and those of other lists. A database error is not caught here; chooseSettlements guards the
// call.
void DocumentExportWindow::countChosen()
{
    m_chosen = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM ZAZNACZENIE WHERE ID_UZYTKOWNIKA = ? AND ID_BROWSERA = ?"),
                           {vessa::DANE_ID_UZYTKOWNIKA_NR, quidel::kSettlementsForExport})
                   .toInt();
    m_chosenText->setText(QStringLiteral("Ilość wybranych dokumentów: %1").arg(m_chosen));
}

void DocumentExportWindow::chooseSettlements()
{
    // A zero answer leaves the earlier count and its text standing.
    if (quidel::QUIDEL(QStringLiteral("1"), QString::number(vessa::DANE_ID_FIRMY)) == 0)
        return;
    platform::ui::sqlGuard(
        [&] {
            countChosen();
        },
        platform::ui::warning);
}

void DocumentExportWindow::clearChoice()
{
    // Resets just the window's count, which is enough for execute to refuse. The rows in
    // ZAZNACZENIE are not touched, so a later countChosen counts them again.
    m_chosen = 0;
    m_chosenText->setText(kNothingChosen);
}

void DocumentExportWindow::chooseFile()
{
    QString chosen = platform::ui::Dialogs::instance().file(
        {platform::ui::FileRequest::Save, QStringLiteral("Zapisz plik jako"), m_file->text(), QStringLiteral("Pliki wymiany (*.exv)")});
    // An empty answer keeps the path already in the field.
    if (chosen.isEmpty())
        return;
    // The test ignores case: "lista" becomes "lista.exv", while "LISTA.EXV" stays as it is. A path
    // typed straight into the field does not pass through here.
    if (!chosen.endsWith(QLatin1String(".exv"), Qt::CaseInsensitive))
        chosen += QStringLiteral(".exv");
    m_file->setText(chosen);
}

// The question and the checks run before the transaction opens, so a refusal has nothing to undo.
void DocumentExportWindow::execute()
{
    if (!platform::ui::askYes(QStringLiteral("Czy chcesz wykonać eksport wybranych rozrachunków?")))
        return;
    if (m_chosen == 0) {
        platform::ui::information(QStringLiteral("Proszę wybrać dokumenty."));
        return;
    }
    const bool toFile = m_modes[1]->isChecked();
    const QString file = m_file->text().trimmed();
    if (toFile && file.isEmpty()) {
        platform::ui::information(QStringLiteral("Proszę wybrać ścieżkę do pliku."));
        m_fileButton->setFocus();
        return;
    }
    // The batch, its context and the file are one unit of work: a file that
    // cannot be written leaves no batch behind.
    qint64 batch = 0;
    // Kept apart from the guard's result because the file writer reports its own failures and
    // answers false instead of throwing. The guard alone would take that for success.
    bool done = false;
    if (!platform::ui::sqlGuard(
            [&] {
                platform::sql::Transaction work(m_db);
                {
                    m_waiting->show();
                    QApplication::setOverrideCursor(Qt::WaitCursor);
                    // The guard restores the cursor and hides the label even when the procedure
                    // throws. The enclosing block ends it before the file export opens its own
                    // progress window.
                    const auto restore = qScopeGuard([this] {
                        QApplication::restoreOverrideCursor();
                        m_waiting->hide();
                    });
                    const auto rows = m_db.call(QStringLiteral("SX_EKSPORT_DOKUMENTOW"),
                                                {vessa::DANE_ID_FIRMY, vessa::DANE_ID_UZYTKOWNIKA_NR, batchName(), Date::fromQDate(m_date->date()),
                                                 platform::text::Time::fromQTime(QTime::currentTime())});
                    // The procedure answers with the new batch's id in the first column of its
                    // first row.
                    batch = rows.value(0, 0).toLongLong();
                }
                if (toFile) {
                    // Must run before the file is written: KONTEKST is one of the fields copied
                    // from TRANSAKCJA, so the file would otherwise carry the old value.
                    m_db.exec(QStringLiteral("UPDATE TRANSAKCJA SET KONTEKST = ? WHERE ID_TRANSAKCJI = ?"), {int(ContextExportedToFile), batch});
                    const auto progress = newProgressWindow(QStringLiteral("EKSPORT_DOK_TEKST"));
                    done = DocumentFileExport(m_db, *progress, GLO_HASLO_PLIKU_WYMIANY).write(file, batch);
                } else {
                    done = true;
                }
                // Without the commit the batch and its context are dropped when the transaction
                // object goes out of scope.
                if (done)
                    work.commit();
            },
            platform::ui::warning))
        return;
    if (!done)
        return;
    // Set only after the commit, so a failed run leaves lastBatch at the previous successful one.
    m_batch = batch;
    platform::ui::information(QStringLiteral("Operacja została wykonana."));
}

void EXPORT_DOKUMENTOW()
{
    // With no firm selected there is nothing to export for, so the window does not open.
    if (vessa::DANE_ID_FIRMY == 0)
        return;
    DocumentExportWindow window(db(), windowServices());
    window.run();
}

namespace {
// Registers the procedure under its name while static objects are built, before any window can
// look it up.
const ExportRegistrar exportDocuments(QStringLiteral("EXPORT_DOKUMENTOW"), [] { EXPORT_DOKUMENTOW(); });
} // namespace

} // namespace lusor1
