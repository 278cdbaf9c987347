/*
 * Defines the record layouts of the exchange files, keeps records in memory as text, and fills
 * them from files or query rows. A queue is bound to one layout, whose field order is also the
 * order of columns in a line and of values given to append(). Values enter through setFieldText(),
 * which brings them to the field's form; the typed getters parse that text again. readRecords()
 * checks a whole line, with fieldFault() for its fields, before it adds a record, so a refused
 * line leaves nothing behind.
 */
#include "TextExchangeRecords.h"

#include "LineFields.h"

#include "lusor1/common/TextUtilities.h"
#include "platform/text/Codepage.h"

#include <algorithm>

namespace lusor1::textexchange {

using platform::runtime::FieldType;
using platform::text::Decimal;

namespace {

// These builders keep the layout tables short. The size is the greatest number of characters for a
// text and the number of digits for an amount; amounts have two decimal places.
RecordField text(const char *name, int size) { return {QString::fromLatin1(name), FieldForm::Text, size}; }
RecordField flag(const char *name) { return {QString::fromLatin1(name), FieldForm::Flag}; }
RecordField whole(const char *name) { return {QString::fromLatin1(name), FieldForm::Long}; }
// A field with a key use is checked as an identifier by keyOf() instead of by the plain rules of
// its form. An optional one may be used where a record can lack the reference.
RecordField code(const char *name, FieldForm form, int size = 0) { return {QString::fromLatin1(name), form, size, 0, KeyUse::Optional}; }
RecordField link(const char *name, KeyUse use = KeyUse::Required) { return {QString::fromLatin1(name), FieldForm::Long, 0, 0, use}; }
RecordField amount(const char *name, int digits) { return {QString::fromLatin1(name), FieldForm::Decimal, digits, 2}; }
RecordField dateText(const char *name) { return {QString::fromLatin1(name), FieldForm::DateText, 10}; }

RecordLayout layout(const char *queue, const char *file, QList<RecordField> fields)
{
    return {QString::fromLatin1(queue), QString::fromLatin1(file), std::move(fields)};
}

// Bytes a Windows-1250 text of names and amounts never holds, but the DOS
// (Mazovia) code page uses for Polish letters (ą ę ó ń ź Ę Ś Ć) or that have
// no character at all in Windows-1250.
bool foreignByte(unsigned char byte)
{
    switch (byte) {
    case 0x81: case 0x83: case 0x86: case 0x87: case 0x88: case 0x90:
    case 0x95: case 0x98: case 0xA2: case 0xA4: case 0xA6:
        return true;
    default:
        // Control characters are foreign too, except the tab: 0x1A is refused, 0x09 passes.
        return byte < 0x20 && byte != '\t';
    }
}

} // namespace

int RecordLayout::indexOf(const QString &name) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name == name)
            return i;
    return -1;
}

const RecordLayout &chartLayout()
{
    // Like the other layouts, built on first use and then kept, so references and pointers to it
    // stay valid. The file name is empty because the export of the chart gets its path from the
    // caller.
    static const RecordLayout l = layout(
        "QPK", "", {text("RODZAJKONTA", 1), text("NRKONTA", 49), text("NAZWAKONTA", 99), text("SYMBOLKARTOTEKI", 9),
                    text("TYPKONTA", 1), flag("CZYROZRACH"), flag("CZYWIELOLETNIE"), flag("CZYWALUTOWE"),
                    flag("CZYZEROWESALDO"), flag("CZYDWUSALDOWE"), flag("CZYMPK")});
    return l;
}

const RecordLayout &contractorLayout()
{
    // KODKONTRAH is a key kept as text of 8 characters, which limits the codes that keyOf()
    // accepts.
    static const RecordLayout l = layout(
        "QKH", "kontrah.txt",
        {text("KRAJ", 3), text("NAZWASKROT", 50), text("NAZWAPELNA", 100), flag("ODBIORCA"), flag("DOSTAWCA"),
         text("NIP", 20), text("REGON", 20), flag("CZYPLATNIKVAT"), code("KODKONTRAH", FieldForm::Text, 8), text("KODPOCZTOWY", 20),
         text("MIEJSCOWOSC", 50), text("ULICA", 50), text("WWW", 50)});
    return l;
}

