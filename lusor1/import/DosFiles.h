#pragma once

#include "platform/text/Decimal.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <memory>

// The four DBF interface files that the DOS edition of the trade program
// writes for the ledger. Fields are known by their order, kind and width only;
// the names are ours. Gaps the import does not read are fields of their own.
namespace lusor1::dosfiles {

struct DosField {
    const char *name;
    char type; // C text, N number, D date
    int width;
    int decimals;
};

struct DosLayout {
    QString fileName; // "NAG_XV.DBF"
    QList<DosField> fields;
};

// Document headers.
const DosLayout &nagXv();
enum NagField { NagType = 1, NagNumber = 2, NagDate = 4, NagReceived = 5, NagDue = 6, NagContractor = 7, NagAmount = 9, NagCard = 11 };
// Posting lines.
const DosLayout &pozXv();
enum PozField {
    PozHeader = 0,
    PozEntry = 1,
    PozDebitAccount = 2,
    PozDebit = 3,
    PozCreditAccount = 4,
    PozCredit = 5,
    PozText = 6,
    PozDocument = 8,
    PozDocumentText = 9,
    PozDate = 11,
    PozCurrencyDebit = 12,
    PozCurrencyCredit = 14
};
// VAT-register rows.
const DosLayout &rejXv();
enum RejField { RejHeader = 0, RejContractor = 2, RejFeature1 = 3, RejNet = 7, RejRateText = 8, RejRate = 9, RejTax = 10, RejGross = 11 };
// Contractors and employees.
const DosLayout &kKontr();
enum KontrField {
    KontrCode = 0,
    KontrKind = 1,
    KontrShortName = 2,
    KontrFullName = 3,
    KontrTown = 4,
    KontrStreet = 6,
    KontrRegon = 7,
    KontrNip = 8,
    KontrVatPayer = 9,
    KontrBank = 11,
    KontrPhone = 12
};

// A fault of a file: why it cannot be opened, or which record and field hold
// something that is no value of the field's kind.
class DosFileError {
public:
    // A file that could not be read (missing, locked, cut short while the DOS
    // program writes it), or one whose structure is none of the layout's.
    enum class Kind { Unreadable, Damaged };
    explicit DosFileError(QString text, Kind kind = Kind::Unreadable) : m_text(std::move(text)), m_kind(kind) {}
    const QString &text() const { return m_text; }
    Kind kind() const { return m_kind; }

private:
    QString m_text;
    Kind m_kind;
};

// One file opened for reading, its structure checked against the layout
// before any record is read. Records are read in physical order.
class DosTable {
public:
    // Throws DosFileError: a missing or unreadable file, another structure, a
    // header that promises more records than the file holds.
    DosTable(const QString &path, const DosLayout &layout);
    ~DosTable();
    DosTable(const DosTable &) = delete;
    DosTable &operator=(const DosTable &) = delete;

    int recordCount() const { return m_records; }
    // Loads the record (from 0); false when it is marked deleted. Throws DosFileError.
    bool read(int record);

    // The field's bytes as stored, blank-padded.
    QByteArrayView raw(int field) const;
    // Text fields in the program's own code page and in Mazovia.
    QString text(int field) const;
    QString mazovia(int field) const;
    // A number field; blank is 0. Throws DosFileError on anything else.
    platform::text::Decimal number(int field) const;
    // A date field (or a text of eight digits, year first) as a day number;
    // blank is 0. Throws DosFileError on anything else.
    int date(int field) const;
    // Fields that tie the record to another, read as the text readers read
    // their keys (readKey), so that a record is never filed under one its
    // writer did not name. Both throw DosFileError on anything else.
    // A record number of another file (a number field, which may end in a
    // fraction of zeros): a whole number above 0.
    qint64 recordNumber(int field) const;
    // A contractor's or employee's code (a text field): digits; blank or 0 for none.
    qint64 code(int field) const;

    // Throws DosFileError naming the file, the record, the field and its value:
    // "<what> „<value>”", or "<what>" when the field is blank.
    [[noreturn]] void fault(int field, const QString &what) const;

private:
    QByteArray bytes(int field) const;

    struct Handle;
    std::unique_ptr<Handle> m_handle;
    const DosLayout &m_layout;
    QList<int> m_offsets; // where each field starts, then where the record ends
    int m_records = 0;
    int m_current = -1;
    const char *m_record = nullptr;
};

// The file of that name in the folder, found without regard to case (files
// copied from a DOS disk often come in lower case); the plain path when none is there.
QString findInFolder(const QString &folder, const QString &fileName);

// Writes a file of the layout as the DOS program does: each record as one
// byte string per field, texts left-aligned and numbers right-aligned in
// their widths. For the tests and the benchmark. Throws DosFileError.
void writeDosTable(const QString &path, const DosLayout &layout, const QList<QList<QByteArray>> &records);

} // namespace lusor1::dosfiles
