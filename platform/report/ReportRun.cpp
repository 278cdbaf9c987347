/*
 * Runs one print from the font check to the output. exec() opens the progress window, whose timer
 * calls tick() until the outcome is no longer Running; tick() sets Completed when the entries run
 * out, and requestCancel() sets Cancelled or Partial. After the window closes, the finish step
 * runs, the last page is ended and output() picks the destination from the outcome and the
 * settings.
 */
#include "ReportRun.h"

#include "ReportFonts.h"
#include "ReportOutput.h"

#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace platform::report {

ReportProgressWindow::ReportProgressWindow(ReportRun &run) : QDialog(nullptr), m_run(run)
{
    const ReportTexts &texts = run.settings().texts;
    setWindowTitle(run.settings().preview ? texts.progressTitlePreview : texts.progressTitlePrint);
    auto *layout = new QVBoxLayout(this);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    auto *user = new QLabel(texts.progressUser, this);
    m_percent = new QLabel(run.percentText(), this);
    m_percent->setAlignment(Qt::AlignHCenter);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    layout->addWidget(m_bar);
    layout->addWidget(user);
    layout->addWidget(m_percent);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    setMinimumWidth(320);
    connect(cancel, &QPushButton::clicked, this, [this] { m_run.requestCancel(); });

    auto *timer = new QTimer(this);
    // A zero interval fires whenever the event loop has nothing else to do, so repaints and clicks
    // on Cancel are handled between batches.
    timer->setInterval(0);
    connect(timer, &QTimer::timeout, this, [this, timer] {
        if (!m_run.tick()) {
            timer->stop();
            accept();
        }
    });
    timer->start();
}

// percentText() reads the run's own percentage, so tick() stores the new value before calling
// this.
void ReportProgressWindow::showPercent(int percent)
{
    if (m_bar->value() == percent)
        return;
    m_bar->setValue(percent);
    m_percent->setText(m_run.percentText());
}

// Does not close the window: the outcome is recorded, and the next tick() returns false, which
// leads to accept(). If the user declines the question, the run goes on.
void ReportProgressWindow::reject()
{
    m_run.requestCancel();
}

ReportRun::ReportRun(Report &report, RunSettings settings) : m_report(report), m_settings(std::move(settings)) {}

ReportRun::~ReportRun() = default;

QString ReportRun::percentText() const
{
    // Padded to three characters, so 7 takes the same number of places as 100.
    return QStringLiteral("%1").arg(m_percent, 3) + m_settings.texts.progressPercent;
}

void ReportRun::start()
{
    m_opened = true;
    m_done = 0;
    // The total is taken before the open step: entries it adds are walked but not counted.
    m_total = entries ? entries() : 0;
    if (open)
        open();
}

// Completion shows one step after the last entry: with exactly 25 entries the first tick walks
// them all and the second finds no 26th.
bool ReportRun::tick()
{
    if (!m_opened)
        start();
    for (int i = 0; i < kEntriesPerTick && m_outcome == RunOutcome::Running; ++i) {
        ++m_done;
        // The count is asked for again at each entry, so entries added during the run are walked
        // too.
        if (m_done > (entries ? entries() : 0)) {
            m_outcome = RunOutcome::Completed;
            break;
        }
        if (step)
            step(m_done - 1);
        if (m_total > 0 && m_percent < 100) {
            // Integer division rounds down: 25 of 200 entries show 12. The cap matters when the
            // list has outgrown the total: entry 11 with a total of 10 would give 110.
            const int percent = int(qMin<qsizetype>(100, m_done * 100 / m_total));
            if (percent != m_percent) {
                m_percent = percent;
                if (m_window)
                    m_window->showPercent(percent);
            }
        }
    }
    return m_outcome == RunOutcome::Running;
}

