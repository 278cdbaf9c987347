#pragma once

#include "lusor1/common/CountTexts.h"

#include "platform/sql/Database.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace lusor1 {

// What a run over documents (a posting run, a transfer) knows of a unit of
// work broken off from outside rather than refused for one of its documents:
// the server broke it off for another user's work at the same moment (a
// deadlock it found, a serialization failure) or ended the run's connection.
// Nothing of the unit stays, and the run takes back with it whatever it
// remembered of the unit's work. A unit broken off for another user's work
// goes again once from its first document; a second time, or a connection
// ended, stops the run, told once with the server's own text in the detail,
// none of the unit's documents as refused.
class UnitBreakOffs {
public:
    enum class Kind { None, Conflict, ConnectionEnded };

    // Whether the failure broke the unit off, and how; None where it is the statement's own.
    static Kind of(platform::sql::Database &db, const platform::sql::SqlError &error);

    // After a unit of that kind was broken off and taken back: true when it
    // goes again from its first document, false when the run stops there.
    bool goesAgain(Kind kind, const QString &serverText);
    // The open unit was kept: the next one may go again once.
    void unitKept() { m_retried = false; }
    bool stopped() const { return m_stop != Kind::None; }
    // The server's text of what stopped the run; empty while it goes on.
    const QString &detail() const { return m_detail; }
    // "<run> przerwano.|", why, the summary and what waits for the next run.
    QString endText(const RunStopTexts &texts, const DocumentRunCounts &counts) const;

private:
    Kind m_stop = Kind::None;
    bool m_retried = false;
    QString m_detail;
};

// Rolls the open unit of work back and ends it; on a connection the server
// ended there is nothing left to take back.
void takeBack(std::optional<platform::sql::Transaction> &unit);

// The sentence for a run whose own connection the server ended inside a unit of work.
QString connectionEndedInUnitText();

// Of the ids, those a query finds, asked a chunk at a time: `select` gives an
// id a row and takes the chunk's places at its "%1". Throws SqlError.
QSet<qint64> foundAmong(platform::sql::Database &db, const QString &select, const QList<qint64> &ids);

} // namespace lusor1
