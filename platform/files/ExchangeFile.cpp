/*
 * Reads and writes exchange files: SQLite databases with tables of typed records, a description of
 * each table's layout, and a family name, format version and owner password hash. A layout fixes
 * the order of fields; writer and reader both address a record's cells by that position and put
 * records through the same check(). Writing runs constructor, createTable(), append(), commit() on
 * a temporary file that replaces the target only at the end. Reading examines the whole file on
 * opening, then reader(), start() and next() deliver records singly. Trouble with files or data
 * throws ExchangeFileError, wrong use by calling code std::logic_error.
 */
#include "ExchangeFile.h"

#include "DatabaseFiles.h"
#include "SystemReason.h"

#include "platform/settings/PasswordHash.h"
#include "platform/text/Codepage.h"
#include "platform/text/Decimal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSet>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include <unistd.h>

namespace platform::files {

namespace {

// Several SQL statements below spell these two table names out in their own text, so a change here
// has to be made there too.
const QString kMetaTable = QStringLiteral("ZQ_EXCHANGE");
const QString kLayoutTable = QStringLiteral("ZQ_EXCHANGE_TABLES");

// These names are stored in the files as part of each table's layout text. Renaming one would make
// storedFields() reject tables written earlier.
const struct {
    ExchangeType type;
    const char *name;
} kTypeNames[] = {
    {ExchangeType::Byte, "BYTE"},       {ExchangeType::Short, "SHORT"},     {ExchangeType::Long, "LONG"},
    {ExchangeType::Real, "REAL"},       {ExchangeType::Decimal, "DECIMAL"}, {ExchangeType::CString, "CSTRING"},
    {ExchangeType::String, "STRING"},
};

QString typeName(ExchangeType type)
{
    for (const auto &t : kTypeNames)
        if (t.type == type)
            return QString::fromLatin1(t.name);
    return {};
}

// The comparison is case-sensitive, and an unknown name gives nullopt, which storedFields() treats
// as a damaged description.
std::optional<ExchangeType> typeFromName(const QString &name)
{
    for (const auto &t : kTypeNames)
        if (name == QLatin1String(t.name))
            return t.type;
    return std::nullopt;
}

// Why SQLite could not write: the system's reason where a file operation
// failed, in the words of the program's other writers (SQLite's own are
// English: "database or disk is full"), else SQLite's text.
QString writeFailureReason(sqlite3 *db)
{
    // sqlite3_open_v2() leaves a null handle when it has no memory for the connection itself.
    if (!db)
        return QStringLiteral("brak pamięci");
    // The low byte is the primary result code; the higher bits carry the detail of extended codes.
    // A failed write may come as 778, and 778 & 0xff is 10, SQLITE_IOERR.
    const int code = sqlite3_errcode(db) & 0xff;
    if (code == SQLITE_FULL)
        return systemReason(ENOSPC);
    const int number = sqlite3_system_errno(db);
    // The system's error number is used only for codes that stem from a file operation; with other
    // codes it may be left over from an earlier call. Zero means the system gave no reason.
    if ((code == SQLITE_IOERR || code == SQLITE_CANTOPEN || code == SQLITE_READONLY || code == SQLITE_PERM) && number != 0)
        return systemReason(number);
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// Why SQLite could not read the file, as a phrase after "plik ": the
// system's reason where reading it failed, else that it is damaged. SQLite's
// own words are English ("database disk image is malformed") and say nothing
// more to the user than that.
QString readFailure(sqlite3 *db)
{
    // A null handle counts as lack of memory, since there is no connection to ask for a code.
    const int code = db ? sqlite3_errcode(db) & 0xff : SQLITE_NOMEM;
    if (code == SQLITE_NOMEM)
        return QStringLiteral("nie daje się odczytać: brak pamięci");
    const int number = sqlite3_system_errno(db);
    if ((code == SQLITE_IOERR || code == SQLITE_CANTOPEN || code == SQLITE_PERM) && number != 0)
        return QStringLiteral("nie daje się odczytać: ") + systemReason(number);
    return QStringLiteral("jest uszkodzony");
}

// Makes any name usable as an SQL identifier: a quote inside it is doubled, so A"B becomes "A""B".
// Names cannot be bound as parameters, so each table, field and key name that varies goes through
// here before it is joined into SQL.
QString quoted(const QString &identifier)
{
    QString text = identifier;
    return QLatin1Char('"') + text.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// Indexes share one namespace across an SQLite database, so the table name goes in front to keep
// equally named keys of two tables apart: key K1 of table T becomes "T!K1".
QString indexName(const QString &table, const QString &key) { return quoted(table + QLatin1Char('!') + key); }

// Exact for exponents 0 to 18; 10 to the 19th overflows qint64. check() therefore calls it only
// for fields of fewer than 19 digits.
qint64 powerOfTen(int exponent)
{
    qint64 value = 1;
    for (int i = 0; i < exponent; ++i)
        value *= 10;
    return value;
}

// The characters Windows-1250 has a byte for, looked up without a converter per text.
bool fitsCodepage(const QString &text)
{
    // Built once, on the first call, by decoding the bytes 0x80 to 0xff. A byte without a
    // character decodes to the replacement character, which is left out; otherwise a text
    // containing U+FFFD would pass.
    static const QSet<char16_t> upper = [] {
        QByteArray bytes;
        for (int b = 0x80; b <= 0xff; ++b)
            bytes.append(char(b));
        const QString decoded = platform::text::fromWindows1250(bytes);
        QSet<char16_t> set;
        for (QChar c : decoded)
            if (c != QChar::ReplacementCharacter)
                set.insert(c.unicode());
        return set;
    }();
    // Characters below 0x80 are accepted without a lookup. A character outside the basic plane
    // arrives as two surrogates, neither of which is in the set, so it is refused.
    for (QChar c : text)
        if (c.unicode() >= 0x80 && !upper.contains(c.unicode()))
            return false;
    return true;
}

// Describes a table as compact JSON for the layout table. storedFields() takes only the fields
// back out of it; the order of reading comes from the keys of the caller's layout, not from the
// stored ones.
QString layoutText(const ExchangeLayout &layout)
{
    QJsonArray fields;
    for (const ExchangeField &f : layout.fields())
        fields.append(QJsonObject{{QStringLiteral("name"), f.name},
                                  {QStringLiteral("type"), typeName(f.type)},
                                  {QStringLiteral("size"), f.size},
                                  {QStringLiteral("places"), f.places},
                                  {QStringLiteral("digits"), f.digits()}});
    QJsonArray keys;
    for (const ExchangeKey &k : layout.keys())
        keys.append(QJsonObject{{QStringLiteral("name"), k.name},
                                {QStringLiteral("fields"), QJsonArray::fromStringList(k.fields)},
                                {QStringLiteral("descending"), QJsonArray::fromStringList(k.descending)},
                                {QStringLiteral("kind"), int(k.kind)}});
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("prefix"), layout.prefix()},
                                                       {QStringLiteral("fields"), fields},
                                                       {QStringLiteral("keys"), keys}})
                                 .toJson(QJsonDocument::Compact));
}