const RecordLayout &employeeLayout()
{
    // The dates here are whole numbers, unlike those of the document header, which are written as
    // text.
    static const RecordLayout l = layout(
        "QPRAC", "prac.txt",
        {code("KOD", FieldForm::Long), text("NAZWISKO", 39), text("NAZWISKORODOWE", 39), text("IMIE", 29), text("DRUGIEIMIE", 29),
         text("IMIEOJCA", 29), text("IMIEMATKI", 29), text("MIEJSCEUR", 19), whole("DATAUR"), flag("PLEC"),
         text("PESEL", 19), text("NIP", 19), text("SERIANRDOWOD", 19), text("ORGANWYDAJACY", 49),
         whole("DATAWYDDOWOD"), text("NREWIDENCYJNY", 29)});
    return l;
}

const RecordLayout &assetLayout()
{
    static const RecordLayout l = layout("QST", "majatek.txt",
                                         {text("NRINWENT", 39), flag("TYP"), text("NAZWA", 99), whole("DATAPRZYJ"),
                                          whole("DATAZAKUP"), whole("IDENTYFIKATOR")});
    return l;
}

const RecordLayout &headerLayout()
{
    static const RecordLayout l = layout(
        "QND", "nag_dok.txt",
        {link("IDNAGDOK"), link("KODKONTRAH", KeyUse::Optional), text("NUMER", 20), dateText("DATADOK"), dateText("DATAOPERGOSP"),
         dateText("DATAWPLYWU"), dateText("TERMINPLAT"), text("OPIS", 50), text("NUMERDOKKORYG", 20),
         flag("CZYKOREKTA"), text("TYPDOK", 6), text("DZIENNIK", 6), dateText("DATAKSIEG")});
    return l;
}

const RecordLayout &postingLayout()
{
    // IDPOZ is the number that the budget, card-code and cost-centre records refer to in IDPOZDOK.
    // The KONTOCT and KWOTACT side stands before the KONTODT and KWOTADT side, so a query must
    // deliver it first.
    static const RecordLayout l = layout(
        "QPD", "poz_dok.txt",
        {link("IDNAGDOK"), text("KONTOCT", 50), text("KONTODT", 50), amount("KWOTACT", 9), amount("KWOTADT", 9),
         amount("KWOTACTWAL", 9), amount("KWOTADTWAL", 9), text("SYMWALCT", 3), text("SYMWALDT", 3), text("OPIS", 50),
         link("IDPOZ", KeyUse::Optional)});
    return l;
}

const RecordLayout &budgetLayout()
{
    static const RecordLayout l = layout(
        "QBT", "bt_klasyf.txt",
        {link("IDPOZDOK"), text("KLASYF", 30), amount("KWOTA", 15), text("TYP", 1), flag("CZYWYDATEK"),
         flag("CZYKOSZT"), flag("CZYZAANGAZOWANIE"), flag("CZYDOCHOD"), flag("CZYWPLYW"), flag("CZYSRODKIP")});
    return l;
}

const RecordLayout &cardCodeLayout()
{
    static const RecordLayout l = layout("QBTW", "bt_klasyf_wielowym.txt",
                                         {link("IDPOZDOK"), text("KODKARTOTEKI", 10), text("SYMBOLKARTOTEKI", 10)});
    return l;
}

const RecordLayout &vatLayout()
{
    // The export builds this row from parts, so a field added or moved here needs the same change
    // in documents(). MIESIAC is a flag only in its width: 0 to 255 holds a month.
    static const RecordLayout l = layout(
        "QV", "vat.txt",
        {text("STAWKAVAT", 3), link("IDNAGDOK"), text("TYPREJ", 1), flag("GRUPAPODATKOWA"), link("KODKONTRAH", KeyUse::Optional),
         text("NAZWAKONTRAH", 100), text("ADRES", 100), text("NIP", 13), amount("KWOTANETTO", 9),
         amount("KWOTABRUTTO", 9), amount("KWOTAVAT", 9), flag("MIESIAC"), whole("ROK"), flag("ZAKUPST"),
         flag("SPRZEKSPORT"), flag("SPRZ21D"), text("WYROZNIK1", 10), text("WYROZNIK2", 10), text("WYROZNIK3", 10),
         text("WYROZNIK4", 10), amount("KWOTANETTOWAL", 9), amount("KWOTABRUTTOWAL", 9), amount("KWOTAVATWAL", 9),
         text("SYMBOLWAL", 3), amount("KWNABYCIA", 9), flag("MARZA"), flag("ODLICZENIE"), text("OPIS", 100)});
    return l;
}

