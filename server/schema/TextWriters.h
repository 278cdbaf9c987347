#pragma once

#include <QList>
#include <QString>

// Text that one user writes and the program may run for another: a posting
// schema's stored procedure and every text the generator puts into one as
// SQL (formulas, conditions' variables and functions, parameter and action
// values taken from a function or a chosen entry, call texts of kind "F").
// Each such column has a writer column of its own (writerColumn()), set on a
// server by the database itself (the owner's trigger) at every write that
// changes the text or the switch that makes it SQL, never taken from what
// the writer sends; the row's other texts keep their writers. A copy the
// owner of the tables makes (a copied posting schema) keeps the writer of
// what it copies. "" for a text stored before the program recorded writers
// (its writer not known). SQLite has no roles: it stays NULL there.
//
// The generator reads its texts through this list alone (storedText()), so
// that no column it puts into a procedure goes without its writer. A column
// added here needs a schema step that calls recordWriters() again.
namespace server::schema {

class MigrationContext;

struct StoredText {
    QString table;
    QString key;    // the row's key, for people
    QString column; // the text
    // The column whose value decides whether the text goes into a procedure
    // as SQL (a flag, a kind); empty where it always does.
    QString switchColumn;

    QString writerColumn() const;
};

// The procedure's own text first (ZQ_PROCEDURA.TEKST), then the generator's.
const QList<StoredText> &storedTexts();
// The listed text of that table and column; throws SqlError for one not listed.
const StoredText &storedText(const QString &table, const QString &column);
// "ZQ_AUTOR_" and the column's name.
QString writerColumn(const QString &column);

// Adds the writer column of every listed text that lacks one and makes each
// table's writer trigger anew over its listed texts (on a server).
void recordWriters(MigrationContext &m);

} // namespace server::schema
