#pragma once

#include "LineFields.h"

#include "platform/files/LineReader.h"
#include "platform/runtime/Queue.h"
#include "platform/text/Decimal.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The ten record layouts of the text exchange of master data and documents:
// one record per line, ";" after every field, Windows-1250. Each layout is a
// library-wide queue whose field order is the order of the line; the queues
// are written by EXPORTQUEUETOFILE and read, line by line with the faults
// kept per line, by readRecords.
namespace lusor1::textexchange {

enum class FieldForm {
    Text,     // at most `size` characters
    Flag,     // a byte: 0-255, flags 0 or 1
    Long,     // a whole number (day numbers too)
    Decimal,  // `size` digits, `places` of them after "."
    DateText, // DD-MM-YYYY, empty for no date ("0" too: a due date without settlement)
};

struct RecordField {
    QString name; // without the queue prefix, e.g. "NRKONTA"
    FieldForm form = FieldForm::Text;
    int size = 0;
    int places = 0;
    // A field that ties the record to another (a document, a posting line, a
    // contractor, an employee): read by readKey; optional where blank or 0 is none.
    std::optional<KeyUse> key;
};

struct RecordLayout {
    QString queue;    // "QPK"
    QString fileName; // the fixed name in a document export; empty when the user chooses it
    QList<RecordField> fields;
    // Position of the named field, from 0; -1 when the layout has none.
    int indexOf(const QString &name) const;
};

const RecordLayout &chartLayout();       // QPK
const RecordLayout &contractorLayout();  // QKH, kontrah.txt
const RecordLayout &employeeLayout();    // QPRAC, prac.txt
const RecordLayout &assetLayout();       // QST, majatek.txt
const RecordLayout &headerLayout();      // QND, nag_dok.txt
const RecordLayout &postingLayout();     // QPD, poz_dok.txt
const RecordLayout &budgetLayout();      // QBT, bt_klasyf.txt
const RecordLayout &cardCodeLayout();    // QBTW, bt_klasyf_wielowym.txt
const RecordLayout &vatLayout();         // QV, vat.txt
const RecordLayout &costCentreLayout();  // QMPK, mpk.txt
QList<const RecordLayout *> allLayouts();

// Records of one layout, every value kept in its plain text form and
// converted on assignment as the runtime converts a text into the field's type.
class RecordQueue : public platform::runtime::QueueAccess {
public:
    explicit RecordQueue(const RecordLayout &layout) : m_layout(layout) {}

    const RecordLayout &layout() const { return m_layout; }

    int fieldCount() const override { return int(m_layout.fields.size()); }
    QString fieldName(int field) const override;
    platform::runtime::FieldType fieldType(int field) const override;
    qsizetype recordCount() const override { return m_records.size(); }
    QString fieldText(qsizetype record, int field) const override { return m_records.at(record).at(field); }
    void clearRecords() override
    {
        m_records.clear();
        m_lines.clear();
    }
    qsizetype appendRecord() override;
    void setFieldText(qsizetype record, int field, const QString &text) override;

    // By field name (without the queue prefix); an unknown name is a programming fault.
    void set(qsizetype record, const QString &name, const QString &text);
    void set(qsizetype record, const QString &name, qint64 number);
    void set(qsizetype record, const QString &name, const platform::text::Decimal &amount);
    QString text(qsizetype record, const QString &name) const;
    qint64 number(qsizetype record, const QString &name) const;
    // A key field's value as readKey reads it (0 where it is none or faulty).
    qint64 key(qsizetype record, const QString &name) const;
    platform::text::Decimal amount(qsizetype record, const QString &name) const;
    // The line of the file the record was read from; 0 for a record made here.
    int sourceLine(qsizetype record) const { return m_lines.value(record); }
    void setSourceLine(qsizetype record, int line) { m_lines[record] = line; }

private:
    int field(const QString &name) const;

    const RecordLayout &m_layout;
    QList<QStringList> m_records;
    QList<int> m_lines;
};

// The library-wide queues, one each.
RecordQueue &QPK();
RecordQueue &QKH();
RecordQueue &QPRAC();
RecordQueue &QST();
RecordQueue &QND();
RecordQueue &QPD();
RecordQueue &QBT();
RecordQueue &QBTW();
RecordQueue &QV();
RecordQueue &QMPK();

// Adds a cleared record and fills its fields in order from the values, each
// read in its field's form; a NULL leaves the field cleared.
void append(RecordQueue &queue, const QVariantList &values);

// Characters of a line the reader takes (longer lines are faults).
inline constexpr int kReadLineLimit = 3000;

// Why a field's text does not fit its form; empty when it fits.
QString fieldFault(const RecordField &field, const QString &value);

// Empties the queue and adds one record per line of the file. A line that
// does not fit the layout (no ";" at all, more fields than it has, a value that is no number
// or date where one is due, a byte that is no Windows-1250 letter, as a file
// in the DOS code page has, or a line over the limit) is not added and is
// recorded in errors with its line; fewer fields than the layout leave the
// rest empty or zero. False when the file cannot be read (errors tells why);
// the queue is then empty.
// Each refused line is also handed to `refused` with its fields as far as
// they could be split (none for a line over the limit).
using RefusedLine = std::function<void(const platform::files::LineError &fault, const QStringList &fields)>;
bool readRecords(RecordQueue &queue, const QString &path, platform::files::LineErrors &errors,
                 const RefusedLine &refused = {});

} // namespace lusor1::textexchange
