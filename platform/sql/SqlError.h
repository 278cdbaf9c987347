#pragma once

#include <QString>

#include <exception>

class QSqlError;

namespace platform::sql {

// The reason the driver gives for a failure; a general text when it gives none.
QString errorText(const QSqlError &error);
// The driver's text of a failure with the engine's code of it, as SqlError
// keeps it. A refusal that the server's own code raised (SQLSTATE P0001: a
// RAISE EXCEPTION of a trigger or function) is told by its message alone,
// without the driver's frame (severity, context lines, the code), as a
// bookkeeper reads it; any other text stays whole, as its readers need it
// (the position of a fault, the setting a limit names).
QString errorText(const QString &driverText, const QString &state);

// Whether the engine's code of a failure says the server ended the
// connection: an administrator's command or a shutdown (57P01-57P03), an idle
// session's time limit (57P05), or the connection broken (class 08).
bool connectionEnded(const QString &state);
// The sentence a failure on a connection the server ended is told with, in
// place of the driver's text: what happened and what the user may do.
QString connectionEndedText();

// A statement the database refused, with the driver's text. Thrown inside the
// data layer and the server stand-in; procedures that face the user turn it
// into the runtime's error code and a message.
class SqlError : public std::exception {
public:
    explicit SqlError(QString text, QString detail = {})
        : m_text(std::move(text)), m_detail(std::move(detail)), m_utf8(m_text.toUtf8())
    {
    }
    const QString &text() const { return m_text; }
    // The driver's own text where text() tells the failure in the program's
    // words (a row a constraint refused, ConstraintBreach.h); empty where
    // text() is the driver's text itself.
    const QString &detail() const { return m_detail; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QString m_detail;
    QByteArray m_utf8;
};

// Whether the failure came with a code that says the server ended the
// connection (told by connectionEndedText).
bool connectionEnded(const SqlError &error);
// Whether the engine's code of the failure says a row repeated the value of
// a unique key (a primary key among them).
bool uniqueViolation(const SqlError &error);
// Whether the server broke the statement off for another session's work on
// the same rows at the same moment: a deadlock it found (40P01) or a
// serialization failure (40001). Going again may well succeed.
bool workConflict(const SqlError &error);

} // namespace platform::sql
