#pragma once

#include "platform/sql/Database.h"

#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

// What every declaration saver shares: who saves, the outcome, the header of a
// new declaration numbered inside the save's transaction, the lock rule, the
// activity log and the messages shown afterwards.
namespace kesta4 {

// Who saves, and when.
struct SaveContext {
    int firm = 0;
    QString user;        // up to 8 characters
    int today = 0;       // the computer's date
    int workingDate = 0; // the signed-in working date
    static SaveContext signedIn();
};

enum class SaveOutcome {
    Saved,
    Refused, // a value that does not fit, an unknown kind, a template of another saver
    Locked,  // the declaration may not change
    Failed,  // the database refused: nothing of the save stays
};

struct SaveResult {
    SaveOutcome outcome = SaveOutcome::Failed;
    QString message; // for the user; when saved, a warning or empty
    bool saved() const { return outcome == SaveOutcome::Saved; }
};

struct LoadResult {
    bool loaded = false;
    QString message; // the failure, or a warning about rows passed over
};

// The header of a new declaration. The order number is counted by
// `numbering` (a statement giving the next number from its bound values).
struct NewHeader {
    int templateId = 0;
    int period = 0;
    QString kind; // INFO_2
    int correction = 0; // STATUS_2
    int date = 0;
    QString numbering;
    QVariantList numberingValues;
};

// Inserts the header inside the caller's transaction and returns its id. When
// another save took the same order number at the same moment, it counts again.
qint64 insertHeader(platform::sql::Database &db, const NewHeader &header, const SaveContext &context);

// Takes the stored header row for this save (so that no lock or other save
// slips in before the commit). nullopt when the save may go on; else why not.
std::optional<SaveResult> takeStoredHeader(platform::sql::Database &db, qint64 id);

// An activity-log entry of the declaration: text followed by its id. Throws
// SqlError when the entry cannot be written, so the save rolls back.
void logDeclaration(qint64 id, const char *action, const QString &text);

// One value row of the form (annex number 0).
void insertFormRow(platform::sql::Database &db, qint64 id, const QString &field, const QString &value);

// Shows what a saver answered: a warning of a save, refusals and locks as information, failures as
// a warning (under its own caption when one is given).
void showSaveResult(const SaveResult &result, const QString &errorCaption = QString());

// Runs a save or a load on the current database under the busy cursor; without
// a connection the result tells so.
SaveResult saveOnCurrentDatabase(const std::function<SaveResult(platform::sql::Database &)> &save);
LoadResult loadFromCurrentDatabase(const std::function<LoadResult(platform::sql::Database &)> &load);

} // namespace kesta4
