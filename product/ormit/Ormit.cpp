/*
 * Sends SQL text through vessa's result views, shows messages, writes the activity log and lets a
 * window take back a maximise. The EXEC functions each run on a view of their own and leave the
 * reading to the caller. FUNCVAY and FUNCVAZ share a view with EXECVAY and EXECVAZ and close it
 * after the first value, so they must not be called while rows of that view are still being read.
 */
#include "Ormit.h"

#include "product/SiblingLog.h"
#include "product/vessa/Vessa.h"

#include "platform/runtime/Runtime.h"
#include "platform/sql/Database.h"
#include "platform/text/Date.h"
#include "platform/ui/Dialogs.h"

#include <QEvent>
#include <QWindowStateChangeEvent>
#include <QLayout>
#include <QWidget>

namespace ormit {

using platform::sql::Database;
using platform::sql::SqlError;

void EXECVAX(const QString &sql) { vessa::VAX_XV().exec(sql); }
void EXECVAY(const QString &sql) { vessa::VAY_XV().exec(sql); }
void EXECVAZ(const QString &sql) { vessa::VAZ_XV().exec(sql); }
void EXECSQL(const QString &sql) { vessa::ZAPYTANIESQL().exec(sql); }
void EXECSQL1(const QString &sql) { vessa::ZAPYTANIESQL1().exec(sql); }

namespace {
QString firstValue(platform::sql::ResultView &view, const QString &sql)
{
    if (!view.exec(sql))
        return {};
    QString result;
    if (view.next())
        result = view.text(1);
    view.close();
    // Reached only after a successful statement, so finding no row does not count as an error; a
    // failed one has returned above without clearing anything.
    platform::runtime::clearError();
    return result;
}
} // namespace

QString FUNCVAY(const QString &sql) { return firstValue(vessa::VAY_XV(), sql); }
QString FUNCVAZ(const QString &sql) { return firstValue(vessa::VAZ_XV(), sql); }

void MSG_INF(const QString &text) { platform::ui::information(text); }
void MSG_OST(const QString &text) { platform::ui::warning(text); }

// As 0 is neither 1 nor 2, askBeforeMaximise lets the maximise stand when no question is given.
int MAKSYMALIZUJ() { return 0; }

void LOG_ADD(qint64 id, const QString &action, const QString &category, const QString &text)
{
    Database *db = Database::current();
    if (!db)
        return;
    try {
        // Texts are cut to fixed lengths before the insert: the action "DODAJ" is logged as "D".
        db->exec(QStringLiteral("INSERT INTO LOG_OPERACJI (ID_FIRMY, ID_LATA_OBROT, ID_UZYTKOWNIKA, DATA, CZAS, ID_OBIEKTU, "
                                "AKCJA, KATEGORIA, OPIS) VALUES (?,?,?,?,?,?,?,?,?)"),
                 {vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE, vessa::DANE_ID_UZYTKOWNIKA_NR,
                  platform::text::Date::today(), platform::text::Time::now(), id, action.left(1), category.left(10),
                  text.left(500)});
        platform::runtime::clearError();
    } catch (const SqlError &e) {
        // A failed entry does not throw; the caller learns of it only from the runtime's error.
        platform::runtime::setError(platform::runtime::FileSystemError, e.text());
    }
}

void ORMIT_INIT(platform::ui::ErrorClass *errors, platform::settings::INIClass *settings)
{
    product::recordSiblingCall(QStringLiteral("ORMIT:INIT"), errors, settings);
}

void ORMIT_KILL() { product::recordSiblingCall(QStringLiteral("ORMIT:KILL")); }

} // namespace ormit

namespace ormit {

void askBeforeMaximise(QWidget &window, QEvent *event, const std::function<int()> &question)
{
    if (event->type() != QEvent::WindowStateChange || !window.isMaximized())
        return;
    // The event holds the state before the change. A window that was maximised already is not
    // being maximised now, so nothing is asked.
    const Qt::WindowStates before = static_cast<QWindowStateChangeEvent *>(event)->oldState();
    if (before & Qt::WindowMaximized)
        return;
    const int answer = question ? question() : MAKSYMALIZUJ();
    if (answer != 1 && answer != 2)
        return;
    // Setting the old state brings another state change, but the window is no longer maximised
    // then, so the first test ends it without a second question.
    window.setWindowState(before);
    if (answer == 1 && window.layout())
        window.layout()->activate();
}

} // namespace ormit
