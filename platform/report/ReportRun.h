#pragma once

#include "Report.h"
#include "ReportTexts.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;

namespace platform::settings {
class INIClass;
}

namespace platform::report {

// How a run ends its output, as the print's settings say.
struct RunSettings {
    QString jobName;
    QString title;                 // the preview's; the layout's title, else the job name, when empty
    bool preview = true;           // the pages go to the preview (else straight to the printer)
    bool pdf = false;              // in preview mode the pages go to the PDF handler instead
    int copies = 1;
    bool collate = true;           // each copy a whole set of pages
    bool askPartialPreview = false; // a cancel with pages made offers to preview them
    bool pageOfPages = false;       // the footers' page count is filled in before output
    int zoomPercent = 120;
    ReportTexts texts;
    settings::INIClass *settings = nullptr; // the preview keeps its window state there
    QString workingFolder; // made the working folder again at the end (a file dialog may have changed it)
};

enum class RunOutcome { Running, Completed, Cancelled, Partial };

class ReportRun;

// The progress window: title, thermometer, user line, percentage line and
// Cancel; Esc acts as Cancel. It drives the run on a timer until the run ends.
class ReportProgressWindow : public QDialog {
    Q_OBJECT
public:
    explicit ReportProgressWindow(ReportRun &run);
    void showPercent(int percent);
    void reject() override; // Esc and the window's close button act as Cancel

private:
    ReportRun &m_run;
    QProgressBar *m_bar = nullptr;
    QLabel *m_percent = nullptr;
};

// One print from start to output, the shape every report of the system shares:
// a progress window feeds the report its entries, 25 per timer tick, with the
// question before cancelling; then the pages go to the preview, the PDF
// handler or the printer with copies. The print gives the steps.
class ReportRun {
public:
    static constexpr int kEntriesPerTick = 25;

    ReportRun(Report &report, RunSettings settings);
    ~ReportRun();

    std::function<void()> open;                 // once, when the progress window opens
    std::function<qsizetype()> entries;         // how many entries the list holds now
    std::function<void(qsizetype entry)> step;  // one entry (0-based)
    std::function<void(RunOutcome outcome)> finish; // the bands after the loop
    std::function<void(const QList<Page> &pages)> pdf; // the PDF handler

    // Runs the print; 1 completed (printed, or printed from the preview), 2 cancelled.
    int exec();

    // The Cancel button: asks, and stops the run on "Yes".
    void requestCancel();
    // One timer tick; false once the loop has ended.
    bool tick();

    RunOutcome outcome() const { return m_outcome; }
    int percent() const { return m_percent; }
    QString percentText() const;
    const RunSettings &settings() const { return m_settings; }
    Report &report() { return m_report; }

private:
    void start();
    int output();

    Report &m_report;
    RunSettings m_settings;
    RunOutcome m_outcome = RunOutcome::Running;
    bool m_opened = false;
    qsizetype m_done = 0;
    qsizetype m_total = 0;
    int m_percent = 0;
    ReportProgressWindow *m_window = nullptr;
};

} // namespace platform::report
