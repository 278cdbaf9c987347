/*
 * Reads and writes DBF files whose structure is fixed by four layouts, matching fields by
 * position, kind and width. Opening a DosTable first checks the raw header against the layout and
 * works out where each field starts; shapelib is then handed the exact path through hooks and its
 * own counts are compared. After that, read() loads one record and the field accessors cut, decode
 * and check its bytes, throwing DosFileError with the place of a bad value. The hooks share a path
 * and an error text per thread, so shapelibHooks has to run right before each open or create.
 */
#include "DosFiles.h"

#include "LineFields.h"

#include "lusor1/common/DbfFiles.h"
#include "lusor1/common/TextUtilities.h"

#include "platform/files/DatabaseFiles.h"
#include "platform/text/Codepage.h"
#include "platform/text/Date.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <shapefil.h>

#include <cstdio>

namespace lusor1::dosfiles {

using platform::text::Decimal;

namespace {

// A gap is stored like a text field; the separate name marks columns in the layouts that the
// import does not read but that still take up their width.
DosField gap(const char *name, int width) { return {name, 'C', width, 0}; }
DosField text(const char *name, int width) { return {name, 'C', width, 0}; }
DosField number(const char *name, int width = 14, int decimals = 2) { return {name, 'N', width, decimals}; }
DosField date(const char *name) { return {name, 'D', 8, 0}; }

QString describe(char type, int width, int decimals)
{
    return type == 'N' || type == 'F' ? QStringLiteral("%1(%2,%3)").arg(QLatin1Char(type)).arg(width).arg(decimals)
                                      : QStringLiteral("%1(%2)").arg(QLatin1Char(type)).arg(width);
}

quint32 littleEndian(const QByteArray &bytes, int at, int size)
{
    // Works from the highest byte down, so the last byte read ends up lowest: the bytes 0x80 0x01
    // give 0x0180, which is 384. The caller must make sure that at + size lies within the bytes.
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes[at + i]);
    return value;
}

// The last error shapelib reported through its hooks.
thread_local QString t_shapelibError;
void recordShapelibError(const char *message) { t_shapelibError = QString::fromLocal8Bit(message); }

// shapelib makes its own file names from ours (".dbf" or ".DBF" in place of
// the extension, and a ".cpg" beside): it is given the exact file instead,
// so that any case of the name works and no file beside it is touched.
thread_local QByteArray t_exactPath;
SAFile openExact(const char *fileName, const char *access)
{
    if (!QByteArray(fileName).toLower().endsWith(".dbf"))
        return nullptr;
    return reinterpret_cast<SAFile>(std::fopen(t_exactPath.constData(), access));
}

// Sets the path openExact will open and clears the error of an earlier call, so that a text found
// afterwards belongs to this file. The path matters only while a file is being opened, which lets
// several tables stay open on one thread.
SAHooks shapelibHooks(const QString &path)
{
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.Error = recordShapelibError;
    hooks.FOpen = openExact;
    t_exactPath = QFile::encodeName(path);
    t_shapelibError.clear();
    return hooks;
}

// The day number of eight digits, year first; 0 for blanks or zeros, -1 when no date.
int dayOfDigits(QByteArrayView bytes)
{
    const QByteArray trimmed = bytes.toByteArray().trimmed();
    if (trimmed.isEmpty() || trimmed == "00000000")
        return 0;
    if (trimmed.size() != 8)
        return -1;
    for (char c : trimmed)
        if (c < '0' || c > '9')
            return -1;
    // QDate rejects days the calendar lacks: "20130230" has eight digits but gives -1, while
    // "20130305" gives the day number of 5 March 2013.
    const QDate date(trimmed.left(4).toInt(), trimmed.mid(4, 2).toInt(), trimmed.mid(6, 2).toInt());
    return date.isValid() ? platform::text::Date::fromQDate(date) : -1;
}

} // namespace

// The enum beside each layout indexes its fields by position, so inserting or moving a field here
// means renumbering the enum. The layouts are static because DosTable keeps a reference to the one
// it is given.
const DosLayout &nagXv()
{
    static const DosLayout layout{QStringLiteral("NAG_XV.DBF"),
                                  {gap("N_ZNAK", 2), text("N_TYP", 3), text("N_NR_DOK", 20), gap("N_REZ1", 4), date("N_DATA"),
                                   date("N_DATA_WPL"), date("N_TERMIN"), text("N_KONTR", 5), gap("N_REZ2", 9), number("N_KWOTA"),
                                   gap("N_REZ3", 31), text("N_KARTA", 15)}};
    return layout;
}

