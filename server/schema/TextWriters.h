#pragma once

#include <QList>
#include <QStringList>

// Text that one user writes and the program may run for another: a posting
// schema's stored procedure and the words the generator puts into one
// (formulas, conditions, parameter definitions, value lists' rows). Each row
// of them records in ZQ_AUTOR who wrote its text, set on a server by the
// database itself at every write of the text (the owner's trigger), never
// taken from what the writer sends; NULL for a text stored before this
// column came (its writer not known). SQLite has no roles: it stays NULL.
namespace server::schema {

inline constexpr const char *kWriterColumn = "ZQ_AUTOR";

struct StoredText {
    QString table;
    QStringList columns; // that hold the text
};
const QList<StoredText> &storedTexts();

} // namespace server::schema
