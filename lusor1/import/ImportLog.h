#pragma once

#include "platform/ui/Window.h"

class QCheckBox;
class QPlainTextEdit;

namespace platform::ui {
class BrowseList;
}

namespace lusor1 {

// The name the log is saved under: ".log" appended when the name holds it
// nowhere, "log_importu.log" for an empty name.
QString importLogFileName(const QString &chosen);

// The window "Informacje z procesu importu": the firm's rows of the import
// log, their print, and on closing, when asked, the log saved as a text file.
// The rows of one transfer into the ledger (its run's key), or those of the
// imports, which belong to no transfer. Below the list, the database's own
// text of the current row's refusal, where the row keeps one.
class ImportLogWindow : public platform::ui::Window {
    Q_OBJECT
public:
    explicit ImportLogWindow(Services services, qint64 transferRun = 0, QWidget *parent = nullptr);

    platform::ui::BrowseList *logList() const { return m_list; }
    QCheckBox *saveBox() const { return m_save; }
    QPlainTextEdit *detailField() const { return m_detail; }

    void printClicked();
    void closeClicked();
    // Writes the log to the file; false (and the user told why) when it could not be written.
    bool saveTo(const QString &fileName);

private:
    qint64 m_run = 0;
    void showDetail();

    platform::ui::BrowseList *m_list = nullptr;
    QPlainTextEdit *m_detail = nullptr;
    QCheckBox *m_save = nullptr;
};

void LOGIMPORTU();

} // namespace lusor1