// The fields of a layout as the file stores them; nullopt when the text is damaged.
std::optional<QHash<QString, ExchangeField>> storedFields(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Text that is not a JSON object is damaged, but an object without "fields" gives an empty
    // map. reader() then treats each field it wants as missing from the file.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    QHash<QString, ExchangeField> fields;
    for (const QJsonValue &value : document.object().value(QStringLiteral("fields")).toArray()) {
        const QJsonObject o = value.toObject();
        const auto type = typeFromName(o.value(QStringLiteral("type")).toString());
        // One unknown type spoils the whole description, since the column could not be
        // interpreted.
        if (!type)
            return std::nullopt;
        ExchangeField field{o.value(QStringLiteral("name")).toString(), *type, o.value(QStringLiteral("size")).toInt(),
                            o.value(QStringLiteral("places")).toInt(), o.value(QStringLiteral("digits")).toInt()};
        // Keyed in upper case so that reader() finds a field however its name is spelled; of two
        // equal names the later one wins.
        fields.insert(field.name.toUpper(), field);
    }
    return fields;
}

// Values of one kind are stored alike whatever their width: whole numbers
// (flags, integers, decimals without places), decimals of the same places,
// reals, texts. Whether a value fits the narrower field is checked per record.
bool sameKind(const ExchangeField &a, const ExchangeField &b)
{
    // Text gives -1 and reals -2, which no count of places can equal. DECIMAL(9, 2) and
    // DECIMAL(13, 2) both give 2 and may be exchanged; with 3 places on one side they may not,
    // because 1.50 is stored as 150 and would be read as 0.150. A decimal without places gives 0,
    // like the integers.
    const auto kind = [](const ExchangeField &f) {
        if (f.isText())
            return -1;
        if (f.type == ExchangeType::Real)
            return -2;
        return f.type == ExchangeType::Decimal ? f.places : 0;
    };
    return kind(a) == kind(b);
}

QString describeField(const ExchangeField &f)
{
    switch (f.type) {
    case ExchangeType::Decimal:
        return QStringLiteral("DECIMAL(%1, %2)").arg(f.digits()).arg(f.places);
    case ExchangeType::CString:
    case ExchangeType::String:
        return QStringLiteral("%1(%2)").arg(typeName(f.type)).arg(f.size);
    default:
        return typeName(f.type);
    }
}

} // namespace

QString defaultExchangePassword() { return QStringLiteral("wymn24"); }

ExchangeField byteField(const QString &name) { return {name, ExchangeType::Byte, 1, 0}; }
ExchangeField shortField(const QString &name) { return {name, ExchangeType::Short, 2, 0}; }
ExchangeField longField(const QString &name) { return {name, ExchangeType::Long, 4, 0}; }
ExchangeField realField(const QString &name) { return {name, ExchangeType::Real, 8, 0}; }
ExchangeField decimalField(const QString &name, int bytes, int places) { return {name, ExchangeType::Decimal, bytes, places}; }
// Derives the bytes from the digits: n bytes hold 2n - 1 digits, so 13 digits need 13 / 2 + 1 = 7
// bytes. 12 digits also take 7 bytes, which could hold 13, so the digit count is passed along to
// keep the narrower limit. 19 digits give 10 bytes, the most a layout accepts.
ExchangeField decimalDigitsField(const QString &name, int digits, int places)
{
    return {name, ExchangeType::Decimal, digits / 2 + 1, places, digits};
}
ExchangeField cstringField(const QString &name, int bytes) { return {name, ExchangeType::CString, bytes, 0}; }
ExchangeField stringField(const QString &name, int bytes) { return {name, ExchangeType::String, bytes, 0}; }

// --- layout ---------------------------------------------------------------

ExchangeLayout::ExchangeLayout(QString table, QString prefix, QList<ExchangeField> fields, QList<ExchangeKey> keys)
    : m_table(std::move(table)), m_prefix(std::move(prefix)), m_fields(std::move(fields)), m_keys(std::move(keys))
{
    // A layout is written in program code, so a bad or repeated field is a programming error and
    // throws std::logic_error. Names are compared in upper case, which makes NAME and Name
    // duplicates.
    for (int i = 0; i < m_fields.size(); ++i) {
        const ExchangeField &f = m_fields[i];
        // A decimal of 10 bytes has 19 digits: the most a 64-bit count holds.
        if (m_index.contains(f.name.toUpper()) || f.size < 1
            || (f.type == ExchangeType::Decimal && (f.size > 10 || f.places > 8 || f.digits() > 2 * f.size - 1 || f.places > f.digits()))
            || (f.type == ExchangeType::CString && f.size < 2))
            throw std::logic_error(QStringLiteral("bad exchange field %1.%2").arg(m_table, f.name).toStdString());
        m_index.insert(f.name.toUpper(), i);
    }
    // Called for its exception alone: a key that names a field the layout lacks stops construction
    // here instead of failing later inside an SQL statement.
    for (const ExchangeKey &k : m_keys)
        for (const QString &f : k.fields)
            index(f);
}

