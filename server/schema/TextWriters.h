#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// Text that one user writes and the program may run for another: a posting
// schema's stored procedure and every text the generator puts into one as
// SQL (formulas, conditions' variables and functions, parameter and action
// values taken from a function or a chosen entry, call texts of kind "F").
// Beside them, the choices by which a schema's row picks another row whose
// texts then go into the procedure (a definition's amount and description
// types, a mapping's description type, a condition's kind, an action's kind,
// a parameter's object), each with what else decides whether the pick
// applies (a condition's value and operator, the switches that leave a type's
// formula to run). Each such column has a writer column of its own
// (writerColumn()), set on a server by the database itself (the owner's
// trigger) at every write that changes the column or one of its switches,
// never taken from what the writer sends; the row's other columns keep their
// writers. A copy the program makes carries the writer of what it copies
// (carriedWriter()): the owner's copy keeps it, another role's copy keeps its
// own texts and leaves of the others no known writer. "" (or NULL) for a
// text whose writer is not known: stored before the program recorded
// writers, or copied by a role that did not write it. SQLite has no roles:
// it stays NULL there.
//
// The generator reads its texts and choices through this list alone
// (storedText()), so that none of them goes without its writer. What those
// writers may do to a procedure is one rule (ProcedureCheck.h). A column
// added here needs a schema step that calls recordWriters() and
// listWrittenTexts() (WrittenTextList.h) again; the list's view reads the
// writer columns, so a step that drops or alters one drops the view first.
namespace server::schema {

class MigrationContext;

struct StoredText {
    QString table;
    QString key;    // the row's key columns, separated by ", "
    QString column; // the text, or the choice
    // The columns whose values decide whether and where the text goes into a
    // procedure as SQL (a flag, a kind, a name), or whether the choice applies.
    QStringList switches;
    bool choice = false; // a pick of another row, not a text
    QString caption;     // the field as its window names it ("Opis pozycji")

    QString writerColumn() const;
    QStringList keyColumns() const;
    // SQL of both engines over the row under alias: its key as one text (the
    // key columns joined by ","), which names the row in a writer's mark
    // and the list of texts; and what the text (or choice) and its switches
    // are now, which a take-over compares with what its owner read.
    QString keyText(const QString &alias) const;
    QString stateText(const QString &alias) const;
};

// The procedure's own text first (ZQ_PROCEDURA.TEKST), then the generator's.
const QList<StoredText> &storedTexts();
// The listed text (or choice) of that table and column; throws SqlError for one not listed.
const StoredText &storedText(const QString &table, const QString &column);
// Its place in the list; -1 for one not listed.
int storedTextIndex(const QString &table, const QString &column);
// "ZQ_AUTOR_" and the column's name.
QString writerColumn(const QString &column);
// Whether the column is the writer column of a listed text of the table.
bool isWriterColumn(const QString &table, const QString &column);
// What a copy sends for a copied text's writer column, so that the database
// keeps that writer where the copying role may (a server only).
QVariant carriedWriter(const QVariant &writer);
// What a trusted role sends for a writer column alone to take the text (or
// choice) as its own, as if it had typed it (a server only); any other
// role's write of it leaves the writer as it was.
QVariant takenOverWriter();

// Adds the writer column of every listed text that lacks one and makes each
// table's writer trigger anew over its listed texts (on a server).
void recordWriters(MigrationContext &m);

} // namespace server::schema