const DosLayout &pozXv()
{
    // F_R_DAT is text here, unlike the date fields of the headers; DosTable::date reads both, as
    // it looks at the digits and not at the declared kind.
    static const DosLayout layout{QStringLiteral("POZ_XV.DBF"),
                                  {number("F_UCHWYT", 7, 0), number("F_NUM_DEK", 5, 0), text("F_KON_WN", 25), number("F_SUM_WN"),
                                   text("F_KON_MA", 25), number("F_SUM_MA"), text("F_OPI_DEK", 30), gap("F_REZ1", 5),
                                   text("F_R_DOK", 14), text("F_R_OPI", 30), gap("F_REZ2", 8), text("F_R_DAT", 8),
                                   number("F_W_SUM_WN"), gap("F_REZ3", 8), number("F_W_SUM_MA")}};
    return layout;
}

const DosLayout &rejXv()
{
    static const DosLayout layout{QStringLiteral("REJ_XV.DBF"),
                                  {number("RE_UCHWYT", 7, 0), gap("RE_ZNA", 1), text("RE_KAR", 5), text("RE_WY1", 10),
                                   text("RE_WY2", 10), text("RE_WY3", 10), text("RE_WY4", 10), number("RE_NET"), text("RE_VAT", 5),
                                   number("RE_VA1", 6, 2), number("RE_POD"), number("RE_BRU")}};
    return layout;
}

const DosLayout &kKontr()
{
    static const DosLayout layout{QStringLiteral("K_KONTR.DBF"),
                                  {text("K_KOD", 5), text("K_RODZAJ", 1), text("K_NAZWA", 35), text("K_PELNA", 70),
                                   text("K_MIASTO", 25), gap("K_REZ1", 3), text("K_ULICA", 35), text("K_REGON", 40),
                                   text("K_NIP", 20), text("K_VAT", 1), gap("K_REZ2", 40), text("K_BANK", 40),
                                   text("K_TELEFON", 60)}};
    return layout;
}

// A member of its own, so that the shapelib handle is closed even when the DosTable constructor
// throws after opening it; the destructor of DosTable itself would not run then.
struct DosTable::Handle {
    DBFHandle dbf = nullptr;
    ~Handle()
    {
        if (dbf)
            DBFClose(dbf);
    }
};

