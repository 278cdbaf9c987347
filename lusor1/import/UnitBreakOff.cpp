/*
 * Decides how a run over documents goes on after the server broke off its unit of work. A caller
 * sorts the error with of, rolls back with takeBack and then asks goesAgain; once the run has
 * stopped, endText words the message. foundAmong stands apart and looks up ids in chunks.
 */
#include "UnitBreakOff.h"

#include "platform/sql/Database.h"

namespace lusor1 {

namespace {
constexpr qsizetype kInListChunk = 500;
}

UnitBreakOffs::Kind UnitBreakOffs::of(platform::sql::Database &db, const platform::sql::SqlError &error)
{
    if (platform::sql::workConflict(error))
        return Kind::Conflict;
    // Asks the connection as well as the error, since the error alone may not show that the
    // connection is gone.
    if (platform::sql::connectionEnded(error) || db.connectionEnded())
        return Kind::ConnectionEnded;
    return Kind::None;
}

bool UnitBreakOffs::goesAgain(Kind kind, const QString &serverText)
{
    // A second conflict with no unitKept call in between falls through and stops the run.
    if (kind == Kind::Conflict && !m_retried) {
        m_retried = true;
        return true;
    }
    m_stop = kind;
    m_detail = serverText;
    return false;
}

QString UnitBreakOffs::endText(const RunStopTexts &texts, const DocumentRunCounts &counts) const
{
    const bool conflict = m_stop == Kind::Conflict;
    QString text = texts.run + QStringLiteral(" przerwano.|")
                   + (conflict ? QStringLiteral("W tej samej chwili inny użytkownik pracował na tych samych dokumentach albo zapisach, więc serwer "
                                                "bazy danych przerwał porcję dokumentów, którą program zapisywał: nic z niej nie zostało zapisane.")
                               : connectionEndedInUnitText())
                   + QLatin1Char('|') + documentRunSummary(texts.doneVerb, counts);
    // The count fills %1 first; the last arg call fills %2 and %3 together, so a percent mark
    // inside the first text is not replaced again.
    if (counts.left > 0)
        text += (conflict ? QStringLiteral("|Dokumenty pozostawione (%1) czekają %2: wystarczy je %3 ponownie.")
                          : QStringLiteral("|Dokumenty pozostawione (%1) czekają %2: można je %3 ponownie, gdy program znów połączy się z serwerem."))
                    .arg(counts.left)
                    .arg(texts.where, texts.again);
    return text;
}

void takeBack(std::optional<platform::sql::Transaction> &unit)
{
    if (!unit)
        return;
    try {
        unit->rollback();
    } catch (const platform::sql::SqlError &) {
        // Nothing to take back.
    }
    unit.reset();
}

QString connectionEndedInUnitText()
{
    return QStringLiteral("Serwer bazy danych zakończył połączenie programu (po czasie bezczynności, na polecenie administratora albo przy "
                          "zatrzymaniu serwera): porcja dokumentów, którą program zapisywał, nie została zapisana.");
}

QSet<qint64> foundAmong(platform::sql::Database &db, const QString &select, const QList<qint64> &ids)
{
    QSet<qint64> found;
    // 1200 ids make three queries, of 500, 500 and 200 places; an empty list makes none.
    for (qsizetype from = 0; from < ids.size(); from += kInListChunk) {
        const QList<qint64> chunk = ids.mid(from, kInListChunk);
        for (const auto &row : db.select(select.arg(platform::sql::placeholders(chunk.size())), QVariantList(chunk.cbegin(), chunk.cend())).rows)
            found.insert(row[0].toLongLong());
    }
    return found;
}

} // namespace lusor1
