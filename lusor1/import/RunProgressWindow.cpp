/*
 * Runs a job one unit at a time from inside a modal dialog. runToEnd() starts a zero-interval
 * timer and enters the dialog's event loop; a tick does one step through the run's callbacks and
 * redraws from its state, so clicks and repaints are handled between units. The loop ends in
 * tick(), when a step reports nothing left, or in askToStop(), once the user confirms. An
 * installed loop runner takes the place of both timer and event loop.
 */
#include "RunProgressWindow.h"

#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

namespace lusor1 {

namespace {

RunProgressWindow::LoopRunner &loopRunner()
{
    // One runner for the whole process, empty until setLoopRunner() is called; while it is empty
    // the timer drives.
    static RunProgressWindow::LoopRunner runner;
    return runner;
}

} // namespace

void RunProgressWindow::setLoopRunner(LoopRunner runner) { loopRunner() = std::move(runner); }

RunProgressWindow::RunProgressWindow(RunProgressTexts texts, SteppedRun run, QWidget *parent)
    : QDialog(parent), m_texts(std::move(texts)), m_run(std::move(run))
{
    setWindowTitle(m_texts.title);
    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(m_texts.doneLabel, this), 0, 0);
    m_done = new QLabel(this);
    layout->addWidget(m_done, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("z"), this), 0, 2);
    m_total = new QLabel(this);
    layout->addWidget(m_total, 0, 3);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    layout->addWidget(m_bar, 1, 0, 1, 4);
    layout->addWidget(new QLabel(m_texts.currentLabel, this), 2, 0, 1, 4);
    m_number = new QLabel(this);
    layout->addWidget(m_number, 3, 0, 1, 4);
    m_timer = new QTimer(this);
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &RunProgressWindow::tick);
    showState();
}

void RunProgressWindow::runToEnd()
{
    if (const LoopRunner &runner = loopRunner()) {
        runner(m_run);
        showState();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_timer->start();
    exec();
    m_timer->stop();
    QApplication::restoreOverrideCursor();
}

void RunProgressWindow::tick()
{
    const bool more = m_run.step();
    // Drawn anew at most every kShowEveryMs: a window redrawn after every
    // document costs a short run as much as its documents do.
    if (!more || m_shown.elapsed() >= kShowEveryMs)
        showState();
    if (!more) {
        // Stopped before accept(), so that no step follows the one that reported the end.
        m_timer->stop();
        accept();
    }
}

void RunProgressWindow::showState()
{
    const RunProgressState state = m_run.state();
    m_done->setText(QString::number(state.done));
    m_total->setText(QString::number(state.total));
    m_bar->setValue(state.percent);
    m_number->setText(state.current);
    // Restarting the clock here makes kShowEveryMs count from the last redraw.
    m_shown.start();
}

bool RunProgressWindow::askToStop()
{
    platform::ui::MessageRequest request;
    request.kind = platform::ui::MessageKind::Warning;
    request.caption = QStringLiteral("ZQ-Telvo:  Pytanie");
    request.text = m_texts.stopQuestion;
    request.buttons = platform::ui::splitButtons(platform::ui::kButtonsYesNo);
    request.defaultButton = 2;
    if (platform::ui::Dialogs::instance().message(request) != 1)
        return false;
    m_run.abort();
    m_timer->stop();
    // The base version is called directly, because the override would ask the question again.
    QDialog::reject();
    return true;
}

void RunProgressWindow::reject() { askToStop(); }

void RunProgressWindow::closeEvent(QCloseEvent *event)
{
    event->ignore();
    const RunProgressState state = m_run.state();
    // A finished run closes without a question, and so does an empty one: 0 of 0 passes the test.
    if (m_run.aborted() || state.done >= state.total)
        event->accept();
    else
        askToStop();
}

} // namespace lusor1