// The strict form of indexOf(): an unknown name throws, so the result can be used as a position
// without a test.
int ExchangeLayout::index(const QString &field) const
{
    const int i = indexOf(field);
    if (i < 0)
        throw std::logic_error(QStringLiteral("exchange table %1 has no field %2").arg(m_table, field).toStdString());
    return i;
}

// An empty name asks for the primary key, other names are matched without regard to case. The
// result is null when nothing fits, and otherwise points into this layout, so it must not outlive
// it.
const ExchangeKey *ExchangeLayout::key(const QString &name) const
{
    for (const ExchangeKey &k : m_keys)
        if (name.isEmpty() ? k.kind == ExchangeKey::Primary : k.name.compare(name, Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

// The sum of the declared field sizes in bytes, with no padding between fields. It describes the
// record, not the room SQLite takes for it.
int ExchangeLayout::recordSize() const
{
    int size = 0;
    for (const ExchangeField &f : m_fields)
        size += f.size;
    return size;
}

// --- record ---------------------------------------------------------------

ExchangeRecord::ExchangeRecord(const ExchangeLayout &layout) : m_layout(&layout), m_cells(layout.fieldCount())
{
    // A String field has a fixed width, so it starts as that many spaces; a field that is never
    // set is then still written at full width.
    for (int i = 0; i < layout.fieldCount(); ++i)
        if (layout.field(i).type == ExchangeType::String)
            m_cells[i].text = QString(layout.field(i).size, QLatin1Char(' '));
}

// Decimals are kept as a whole number of their smallest unit: the number 1250 in a field with 2
// places is 12.50. Byte, Short and Long count as having 0 places.
Decimal ExchangeRecord::decimal(int field) const
{
    const ExchangeField &f = m_layout->field(field);
    return f.type == ExchangeType::Real ? Decimal::fromDouble(m_cells[field].real)
                                        : Decimal::fromUnits(m_cells[field].number, f.type == ExchangeType::Decimal ? f.places : 0);
}

QVariant ExchangeRecord::value(int field) const
{
    const ExchangeField &f = m_layout->field(field);
    switch (f.type) {
    case ExchangeType::Real:
        return m_cells[field].real;
    case ExchangeType::Decimal:
        // A decimal with places is handed out as text, because a double could not hold each such
        // value exactly. Without places the plain number is enough.
        return f.places == 0 ? QVariant(m_cells[field].number) : QVariant(decimal(field).toString());
    case ExchangeType::CString:
    case ExchangeType::String:
        return m_cells[field].text;
    default:
        return m_cells[field].number;
    }
}

// The value is a whole amount, not a count of units. For a decimal with places it goes through
// Decimal to be scaled: 12 set in a field with 2 places is stored as 1200. The range is not
// examined here; check() does that.
void ExchangeRecord::set(int field, qint64 value)
{
    const ExchangeField &f = m_layout->field(field);
    if (f.type == ExchangeType::Decimal && f.places > 0)
        set(field, Decimal(value));
    else if (f.type == ExchangeType::Real)
        m_cells[field].real = double(value);
    else
        m_cells[field].number = value;
}

void ExchangeRecord::set(int field, const Decimal &value)
{
    const ExchangeField &f = m_layout->field(field);
    // Going through text gives the double nearest to the decimal value as written.
    if (f.type == ExchangeType::Real)
        m_cells[field].real = value.toString().toDouble();
    else
        m_cells[field].number = value.unitsAt(f.type == ExchangeType::Decimal ? f.places : 0);
}

// Fills only the cell's real part, which decimal(), value() and the writer use for Real fields
// alone. For a field of another type the stored number stays as it was.
void ExchangeRecord::set(int field, double value) { m_cells[field].real = value; }

void ExchangeRecord::set(int field, const QString &value)
{
    const ExchangeField &f = m_layout->field(field);
    // leftJustified() pads but does not cut: "AB" in a String of 5 becomes "AB" and three spaces,
    // while a text of 7 stays at 7 and is refused later by check().
    m_cells[field].text = f.type == ExchangeType::String ? value.leftJustified(f.size, QLatin1Char(' ')) : value;
}

// Run by append() before a record is written and by next() after one is read, so both directions
// keep the same limits. The setters accept out-of-range values and leave them to be found here.
// The messages name only the field; both callers catch the error and add the table, and next() the
// record number as well.
void ExchangeRecord::check() const
{
    for (int i = 0; i < m_layout->fieldCount(); ++i) {
        const ExchangeField &f = m_layout->field(i);
        const Cell &c = m_cells[i];
        auto outOfRange = [&](const QString &shown) {
            throw ExchangeFileError(QStringLiteral("wartość pola %1 (%2) nie mieści się w polu typu %3")
                                        .arg(f.name, shown, describeField(f)));
        };
        switch (f.type) {
        case ExchangeType::Byte:
            if (c.number < 0 || c.number > 255)
                outOfRange(QString::number(c.number));
            break;
        case ExchangeType::Short:
            if (c.number < std::numeric_limits<qint16>::min() || c.number > std::numeric_limits<qint16>::max())
                outOfRange(QString::number(c.number));
            break;
        case ExchangeType::Long:
            if (c.number < std::numeric_limits<qint32>::min() || c.number > std::numeric_limits<qint32>::max())
                outOfRange(QString::number(c.number));
            break;
        // The limit applies to units, so places do not matter: DECIMAL(9, 2) takes -999999999 to
        // 999999999 units, which is -9999999.99 to 9999999.99.
        case ExchangeType::Decimal:
            // 19 digits exceed a 64-bit count only beyond what it can hold at all.
            if (f.digits() < 19 && (c.number >= powerOfTen(f.digits()) || c.number <= -powerOfTen(f.digits())))
                outOfRange(decimal(i).toString());
            break;
        case ExchangeType::Real:
            // SQLite binds a NaN as NULL, which the NOT NULL column would refuse with a less
            // telling error.
            if (!std::isfinite(c.real))
                outOfRange(QString::number(c.real));
            break;
        case ExchangeType::CString:
        case ExchangeType::String:
            // The length is counted in characters, which equals bytes once fitsCodepage() has
            // passed, since Windows-1250 uses one byte for each character.
            if (c.text.size() > f.capacity())
                throw ExchangeFileError(QStringLiteral("tekst pola %1 jest dłuższy niż %2 znaków").arg(f.name).arg(f.capacity()));
            // Such a text would end at its first zero character for a program that reads it as a C
            // string. A String has a fixed length, so the character is allowed there.
            if (f.type == ExchangeType::CString && c.text.contains(QChar(0)))
                throw ExchangeFileError(QStringLiteral("tekst pola %1 zawiera znak o kodzie 0").arg(f.name));
            if (!fitsCodepage(c.text))
                throw ExchangeFileError(QStringLiteral("tekst pola %1 zawiera znaki spoza strony kodowej Windows-1250").arg(f.name));
            break;
        }
    }
}

// --- reading --------------------------------------------------------------

ExchangeReader::ExchangeReader(const ExchangeFile &file, const ExchangeLayout &layout, sqlite3_stmt *statement, int matchCount)
    : m_file(&file), m_layout(&layout), m_statement(statement), m_matchCount(matchCount)
{
}

// The statement has one owner. Clearing it in the source keeps the two destructors from finalizing
// it twice; finalizing null does nothing. The file and the layout are only pointed to, so both
// must outlive the reader.
ExchangeReader::ExchangeReader(ExchangeReader &&other) noexcept
    : m_file(other.m_file), m_layout(other.m_layout), m_statement(other.m_statement), m_matchCount(other.m_matchCount),
      m_row(other.m_row)
{
    other.m_statement = nullptr;
}

ExchangeReader::~ExchangeReader() { sqlite3_finalize(m_statement); }

// Begins the query, or begins it again with other values, so one reader can serve many lookups
// without preparing its SQL anew. Values are compared with what is stored: a String must be given
// padded to its full width, and a decimal with places as units, 150 for 1.50.
void ExchangeReader::start(const QVariantList &matchValues)
{
    if (matchValues.size() != m_matchCount)
        throw std::logic_error("exchange reader started with the wrong number of values");
    // SQLite refuses to bind to a statement that is in the middle of its rows, so the reset has to
    // come first.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    for (int i = 0; i < m_matchCount; ++i) {
        const QVariant &v = matchValues[i];
        if (v.typeId() == QMetaType::QString) {
            const QByteArray utf8 = v.toString().toUtf8();
            // Parameters are numbered from 1. SQLITE_TRANSIENT makes SQLite copy the bytes, which
            // is needed because utf8 is gone at the end of this block, before the statement is
            // stepped.
            sqlite3_bind_text(m_statement, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_int64(m_statement, i + 1, v.toLongLong());
        }
    }
    m_row = 0;
}

// Fills the record with the next row, or returns false at the end. After false, call start()
// before reading again: sqlite3_step() would by itself begin the query anew while m_row went on
// counting. After an exception the record may be partly overwritten.
bool ExchangeReader::next(ExchangeRecord &record)
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_DONE)
        return false;
    // Counted before the row is examined, so that a message gives the number of the record that
    // failed. It is the position in this reading, starting at 1, not a rowid.
    ++m_row;
    auto fail = [&](const QString &what) {
        throw ExchangeFileError(QStringLiteral("%1, tabela „%2”, rekord %3: %4.")
                                    .arg(m_file->describe(), m_layout->table())
                                    .arg(m_row)
                                    .arg(what));
    };
    if (rc != SQLITE_ROW)
        fail(QStringLiteral("plik ") + readFailure(m_file->m_db));
    // Compares addresses, not contents: the record must have been made from the very layout object
    // given to reader(), because cells are filled purely by position.
    if (&record.layout() != m_layout)
        throw std::logic_error("exchange record of another layout");
    for (int i = 0; i < m_layout->fieldCount(); ++i) {
        const ExchangeField &f = m_layout->field(i);
        ExchangeRecord::Cell &cell = record.m_cells[i];
        // Asked before a value is fetched, since the column functions may convert the value and
        // the reported type is then undefined.
        const int type = sqlite3_column_type(m_statement, i);
        if (f.type == ExchangeType::Real) {
            // A whole number is accepted as well: reader() selects the literal 0 for a real field
            // that the file does not have.
            if (type != SQLITE_FLOAT && type != SQLITE_INTEGER)
                fail(QStringLiteral("pole %1 nie jest liczbą").arg(f.name));
            cell.real = sqlite3_column_double(m_statement, i);
        } else if (f.isText()) {
            if (type != SQLITE_TEXT)
                fail(QStringLiteral("pole %1 nie jest tekstem").arg(f.name));
            // The text has to be fetched before its length: sqlite3_column_bytes() then gives the
            // length of this UTF-8 form.
            const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, i));
            cell.text = QString::fromUtf8(bytes, sqlite3_column_bytes(m_statement, i));
            // Happens when fields are matched by name and the file has a shorter String or none at
            // all. A STRING(5) read into a STRING(8) gains three spaces, and the empty text
            // selected for a missing field becomes eight.
            if (f.type == ExchangeType::String && cell.text.size() < f.size)
                cell.text = cell.text.leftJustified(f.size, QLatin1Char(' '));
        } else {
            if (type != SQLITE_INTEGER)
                fail(QStringLiteral("pole %1 nie jest liczbą całkowitą").arg(f.name));
            cell.number = sqlite3_column_int64(m_statement, i);
        }
    }
    try {
        // The right SQLite type does not mean that the value fits: an INTEGER column can hold 300
        // for a Byte, and matching by name lets a wider stored field be read into a narrower one.
        record.check();
    } catch (const ExchangeFileError &e) {
        fail(e.text());
    }
    return true;
}