const RecordLayout &costCentreLayout()
{
    static const RecordLayout l = layout(
        "QMPK", "mpk.txt",
        {link("IDPOZDOK"), text("STRONA", 2), amount("KWOTA", 15), text("DRZEWO", 30), text("WSKAZNIKKOD1", 30),
         text("WSKAZNIKKOD2", 30), text("WSKAZNIKKOD3", 30), text("WSKAZNIKKOD4", 30), text("WSKAZNIKKOD5", 30)});
    return l;
}

QList<const RecordLayout *> allLayouts()
{
    return {&chartLayout(),  &contractorLayout(), &employeeLayout(), &assetLayout(),    &headerLayout(),
            &postingLayout(), &budgetLayout(),     &cardCodeLayout(), &vatLayout(),      &costCentreLayout()};
}

QString RecordQueue::fieldName(int field) const
{
    // The queue's name is put in front, as in "QND:IDNAGDOK", which tells apart fields that
    // several layouts share.
    return m_layout.queue + QLatin1Char(':') + m_layout.fields.at(field).name;
}

FieldType RecordQueue::fieldType(int field) const
{
    switch (m_layout.fields.at(field).form) {
    case FieldForm::Flag:
    case FieldForm::Long:
        return FieldType::Number;
    case FieldForm::Decimal:
        return FieldType::Decimal;
    case FieldForm::Text:
    case FieldForm::DateText:
        break;
    }
    return FieldType::Text;
}

qsizetype RecordQueue::appendRecord()
{
    // Numbers start as "0" and amounts as "0.00", so a field that is not filled later still holds
    // a value of its form.
    QStringList record;
    for (const RecordField &field : m_layout.fields)
        record << (field.form == FieldForm::Flag || field.form == FieldForm::Long ? QStringLiteral("0")
                   : field.form == FieldForm::Decimal                          ? QStringLiteral("0.00")
                                                                                : QString());
    m_records.append(record);
    // m_lines runs parallel to m_records; 0 stands for a record that has no source line, such as
    // one added by append().
    m_lines.append(0);
    return m_records.size() - 1;
}

void RecordQueue::setFieldText(qsizetype record, int field, const QString &text)
{
    const RecordField &f = m_layout.fields.at(field);
    QString &value = m_records[record][field];
    switch (f.form) {
    case FieldForm::Flag:
        // The casts wrap and do not refuse: 300 in a flag becomes 44. Lines read from a file have
        // passed the range check of fieldFault() before they get here.
        value = QString::number(quint8(platform::runtime::numberFromText(text)));
        break;
    case FieldForm::Long:
        value = QString::number(qint32(platform::runtime::numberFromText(text)));
        break;
    case FieldForm::Decimal:
        value = platform::runtime::decimalFromText(text, f.places).toString(f.places);
        break;
    case FieldForm::Text:
    case FieldForm::DateText:
        // Longer text is cut without notice; a size of 0 means no limit.
        value = f.size > 0 ? text.left(f.size) : text;
        break;
    }
}

int RecordQueue::field(const QString &name) const
{
    const int index = m_layout.indexOf(name);
    // The name must belong to this queue's layout. The assertion is compiled out where Qt's debug
    // checks are off, so a misspelt name shows up in debug builds.
    Q_ASSERT_X(index >= 0, "RecordQueue", qPrintable(m_layout.queue + QLatin1Char(':') + name));
    return index;
}

// The setters all go through setFieldText(), so a number or amount is stored in the same form as
// text read from a file.
void RecordQueue::set(qsizetype record, const QString &name, const QString &text) { setFieldText(record, field(name), text); }
void RecordQueue::set(qsizetype record, const QString &name, qint64 number)
{
    setFieldText(record, field(name), QString::number(number));
}
void RecordQueue::set(qsizetype record, const QString &name, const Decimal &amount)
{
    setFieldText(record, field(name), amount.toString());
}
QString RecordQueue::text(qsizetype record, const QString &name) const { return fieldText(record, field(name)); }
qint64 RecordQueue::number(qsizetype record, const QString &name) const
{
    return platform::runtime::numberFromText(fieldText(record, field(name)));
}
Decimal RecordQueue::amount(qsizetype record, const QString &name) const
{
    return Decimal::fromText(fieldText(record, field(name)));
}

