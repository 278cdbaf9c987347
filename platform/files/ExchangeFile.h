#pragma once

#include "platform/text/Decimal.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <exception>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

// The exchange files (".exv") the product's programs hand to each other: one
// file of several named tables of typed records. Ours is an SQLite file with
// one table per exchange table and a metadata table (family, format version,
// salted hash of the owner password, the layout of every table). Every reader
// and writer of such files goes through the classes here.
namespace platform::files {

using platform::text::Decimal;

// The owner password every exchange file of the product is written with,
// unless the setting names another.
QString defaultExchangePassword();

// A refused file or record, with a Polish text for the user.
class ExchangeFileError : public std::exception {
public:
    explicit ExchangeFileError(QString text) : m_text(std::move(text)), m_utf8(m_text.toUtf8()) {}
    const QString &text() const { return m_text; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QByteArray m_utf8;
};

enum class ExchangeType {
    Byte,    // unsigned 8 bits; flags 0/1
    Short,   // signed 16 bits
    Long,    // signed 32 bits; dates as day numbers, times in hundredths + 1
    Real,    // 8-byte floating point
    Decimal, // packed decimal of size bytes: 2*size-1 digits, places of them after the point
    CString, // zero-terminated text of size bytes: at most size-1 characters
    String,  // blank-padded text of exactly size characters
};

struct ExchangeField {
    QString name;
    ExchangeType type = ExchangeType::Long;
    int size = 4;      // bytes in the record
    int places = 0;    // decimals only
    int precision = 0; // decimals declared by their digits; 0 = as many as the bytes hold

    int digits() const { return precision > 0 ? precision : 2 * size - 1; }
    // Characters a text holds (Windows-1250: one byte each).
    int capacity() const { return type == ExchangeType::CString ? size - 1 : size; }
    bool isText() const { return type == ExchangeType::CString || type == ExchangeType::String; }
    bool isInteger() const { return type == ExchangeType::Byte || type == ExchangeType::Short || type == ExchangeType::Long; }
    bool operator==(const ExchangeField &other) const = default;
};

ExchangeField byteField(const QString &name);
ExchangeField shortField(const QString &name);
ExchangeField longField(const QString &name);
ExchangeField realField(const QString &name);
ExchangeField decimalField(const QString &name, int bytes, int places = 0);
// DECIMAL(digits, places): digits and a sign in digits/2+1 bytes.
ExchangeField decimalDigitsField(const QString &name, int digits, int places = 0);
ExchangeField cstringField(const QString &name, int bytes);
ExchangeField stringField(const QString &name, int bytes);

struct ExchangeKey {
    enum Kind { Duplicates, Unique, Primary };
    QString name;
    QStringList fields;
    Kind kind = Duplicates;
    QStringList descending; // fields of the key sorted from the highest value
};

// One table of a family of files: its name, record prefix, fields and keys.
class ExchangeLayout {
public:
    ExchangeLayout() = default;
    ExchangeLayout(QString table, QString prefix, QList<ExchangeField> fields, QList<ExchangeKey> keys = {});

    const QString &table() const { return m_table; }
    const QString &prefix() const { return m_prefix; }
    const QList<ExchangeField> &fields() const { return m_fields; }
    const QList<ExchangeKey> &keys() const { return m_keys; }
    const ExchangeField &field(int index) const { return m_fields.at(index); }
    int fieldCount() const { return int(m_fields.size()); }
    // -1 when the layout has no such field.
    int indexOf(const QString &field) const { return m_index.value(field.toUpper(), -1); }
    // Throws std::logic_error: a layout and the code using it disagree.
    int index(const QString &field) const;
    const ExchangeKey *key(const QString &name) const;
    // Bytes of a record in the product's own format.
    int recordSize() const;

private:
    QString m_table;
    QString m_prefix;
    QList<ExchangeField> m_fields;
    QList<ExchangeKey> m_keys;
    QHash<QString, int> m_index;
};

// One record of a table: a value per field of its layout. Integers, decimals,
// reals and texts are kept as what they are; a fresh record holds zeros and
// empty texts.
class ExchangeRecord {
public:
    explicit ExchangeRecord(const ExchangeLayout &layout);

    const ExchangeLayout &layout() const { return *m_layout; }

    qint64 integer(int field) const { return m_cells[field].number; }
    Decimal decimal(int field) const;
    double real(int field) const { return m_cells[field].real; }
    const QString &text(int field) const { return m_cells[field].text; }
    // The value as it goes to SQL: a number, decimal text or the text.
    QVariant value(int field) const;

    qint64 integer(const QString &field) const { return integer(m_layout->index(field)); }
    Decimal decimal(const QString &field) const { return decimal(m_layout->index(field)); }
    double real(const QString &field) const { return real(m_layout->index(field)); }
    const QString &text(const QString &field) const { return text(m_layout->index(field)); }

    // Integers and decimals of 0 places; a decimal takes its field's places.
    void set(int field, qint64 value);
    void set(int field, const Decimal &value);
    void set(int field, double value);
    void set(int field, const QString &value);
    template<typename T> void set(const QString &field, const T &value) { set(m_layout->index(field), value); }
    void set(const QString &field, const char *value) { set(m_layout->index(field), QString::fromUtf8(value)); }
    void set(const QString &field, int value) { set(m_layout->index(field), qint64(value)); }

