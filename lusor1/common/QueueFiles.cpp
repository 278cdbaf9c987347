/*
 * Carries queue records to and from semicolon-separated text and puts sets of finished files into
 * a folder. Export assembles the whole content in memory before saving it, and import checks all
 * lines before adding the first record, so a bad record or line stops the work early. Both see the
 * queue only through QueueAccess; an adapter gives the library's shared queues that form. The
 * registered entries at the end find such a queue by name, wrap it and call the same functions as
 * the code does.
 */
#include "QueueFiles.h"

#include "Exports.h"
#include "LibraryFrame.h"
#include "TextUtilities.h"

#include "platform/files/DatabaseFiles.h"
#include "platform/files/SavedFile.h"
#include "platform/text/Codepage.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFile>

namespace lusor1 {

using platform::runtime::QueueAccess;

namespace {

// Used for both writing and reading. lineValue replaces the same character through its own
// literal, so the two have to be changed together, or values could split a line into extra fields.
const QString kSeparator = QStringLiteral(";");

// A value as it goes into a line: no trailing blanks, nothing that would end
// the field or the line. Line breaks typed in Qt widgets are a lone LF, so
// every form of break becomes one blank.
QString lineValue(const QString &value)
{
    QString text = clipped(value);
    // The replacement is one-way: "A;b" is written as "A,b" and is read back with the comma.
    text.replace(QLatin1Char(';'), QLatin1Char(','));
    // The pair goes first; replacing the single characters first would turn one CR LF into two
    // blanks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// Starts with "|" so that it can be appended directly to the sentence giving the reason.
QString notWritten(const QString &fileName) { return QStringLiteral("|Plik \"%1\" nie został zapisany.").arg(fileName); }

} // namespace

bool EXPORTQUEUETOFILE(const QueueAccess &queue, const QString &fileName)
{
    // Lines are built whole first: a record that does not fit stops the export
    // before anything reaches the disk.
    QByteArray content;
    // A record with the values "A;b" and an empty text becomes "A,b;;". A queue without records
    // still goes on to be saved, as empty content.
    for (qsizetype record = 0; record < queue.recordCount(); ++record) {
        QString line;
        for (int field = 0; field < queue.fieldCount(); ++field) {
            const QString value = clipped(queue.fieldText(record, field));
            // The length is taken after trailing blanks are dropped: 999 characters pass, 1000
            // stop the export.
            if (value.size() > kQueueValueLimit) {
                platform::ui::warning(QStringLiteral("Pole %1 rekordu nr %2 ma więcej niż %3 znaków.")
                                          .arg(queue.fieldName(field))
                                          .arg(record + 1)
                                          .arg(kQueueValueLimit)
                                      + notWritten(fileName));
                return false;
            }
            line += lineValue(value) + kSeparator;
        }
        // The separators count, the line break does not. Five values of 999 characters each pass
        // the check above, yet with their separators they make 5000 and are refused here.
        if (line.size() > kQueueLineWriteLimit) {
            platform::ui::warning(QStringLiteral("Rekord nr %1 nie mieści się w wierszu pliku (więcej niż %2 znaków).")
                                      .arg(record + 1)
                                      .arg(kQueueLineWriteLimit)
                                  + notWritten(fileName));
            return false;
        }
        content += platform::text::toWindows1250(line);
        content += "\r\n";
    }

    QString error;
    if (!platform::files::saveFile(fileName, content, &error)) {
        platform::ui::warning(error);
        return false;
    }
    return true;
}

bool IMPORTFILETOQUEUE(QueueAccess &queue, const QString &fileName)
{
    // Emptied before the file is even looked at, so each failing exit below leaves no old records
    // behind.
    queue.clearRecords();
    if (const QString fault = platform::files::databaseFileFault(fileName); !fault.isEmpty()) {
        platform::ui::warning(QStringLiteral("Nie można otworzyć pliku \"%1\".|%2.").arg(fileName, fault));
        return false;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        platform::ui::warning(QStringLiteral("Nie można otworzyć pliku \"%1\".|%2").arg(fileName, file.errorString()));
        return false;
    }
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got before a failure, so without this test a partial read would
    // pass for a shorter file.
    if (file.error() != QFileDevice::NoError) {
        platform::ui::warning(QStringLiteral("Nie można odczytać pliku \"%1\".|%2").arg(fileName, file.errorString()));
        return false;
    }

    // Splitting gives at least one element, so last() is valid even for an empty file, which ends
    // up with no lines and no records. "A;1;" followed by CR LF gives two elements, the second one
    // empty.
    QStringList lines = platform::text::fromWindows1250(bytes).split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast(); // the break that ends the last line starts no line of its own
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The CR is dropped before the length is measured, and files with a lone LF are read as
        // well.
        if (lines[i].endsWith(QLatin1Char('\r')))
            lines[i].chop(1);
        // A longer line would lose its last fields; nothing is read rather than half a record.
        if (lines[i].size() > kQueueLineReadLimit) {
            platform::ui::warning(QStringLiteral("Wiersz nr %1 pliku \"%2\" ma więcej niż %3 znaków.|Plik nie został wczytany.")
                                      .arg(i + 1)
                                      .arg(fileName)
                                      .arg(kQueueLineReadLimit));
            return false;
        }
    }

