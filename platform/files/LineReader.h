#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/text/Decimal.h"

// Text-line files of other programs: one record per line, read as bytes (the
// caller decodes its own code page), with the faults found in them collected
// per file and line so that a window can list them.
namespace platform::files {

// A fault of one line (line 0: the file as a whole).
struct LineError {
    QString file; // the file's own name, without its folder
    int line = 0; // counted from 1
    QString message;

    // "Plik "vat.txt" - błąd w linii nr: 7" (the whole-file form without the line).
    QString location() const;
};

// A field's value as a message shows it: at most 30 characters.
QString shownValue(const QString &value);

// The faults of a run; a file of noise may have millions of lines, so only the
// first kKept are kept and the rest are counted.
class LineErrors {
public:
    static constexpr qsizetype kKept = 1000;

    void add(const QString &file, int line, const QString &message) { add({file, line, message}); }
    void add(const LineError &error);
    void clear();
    bool isEmpty() const { return m_errors.isEmpty(); }
    qsizetype total() const { return m_errors.size() + m_dropped; }
    const QList<LineError> &list() const { return m_errors; }
    // The first few faults, one per line of a message ("|" between them), each
    // with its file and line; a count of the rest when there are more.
    QString summary(int shown = 10) const;

private:
    QList<LineError> m_errors;
    qsizetype m_dropped = 0;
};

// Reads a file line by line. A line ends at LF, CR LF or CR; the end of the
// file ends the last line. NUL bytes and other binary noise pass through as
// bytes; a line longer than the limit is skipped whole (its remainder too)
// and reported as too long, so a file without line breaks never fills memory.
class LineReader {
public:
    static constexpr qsizetype kDefaultLineLimit = 1 << 20;

    explicit LineReader(QString path, qsizetype lineLimit = kDefaultLineLimit);

    // False when the file cannot be opened; errorText() says why in Polish.
    bool open();
    // The next line without its line break; false at the end of the file (or
    // when a read fails: errorText() is then set).
    bool next(QByteArray &line);
    // Number of the line last returned, from 1.
    int lineNumber() const { return m_lineNumber; }
    // Whether the line last returned was cut at the limit (its text is then empty).
    bool lineTooLong() const { return m_tooLong; }
    // The first bytes of a line cut at the limit: enough for the keys in its
    // first fields, so that a reader can tell whose line it lost.
    static constexpr qsizetype kTooLongHead = 256;
    const QByteArray &tooLongHead() const { return m_head; }
    const QString &path() const { return m_path; }
    QString fileName() const;
    QString errorText() const { return m_error; }

private:
    bool fill();

    QString m_path;
    qsizetype m_limit;
    QFile m_file;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    bool m_eof = false;
    bool m_skipLf = false; // a CR ended the last line: a following LF belongs to it
    bool m_tooLong = false;
    QByteArray m_head;
    int m_lineNumber = 0;
    QString m_error;
};

// The fields of a line cut at the separator. A field that begins with a
// quote (blanks around allowed) and ends with its closing quote is the text
// between them, a doubled quote in it standing for one, so a separator inside
// quotes stays in its field; a quote anywhere else is text.
QStringList splitQuoted(const QString &line, QChar separator);

// The fields of a ";"-separated line: field n is the text between the
// (n-1)-th and the n-th ";" (quotes honoured as splitQuoted does), the last
// may run to the end of the line, and a field past the last separator is
// empty. At least `count` fields come back.
QStringList splitFields(const QString &line, int count);
// Number of ";"-separated fields the line holds (a final ";" ends the last one).
int fieldCount(const QString &line);
// Why a line of `present` fields does not fit a format of `expected`; empty when it does.
QString fieldCountFault(int present, int expected);

// How a file writes its amounts: an optional sign, digits and at most
// `places` decimals after `point`, within `digits` digits in all (the
// ledger's NUMERIC(15,2) by default). Nothing else is an amount: no
// exponent, no other separator, no rounding of a further decimal.
struct AmountForm {
    QChar point = QLatin1Char('.'); // null: whole numbers only
    int places = 2;
    int digits = 15;
    bool grosze = false; // the digits count hundredths (a whole number of grosze)
    bool blanks = false; // blanks and no-break spaces anywhere are dropped first (thousands)
    bool required = false; // a blank field is a fault, not 0
};

struct AmountRead {
    platform::text::Decimal value; // with the form's places (two for grosze)
    bool blank = false;
    QString fault; // Polish, naming the value; empty when it is an amount
};
AmountRead readAmount(QStringView text, const AmountForm &form = {});

// The file of that name in the folder, matched without regard to case as the
// Windows programs that write these files do; the plain path when none is there.
QString findInFolder(const QString &folder, const QString &name);

} // namespace platform::files
