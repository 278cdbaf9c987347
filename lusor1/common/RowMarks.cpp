#include "RowMarks.h"

#include "Exports.h"

#include "product/ormit/Ormit.h"
#include "product/vessa/Vessa.h"

#include "platform/runtime/Runtime.h"
#include "platform/sql/ConditionCheck.h"
#include "platform/sql/TypedSql.h"
#include "platform/ui/Dialogs.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QIcon>

namespace lusor1 {

namespace {

// The mark procedures take the user's number first.
void callMarks(const QString &procedure, const QVariantList &arguments)
{
    vessa::VAX_XV().call(procedure, QVariantList{vessa::DANE_ID_UZYTKOWNIKA_NR} + arguments);
}

bool isNameCharacter(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// The where text in upper case without the alias A: its declaration (the
// first " A ") and every "A." qualifier become blanks. Quoted values are left
// as they stand: upper-casing them would change what the condition selects,
// and "A." inside a value (a number "FA.12") is no qualifier.
QString withoutAlias(const QString &where)
{
    QString text = where;
    QList<bool> quoted(text.size(), false);
    bool inQuote = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\'')) {
            inQuote = !inQuote;
            quoted[i] = true;
            continue;
        }
        quoted[i] = inQuote;
        if (!inQuote)
            text[i] = text[i].toUpper();
    }
    auto qualifierAt = [&](qsizetype i) {
        return i + 1 < text.size() && !quoted[i] && text[i] == QLatin1Char('A') && text[i + 1] == QLatin1Char('.')
            && (i == 0 || !isNameCharacter(text[i - 1]));
    };
    bool hasQualifier = false;
    for (qsizetype i = 0; i < text.size() && !hasQualifier; ++i)
        hasQualifier = qualifierAt(i);
    if (!hasQualifier)
        return text;
    for (qsizetype i = 0; i + 2 < text.size(); ++i) {
        if (!quoted[i] && text[i] == QLatin1Char(' ') && text[i + 1] == QLatin1Char('A') && text[i + 2] == QLatin1Char(' ')) {
            text[i + 1] = QLatin1Char(' ');
            break;
        }
    }
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (qualifierAt(i)) {
            text[i] = QLatin1Char(' ');
            text[i + 1] = QLatin1Char(' ');
        }
    }
    return text;
}

} // namespace

void ZAZNACZSQL(int browser, qint64 element)
{
    callMarks(QStringLiteral("KB_TlvZaznacz"), {browser, element});
    vessa::VAX_XV().close();
}

void ODZNACZSQL(int browser, qint64 element)
{
    callMarks(QStringLiteral("KB_TlvOdznacz"), {browser, element});
    vessa::VAX_XV().close();
}

void ODZNACZALLSQL(int browser)
{
    callMarks(QStringLiteral("KB_TlvOdznaczAll"), {browser});
    if (platform::runtime::errorCode() != 0)
        platform::ui::stop(platform::runtime::fileErrorMessage());
    vessa::VAX_XV().close();
}

QString markedIconPath() { return QStringLiteral(":/lusor1/boxon_lusor.png"); }
QString unmarkedIconPath() { return QStringLiteral(":/lusor1/boxoff_lusor.png"); }

void DISPLAYZAZNACZONE(QAbstractButton *control, int count, const QString &label)
{
    if (!control)
        return;
    QString clipped = label;
    while (clipped.endsWith(QLatin1Char(' ')))
        clipped.chop(1);
    control->setToolTip(QStringLiteral("Ilość zaznaczonych ") + clipped + QStringLiteral(" : ") + QString::number(count));
    control->setIcon(QIcon(count > 0 ? markedIconPath() : unmarkedIconPath()));
}

void CLOSESQL() { vessa::VAX_XV().close(); }