ExchangeFile::ExchangeFile(const QString &path, const QString &family, const QString &password) : m_path(path)
{
    // The destructor does not run when a constructor throws, so the connection is closed here.
    // Callers build their text from readFailure(m_db) in the argument, which is evaluated before
    // the close.
    auto refuse = [&](const QString &why) {
        sqlite3_close(m_db);
        m_db = nullptr;
        throw ExchangeFileError(describe() + QLatin1Char(' ') + why);
    };
    const QFileInfo info(path);
    if (!info.isFile())
        throw ExchangeFileError(QStringLiteral("Nie ma pliku wymiany „%1”.").arg(QDir::toNativeSeparators(path)));
    // Has to come before raw is opened: closing that second descriptor would drop the locks SQLite
    // holds on a working database.
    if (const QString fault = databaseFileFault(path); !fault.isEmpty())
        throw ExchangeFileError(QStringLiteral("Nie można otworzyć pliku wymiany „%1”: %2.").arg(QDir::toNativeSeparators(path), fault));
    QFile raw(path);
    if (!raw.open(QIODevice::ReadOnly))
        refuse(QStringLiteral("nie daje się otworzyć: %1.").arg(raw.errorString()));
    // The header is 15 characters and a zero byte, which the literal's own terminator supplies.
    // The test also refuses an empty file, which SQLite would open as a valid database without
    // tables.
    if (raw.read(16) != QByteArray("SQLite format 3", 16))
        refuse(QStringLiteral("nie jest plikiem wymiany."));
    raw.close();

    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        refuse(readFailure(m_db) + QLatin1Char('.'));
    // The file comes from outside: nothing in it may run code of its own.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    // Keeps expressions stored in the schema, such as CHECK constraints and expression indexes,
    // from calling SQL functions that are not marked as harmless.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // Makes SQLite verify cell sizes as it loads each page, so that a malformed page is reported
    // earlier.
    sqlite3_exec(m_db, "PRAGMA cell_size_check=ON", nullptr, nullptr, nullptr);

    // Collects a whole result as text. nullopt means that the query could not be prepared or broke
    // off, an empty list that it ran and found nothing; the checks below rely on the difference.
    // The statement is finalized on both ways out of the loop.
    auto rows = [&](const char *sql) -> std::optional<QList<QStringList>> {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
            return std::nullopt;
        QList<QStringList> result;
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i)
                row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, i)));
            result << row;
        }
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE)
            return std::nullopt;
        return result;
    };

    // The check's findings are SQLite's English: the user is told the file is damaged.
    const auto check = rows("PRAGMA integrity_check(1)");
    // Without a result the check itself could not finish, so the reason is taken from SQLite. A
    // result other than "ok" is a finding about the contents.
    if (!check)
        refuse(readFailure(m_db) + QLatin1Char('.'));
    if (check->isEmpty() || check->first().value(0) != QLatin1String("ok"))
        refuse(QStringLiteral("jest uszkodzony."));

    const auto meta = rows("SELECT NAME, VALUE FROM ZQ_EXCHANGE");
    const auto layouts = rows("SELECT NAME, LAYOUT FROM ZQ_EXCHANGE_TABLES ORDER BY rowid");
    // A sound SQLite database without these two tables is simply some other kind of database,
    // hence the wording differs from that for damage.
    if (!meta || !layouts)
        refuse(QStringLiteral("nie jest plikiem wymiany."));
    QHash<QString, QString> values;
    for (const QStringList &row : *meta)
        values.insert(row.value(0), row.value(1));
    bool versionOk = false;
    const int version = values.value(QStringLiteral("FORMAT_VERSION")).toInt(&versionOk);
    if (!versionOk || version < 1 || !values.contains(QStringLiteral("FAMILY")) || !values.contains(QStringLiteral("OWNER_PASSWORD")))
        refuse(QStringLiteral("nie jest plikiem wymiany."));
    m_family = values.value(QStringLiteral("FAMILY"));
    // Tested before version and password, so a file meant for another purpose is named as such
    // whatever else differs. The comparison is exact, including case.
    if (m_family != family)
        refuse(QStringLiteral("jest plikiem wymiany innego rodzaju („%1”), a nie „%2”.").arg(m_family, family));
    // Older versions from 1 upwards are let through; only a higher one is refused, as its contents
    // may not be understood.
    if (version > kFormatVersion)
        refuse(QStringLiteral("zapisano w nowszej wersji formatu (%1); ten program czyta wersje do %2.").arg(version).arg(kFormatVersion));
    // The file sets how long its password is checked: no more than this program would ask for.
    const QString ownerHash = values.value(QStringLiteral("OWNER_PASSWORD"));
    if (const qint64 iterations = platform::settings::hashIterations(ownerHash); iterations > platform::settings::kMaxHashIterations) {
        const auto grouped = [](qint64 count) { return platform::text::Decimal(count).format(0, QChar(0x00A0)); };
        refuse(QStringLiteral("żąda %1 powtórzeń skrótu hasła właściciela; ten program zapisuje %2 i sprawdza najwyżej %3.")
                   .arg(grouped(iterations), grouped(platform::settings::kHashIterations),
                        grouped(platform::settings::kMaxHashIterations)));
    }
    if (!platform::settings::verifyPassword(password, ownerHash))
        refuse(QStringLiteral("jest chroniony innym hasłem właściciela."));
    // The layout texts are kept unparsed until reader() needs one, so a damaged description does
    // not prevent reading the other tables.
    for (const QStringList &row : *layouts) {
        m_layouts.insert(row.value(0).toUpper(), row.value(1));
        m_names.insert(row.value(0).toUpper(), row.value(0));
    }
}

