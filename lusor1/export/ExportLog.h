#pragma once

#include "platform/ui/Window.h"

#include <QDateTime>
#include <QList>
#include <QString>

class QPushButton;

namespace platform::sql {
class Database;
}

namespace lusor1 {

class StepLocatorList;

// One row of XV_LOG_EKSPORTU.
struct ExportLogRow {
    qint64 id = 0;
    QDateTime at; // local date and time of the export
    QString user;
    QString file;
};

// The history of one definition in the signed-in firm, oldest first; the
// code is taken without trailing blanks.
QList<ExportLogRow> exportLog(platform::sql::Database &db, const QString &code);

// "Data" and "Czas" as the Polish short forms show them.
QString exportLogDate(const QDateTime &at);
QString exportLogTime(const QDateTime &at);

// The window "Historia eksportów": read only, "Zamknij" (Esc).
class ExportLogWindow : public platform::ui::Window {
    Q_OBJECT
public:
    ExportLogWindow(platform::sql::Database &db, const QString &code, Services services, QWidget *parent = nullptr);

    StepLocatorList *list() const { return m_list; }

private:
    StepLocatorList *m_list = nullptr;
};

// The exported window procedure: the definition's code.
void LOGEKSPORTUDOPLIKU(const QString &code);

} // namespace lusor1
