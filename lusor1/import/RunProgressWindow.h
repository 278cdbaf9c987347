#pragma once

#include "platform/sql/Database.h"
#include "platform/ui/SqlGuard.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QString>

#include <functional>

class QLabel;
class QProgressBar;
class QTimer;

namespace lusor1 {

// The texts of a run's progress window.
struct RunProgressTexts {
    QString title;        // "Dekretowanie dokumentów"
    QString doneLabel;    // "Zadekretowano:"
    QString currentLabel; // "Aktualnie dekretowany jest dokument o nr:"
    QString stopQuestion; // asked before the run is stopped
};

// What the window shows of its run.
struct RunProgressState {
    int done = 0;
    int total = 0;
    int percent = 0;
    QString current;
};

// How the window drives its run: the next item (false once there is none),
// stopping, and what to show.
struct SteppedRun {
    std::function<bool()> step;
    std::function<void()> abort;
    std::function<bool()> aborted;
    std::function<RunProgressState()> state;
};

// A window that drives a run one item per timer tick, shows how far it got
// and asks before stopping it.
class RunProgressWindow : public QDialog {
    Q_OBJECT
public:
    RunProgressWindow(RunProgressTexts texts, SteppedRun run, QWidget *parent = nullptr);
    // Runs the window until the run has nothing left or is stopped.
    void runToEnd();
    // Who drives the runs of every such window instead of its timer (none:
    // the timer), such as a program that pauses a run between its units.
    using LoopRunner = std::function<void(const SteppedRun &)>;
    static void setLoopRunner(LoopRunner runner);
    // A request to close: asks, and stops the run on "Tak".
    bool askToStop();
    void tick();

protected:
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void showState();

    RunProgressTexts m_texts;
    SteppedRun m_run;
    QLabel *m_done = nullptr;
    QLabel *m_total = nullptr;
    QLabel *m_number = nullptr;
    QProgressBar *m_bar = nullptr;
    QTimer *m_timer = nullptr;
    QElapsedTimer m_shown; // since the state was last shown
    static constexpr qint64 kShowEveryMs = 50;
};

// The closing work of a run over documents: a failure shows the driver's
// text, but what the database ran short of is only noted in shortage (the
// first of them), for the run's end message to tell once.
template <typename Work>
void closingWork(platform::sql::Database &db, platform::sql::Shortage &shortage, Work &&work,
                 void (*show)(const QString &) = platform::ui::stop)
{
    try {
        std::forward<Work>(work)();
    } catch (const platform::sql::SqlError &e) {
        if (const platform::sql::Shortage found = db.shortage(e)) {
            if (!shortage)
                shortage = found;
        } else {
            platform::ui::showFailure(e, show);
        }
    }
}

} // namespace lusor1