// Readers have to be destroyed first: sqlite3_close() refuses to close a connection that still has
// statements. For a null handle it does nothing.
ExchangeFile::~ExchangeFile() { sqlite3_close(m_db); }

QString ExchangeFile::describe() const
{
    return QStringLiteral("Plik wymiany „%1”").arg(QDir::toNativeSeparators(m_path));
}

QStringList ExchangeFile::tables() const
{
    QStringList names = m_names.values();
    // A hash has no fixed order, so sorting makes the list the same from one run to the next.
    names.sort(Qt::CaseInsensitive);
    return names;
}

bool ExchangeFile::hasTable(const QString &table) const { return m_names.contains(table.toUpper()); }

// Gives the spelling used in the file, which the SQL must carry: SQLite ignores case only for
// ASCII letters, while toUpper() also maps Polish ones. A table that is not there throws.
QString ExchangeFile::storedTableName(const QString &table) const
{
    const QString name = m_names.value(table.toUpper());
    if (name.isEmpty())
        throw ExchangeFileError(QStringLiteral("%1 nie zawiera tabeli „%2”.").arg(describe(), table));
    return name;
}

qint64 ExchangeFile::count(const QString &table) const
{
    const QByteArray sql = (QStringLiteral("SELECT COUNT(*) FROM ") + quoted(storedTableName(table))).toUtf8();
    sqlite3_stmt *statement = nullptr;
    // The value -1 marks failure, since COUNT(*) cannot be negative; an empty table gives 0.
    qint64 result = -1;
    if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        result = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    if (result < 0)
        throw ExchangeFileError(QStringLiteral("%1, tabela „%2”: plik %3.").arg(describe(), table, readFailure(m_db)));
    return result;
}

