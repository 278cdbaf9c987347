#pragma once

#include "platform/text/PolishPlural.h"

#include <QString>

namespace platform::sql {
struct Shortage;
}

namespace lusor1 {

using platform::text::pluralForm;
// The count and its noun: "1 słownik", "3 słowniki", "5 słowników".
QString countedNoun(qint64 count, const QString &one, const QString &few, const QString &many);
// "5 dokumentów", "1 dokument", "3 dokumenty".
QString documentCount(qint64 count);

// The closing sentence of a run over documents, from the impersonal verb of
// what was done ("Przeniesiono"): "Przeniesiono 5 dokumentów, odrzucono 0."
// and, when some were left undone, ", pozostawiono 2". A run that did nothing
// says so: "Nie przeniesiono żadnego dokumentu."
struct DocumentRunCounts {
    qint64 done = 0;
    qint64 refused = 0;
    qint64 left = 0;
};
QString documentRunSummary(const QString &doneVerb, const DocumentRunCounts &counts);

// What another user did meanwhile to documents a run or a deletion meant to
// take: "Dokumentów usuniętych w tym czasie przez innego użytkownika: 2."
QString deletedByOtherText(qint64 count);

// The words of a run over documents for the lines that tell it stopped
// before its end: "<run> przerwano…", the run's summary, and where the
// documents left wait to be done again ("w buforze importu", "zadekretować").
struct RunStopTexts {
    QString run;      // "Proces dekretacji dokumentów"
    QString doneVerb; // "Zadekretowano"
    QString where;    // "w buforze importu"
    QString again;    // "zadekretować"
};
// The closing lines of a run that the engine stopped for want of something
// (platform::sql::Database::shortage): "<run> przerwano: na dysku zabrakło
// miejsca na bazę danych.", the summary, and when the documents left may be
// done again ("po zwolnieniu miejsca na dysku").
QString shortageRunSummary(const RunStopTexts &texts, const DocumentRunCounts &counts, const platform::sql::Shortage &shortage);

} // namespace lusor1