    // Throws ExchangeFileError when a value does not fit its field.
    void check() const;

private:
    friend class ExchangeReader;
    friend class ExchangeFileWriter;
    struct Cell {
        qint64 number = 0; // integers; decimals in units of their places
        double real = 0;
        QString text;
    };
    const ExchangeLayout *m_layout;
    QList<Cell> m_cells;
};

class ExchangeFile;

// Records of one table in the order of one key, optionally only those whose
// named fields equal given values. start() may be called again with other values.
class ExchangeReader {
public:
    ExchangeReader(ExchangeReader &&other) noexcept;
    ~ExchangeReader();

    void start(const QVariantList &matchValues = {});
    // False at the end; throws ExchangeFileError on a damaged or misfit record.
    bool next(ExchangeRecord &record);
    const ExchangeLayout &layout() const { return *m_layout; }

private:
    friend class ExchangeFile;
    ExchangeReader(const ExchangeFile &file, const ExchangeLayout &layout, sqlite3_stmt *statement, int matchCount);

    const ExchangeFile *m_file;
    const ExchangeLayout *m_layout;
    sqlite3_stmt *m_statement;
    int m_matchCount;
    qint64 m_row = 0;
};

// An exchange file opened for reading. Opening checks that it is a sound
// container of the expected family, of a format this program reads, and that
// the password is its owner's; otherwise it throws ExchangeFileError.
class ExchangeFile {
public:
    static constexpr int kFormatVersion = 1;

    ExchangeFile(const QString &path, const QString &family, const QString &password);
    ~ExchangeFile();
    ExchangeFile(const ExchangeFile &) = delete;
    ExchangeFile &operator=(const ExchangeFile &) = delete;

    const QString &path() const { return m_path; }
    QString family() const { return m_family; }
    // The tables the file holds, by their names as written.
    QStringList tables() const;
    bool hasTable(const QString &table) const;
    qint64 count(const QString &table) const;

    // Records of the layout's table in the order of the key (the primary key
    // when none is named), limited to those whose matchFields equal the values
    // given to start(). Throws ExchangeFileError when the file lacks the table or
    // holds it with fields of other types or sizes than the layout's.
    ExchangeReader reader(const ExchangeLayout &layout, const QString &key = {}, const QStringList &matchFields = {}) const;

    // "Plik wymiany „…”" for messages about this file.
    QString describe() const;

    // How a layout's fields are found in the file's tables. Exact: every field
    // with its type and size. ByName: the layout's fields by name, a field the
    // file lacks read as 0 or empty, others ignored, and a field of another
    // width of the same kind accepted when each value fits; files of another
    // version of a layout (fields added at the end, wider flags) read this way.
    enum class FieldMatch { Exact, ByName };
    void setFieldMatch(FieldMatch match) { m_fieldMatch = match; }

private:
    friend class ExchangeReader;
    friend class ExchangeFileWriter;
    QString storedTableName(const QString &table) const;

    QString m_path;
    QString m_family;
    sqlite3 *m_db = nullptr;
    QHash<QString, QString> m_layouts; // upper-case table name → stored layout text
    QHash<QString, QString> m_names;   // upper-case table name → name as written
    FieldMatch m_fieldMatch = FieldMatch::Exact;
};

// Writes an exchange file under a temporary name and puts it in place by
// commit(); until then the file at the path is untouched, and a writer that
// is not committed leaves nothing behind.
class ExchangeFileWriter {
public:
    enum Mode {
        NewFile,        // the file holds only the tables written now
        KeepOtherTables // an existing file of the family keeps the tables not written now
    };

    ExchangeFileWriter(const QString &path, const QString &family, const QString &password, Mode mode = NewFile);
    ~ExchangeFileWriter();
    ExchangeFileWriter(const ExchangeFileWriter &) = delete;
    ExchangeFileWriter &operator=(const ExchangeFileWriter &) = delete;

    // Makes the table anew and empty (a table of that name is dropped).
    void createTable(const ExchangeLayout &layout);
    // Adds a record to its layout's table, created before; throws
    // ExchangeFileError when a value does not fit its field or breaks a unique key.
    void append(const ExchangeRecord &record);
    // Puts the complete file at the path; throws ExchangeFileError.
    void commit();

private:
    void start(const QString &family, const QString &password, bool keepExisting);
    void discard();
    void exec(const QString &sql);
    // A statement with bound texts; the first column of its first row, if any.
    QString execBound(const char *sql, const QStringList &values);
    // what: the step or table, named in brackets when given; reason: SQLite's
    // last failure, in Polish where the system gave one, when empty.
    [[noreturn]] void fail(const QString &what, const QString &reason = {});

    QString m_path;
    QString m_tempPath;
    sqlite3 *m_db = nullptr;
    QHash<QString, sqlite3_stmt *> m_inserts; // upper-case table name → insert
    bool m_committed = false;
};

} // namespace platform::files