// Builds a SELECT with one column for each layout field, in layout order, which is what next()
// depends on. With match fields the caller has to call start() with their values before reading;
// until then the parameters are NULL and no row matches. Without them the reader comes back
// already started.
ExchangeReader ExchangeFile::reader(const ExchangeLayout &layout, const QString &keyName, const QStringList &matchFields) const
{
    const QString stored = storedTableName(layout.table());
    const auto fields = storedFields(m_layouts.value(layout.table().toUpper()));
    if (!fields)
        throw ExchangeFileError(QStringLiteral("%1, tabela „%2”: opis układu pól jest uszkodzony.").arg(describe(), layout.table()));
    QStringList columns;
    const bool byName = m_fieldMatch == FieldMatch::ByName;
    for (const ExchangeField &f : layout.fields()) {
        const auto it = fields->constFind(f.name.toUpper());
        if (it == fields->constEnd()) {
            if (!byName)
                throw ExchangeFileError(QStringLiteral("%1, tabela „%2”: brak pola %3.").arg(describe(), layout.table(), f.name));
            // A constant stands in for a missing field, so that later columns keep their
            // positions: empty text or 0, according to the type.
            columns << (f.isText() ? QStringLiteral("''") : QStringLiteral("0"));
            continue;
        }
        // By default the stored field must agree in type, size, places and digits. Matching by
        // name relaxes that to sameKind(), and next() then checks each value against the requested
        // field.
        const bool same = it->type == f.type && it->size == f.size && it->places == f.places && it->digits() == f.digits();
        if (!same && !(byName && sameKind(*it, f)))
            throw ExchangeFileError(QStringLiteral("%1, tabela „%2”: pole %3 jest typu %4, a powinno być %5.")
                                        .arg(describe(), layout.table(), f.name, describeField(*it), describeField(f)));
        columns << quoted(f.name);
    }
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QLatin1Char(',')), quoted(stored));
    QStringList conditions;
    // Parameters are numbered from ?1 in the order of matchFields, the order in which start()
    // expects its values. index() throws for a name the layout does not have.
    for (int i = 0; i < matchFields.size(); ++i)
        conditions << QStringLiteral("%1 = ?%2").arg(quoted(layout.field(layout.index(matchFields[i])).name)).arg(i + 1);
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    QStringList order;
    // An empty key name selects the primary key, or plain file order if the layout has none. Texts
    // sort by their UTF-8 bytes, so "Ł" comes after "Z".
    if (const ExchangeKey *key = layout.key(keyName)) {
        for (const QString &f : key->fields)
            order << quoted(f) + (key->descending.contains(f, Qt::CaseInsensitive) ? QStringLiteral(" DESC") : QString());
    } else if (!keyName.isEmpty()) {
        throw std::logic_error(QStringLiteral("exchange table %1 has no key %2").arg(layout.table(), keyName).toStdString());
    }
    // Settles ties between equal keys by rowid, normally the order of appending, so repeated
    // readings agree. For a key on A descending the clause is ORDER BY "A" DESC,rowid.
    order << QStringLiteral("rowid");
    sql += QStringLiteral(" ORDER BY ") + order.join(QLatin1Char(','));

    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK) {
        const QString why = readFailure(m_db);
        sqlite3_finalize(statement);
        throw ExchangeFileError(QStringLiteral("%1, tabela „%2”: plik %3.").arg(describe(), layout.table(), why));
    }
    ExchangeReader reader(*this, layout, statement, int(matchFields.size()));
    if (matchFields.isEmpty())
        reader.start();
    return reader;
}

// --- writing --------------------------------------------------------------