DosTable::DosTable(const QString &path, const DosLayout &layout) : m_handle(std::make_unique<Handle>()), m_layout(layout)
{
    QFile file(path);
    if (!QFileInfo::exists(path))
        throw DosFileError(QStringLiteral("Plik %1 nie istnieje.").arg(QDir::toNativeSeparators(path)));
    if (const QString fault = platform::files::databaseFileFault(path); !fault.isEmpty())
        throw DosFileError(QStringLiteral("Nie można otworzyć pliku %1: %2.").arg(QDir::toNativeSeparators(path), fault));
    if (!file.open(QIODevice::ReadOnly))
        throw DosFileError(file.errorString() + QLatin1Char('.'));

    // The structure is checked here before shapelib reads the file, so that a
    // damaged header is a message and never a read past the file's end.
    const QByteArray head = file.read(32 + 32 * (layout.fields.size() + 1) + 1);
    const qint64 size = file.size();
    if (head.size() < 32)
        throw DosFileError(QStringLiteral("Plik nie jest plikiem DBF (ma %1 bajtów).").arg(size), DosFileError::Kind::Damaged);
    const qint64 records = littleEndian(head, 4, 4);
    const int headerLength = int(littleEndian(head, 8, 2));
    const int recordLength = int(littleEndian(head, 10, 2));
    QList<int> widths;
    // Field descriptors are 32 bytes each from byte 32 until a carriage return. The read above
    // takes room for one descriptor more than the layout has, so a surplus field is seen and
    // refused. Both the declared header length and the bytes really read bound the loop, so a
    // false length cannot lead past the buffer.
    for (int at = 32; at + 32 <= qMin<qsizetype>(headerLength, head.size()) && head[at] != '\r'; at += 32) {
        const char type = head[at + 11];
        // Numbers and dates keep their width in one byte. For the other kinds the next byte, which
        // holds the decimals of a number, is taken as the high byte of the width.
        const int width = type == 'N' || type == 'F' || type == 'D' ? quint8(head[at + 16]) : int(littleEndian(head, at + 16, 2));
        const int decimals = quint8(head[at + 17]);
        const int i = int(widths.size());
        if (i >= layout.fields.size())
            throw DosFileError(QStringLiteral("Plik ma więcej pól niż %1.").arg(layout.fields.size()), DosFileError::Kind::Damaged);
        const DosField &expected = layout.fields[i];
        // Number fields may be of kind N or F and of any width from 1 to 20, so their real widths
        // are collected for the offsets; text and date fields must match the layout exactly.
        const bool sameKind = expected.type == 'N' ? (type == 'N' || type == 'F') && width > 0 && width <= 20
                                                    : type == expected.type && width == expected.width;
        if (!sameKind)
            throw DosFileError(QStringLiteral("Pole %1 pliku ma postać %2 w miejsce %3.")
                                   .arg(i + 1)
                                   .arg(describe(type, width, decimals), describe(expected.type, expected.width, expected.decimals)),
                               DosFileError::Kind::Damaged);
        widths << width;
    }
    if (widths.size() != layout.fields.size())
        throw DosFileError(QStringLiteral("Plik ma %1 pól w miejsce %2.").arg(widths.size()).arg(layout.fields.size()), DosFileError::Kind::Damaged);
    // Byte 0 of a record is its deletion mark, so the first field starts at 1. With the layout's
    // own widths a NAG_XV.DBF record adds up to 1 + 127 = 128 bytes.
    int offset = 1;
    for (int width : widths) {
        m_offsets << offset;
        offset += width;
    }
    m_offsets << offset; // the end of the last field
    if (recordLength != offset || headerLength < 32 + 32 * widths.size() + 1)
        throw DosFileError(QStringLiteral("Nagłówek pliku jest uszkodzony."), DosFileError::Kind::Damaged);
    // Bytes beyond the last record are accepted, missing ones are not. The kind stays Unreadable,
    // unlike in the structure checks above, because a file still being written looks the same.
    if (size < headerLength + records * recordLength)
        throw DosFileError(QStringLiteral("Plik jest niekompletny: nagłówek zapowiada %1 rekordów, plik ma miejsce na %2.")
                               .arg(records)
                               .arg(qMax<qint64>(0, (size - headerLength) / recordLength)));
    file.close();

    SAHooks hooks = shapelibHooks(path);
    m_handle->dbf = DBFOpenLL(QFile::encodeName(path).constData(), "rb", &hooks);
    if (!m_handle->dbf || DBFGetFieldCount(m_handle->dbf) != widths.size() || DBFGetRecordCount(m_handle->dbf) != records)
        throw DosFileError(t_shapelibError.isEmpty() ? QStringLiteral("Nie można odczytać pliku.") : t_shapelibError);
    m_records = int(records);
}

// Defined here because the header only declares Handle, and unique_ptr needs the whole type to
// delete it.
DosTable::~DosTable() = default;

bool DosTable::read(int record)
{
    t_shapelibError.clear();
    // The pointer leads into a buffer of shapelib's that the next read overwrites, so values have
    // to be taken out before moving on. A deleted record is loaded too; the caller decides by the
    // result whether to use it.
    m_record = DBFReadTuple(m_handle->dbf, record);
    m_current = record;
    if (!m_record)
        throw DosFileError(QStringLiteral("Plik %1, rekord %2: nie można go odczytać. %3")
                               .arg(m_layout.fileName)
                               .arg(record + 1)
                               .arg(t_shapelibError)
                               .trimmed());
    return m_record[0] != '*';
}

QByteArrayView DosTable::raw(int field) const
{
    // Needs a record loaded by read(). The extra offset at the end of the list gives the last
    // field its length without a special case.
    return QByteArrayView(m_record + m_offsets[field], m_offsets[field + 1] - m_offsets[field]);
}

// Some writers pad with NUL bytes where the DOS program pads with blanks.
QByteArray DosTable::bytes(int field) const { return raw(field).toByteArray().replace('\0', ' '); }

QString DosTable::text(int field) const { return platform::text::fromWindows1250(bytes(field)); }

QString DosTable::mazovia(int field) const { return MAZOVIATOWINDOWS(bytes(field)); }

void DosTable::fault(int field, const QString &what) const
{
    const QString value = QString::fromLatin1(bytes(field).trimmed());
    throw DosFileError(QStringLiteral("Plik %1, rekord %2, pole %3: %4.")
                           .arg(m_layout.fileName)
                           .arg(m_current + 1)
                           .arg(field + 1)
                           .arg(value.isEmpty() ? what : what + QStringLiteral(" „") + value + QStringLiteral("”")));
}