    // Fields count from 0 and parts from 1, hence field + 1. Parts beyond the last field are
    // ignored, and a blank line inside the file still makes a record, with empty texts.
    for (const QString &line : lines) {
        const qsizetype record = queue.appendRecord();
        for (int field = 0; field < queue.fieldCount(); ++field)
            queue.setFieldText(record, field, SPLITSTRING(line, field + 1, kSeparator));
    }
    return true;
}

QString SPLITSTRING(const QString &line, int n, const QString &separator)
{
    // With nothing to cut at, the whole line is the first part and there are no others.
    if (separator.isEmpty())
        return n <= 1 ? line : QString();
    const QChar sep = separator.at(0);
    // Zero and negative numbers also mean the first part. It is cut from the line as given, so its
    // trailing blanks stay.
    if (n <= 1) {
        const qsizetype end = line.indexOf(sep);
        return end < 0 ? line : line.left(end);
    }
    const QString text = clipped(line);
    qsizetype at = -1;
    // Steps over n - 1 separators, the first search starting at 0. For "A;1;" and n = 2, at
    // becomes 1 and end 3, which gives "1"; n = 4 runs out of separators and gives an empty text.
    for (int found = 0; found < n - 1; ++found) {
        at = text.indexOf(sep, at + 1);
        if (at < 0)
            return {};
    }
    const qsizetype end = text.indexOf(sep, at + 1);
    return end < 0 ? text.mid(at + 1) : text.mid(at + 1, end - at - 1);
}

namespace {

// A library queue seen field by field; its fields hold the texts as read.
class LibraryQueueAccess : public QueueAccess {
public:
    // Only a reference is kept, so the queue must outlive the adapter.
    explicit LibraryQueueAccess(LibraryQueue &queue) : m_queue(queue) {}

