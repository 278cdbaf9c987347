#pragma once

#include "platform/ui/Window.h"

#include <QList>

class QLabel;
class QLineEdit;
class QProgressBar;

namespace platform::sql {
class Database;
}

namespace lusor1 {

// One field of the DBF exchange file: C text, D date, N number, L logical.
struct ZirmField {
    const char *name;
    char type;
    int width;
    int decimals;
    const char *column; // of the view VLUSOREKSPORTZIRM; empty for OBROT_NP
};

// The 57 fields of the file in their order.
const QList<ZirmField> &zirmFields();

// The last file name: the window's proposal and the name the file is written
// under; kept while the library stays loaded.
QString &zirmLastFileName();

// The progress of a generation: the counter "written/total" and the bar.
class ZirmProgress {
public:
    virtual ~ZirmProgress() = default;
    virtual void setPrompt(const QString &text) = 0;
    virtual void setTotal(int total) = 0;
    virtual void setWritten(int written, int total) = 0;
};

// Writes the rows of an import transaction into the DBF file under the last
// file name: a temporary file beside it, renamed over it once whole. A failure
// is shown in a warning with the system's reason and leaves no file of this
// run behind; true when the file was written, and then the completion message
// with the number of records was shown.
bool GenerujPlikWymianyDbf(platform::sql::Database &db, qint64 transaction, qint64 source, ZirmProgress *progress = nullptr);

// The window "Eksport do Zirm": the file name and "Zatwierdź"; it stays open
// after a generation, so the file can be written again.
class ZirmExportWindow : public platform::ui::Window {
    Q_OBJECT
public:
    ZirmExportWindow(platform::sql::Database &db, qint64 transaction, qint64 source, Services services,
                     QWidget *parent = nullptr);

    QLineEdit *fileEntry() const { return m_file; }
    void chooseFile();
    // True when a file was written; an existing file is replaced only when
    // the user agreed (here, or in the save dialog that chose it).
    bool confirm();

private:
    platform::sql::Database &m_db;
    qint64 m_transaction;
    qint64 m_source;
    QLineEdit *m_file = nullptr;
    QString m_replaceAgreed; // the name whose replacement the save dialog confirmed
};

// The exported window procedure: transaction id, data-source id. A
// transaction without an existing data source is refused before the window.
void EKSPORTDOZIRMDOS(qint64 transaction, qint64 source);

} // namespace lusor1
