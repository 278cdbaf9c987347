/*
 * Turns a text file into raw byte lines, cuts decoded lines into fields, reads amounts from fields
 * and words the faults in Polish. The reader is opened once and then moves a position through a
 * refilled buffer, one line per call; its line number and too-long state describe the line last
 * returned. Splitting, counting and amount reading are free functions without shared state, so the
 * caller links them: it decodes the bytes, splits the line and adds any reported fault to the list
 * with its line number.
 */
#include "LineReader.h"

#include "DatabaseFiles.h"

#include <QDir>
#include <QFileInfo>

namespace platform::files {

namespace {
// After a refill the buffer holds at most the line limit plus this many bytes, because next() asks
// for more only when no more than the limit is waiting.
constexpr qsizetype kChunk = 1 << 16;
}

// Cuts before cleaning, so at most 31 characters are looked at: a value of 40 becomes its first 30
// and an ellipsis. Each replaced character gives one "?", so the length stays.
QString shownValue(const QString &value)
{
    QString shown = value.size() > 30 ? value.left(30) + QStringLiteral("…") : value;
    // Noise in a file must not break the message's lines ("|") or hide its text.
    for (QChar &c : shown)
        if (c.category() == QChar::Other_Control || c == QLatin1Char('|'))
            c = QLatin1Char('?');
    return shown;
}

QString LineError::location() const
{
    if (line <= 0)
        return QStringLiteral("Plik \"%1\"").arg(file);
    return QStringLiteral("Plik \"%1\" - błąd w linii nr: %2").arg(file).arg(line);
}

// Faults are dropped only while the list is full, which is why isEmpty() can look at the list
// alone.
void LineErrors::add(const LineError &error)
{
    if (m_errors.size() < kKept)
        m_errors.append(error);
    else
        ++m_dropped;
}

void LineErrors::clear()
{
    m_errors.clear();
    m_dropped = 0;
}

// The closing line gives the total, not the remainder: 25 faults with shown = 10 list ten and end
// with 25. Messages are joined as they are, so a raw file value belongs in one only after
// shownValue().
QString LineErrors::summary(int shown) const
{
    QStringList lines;
    for (qsizetype i = 0; i < m_errors.size() && i < shown; ++i)
        lines << m_errors[i].location() + QStringLiteral(": ") + m_errors[i].message;
    if (total() > shown)
        lines << QStringLiteral("… (wszystkich błędów: %1)").arg(total());
    return lines.join(QLatin1Char('|'));
}

// m_file is built from the member because path has already been moved from; this needs m_path
// declared before m_file.
LineReader::LineReader(QString path, qsizetype lineLimit) : m_path(std::move(path)), m_limit(lineLimit), m_file(m_path) {}

QString LineReader::fileName() const { return QFileInfo(m_path).fileName(); }

// Leaves the buffer, line number and end flag alone, so one object serves one pass through its
// file.
bool LineReader::open()
{
    if (const QString fault = databaseFileFault(m_path); !fault.isEmpty()) {
        m_error = QStringLiteral("Nie można otworzyć pliku \"%1\": %2.").arg(m_path, fault);
        return false;
    }
    if (QFileInfo(m_path).isDir() || !m_file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("Nie można otworzyć pliku \"%1\".").arg(m_path);
        return false;
    }
    return true;
}

// Consumed bytes are removed here and not after each line, so the buffer is shifted once per
// chunk. The unread part of a line moves to the front, and offsets counted from m_pos stay valid.
bool LineReader::fill()
{
    if (m_eof)
        return false;
    if (m_pos > 0) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    const QByteArray chunk = m_file.read(kChunk);
    if (chunk.isEmpty()) {
        // An empty read means either the end or a failure; only error() tells them apart. Both set
        // m_eof, so no further read is tried.
        if (m_file.error() != QFileDevice::NoError)
            m_error = QStringLiteral("Błąd odczytu pliku \"%1\": %2").arg(m_path, m_file.errorString());
        m_eof = true;
        return false;
    }
    m_buffer.append(chunk);
    return true;
}

// Searches the buffer for a break and refills until one is found or the file ends. After false,
// errorText() tells a failed read from a plain end.
bool LineReader::next(QByteArray &line)
{
    m_tooLong = false;
    m_head.clear();
    qsizetype scanned = 0; // bytes of the current line already searched for a break
    bool discarding = false;
    for (;;) {
        // The LF of a CR LF pair may arrive only with the next chunk, so the flag waits until a
        // byte is there to test. Without it such a pair would yield an extra empty line.
        if (m_skipLf && m_pos < m_buffer.size()) {
            if (m_buffer.at(m_pos) == '\n')
                ++m_pos;
            m_skipLf = false;
        }
        const char *data = m_buffer.constData() + m_pos;
        const qsizetype available = m_buffer.size() - m_pos;
        qsizetype end = -1;
        for (qsizetype i = scanned; i < available; ++i)
            if (data[i] == '\n' || data[i] == '\r') {
                end = i;
                break;
            }
        if (end >= 0) {
            const bool cr = data[end] == '\r';
            // The break is not counted: a line of exactly m_limit bytes is still returned. While
            // discarding, data points into the line's remainder, so the head saved earlier must
            // not be overwritten.
            if (discarding || end > m_limit) {
                if (!discarding)
                    m_head = QByteArray(data, qMin(end, kTooLongHead));
                line.clear();
                m_tooLong = true;
            } else {
                line = QByteArray(data, end);
            }
            m_pos += end + 1;
            m_skipLf = cr;
            ++m_lineNumber;
            return true;
        }
        if (available > m_limit) {
            // Drop what has been read of an overlong line and keep looking for its end.
            if (!discarding)
                m_head = QByteArray(data, qMin(available, kTooLongHead));
            discarding = true;
            m_pos = m_buffer.size();
            scanned = 0;
        } else {
            scanned = available;
        }
        if (!fill()) {
            const qsizetype rest = m_buffer.size() - m_pos;
            // A file ending in a break has no further line: "a" and LF give one line, not two. A
            // discarded line also leaves no bytes here, yet must still be reported and numbered.
            if (rest == 0 && !discarding)
                return false;
            if (discarding || rest > m_limit) {
                if (!discarding)
                    m_head = m_buffer.mid(m_pos, kTooLongHead);
                line.clear();
                m_tooLong = true;
            } else {
                line = m_buffer.mid(m_pos, rest);
            }
            m_pos = m_buffer.size();
            ++m_lineNumber;
            return true;
        }
    }
}

// Tries each field as quoted first and falls back to plain text. With ";" as separator, "a;b" ;c
// gives a;b and c, while "a"b;c keeps its quotes and gives "a"b and c.
QStringList splitQuoted(const QString &line, QChar separator)
{
    if (!line.contains(QLatin1Char('"')))
        return line.split(separator);
    QStringList fields;
    const qsizetype size = line.size();
    qsizetype start = 0;
    for (;;) {
        qsizetype i = start;
        while (i < size && line[i] == QLatin1Char(' '))
            ++i;
        bool quoted = false;
        if (i < size && line[i] == QLatin1Char('"')) {
            QString text;
            qsizetype j = i + 1;
            for (; j < size; ++j) {
                if (line[j] != QLatin1Char('"')) {
                    text += line[j];
                } else if (j + 1 < size && line[j + 1] == QLatin1Char('"')) {
                    text += QLatin1Char('"');
                    ++j;
                } else {
                    break;
                }
            }
            qsizetype k = j + 1;
            while (k < size && line[k] == QLatin1Char(' '))
                ++k;
            // Closed, and nothing but blanks before the separator: a quoted field.
            if (j < size && (k >= size || line[k] == separator)) {
                fields << text;
                quoted = true;
                if (k >= size)
                    return fields;
                start = k + 1;
            }
        }
        // start has not moved, so a field that failed as quoted is taken again whole, with its
        // blanks and quotes.
        if (!quoted) {
            const qsizetype end = line.indexOf(separator, start);
            fields << line.mid(start, end < 0 ? -1 : end - start);
            if (end < 0)
                return fields;
            start = end + 1;
        }
    }
}

// Pads but never cuts, so surplus fields remain. A last field written as "" counts, since the line
// then ends in a quote: a;"" has two fields, a; has one.
QStringList splitFields(const QString &line, int count)
{
    QStringList fields = splitQuoted(line, QLatin1Char(';'));
    // A final ";" ends the last field; it does not begin another one.
    if (fields.size() > 1 && fields.last().isEmpty() && line.endsWith(QLatin1Char(';')))
        fields.removeLast();
    while (fields.size() < count)
        fields.append(QString());
    return fields;
}

int fieldCount(const QString &line)
{
    if (line.isEmpty())
        return 0;
    // Counts without building the list: a;b and a;b; both give 2. Quotes need the real split, as a
    // separator may stand inside them; count 0 there avoids padding.
    if (!line.contains(QLatin1Char('"'))) {
        const int separators = int(line.count(QLatin1Char(';')));
        return line.endsWith(QLatin1Char(';')) ? separators : separators + 1;
    }
    return int(splitFields(line, 0).size());
}

QString fieldCountFault(int present, int expected)
{
    if (present < expected)
        return QStringLiteral("za mało pól (%1 zamiast %2)").arg(present).arg(expected);
    if (present > expected)
        return QStringLiteral("za dużo pól (%1 zamiast %2; separator pól w wartości bez cudzysłowu?)").arg(present).arg(expected);
    return {};
}

namespace {

// The Polish noun follows the number: 1 miejsce, 2 to 4 miejsca, otherwise miejsc.
QString placesText(int places, QChar point)
{
    const char *noun = places == 1 ? "miejsce" : places >= 2 && places <= 4 ? "miejsca" : "miejsc";
    return QStringLiteral("najwyżej %1 %2 po %3")
        .arg(places)
        .arg(QLatin1String(noun), point == QLatin1Char(',') ? QStringLiteral("przecinku") : QStringLiteral("kropce"));
}

// ASCII digits only, unlike QChar::isDigit(); readAmount() subtracts '0' from what passes.
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

} // namespace

// Checks the shape first, then the size, and converts last, so the arithmetic meets only digits
// that fit. A blank field returns early with blank set, and with a fault only when the form
// requires an amount.
AmountRead readAmount(QStringView text, const AmountForm &form)
{
    AmountRead read;
    QString value = text.trimmed().toString();
    if (form.blanks) {
        value.remove(QLatin1Char(' '));
        value.remove(QChar(0x00A0));
    }
    if (value.isEmpty()) {
        read.blank = true;
        if (form.required)
            read.fault = QStringLiteral("brak kwoty");
        return read;
    }
    const QString shown = shownValue(text.trimmed().toString());
    const bool decimals = !form.point.isNull() && form.places > 0;
    const auto refuse = [&] {
        QString shape = form.grosze ? QStringLiteral("kwota w groszach: cyfry, przed nimi może stać znak")
                                    : QStringLiteral("cyfry, przed nimi może stać znak");
        if (decimals)
            shape += QStringLiteral(", ") + placesText(form.places, form.point);
        read.fault = QStringLiteral("błędna kwota „%1” (%2)").arg(shown, shape);
        return read;
    };
    qsizetype i = 0;
    const bool negative = value[0] == QLatin1Char('-');
    if (value[0] == QLatin1Char('-') || value[0] == QLatin1Char('+'))
        ++i;
    const qsizetype wholeStart = i;
    while (i < value.size() && isDigit(value[i]))
        ++i;
    QStringView whole = QStringView(value).mid(wholeStart, i - wholeStart);
    QStringView fraction;
    if (whole.isEmpty())
        return refuse();
    if (decimals && i < value.size() && value[i] == form.point) {
        const qsizetype fractionStart = ++i;
        while (i < value.size() && isDigit(value[i]))
            ++i;
        fraction = QStringView(value).mid(fractionStart, i - fractionStart);
        if (fraction.isEmpty())
            return refuse();
    }
    // Any character left over refuses the amount, as does a decimal too many: with two places,
    // 1.234 is a fault and is not rounded.
    if (i != value.size() || fraction.size() > form.places)
        return refuse();
    // Leading zeros must not use up the digit limit: 007 counts as one digit, and a lone 0 as
    // none, so 0.50 fits a form of two digits and two places.
    while (whole.size() > 1 && whole.front() == QLatin1Char('0'))
        whole = whole.mid(1);
    const int wholeDigits = int(whole.size()) - (whole == QLatin1String("0") ? 1 : 0);
    const int places = decimals ? form.places : 0;
    // The default form leaves 15 - 2 = 13 digits before the point. The bound of 18 holds whatever
    // the form says, to keep the count within 64 bits.
    if (wholeDigits > form.digits - places || wholeDigits + places > 18) {
        read.fault = form.grosze ? QStringLiteral("kwota „%1” jest za duża (najwyżej %2 cyfr groszy)").arg(shown).arg(form.digits)
                                 : QStringLiteral("kwota „%1” jest za duża (najwyżej %2 cyfr przed %3)")
                                       .arg(shown)
                                       .arg(form.digits - places)
                                       .arg(form.point == QLatin1Char(',') ? QStringLiteral("przecinkiem") : QStringLiteral("kropką"));
        return read;
    }
    // At most 18 digits here: a 64-bit count holds them.
    qint64 units = whole.toLongLong();
    // Missing decimals are filled with zeros: 12.5 with two places goes 12, 125, 1250, which is
    // 12.50.
    for (int p = 0; p < places; ++p)
        units = units * 10 + (p < fraction.size() ? fraction[p].unicode() - '0' : 0);
    if (negative)
        units = -units;
    // For grosze the units are read as hundredths, 1234 giving 12.34; this needs a form with a
    // null point or 0 places, as otherwise the loop above has already scaled them.
    read.value = platform::text::Decimal::fromUnits(units, form.grosze ? 2 : places);
    return read;
}

// An exact name wins over one differing in case. When nothing matches, the path returned does not
// exist, so the caller finds out on opening it.
QString findInFolder(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    if (dir.exists(name))
        return dir.filePath(name);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString &entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return dir.filePath(name);
}

} // namespace platform::files