Decimal DosTable::number(int field) const
{
    const QByteArray digits = bytes(field).trimmed();
    if (digits.isEmpty())
        return {};
    // Read by the field's own decimals, within what the ledger's NUMERIC(15,2) holds whole.
    platform::files::AmountForm form;
    form.places = m_layout.fields[field].decimals;
    // Thirteen digits before the point plus the decimals: 15 in all for an amount with two
    // decimals, 13 for a whole number.
    form.digits = 13 + form.places;
    const platform::files::AmountRead read = platform::files::readAmount(QString::fromLatin1(digits), form);
    if (!read.fault.isEmpty())
        fault(field, QStringLiteral("nieprawidłowa liczba"));
    return read.value;
}

int DosTable::date(int field) const
{
    const int day = dayOfDigits(bytes(field));
    if (day < 0)
        fault(field, QStringLiteral("nieprawidłowa data"));
    return day;
}

qint64 DosTable::recordNumber(int field) const
{
    QByteArray digits = bytes(field).trimmed();
    // A number field with decimals writes record 12 as "12.00".
    const qsizetype point = digits.indexOf('.');
    // In "12.00" the point is at 2 and both characters after it are zeros, so "12" remains.
    // "12.50" has one zero in two places, stays whole and is left for readKey to judge.
    if (point > 0 && digits.mid(point + 1).count('0') == digits.size() - point - 1)
        digits.truncate(point);
    const KeyValue read = readKey(QString::fromLatin1(digits), kIntegerKey);
    if (!read.fault.isEmpty())
        fault(field, digits.isEmpty() ? QStringLiteral("brak numeru rekordu") : QStringLiteral("nieprawidłowy numer rekordu"));
    return read.value;
}

qint64 DosTable::code(int field) const
{
    const KeyValue read = readKey(QString::fromLatin1(bytes(field)), kIntegerKey, KeyUse::Optional);
    if (!read.fault.isEmpty())
        fault(field, QStringLiteral("nieprawidłowy kod"));
    return read.value;
}

QString findInFolder(const QString &folder, const QString &fileName)
{
    const QDir dir(clipped(folder));
    const QString plain = dir.filePath(fileName);
    if (QFileInfo::exists(plain))
        return plain;
    // Reached only when the exact name is missing. If nothing matches here either, the plain path
    // goes back, so that the opening error names the expected file.
    for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden))
        if (entry.compare(fileName, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return plain;
}

void writeDosTable(const QString &path, const DosLayout &layout, const QList<QList<QByteArray>> &records)
{
    if (const QString fault = platform::files::databaseFileFault(path); !fault.isEmpty())
        throw DosFileError(QStringLiteral("Nie można zapisać pliku %1: %2.").arg(QDir::toNativeSeparators(path), fault));
    // Written beside the target and put in its place once whole.
    const QString temporary = path + QStringLiteral(".tmp");
    SAHooks hooks = shapelibHooks(temporary);
    struct Close {
        void operator()(DBFInfo *handle) const { DBFClose(handle); }
    };
    std::unique_ptr<DBFInfo, Close> file(createDbf(QFile::encodeName(temporary).constData(), "LDID/100", &hooks));
    if (!file)
        throw DosFileError(t_shapelibError);
    for (const DosField &field : layout.fields)
        if (DBFAddNativeFieldType(file.get(), field.name, field.type, field.width, field.decimals) < 0)
            throw DosFileError(t_shapelibError);
    for (int r = 0; r < records.size(); ++r)
        for (int f = 0; f < layout.fields.size(); ++f) {
            const DosField &field = layout.fields[f];
            // A record with fewer values than fields gives empty ones, written as blanks; a longer
            // value is cut to the width. The bytes must fill the field exactly, because they are
            // written without further formatting.
            const QByteArray value = records[r].value(f).left(field.width);
            QByteArray bytes = field.type == 'N' ? value.rightJustified(field.width, ' ') : value.leftJustified(field.width, ' ');
            if (!DBFWriteAttributeDirectly(file.get(), r, f, bytes.data()))
                throw DosFileError(t_shapelibError);
        }
    // Closing writes out what shapelib still holds and may itself report an error, so it comes
    // before both the error check and the rename. On failure the temporary file goes and the
    // target keeps its former content.
    file.reset();
    if (!t_shapelibError.isEmpty() || std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temporary);
        throw DosFileError(t_shapelibError.isEmpty() ? QStringLiteral("Nie można zapisać pliku %1.").arg(path) : t_shapelibError);
    }
}

} // namespace lusor1::dosfiles