ExchangeFileWriter::ExchangeFileWriter(const QString &path, const QString &family, const QString &password, Mode mode)
    : m_path(path)
{
    const QFileInfo target(path);
    // The final rename would put another file in the place of a database in use, so such a target
    // is refused before anything is created.
    if (const QString fault = databaseFileFault(path); !fault.isEmpty())
        throw ExchangeFileError(QStringLiteral("Nie można zapisać pliku wymiany „%1”: %2.").arg(QDir::toNativeSeparators(path), fault));
    // Placed in the target's own directory, because a rename replaces a file in one step only
    // within a single file system.
    QTemporaryFile temp(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX.tmp").arg(target.fileName())));
    // SQLite reopens the file by name after this object is gone, so its removal is left to
    // discard().
    temp.setAutoRemove(false);
    if (!temp.open()) {
        const QString reason = deviceFailureReason(temp);
        throw ExchangeFileError(QStringLiteral("Nie można zapisać pliku wymiany „%1”: %2.")
                                    .arg(QDir::toNativeSeparators(path), reason.isEmpty() ? temp.errorString() : reason));
    }
    m_tempPath = temp.fileName();
    temp.close();

    try {
        // Keeping other tables needs an existing target; without one the writer starts an empty
        // file in either mode.
        start(family, password, mode == KeepOtherTables && target.exists());
    } catch (...) {
        // The destructor will not run if this constructor throws, so the connection and the
        // temporary file are cleared away here before the error goes on.
        discard();
        throw;
    }
}

void ExchangeFileWriter::start(const QString &family, const QString &password, bool keepExisting)
{
    if (keepExisting) {
        ExchangeFile existing(m_path, family, password); // refuses a file of another family or owner
        // QFile::copy() does not overwrite, so the empty file that reserved the name has to go
        // first.
        QFile::remove(m_tempPath);
        if (!QFile::copy(m_path, m_tempPath))
            throw ExchangeFileError(QStringLiteral("Nie można zapisać pliku wymiany „%1”.").arg(QDir::toNativeSeparators(m_path)));
    }
    if (sqlite3_open_v2(QFile::encodeName(m_tempPath).constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr)
        != SQLITE_OK)
        fail(QStringLiteral("otwarcie"));
    // The temporary file is thrown away on any failure, so it needs no journal.
    exec(QStringLiteral("PRAGMA journal_mode=OFF"));
    // Leaves out SQLite's own flushing to disk; commit() calls fsync() once instead, before the
    // rename.
    exec(QStringLiteral("PRAGMA synchronous=OFF"));
    // A single transaction spans all tables and records until commit(), which spares SQLite a
    // commit for each insert.
    exec(QStringLiteral("BEGIN"));
    exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (NAME TEXT PRIMARY KEY, VALUE TEXT NOT NULL) STRICT").arg(kMetaTable));
    // NOCASE makes the primary key treat two spellings of a table name as one, and lets
    // createTable() find the earlier entry under either.
    exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (NAME TEXT PRIMARY KEY COLLATE NOCASE, LAYOUT TEXT NOT NULL) STRICT")
             .arg(kLayoutTable));
    const QList<std::pair<QString, QString>> meta{{QStringLiteral("FAMILY"), family},
                                                  {QStringLiteral("FORMAT_VERSION"), QString::number(ExchangeFile::kFormatVersion)},
                                                  {QStringLiteral("OWNER_PASSWORD"), platform::settings::hashPassword(password)}};
    // REPLACE matters for a copied file: its version and password hash rows give way to current
    // ones, while the other tables stay.
    for (const auto &[name, value] : meta)
        execBound("INSERT OR REPLACE INTO ZQ_EXCHANGE (NAME, VALUE) VALUES (?1, ?2)", {name, value});
}

// A writer destroyed without a successful commit() leaves the target as it was.
ExchangeFileWriter::~ExchangeFileWriter()
{
    if (!m_committed)
        discard();
}

void ExchangeFileWriter::discard()
{
    // Statements go before the connection, since sqlite3_close() would otherwise fail and leave it
    // open. After a late failure in commit() both are gone already, and these calls do nothing.
    for (sqlite3_stmt *statement : std::as_const(m_inserts))
        sqlite3_finalize(statement);
    m_inserts.clear();
    sqlite3_close(m_db);
    m_db = nullptr;
    QFile::remove(m_tempPath);
}

// Does not return. Without a reason it asks SQLite for the last error, so it must be called before
// another SQLite call replaces that. Once m_db is null a reason has to be passed, or the message
// would speak of lack of memory.
void ExchangeFileWriter::fail(const QString &what, const QString &reason)
{
    const QString file = QDir::toNativeSeparators(m_path);
    const QString why = reason.isEmpty() ? writeFailureReason(m_db) : reason;
    throw ExchangeFileError(what.isEmpty() ? QStringLiteral("Nie można zapisać pliku wymiany „%1”: %2.").arg(file, why)
                                           : QStringLiteral("Nie można zapisać pliku wymiany „%1” (%2): %3.").arg(file, what, why));
}

void ExchangeFileWriter::exec(const QString &sql)
{
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        fail({});
}

// Runs one statement with text parameters and returns the first column of its first row, or an
// empty string if there is none. Only a single step is made, which is enough for an INSERT, a
// DELETE or a lookup of one value.
QString ExchangeFileWriter::execBound(const char *sql, const QStringList &values)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
        fail({});
    for (int i = 0; i < values.size(); ++i) {
        const QByteArray utf8 = values[i].toUtf8();
        sqlite3_bind_text(statement, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    const int rc = sqlite3_step(statement);
    // The text belongs to the statement, so it is copied before finalizing. Finalizing in turn
    // precedes fail(), whose exception would otherwise leave the statement behind.
    const QString first = rc == SQLITE_ROW ? QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))) : QString();
    sqlite3_finalize(statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        fail({});
    return first;
}