// Does nothing once the run has ended. Any answer but the first button leaves the run going.
void ReportRun::requestCancel()
{
    if (m_outcome != RunOutcome::Running)
        return;
    const ReportTexts &texts = m_settings.texts;
    using ui::MessageKind;
    const int answer = ui::Dialogs::instance().message(
        {MessageKind::Question, texts.cancelTitle, texts.cancelText, ui::splitButtons(texts.buttonYesNo), 2});
    if (answer != 1)
        return;
    // The second question comes only in preview mode with pages already made. Button 1 keeps those
    // pages as a partial result, 3 goes back to the run, and anything else cancels.
    if (m_settings.askPartialPreview && m_settings.preview && m_report.hasOutput()) {
        const int partial = ui::Dialogs::instance().message(
            {MessageKind::Question, texts.partialTitle, texts.partialText, ui::splitButtons(texts.buttonYesNoIgnore), 2});
        if (partial == 3)
            return;
        m_outcome = partial == 1 ? RunOutcome::Partial : RunOutcome::Cancelled;
        return;
    }
    m_outcome = RunOutcome::Cancelled;
}

// With faces missing it returns 2 before the window opens, so none of the print's steps is called.
int ReportRun::exec()
{
    // Drawn with other faces, the forms' texts leave their cells: no print rather than a wrong one.
    if (const QString missing = missingReportFontsMessage(); !missing.isEmpty()) {
        ui::warning(missing);
        return 2;
    }
    {
        ReportProgressWindow window(*this);
        m_window = &window;
        window.exec();
        // The window is about to be destroyed; tick() checks this pointer before showing a
        // percentage.
        m_window = nullptr;
    }
    // Called after a cancel too, with the outcome for the print to act on. It may still add bands,
    // so it comes before the page is ended and output() looks for pages.
    if (finish)
        finish(m_outcome);
    m_report.endPage();
    const int response = output();
    const QString &folder = m_settings.workingFolder;
    // Canonical paths resolve links and "..", so two spellings of the same folder don't cause a
    // change.
    if (!folder.trimmed().isEmpty()
        && QDir::current().canonicalPath().compare(QDir(folder).canonicalPath(), Qt::CaseInsensitive) != 0)
        QDir::setCurrent(folder);
    return response;
}

int ReportRun::output()
{
    constexpr int completed = 1;
    constexpr int cancelled = 2;
    if (m_outcome != RunOutcome::Completed && m_outcome != RunOutcome::Partial)
        return cancelled; // nothing is shown or printed after a cancel
    const ReportTexts &texts = m_settings.texts;
    if (!m_report.hasOutput()) {
        const bool preview = m_settings.preview;
        ui::Dialogs::instance().message({ui::MessageKind::Information,
                                         preview ? texts.nothingToPreviewTitle : texts.nothingToPrintTitle,
                                         preview ? texts.nothingToPreviewText : texts.nothingToPrintText,
                                         ui::splitButtons(texts.buttonOk), 1});
        return cancelled;
    }
    // Has to come before the pages are handed to any destination, as they carry the page count in
    // their footers.
    if (m_settings.pageOfPages)
        m_report.assignPageOfPages();
    const QList<Page> &pages = m_report.pages();
    const QString job = m_settings.jobName.isEmpty() ? m_report.layout().jobName : m_settings.jobName;
    if (m_settings.preview) {
        // Returns 2 although the handler got the pages, because 1 is kept for pages that went to
        // the printer.
        if (m_settings.pdf && pdf) {
            pdf(pages);
            return cancelled;
        }
        const QString title = !m_settings.title.isEmpty()           ? m_settings.title
                              : !m_report.layout().title.isEmpty() ? m_report.layout().title
                                                                   : job;
        // True means the user chose to print from the preview, so control falls through to the
        // same printing call that is used without one.
        if (!previewPages(pages, title, m_settings.zoomPercent, m_settings.settings))
            return cancelled;
    }
    return printPages(pages, job, m_settings.copies, m_settings.collate) ? completed : cancelled;
}

} // namespace platform::report
