#pragma once

#include "support/ScriptedDialogs.h"

#include "platform/sql/Database.h"
#include "platform/ui/BrowseList.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace testsupport {

// Key presses as the keyboard gives them, Polish letters too.
inline void typeKeys(QWidget *widget, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
}

// What the column a list is sorted by holds, as typing searches it.
enum class SortedBy { Text, Number, Date };

// Letters, digits, a date and Polish letters typed into the list as it is
// sorted now, each in a unit of work: no message, the unit goes on, and the
// list moves only where the text reads as a value of the sorted column
// (letters are never kept where numbers or dates are sorted).
inline void expectQuietTyping(platform::ui::BrowseList *list, platform::sql::Database &db, SortedBy sorted)
{
    const int rows = list->model()->rowCount();
    ASSERT_GT(rows, 1) << "the list needs rows to move between";
    for (const QString &typed : {QStringLiteral("BP"), QStringLiteral("12"), QStringLiteral("15-03-2013"), QStringLiteral("Łą")}) {
        SCOPED_TRACE(typed.toStdString());
        QTest::keyClick(list, Qt::Key_End); // another key starts a new search
        list->setCurrentRowNumber(rows - 1);
        const qint64 before = list->currentId();
        const qsizetype shown = dialogs().shown().size();
        platform::sql::Transaction unit(db);
        typeKeys(list, typed);
        QCoreApplication::processEvents();
        EXPECT_EQ(dialogs().shown().size(), shown) << dialogs().shownTexts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT 1")).toInt(), 1) << "the unit of work goes on";
        unit.commit();
        const bool letters = typed.front().isLetter();
        const bool reads = sorted == SortedBy::Text || (sorted == SortedBy::Number && typed == QLatin1String("12"))
            || (sorted == SortedBy::Date && typed == QLatin1String("15-03-2013"));
        if (!reads && letters)
            EXPECT_EQ(list->currentId(), before);
        if (letters && sorted != SortedBy::Text)
            EXPECT_EQ(list->locatorText(), QString());
        EXPECT_GE(list->currentRowNumber(), 0);
    }
}

} // namespace testsupport