// Creates the table with its indexes and prepares its insert. A table of the same name, from a
// kept file or from an earlier call, is replaced together with its records.
void ExchangeFileWriter::createTable(const ExchangeLayout &layout)
{
    const QString upper = layout.table().toUpper();
    // The old insert refers to the table about to be dropped. take() also removes it from the map,
    // so that discard() does not finalize it again if a later step throws.
    if (sqlite3_stmt *old = m_inserts.take(upper))
        sqlite3_finalize(old);
    QStringList columns;
    for (const ExchangeField &f : layout.fields()) {
        // Flags, integers and decimals alike become INTEGER, decimals as units. The STRICT table
        // below then holds each column to its type.
        const char *type = f.type == ExchangeType::Real ? "REAL" : f.isText() ? "TEXT" : "INTEGER";
        columns << QStringLiteral("%1 %2 NOT NULL").arg(quoted(f.name), QLatin1String(type));
    }
    // A table written before under another spelling of the name goes too.
    const QString previous = execBound("SELECT NAME FROM ZQ_EXCHANGE_TABLES WHERE NAME = ?1", {layout.table()});
    if (!previous.isEmpty()) {
        // The table's indexes are dropped with it, which frees their names for the new ones.
        exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoted(previous)));
        execBound("DELETE FROM ZQ_EXCHANGE_TABLES WHERE NAME = ?1", {previous});
    }
    exec(QStringLiteral("CREATE TABLE %1 (%2) STRICT").arg(quoted(layout.table()), columns.join(QLatin1Char(','))));
    for (const ExchangeKey &key : layout.keys()) {
        QStringList parts;
        for (const QString &f : key.fields)
            parts << quoted(f) + (key.descending.contains(f, Qt::CaseInsensitive) ? QStringLiteral(" DESC") : QString());
        // Each kind of key except Duplicates becomes a unique index; append() reports a record
        // that breaks it.
        exec(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                 .arg(key.kind == ExchangeKey::Duplicates ? QString() : QStringLiteral("UNIQUE "), indexName(layout.table(), key.name),
                      quoted(layout.table()), parts.join(QLatin1Char(','))));
    }
    execBound("INSERT INTO ZQ_EXCHANGE_TABLES (NAME, LAYOUT) VALUES (?1, ?2)", {layout.table(), layoutText(layout)});

    QStringList marks;
    for (int i = 1; i <= layout.fieldCount(); ++i)
        marks << QStringLiteral("?%1").arg(i);
    sqlite3_stmt *insert = nullptr;
    // No columns are listed, so parameter n goes to the nth column, which is the nth layout field.
    // append() binds in the same order.
    const QString sql = QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(quoted(layout.table()), marks.join(QLatin1Char(',')));
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &insert, nullptr) != SQLITE_OK)
        fail(layout.table());
    m_inserts.insert(upper, insert);
}

// Finds the insert by table name alone and binds by position, so the record's layout must have the
// same fields as the one given to createTable().
void ExchangeFileWriter::append(const ExchangeRecord &record)
{
    const ExchangeLayout &layout = record.layout();
    sqlite3_stmt *insert = m_inserts.value(layout.table().toUpper());
    if (!insert)
        throw std::logic_error(QStringLiteral("exchange table %1 appended to before it was created").arg(layout.table()).toStdString());
    try {
        // Checked before anything is bound, so a record that does not fit never reaches SQLite.
        record.check();
    } catch (const ExchangeFileError &e) {
        throw ExchangeFileError(QStringLiteral("Tabela „%1” pliku wymiany „%2”: %3.")
                                    .arg(layout.table(), QDir::toNativeSeparators(m_path), e.text()));
    }
    // The statement still stands where the previous record left it, and SQLite accepts new
    // bindings only after a reset. Old values survive the reset but are overwritten one by one
    // below.
    sqlite3_reset(insert);
    for (int i = 0; i < layout.fieldCount(); ++i) {
        const ExchangeField &f = layout.field(i);
        const ExchangeRecord::Cell &cell = record.m_cells[i];
        if (f.type == ExchangeType::Real) {
            sqlite3_bind_double(insert, i + 1, cell.real);
        } else if (f.isText()) {
            const QByteArray utf8 = cell.text.toUtf8();
            sqlite3_bind_text(insert, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_int64(insert, i + 1, cell.number);
        }
    }
    const int rc = sqlite3_step(insert);
    if (rc == SQLITE_DONE)
        return;
    // Copied at once, because the message belongs to the connection and later calls may change it.
    const QString why = QString::fromUtf8(sqlite3_errmsg(m_db));
    sqlite3_reset(insert);
    // The mask strips the detail of an extended code: a unique violation may come as 2067, and
    // 2067 & 0xff is 19, SQLITE_CONSTRAINT.
    if ((rc & 0xff) == SQLITE_CONSTRAINT)
        throw ExchangeFileError(QStringLiteral("Tabela „%1” pliku wymiany „%2”: rekord powtarza klucz jednoznaczny (%3).")
                                    .arg(layout.table(), QDir::toNativeSeparators(m_path), why));
    fail(layout.table());
}

// Finishes the temporary file and puts it in the target's place: commit, close, flush,
// permissions, rename. The order keeps an incomplete file from appearing under the target's name.
// An error at any step leaves m_committed false, so the destructor discards the file. The writer
// accepts no more tables or records afterwards.
void ExchangeFileWriter::commit()
{
    exec(QStringLiteral("COMMIT"));
    for (sqlite3_stmt *statement : std::as_const(m_inserts))
        sqlite3_finalize(statement);
    m_inserts.clear();
    // Succeeds only once the inserts above are finalized. On failure the handle stays valid, so
    // fail() can still ask it for the reason.
    if (sqlite3_close(m_db) != SQLITE_OK)
        fail(QStringLiteral("zamknięcie"));
    m_db = nullptr;
    {
        QFile written(m_tempPath);
        // fsync() needs an open descriptor, and SQLite's was closed with the connection.
        if (!written.open(QIODevice::ReadWrite)) {
            const QString reason = deviceFailureReason(written);
            fail(QStringLiteral("zapis na dysk"), reason.isEmpty() ? written.errorString() : reason);
        }
        if (::fsync(written.handle()) != 0)
            fail(QStringLiteral("zapis na dysk"), systemReason(errno));
        // The temporary file is private to its owner; the exchange file is for other programs too.
        const QFileInfo old(m_path);
        // An existing target passes its permissions on to its replacement; a new file becomes
        // readable for everyone and writable for its owner, 0644.
        written.setPermissions(old.exists() ? old.permissions()
                                            : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    std::error_code error;
    // Replaces an existing target in one step, so another program finds either the old file or the
    // complete new one. QFile::rename() would refuse if the target existed.
    std::filesystem::rename(QFile::encodeName(m_tempPath).toStdString(), QFile::encodeName(m_path).toStdString(), error);
    if (error)
        fail({}, systemReason(error.value()));
    // Set only after the rename, as from here on there is no temporary file for the destructor to
    // remove.
    m_committed = true;
}

} // namespace platform::files
