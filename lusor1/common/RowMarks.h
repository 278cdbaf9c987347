#pragma once

#include "platform/ui/SqlBrowseModel.h"

#include <QString>

class QAbstractButton;

// Row marks of the browsers, kept on the server in ZAZNACZENIE for the
// signed-in user, and the shared result view's helpers around them.
namespace lusor1 {

// Browser id of the buffered documents.
inline constexpr int kImportBufferBrowser = 1001;
// Browser id of the posting schemas' texts of other writers.
inline constexpr int kTextWritersBrowser = 1002;

// Mark and unmark one element; failures are not reported.
void ZAZNACZSQL(int browser, qint64 element);
void ODZNACZSQL(int browser, qint64 element);
// Removes every mark of the user in the browser; a failure shows the stop window.
void ODZNACZALLSQL(int browser);
// The marks counter on an icon-only check box: its tooltip and a ticked or empty box.
void DISPLAYZAZNACZONE(QAbstractButton *control, int count, const QString &label);
// Closes this thread's VAX_XV.
void CLOSESQL();
// Mode 1 counts the buffered documents that satisfy the where text (written
// with the alias "A."); any other mode reads the count of the statement the
// caller has just sent. A where text that is not one expression (see
// platform::sql::conditionFault) is refused with a warning; nothing is sent and
// the count is 0. The count is read in a platform::sql::ReadOnlyScope; when the
// database refuses it, the reason is a warning in Polish and the count is 0.
int LICZBAREKORDOWBROWSERA(int mode, const QString &where);

// Resource paths of the two box icons.
QString markedIconPath();   // "~boxon_lusor.ico"
QString unmarkedIconPath(); // "~boxoff_lusor.ico"

// The marks column of a browse list, set and cleared through the services above.
platform::ui::BrowseMarks browseMarks(int browser);

} // namespace lusor1
