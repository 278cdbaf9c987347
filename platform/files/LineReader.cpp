#include "LineReader.h"

#include "DatabaseFiles.h"

#include <QDir>
#include <QFileInfo>

namespace platform::files {

namespace {
constexpr qsizetype kChunk = 1 << 16;
}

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

QString LineErrors::summary(int shown) const
{
    QStringList lines;
    for (qsizetype i = 0; i < m_errors.size() && i < shown; ++i)
        lines << m_errors[i].location() + QStringLiteral(": ") + m_errors[i].message;
    if (total() > shown)
        lines << QStringLiteral("… (wszystkich błędów: %1)").arg(total());
    return lines.join(QLatin1Char('|'));
}

LineReader::LineReader(QString path, qsizetype lineLimit) : m_path(std::move(path)), m_limit(lineLimit), m_file(m_path) {}

QString LineReader::fileName() const { return QFileInfo(m_path).fileName(); }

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
        if (m_file.error() != QFileDevice::NoError)
            m_error = QStringLiteral("Błąd odczytu pliku \"%1\": %2").arg(m_path, m_file.errorString());
        m_eof = true;
        return false;
    }
    m_buffer.append(chunk);
    return true;
}

bool LineReader::next(QByteArray &line)
{
    m_tooLong = false;
    m_head.clear();
    qsizetype scanned = 0; // bytes of the current line already searched for a break
    bool discarding = false;
    for (;;) {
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

QStringList splitFields(const QString &line, int count)
{
    QStringList fields = line.split(QLatin1Char(';'));
    // A final ";" ends the last field; it does not begin another one.
    if (fields.size() > 1 && fields.last().isEmpty())
        fields.removeLast();
    while (fields.size() < count)
        fields.append(QString());
    return fields;
}

int fieldCount(const QString &line)
{
    if (line.isEmpty())
        return 0;
    const int separators = int(line.count(QLatin1Char(';')));
    return line.endsWith(QLatin1Char(';')) ? separators : separators + 1;
}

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
