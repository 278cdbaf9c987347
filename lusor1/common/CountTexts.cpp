/*
 * Builds the Polish sentences that close a run over documents. Each document count gets the noun
 * form that pluralForm picks. The run summary puts done, refused and left together, and the
 * shortage text sets that summary between the reason for the stop and a hint on retrying, with '|'
 * between the parts.
 */
#include "CountTexts.h"

#include "platform/ui/SqlGuard.h"

namespace lusor1 {

QString countedNoun(qint64 count, const QString &one, const QString &few, const QString &many)
{
    return QString::number(count) + QLatin1Char(' ') + pluralForm(count, one, few, many);
}

QString documentCount(qint64 count)
{
    return countedNoun(count, QStringLiteral("dokument"), QStringLiteral("dokumenty"), QStringLiteral("dokumentów"));
}

QString documentRunSummary(const QString &doneVerb, const DocumentRunCounts &counts)
{
    // All three counts must be zero: with done 0 and refused 2 the figures are still given.
    if (counts.done == 0 && counts.refused == 0 && counts.left == 0)
        return QStringLiteral("Nie %1 żadnego dokumentu.").arg(doneVerb.toLower());
    QString text = QStringLiteral("%1 %2, odrzucono %3").arg(doneVerb, documentCount(counts.done)).arg(counts.refused);
    if (counts.left > 0)
        text += QStringLiteral(", pozostawiono %1").arg(counts.left);
    return text + QLatin1Char('.');
}

QString deletedByOtherText(qint64 count)
{
    return QStringLiteral("Dokumentów usuniętych w tym czasie przez innego użytkownika: %1.").arg(count);
}

QString shortageRunSummary(const RunStopTexts &texts, const DocumentRunCounts &counts, const platform::sql::Shortage &shortage)
{
    QString text = platform::ui::shortageText(texts.run + QStringLiteral(" przerwano"), shortage) + QLatin1Char('|')
                   + documentRunSummary(texts.doneVerb, counts);
    // The hint appears only when something is left; the count fills %1, so the three strings take
    // %2 to %4.
    if (counts.left > 0)
        text += QStringLiteral("|Dokumenty pozostawione (%1) czekają %2: %3 można je %4 ponownie.")
                    .arg(counts.left)
                    .arg(texts.where, shortage.remedy(), texts.again);
    return text;
}

} // namespace lusor1