int LICZBAREKORDOWBROWSERA(int mode, const QString &where)
{
    // The whole condition is used: a cut could end it inside a quoted value or
    // drop a part of it and count the wrong documents.
    const QString condition = withoutAlias(where).trimmed();
    if (mode == 1) {
        if (const QString fault = platform::sql::conditionFault(condition); !fault.isEmpty()) {
            platform::ui::warning(fault);
            return 0;
        }
        QString sql = QStringLiteral("SELECT COUNT(*) FROM IMP_NAG_DOK ");
        if (!condition.isEmpty())
            sql += QStringLiteral("WHERE ") + condition;
        // The condition was typed: it is counted in a read-only scope, and a
        // failure (a write it tried, the time limit, a fault of its text) is a
        // warning that leaves the caller's window as it was.
        vessa::VAX_XV().close();
        platform::runtime::clearError();
        platform::sql::Database *db = platform::sql::Database::current();
        if (!db)
            return 0;
        try {
            if (const QString fault = platform::sql::parsedConditionFault(*db, sql); !fault.isEmpty()) {
                platform::ui::warning(fault);
                return 0;
            }
            platform::sql::ReadOnlyScope readOnly(*db);
            return db->scalar(sql).toInt();
        } catch (const platform::sql::SqlError &e) {
            platform::runtime::setError(platform::runtime::FileSystemError, e.text());
            platform::ui::warning(QStringLiteral("Nie policzono dokumentów. %1").arg(platform::sql::ReadOnlyScope::faultText(*db, e)));
            return 0;
        }
    }
    if (!vessa::VAX_XV().next())
        return 0;
    return int(vessa::VAX_XV().integer(1));
}

platform::ui::BrowseMarks browseMarks(int browser)
{
    platform::ui::BrowseMarks marks;
    marks.userId = vessa::DANE_ID_UZYTKOWNIKA_NR;
    marks.browserId = browser;
    marks.mark = [browser](qint64 element) { ZAZNACZSQL(browser, element); };
    marks.unmark = [browser](qint64 element) { ODZNACZSQL(browser, element); };
    marks.unmarkAll = [browser] { ODZNACZALLSQL(browser); };
    return marks;
}

namespace {

using Args = QStringList;

qint64 number(const Args &a, int i) { return a.value(i).trimmed().toLongLong(); }

const ExportRegistrar exportMark(QStringLiteral("ZAZNACZSQL"), {QStringLiteral("Przeglądarka"), QStringLiteral("Element")},
                                 [](const Args &a) {
                                     ZAZNACZSQL(int(number(a, 0)), number(a, 1));
                                     return QString();
                                 });
const ExportRegistrar exportUnmark(QStringLiteral("ODZNACZSQL"), {QStringLiteral("Przeglądarka"), QStringLiteral("Element")},
                                   [](const Args &a) {
                                       ODZNACZSQL(int(number(a, 0)), number(a, 1));
                                       return QString();
                                   });
const ExportRegistrar exportUnmarkAll(QStringLiteral("ODZNACZALLSQL"), {QStringLiteral("Przeglądarka")},
                                      [](const Args &a) {
                                          ODZNACZALLSQL(int(number(a, 0)));
                                          return QString();
                                      });
// The host has no control to hand over: the counter is shown on a box of its own
// and its tooltip is the answer.
const ExportRegistrar exportDisplay(QStringLiteral("DISPLAYZAZNACZONE"), {QStringLiteral("Liczba"), QStringLiteral("Etykieta")},
                                    [](const Args &a) {
                                        QCheckBox box;
                                        DISPLAYZAZNACZONE(&box, int(number(a, 0)), a.value(1));
                                        return box.toolTip();
                                    });
const ExportRegistrar exportClose(QStringLiteral("CLOSESQL"), [] { CLOSESQL(); });
const ExportRegistrar exportCount(QStringLiteral("LICZBAREKORDOWBROWSERA"),
                                  {QStringLiteral("Tryb"), QStringLiteral("Warunek")}, [](const Args &a) {
                                      return QString::number(LICZBAREKORDOWBROWSERA(int(number(a, 0)), a.value(1)));
                                  });

} // namespace

} // namespace lusor1
