#pragma once

#include <QString>

namespace platform::settings {
class INIClass;
}
namespace platform::ui {
class ErrorClass;
}

// The function library: SQL text sent to the database with the rows read back
// through the data library's result views, message boxes and the activity log.
// After each SQL operation the runtime's error code tells whether it failed
// and the runtime's file-error message holds the driver's text.
namespace ormit {

void EXECVAX(const QString &sql); // rows from vessa::VAX_XV()
void EXECVAY(const QString &sql); // rows from vessa::VAY_XV()
void EXECVAZ(const QString &sql); // rows from vessa::VAZ_XV(); long statements and texts
void EXECSQL(const QString &sql); // first row from vessa::ZAPYTANIESQL()
void EXECSQL1(const QString &sql); // rows kept in vessa::ZAPYTANIESQL1(); other views stay readable
// First column of the first row; empty when there is none or the statement fails.
QString FUNCVAY(const QString &sql);
QString FUNCVAZ(const QString &sql);

void MSG_INF(const QString &text); // "ZQ-Telvo: Informacja"
void MSG_OST(const QString &text); // "ZQ-Telvo: Ostrzeżenie"

// Asked when a window is about to be maximised: 1 = the window lays itself out
// again, 2 = the event is dropped, anything else = the normal maximise.
int MAKSYMALIZUJ();

// One entry of the activity log of the signed-in firm and user.
void LOG_ADD(qint64 id, const QString &action, const QString &category, const QString &text);

void ORMIT_INIT(platform::ui::ErrorClass *errors, platform::settings::INIClass *settings);
void ORMIT_KILL();

} // namespace ormit