    int fieldCount() const override { return m_queue.fieldCount; }
    // Fields have no names of their own; the first field of QST is shown as "QST:1" in the warning
    // about long values.
    QString fieldName(int field) const override { return QStringLiteral("%1:%2").arg(m_queue.name).arg(field + 1); }
    platform::runtime::FieldType fieldType(int) const override { return platform::runtime::FieldType::Text; }
    qsizetype recordCount() const override { return m_queue.records.size(); }
    QString fieldText(qsizetype record, int field) const override
    {
        // A record shorter than the field number gives an empty text, but the record number itself
        // must be valid.
        return m_queue.records.at(record).value(field).toString();
    }
    void clearRecords() override { m_queue.records.clear(); }
    qsizetype appendRecord() override
    {
        // Parentheses make fieldCount empty values, which setFieldText can then index; braces
        // would make a single value holding the number.
        m_queue.records.append(QVariantList(m_queue.fieldCount));
        return m_queue.records.size() - 1;
    }
    void setFieldText(qsizetype record, int field, const QString &text) override
    {
        m_queue.records[record][field] = text;
    }

private:
    LibraryQueue &m_queue;
};

} // namespace

bool writeFileSet(const QString &folder, const QList<std::pair<QString, FileWriter>> &files)
{
    const QDir dir(folder);
    QStringList written;
    auto removeWritten = [&written] {
        for (const QString &file : std::as_const(written))
            QFile::remove(file);
    };
    for (const auto &[name, write] : files) {
        // The temporary file lies in the target's own folder, so the later rename stays within one
        // file system.
        const QString temporary = dir.filePath(name + QStringLiteral(".tmp"));
        if (!write(temporary)) {
            removeWritten();
            return false;
        }
        written << temporary;
    }
    // Names were added in the order of the set, so written and files share the same index.
    for (int i = 0; i < files.size(); ++i) {
        const QString target = dir.filePath(files.at(i).first);
        // QFile::rename does not overwrite, so an existing target has to be removed first.
        if ((QFile::exists(target) && !QFile::remove(target)) || !QFile::rename(written.at(i), target)) {
            platform::ui::warning(QStringLiteral("Nie można zapisać pliku \"%1\".").arg(QDir::toNativeSeparators(target)));
            // Entries before i no longer exist under their temporary names. With three files and a
            // failure at i = 1, the last two temporary files are deleted.
            written = written.mid(i);
            removeWritten();
            return false;
        }
    }
    return true;
}

bool EXPORTQUEUETOFILE(const LibraryQueue &queue, const QString &fileName)
{
    // Writing only reads the queue.
    const LibraryQueueAccess access(const_cast<LibraryQueue &>(queue));
    // The adapter is a QueueAccess, so this reaches the other overload and does not call itself.
    return EXPORTQUEUETOFILE(access, fileName);
}

namespace {

// The menu passes texts only, so it names one of the library's queues.
QString withLibraryQueue(const QString &name, const std::function<void(QueueAccess &)> &work)
{
    for (LibraryQueue &queue : libraryQueues()) {
        // Blanks around the name and its case do not matter: " qst " finds QST. The work runs on
        // the shared queue itself, so an import is seen by the procedures that use it.
        if (queue.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0) {
            LibraryQueueAccess access(queue);
            work(access);
            return {};
        }
    }
    QStringList names;
    for (const LibraryQueue &queue : libraryQueues())
        names << queue.name;
    // An unknown name is answered with the list of valid ones, and the work is not run.
    platform::ui::warning(QStringLiteral("Nie ma kolejki \"%1\".|Kolejki biblioteki: %2.").arg(name, names.join(QStringLiteral(", "))));
    return {};
}

// The answer is empty whether or not the export succeeded; the user learns of a failure from the
// warnings.
const ExportRegistrar exportQueue(QStringLiteral("EXPORTQUEUETOFILE"), {QStringLiteral("Kolejka"), QStringLiteral("Plik")},
                                  [](const QStringList &a) {
                                      return withLibraryQueue(a.value(0), [&](QueueAccess &q) { EXPORTQUEUETOFILE(q, a.value(1)); });
                                  });
const ExportRegistrar importQueue(QStringLiteral("IMPORTFILETOQUEUE"), {QStringLiteral("Kolejka"), QStringLiteral("Plik")},
                                  [](const QStringList &a) {
                                      return withLibraryQueue(a.value(0), [&](QueueAccess &q) { IMPORTFILETOQUEUE(q, a.value(1)); });
                                  });
// A field number that is not a number becomes 0 and so selects the first part.
const ExportRegistrar exportSplit(QStringLiteral("SPLITSTRING"),
                                  {QStringLiteral("Wiersz"), QStringLiteral("Numer pola"), QStringLiteral("Separator")},
                                  [](const QStringList &a) { return SPLITSTRING(a.value(0), a.value(1).trimmed().toInt(), a.value(2)); });

} // namespace

} // namespace lusor1