// A queue is created on its first call and lives until the program ends. Its records outlast the
// caller, which is why exports and readRecords() clear it first.
#define ZQ_QUEUE(NAME, LAYOUT)       \
    RecordQueue &NAME()              \
    {                                \
        static RecordQueue q(LAYOUT()); \
        return q;                    \
    }
ZQ_QUEUE(QPK, chartLayout)
ZQ_QUEUE(QKH, contractorLayout)
ZQ_QUEUE(QPRAC, employeeLayout)
ZQ_QUEUE(QST, assetLayout)
ZQ_QUEUE(QND, headerLayout)
ZQ_QUEUE(QPD, postingLayout)
ZQ_QUEUE(QBT, budgetLayout)
ZQ_QUEUE(QBTW, cardCodeLayout)
ZQ_QUEUE(QV, vatLayout)
ZQ_QUEUE(QMPK, costCentreLayout)
#undef ZQ_QUEUE

namespace {

KeyValue keyOf(const RecordField &field, const QString &value)
{
    // A text field keeps only so many digits: a longer code would be cut to another.
    qint64 largest = kIntegerKey;
    if (field.form == FieldForm::Text && field.size < 10) {
        // For a size of 8 the loop gives 100000000 and the decrement 99999999, the largest code
        // that fits the field.
        largest = 1;
        for (int i = 0; i < field.size; ++i)
            largest *= 10;
        --largest;
    }
    return readKey(value, largest, *field.key);
}

} // namespace

qint64 RecordQueue::key(qsizetype record, const QString &name) const
{
    // Gives the value alone and drops the fault; lines that were read had that fault reported by
    // fieldFault().
    return keyOf(m_layout.fields.at(field(name)), fieldText(record, field(name))).value;
}

QString fieldFault(const RecordField &field, const QString &value)
{
    // Keys are judged before the test for blanks, since whether a key may be empty depends on its
    // key use. Other fields accept a blank.
    if (field.key)
        return keyOf(field, value).fault;
    const QString v = value.trimmed();
    if (v.isEmpty())
        return {};
    switch (field.form) {
    case FieldForm::Text:
        return {};
    case FieldForm::Flag:
    case FieldForm::Long: {
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        if (!ok)
            return QStringLiteral("\"%1\" nie jest liczbą.").arg(shownValue(v));
        // The limits are those of the casts in setFieldText(): 255 fits a flag, 256 does not. The
        // lower bound is written as a subtraction because 2147483648 itself does not fit a 32-bit
        // int.
        const bool fits = field.form == FieldForm::Flag ? n >= 0 && n <= 255 : n >= -2147483647 - 1 && n <= 2147483647;
        return fits ? QString() : QStringLiteral("liczba \"%1\" jest poza zakresem.").arg(shownValue(v));
    }
    case FieldForm::Decimal: {
        platform::files::AmountForm form;
        form.places = field.places;
        form.digits = field.size;
        const QString fault = platform::files::readAmount(v, form).fault;
        return fault.isEmpty() ? fault : fault + QLatin1Char('.');
    }
    case FieldForm::DateText:
        // "0" stands for no date, as the export writes it for a document without a settlement.
        // Anything else needs exactly 10 characters, so "1-2-2020" is refused before it is
        // converted.
        return v == QLatin1String("0") || (v.size() == 10 && DEFORMAT_DATY(v) != 0)
                   ? QString()
                   : QStringLiteral("\"%1\" nie jest datą (DD-MM-RRRR).").arg(shownValue(v));
    }
    return {};
}

