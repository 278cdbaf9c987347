#pragma once

#include <QString>

class QEvent;
class QWidget;

#include <functional>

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
// Called from a window's changeEvent: when the window has just been maximised,
// asks MAKSYMALIZUJ (or the question given) and on 1 or 2 takes the request
// back, the window keeping its size (laid out again on 1).
void askBeforeMaximise(QWidget &window, QEvent *event, const std::function<int()> &question = {});

// One entry of the activity log of the signed-in firm and user.
void LOG_ADD(qint64 id, const QString &action, const QString &category, const QString &text);

// Look-ups of the signed-in firm's data.
// The firm's tax office in force on the day (office 0: the firm's 'US' row with
// the latest start not after the day; otherwise that URZEDY_FIRMY row): what 0
// its id, 1 its name, 2 its e-declaration code. Empty when there is none.
QString USTAL_URZAD_SKARBOWY(int what, int day, int office);
// When the VAT register ("S" or "Z") was last refreshed in the day's month.
QString INFO_AKTUALIZACJA_VAT(const QString &registerType, int day);
// 0 when the signed-in user holds the right, 1 when not.
int SPR_UPRAWNIENIA(const QString &right);

// Texts.
QString ZAMIEN_ZNAK(const QString &text, const QString &from, const QString &to);
// The digits of the text, usable as an SQL number; empty when none is left.
QString OPUSC_ALFANUMERYCZNE(const QString &text);
// The leading part of at most width characters, cut before a separator; the
// whole text when it fits, a hard cut when no separator falls within the width.
QString STRING_CUT(const QString &text, int width, const QString &separator);
// A filter text without record prefixes ("DNV:typ" -> "typ"); quoted texts stay as they are.
QString WYTNIJ_PREFIX(const QString &filter);
QString NAZWA_MIESIACA(int month, int year); // "Styczeń" … "Grudzień"; empty for another month
QString USUN_ZNAKI_STERUJACE(const QString &text);
// The text without the characters a file name may not hold, trimmed.
QString CLEARFORFILENAME(const QString &text);

// Windows.
// The calendar shown at (x, y) on the day (a day number as text); the chosen
// day number as text, the day passed when the user cancels.
QString KALENDARZ(int x, int y, const QString &day);
using CalendarPicker = std::function<QString(int x, int y, const QString &day)>;
void setCalendarPicker(CalendarPicker picker); // an empty picker restores the real calendar
void MAKSYMALIZACJAOFF();
// Mode 1 loads the window's stored sort and splitter values into the data
// library's globals (splitters default to a quarter of the width and half the
// height), mode 2 stores them.
void KONFIGURACJA_OKNA_PUNKTY(int mode, int window, int width, int height);
// An amount entry got the focus by key or click: its text is selected for typing over.
void SELECT_KEYBOARD(const QString &picture);
void SELECT_MOUSELEFT(const QString &picture);

void ORMIT_INIT(platform::ui::ErrorClass *errors, platform::settings::INIClass *settings);
void ORMIT_KILL();

} // namespace ormit
