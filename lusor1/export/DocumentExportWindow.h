#pragma once

#include "platform/ui/Window.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace platform::sql {
class Database;
}

namespace lusor1 {

// The window "Eksport dokumentów do ZQ-NOX": the batch's date, time and name,
// the settlements chosen in the settlements browser, and whether the batch
// stays in the shared database or also goes to a document exchange file.
class DocumentExportWindow : public platform::ui::Window {
    Q_OBJECT
public:
    DocumentExportWindow(platform::sql::Database &db, Services services, QWidget *parent = nullptr);

    QString batchName() const;
    void setBatchName(const QString &name);
    // 0 straight to the trade product's database, 1 also to a file.
    void setMode(int mode);
    void setFileName(const QString &name);
    int chosenCount() const { return m_chosen; }

    void chooseSettlements();
    // Counts the user's marks of the settlements browser.
    void countChosen();
    void clearChoice();
    void chooseFile();
    void execute();

    QLabel *chosenText() const { return m_chosenText; }
    QLineEdit *fileEdit() const { return m_file; }
    // The batch the last run made (0 before one).
    qint64 lastBatch() const { return m_batch; }

private:
    platform::sql::Database &m_db;
    int m_chosen = 0;
    qint64 m_batch = 0;
    QDateEdit *m_date = nullptr;
    QLabel *m_time = nullptr;
    QLineEdit *m_name = nullptr;
    QLabel *m_chosenText = nullptr;
    QRadioButton *m_modes[2] = {};
    QLineEdit *m_file = nullptr;
    QToolButton *m_fileButton = nullptr;
    QLabel *m_waiting = nullptr;
};

void EXPORT_DOKUMENTOW();

} // namespace lusor1