// False means that the file could not be opened or read to its end. Refused lines still give true,
// so a caller has to look at errors as well.
bool readRecords(RecordQueue &queue, const QString &path, platform::files::LineErrors &errors, const RefusedLine &refused)
{
    queue.clearRecords();
    platform::files::LineReader reader(path, kReadLineLimit);
    if (!reader.open()) {
        errors.add(reader.fileName(), 0, reader.errorText());
        return false;
    }
    const RecordLayout &layout = queue.layout();
    const int count = int(layout.fields.size());
    QByteArray bytes;
    while (reader.next(bytes)) {
        const int line = reader.lineNumber();
        QStringList values;
        // The values are captured by reference: a line refused for its length reports an empty
        // list, later refusals report the fields already split.
        auto refuse = [&](const QString &message) {
            const platform::files::LineError fault{reader.fileName(), line, message};
            errors.add(fault);
            if (refused)
                refused(fault, values);
        };
        if (reader.lineTooLong()) {
            refuse(QStringLiteral("Wiersz ma więcej niż %1 znaków.").arg(kReadLineLimit));
            continue;
        }
        if (bytes.trimmed().isEmpty())
            continue; // a blank line holds no record
        const QString text = platform::text::fromWindows1250(bytes);
        // The loops below index the values up to count, so they rely on splitFields() returning at
        // least that many, also for a shorter line.
        values = platform::files::splitFields(text, count);
        // The raw bytes are tested, not the decoded text. The cast matters where char is signed:
        // 0x81 would be negative there and match no case.
        const auto foreign = std::find_if(bytes.begin(), bytes.end(), [](char b) { return foreignByte(uchar(b)); });
        if (foreign != bytes.end()) {
            refuse(QStringLiteral("Znak o kodzie %1 nie należy do strony kodowej Windows-1250 "
                                  "(plik zapisany w innym kodzie, np. Mazovia).")
                       .arg(uchar(*foreign)));
            continue;
        }
        // Every field of a record is followed by ";": a line without one holds no record.
        if (!text.contains(QLatin1Char(';'))) {
            refuse(QStringLiteral("Wiersz nie ma ani jednego separatora pól \";\", więc nie zawiera rekordu."));
            continue;
        }
        const int present = platform::files::fieldCount(text);
        // Too many fields point to another layout and are refused; too few are not refused here,
        // and the missing ones must pass fieldFault().
        if (present > count) {
            refuse(QStringLiteral("Wiersz ma %1 pól, a plik tego rodzaju ma ich %2 (plik innego układu?).").arg(present).arg(count));
            continue;
        }
        // The check stops at the first fault, so a line is reported once, with the field counted
        // from 1. Name and fault are filled in by one call, so a percent sign in the quoted value
        // is not taken for a placeholder.
        QString fault;
        for (int i = 0; i < count && fault.isEmpty(); ++i) {
            fault = fieldFault(layout.fields[i], values[i]);
            if (!fault.isEmpty())
                fault = QStringLiteral("Pole %1 (%2): %3").arg(i + 1).arg(layout.fields[i].name, fault);
        }
        if (!fault.isEmpty()) {
            refuse(fault);
            continue;
        }
        const qsizetype record = queue.appendRecord();
        queue.setSourceLine(record, line);
        for (int i = 0; i < count; ++i)
            queue.setFieldText(record, i, clipped(values[i]));
    }
    if (!reader.errorText().isEmpty()) {
        errors.add(reader.fileName(), 0, reader.errorText());
        queue.clearRecords();
        return false;
    }
    return true;
}

// Adds a cleared record and fills its fields in order from the values, each
// read in its field's form; a NULL leaves the field cleared.
void append(RecordQueue &queue, const QVariantList &values)
{
    const qsizetype record = queue.appendRecord();
    // The shorter of the two lists decides: surplus values are ignored, and fields without a value
    // stay cleared.
    for (int i = 0; i < queue.fieldCount() && i < values.size(); ++i) {
        const QVariant &value = values[i];
        if (value.isNull())
            continue;
        const RecordField &field = queue.layout().fields[i];
        switch (field.form) {
        case FieldForm::Decimal:
            queue.setFieldText(record, i, Decimal::fromVariant(value).toString(field.places));
            break;
        case FieldForm::Flag:
        case FieldForm::Long:
            // Goes through Decimal so that a whole number delivered with decimal places is rounded
            // to an integer before it is stored.
            queue.setFieldText(record, i, QString::number(Decimal::fromVariant(value).rounded(0).units()));
            break;
        case FieldForm::Text:
        case FieldForm::DateText:
            queue.setFieldText(record, i, value.toString());
            break;
        }
    }
}

} // namespace lusor1::textexchange
