#pragma once

#include "platform/files/LineReader.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace platform::sql {
class Database;
}

namespace lusor1 {

enum class MasterKind { Contractors, Employees, Assets };

// A field the user may match the file's records with the firm's on.
struct MatchField {
    QString label;
    QString column;
};
QList<MatchField> availableMatchFields(MasterKind kind);
// The context of the run's remarks and result window ("import_txt_kontrah").
QString importContext(MasterKind kind);

// The three-stage import of contractors, employees or fixed assets: the file
// into memory, every record into the user's buffer table, then one server
// call per buffered row (step(), driven by the stage window's timer) that
// adds, overwrites or leaves the firm's record. The buffer rows and the
// remarks of the previous run of the kind go first.
class MasterDataImport {
public:
    // chosen: the match columns the user picked; overwrite: "Nadpisz rekordy uzgodnione".
    MasterDataImport(platform::sql::Database &db, MasterKind kind, QStringList chosen, bool overwrite);

    // Stages 1 and 2. A line that does not fit the layout (or the buffer) is
    // left out: told with its number (the first few in a box each), counted
    // among the skipped rows of the result window and named with its number
    // and reason in the run's remarks. False when the file cannot be read
    // (nothing buffered).
    bool load(const QString &path);
    // Lines the last load left out.
    qsizetype refused() const { return m_refused; }
    // Told 1 before the file is read and 2 before the buffer is written.
    void setStageObserver(std::function<void(int stage)> observer) { m_stage = std::move(observer); }

    // Stage 3: the next buffered row through the server; false when none is left.
    bool step();

    qsizetype total() const { return m_rows.size(); }
    qsizetype done() const { return m_next; }
    QString current() const { return m_current; } // name of the row last sent, at most 49 characters
    int percent() const;
    QString progressText() const; // "Zaimportowano: k z n"
    const platform::files::LineErrors &errors() const { return m_errors; }

private:
    void buffer(qsizetype record, int line);

    platform::sql::Database &m_db;
    MasterKind m_kind;
    QStringList m_chosen;
    bool m_overwrite;
    QList<QVariantList> m_rows; // id, name
    qsizetype m_next = 0;
    qsizetype m_refused = 0;
    QString m_current;
    platform::files::LineErrors m_errors;
    std::function<void(int)> m_stage;
};

} // namespace lusor1
