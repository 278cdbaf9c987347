/*
 * Imports contractors, employees or fixed assets from a text file by way of a buffer table. load()
 * reads the file into the kind's queue, replaces the user's buffer rows and remarks in one
 * transaction and keeps the ids and names of the new rows in m_rows. step() then sends one of them
 * to the server procedure, so load() comes first and step() is repeated until it returns false.
 * What differs between the kinds sits in the table that info() returns. Refused lines are gathered
 * on the way and shown once the transaction is over.
 */
#include "MasterDataImport.h"

#include "TextExchangeRecords.h"

#include "product/vessa/Vessa.h"

#include "platform/sql/BatchInsert.h"
#include "platform/sql/Database.h"
#include "platform/sql/SqlError.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/LineFaultBoxes.h"
#include "platform/ui/SqlGuard.h"

#include <algorithm>
#include <cmath>

namespace lusor1 {

using platform::sql::Database;
using platform::sql::SqlError;
using platform::sql::Transaction;
using namespace textexchange;

namespace {

// A buffer column and the queue field it takes its value from.
struct Source {
    const char *column;
    const char *field;
};

// What sets one kind of import apart from another. The table, column and procedure names are put
// into the SQL as plain text, so they must stay constants of the program; only values are bound.
struct KindInfo {
    const char *buffer;
    const char *procedure;
    const char *nameColumn; // listed in stage 3
    int nameSize;           // characters the name column holds
    const char *nameField;  // of the queue, named in a refusal
    const char *refusal;    // "Próba dodania do bufora kontrahenta"
    RecordQueue &(*queue)();
    QList<Source> sources;
    QStringList matches; // flag order of the server call
};

// The tables are built on the first call and live until the program ends, so the returned
// reference stays valid. The entries of matches must be spelled like the columns in
// availableMatchFields(), because step() compares the two as text. Their order may differ from the
// order there.
const KindInfo &info(MasterKind kind)
{
    static const KindInfo contractors{
        "QJ_TXT_KONTRAHENT", "pr_txt_ImportKontrah", "NAZWA", 50, "NAZWASKROT", "Próba dodania do bufora kontrahenta", QKH,
        {{"SYM_KRAJU", "KRAJ"}, {"NAZWA", "NAZWASKROT"}, {"NAZWA_PELNA", "NAZWAPELNA"}, {"ODBIORCA", "ODBIORCA"},
         {"DOSTAWCA", "DOSTAWCA"}, {"NIP", "NIP"}, {"REGON", "REGON"}, {"PLATNIK_VAT", "CZYPLATNIKVAT"},
         {"KOD_KONTRAHENTA", "KODKONTRAH"}, {"KOD_POCZTOWY", "KODPOCZTOWY"}, {"MIEJSCOWOSC", "MIEJSCOWOSC"},
         {"ULICA_LOKAL", "ULICA"}, {"ADRES_WWW", "WWW"}},
        {QStringLiteral("KOD_KONTRAHENTA"), QStringLiteral("NAZWA"), QStringLiteral("NIP")}};
    static const KindInfo employees{
        "QJ_TXT_PRACOWNIK", "pr_txt_ImportPrac", "NAZWISKO", 40, "NAZWISKO", "Próba dodania do bufora pracownika", QPRAC,
        {{"KOD_PRACOWNIKA", "KOD"}, {"NAZWISKO", "NAZWISKO"}, {"NAZWISKO_RODOWE", "NAZWISKORODOWE"}, {"IMIE_1", "IMIE"},
         {"IMIE_2", "DRUGIEIMIE"}, {"IMIE_OJCA", "IMIEOJCA"}, {"IMIE_MATKI", "IMIEMATKI"}, {"MIEJSCE_URODZ", "MIEJSCEUR"},
         {"DATA_URODZENIA", "DATAUR"}, {"PLEC", "PLEC"}, {"PESEL", "PESEL"}, {"NIP", "NIP"}, {"DOWOD", "SERIANRDOWOD"},
         {"DATA_WYDANIA", "DATAWYDDOWOD"}, {"NR_EWIDENCYJNY", "NREWIDENCYJNY"}},
        {QStringLiteral("KOD_PRACOWNIKA"), QStringLiteral("NR_EWIDENCYJNY"), QStringLiteral("PESEL")}};
    static const KindInfo assets{
        "QJ_TXT_MAJATEK", "pr_txt_ImportMajatek", "NAZWA", 100, "NAZWA", "Próba dodania do bufora środka trwałego", QST,
        {{"NRINWENT", "NRINWENT"}, {"TYP", "TYP"}, {"NAZWA", "NAZWA"}, {"DPRZYJ", "DATAPRZYJ"}, {"DZAKUP", "DATAZAKUP"}},
        {QStringLiteral("NRINWENT"), QStringLiteral("NAZWA")}};
    switch (kind) {
    case MasterKind::Contractors: return contractors;
    case MasterKind::Employees: return employees;
    case MasterKind::Assets: break;
    }
    return assets;
}

// One line left out, either by the reader or by the buffer table. Both go into the same list, so
// they are counted, stored and shown alike.
struct Refusal {
    QString name;
    int line;
    QString reason;
};

const QString kLeftOut = QStringLiteral("Linia nie jest zgodna ze strukturą pliku. Linia została pominięta.");

// The warning of the run's n-th line left out (the first few only); a line
// without a name (one without any ";") names no record.
void refuseLine(const KindInfo &kind, const Refusal &refusal, qsizetype n)
{
    const QString record = refusal.name.isEmpty() ? QString() : QStringLiteral(" '") + refusal.name + QLatin1Char('\'');
    // arg() belongs to the last literal alone, so a "%1" inside the record's name or the reason is
    // left as it stands.
    platform::ui::tellLineFault(
        n,
        {platform::ui::MessageKind::Warning, platform::ui::kCaptionWarning,
         QString::fromUtf8(kind.refusal) + record + QStringLiteral(" nie powiodła się.|Linia nr %1 nie jest zgodna ze strukturą pliku. "
                                                                    "Linia została pominięta.")
                                                         .arg(refusal.line)
             + (refusal.reason.isEmpty() ? QString() : QStringLiteral("|") + refusal.reason),
         {},
         1},
        QStringLiteral("Kolejne odrzucone linie nie będą pokazywane pojedynczo: wymienia je „Raport z importu”."));
}

} // namespace

// The label is for the user, the column is what the import compares with the kind's matches. The
// order here is only that of the choice offered.
QList<MatchField> availableMatchFields(MasterKind kind)
{
    switch (kind) {
    case MasterKind::Assets:
        return {{QStringLiteral("Numer inwentarzowy"), QStringLiteral("NRINWENT")},
                {QStringLiteral("Nazwa środka trwałego"), QStringLiteral("NAZWA")}};
    case MasterKind::Employees:
        return {{QStringLiteral("Kod pracownika"), QStringLiteral("KOD_PRACOWNIKA")},
                {QStringLiteral("Numer ewidencyjny"), QStringLiteral("NR_EWIDENCYJNY")},
                {QStringLiteral("PESEL"), QStringLiteral("PESEL")}};
    case MasterKind::Contractors:
        break;
    }
    return {{QStringLiteral("Nazwa skrócona"), QStringLiteral("NAZWA")},
            {QStringLiteral("NIP"), QStringLiteral("NIP")},
            {QStringLiteral("Kod kontrahenta"), QStringLiteral("KOD_KONTRAHENTA")}};
}

// load() deletes and writes remarks under this text. Each kind has its own, so an import of
// employees leaves the remarks on contractors in place.
QString importContext(MasterKind kind)
{
    switch (kind) {
    case MasterKind::Employees: return QStringLiteral("import_txt_prac");
    case MasterKind::Assets: return QStringLiteral("import_txt_majatek");
    case MasterKind::Contractors: break;
    }
    return QStringLiteral("import_txt_kontrah");
}

MasterDataImport::MasterDataImport(Database &db, MasterKind kind, QStringList chosen, bool overwrite)
    : m_db(db), m_kind(kind), m_chosen(std::move(chosen)), m_overwrite(overwrite)
{
}

// Writes one queue record to the buffer table. The column names and the values are built side by
// side and must stay equally long and in the same order. A database error is not caught here:
// load() turns it into a refusal of this one line.
void MasterDataImport::buffer(qsizetype record, int line)
{
    const KindInfo &kind = info(m_kind);
    RecordQueue &queue = kind.queue();
    QStringList columns{QStringLiteral("NR_LINII"), QStringLiteral("ID_UZYTKOWNIKA")};
    QVariantList values{line, vessa::DANE_ID_UZYTKOWNIKA_NR};
    for (const Source &source : kind.sources) {
        const QString field = QLatin1String(source.field);
        // The position is used as an index at once, so every field named in sources has to exist
        // in the queue's layout.
        const RecordField &f = queue.layout().fields[queue.layout().indexOf(field)];
        columns << QLatin1String(source.column);
        // The queue holds this field as a number while the buffer takes a word: 1 gives
        // "Mężczyzna", another value "Kobieta". It is tested first, since the general branches
        // below would store the number itself.
        if (m_kind == MasterKind::Employees && field == QLatin1String("PLEC"))
            values << (queue.number(record, field) == 1 ? QStringLiteral("Mężczyzna") : QStringLiteral("Kobieta"));
        else if (f.key)
            values << queue.key(record, field);
        else if (f.form == FieldForm::Text)
            values << queue.text(record, field);
        else
            values << queue.number(record, field);
    }
    // One marker for each column: an asset has five sources and the two fixed columns, so seven.
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    m_db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(QLatin1String(kind.buffer), columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
              values);
    // The import then reads the buffer a row at a time.
    m_db.wroteRows(QLatin1String(kind.buffer));
}

bool MasterDataImport::load(const QString &path)
{
    const KindInfo &kind = info(m_kind);
    const int user = vessa::DANE_ID_UZYTKOWNIKA_NR;
    // Everything a previous load left is reset, so that the object can be used for another file
    // and a failed load shows no old counts.
    m_rows.clear();
    m_next = 0;
    m_refused = 0;
    m_errors.clear();

    // The file is read before the database is touched, and the refusals are
    // shown after the buffer is written: no box holds the buffer tables locked.
    if (m_stage)
        m_stage(1);
    RecordQueue &queue = kind.queue();
    const int nameIndex = queue.layout().indexOf(QLatin1String(kind.nameField));
    QList<Refusal> refusals;
    // value() gives an empty text for a line too short to reach the name field; such a refusal is
    // then told without a name.
    const bool read = readRecords(queue, path, m_errors, [&](const platform::files::LineError &fault, const QStringList &fields) {
        refusals.append({fields.value(nameIndex).trimmed(), fault.line, fault.message});
    });
    if (!read)
        refusals.clear(); // the file is refused whole below
    if (m_stage)
        m_stage(2);
    try {
        // The deletes, the new rows and the lists of refusals are committed together. After an
        // error outside a single row the previous run's rows and remarks are still there.
        Transaction transaction(m_db);
        m_db.exec(QStringLiteral("DELETE FROM %1 WHERE ID_UZYTKOWNIKA = ?").arg(QLatin1String(kind.buffer)), {user});
        m_db.exec(QStringLiteral("DELETE FROM KOMUNIKAT WHERE KONTEKST = ? AND ID_UZYTKOWNIKA = ?"), {importContext(m_kind), user});
        // An unreadable file skips the loop but not the deletes, so the buffer ends up empty and
        // no old row can be taken for part of this run.
        for (qsizetype record = 0; read && record < queue.recordCount(); ++record) {
            try {
                // A transaction of its own for each record, so that one the table refuses is
                // undone alone and the rest of the file goes on.
                Transaction row(m_db);
                buffer(record, queue.sourceLine(record));
                row.commit();
            } catch (const SqlError &error) {
                refusals.append({queue.text(record, QLatin1String(kind.nameField)), queue.sourceLine(record), error.text()});
            }
        }
        // The key column is named after its table, for example ID_QJ_TXT_MAJATEK. step() relies on
        // the order of the columns here: id first, then name.
        m_rows = m_db.select(QStringLiteral("SELECT ID_%1, %2 FROM %1 WHERE ID_UZYTKOWNIKA = ? ORDER BY ID_%1")
                                 .arg(QLatin1String(kind.buffer), QLatin1String(kind.nameColumn)),
                             {user})
                     .rows;
        // Listed after stage 3's rows, which they are not among: a skipped row
        // of the result window, and a remark with the line's number and reason.
        platform::sql::BatchInsert skipped(m_db, QLatin1String(kind.buffer),
                                           {QStringLiteral("ID_UZYTKOWNIKA"), QStringLiteral("NR_LINII"),
                                            QLatin1String(kind.nameColumn), QStringLiteral("STATUS")});
        platform::sql::BatchInsert remarks(m_db, QStringLiteral("KOMUNIKAT"),
                                           {QStringLiteral("ID_UZYTKOWNIKA"), QStringLiteral("KONTEKST"), QStringLiteral("TEKST1"),
                                            QStringLiteral("TEKST2"), QStringLiteral("TEKST3"), QStringLiteral("TEKST6"),
                                            QStringLiteral("ID_ZASOBU")});
        for (const Refusal &refusal : std::as_const(refusals)) {
            // The name is cut to the column's width because it may be the very value that was too
            // long; uncut, it would make this insert fail and undo the whole load.
            skipped.add({user, refusal.line, refusal.name.left(kind.nameSize), 0});
            remarks.add({user, importContext(m_kind), QString::number(refusal.line), refusal.name.left(1000),
                         (refusal.reason.isEmpty() ? kLeftOut : kLeftOut + QLatin1Char(' ') + refusal.reason).left(1000),
                         QStringLiteral("Błąd"), 0});
        }
        // Rows the batches still hold have to go out before the commit to be part of it.
        skipped.flush();
        remarks.flush();
        transaction.commit();
    } catch (const SqlError &error) {
        platform::ui::warning(error.text());
        // The ids no longer stand for stored rows after the rollback, so step() must find nothing
        // to send.
        m_rows.clear();
        return false;
    }
    // Set only after the commit; a load that failed in the database reports 0.
    m_refused = refusals.size();
    // A file of many faulty lines shows the first few; the report of the run lists them all.
    std::stable_sort(refusals.begin(), refusals.end(), [](const Refusal &a, const Refusal &b) { return a.line < b.line; });
    for (qsizetype i = 0; i < refusals.size() && i < platform::ui::kLineFaultBoxes; ++i)
        refuseLine(kind, refusals[i], i + 1);
    if (!read) {
        platform::ui::warning(m_errors.summary());
        return false;
    }
    return true;
}

// Sends one buffered row for each call, which lets the caller redraw the progress between rows.
bool MasterDataImport::step()
{
    if (m_next >= m_rows.size())
        return false;
    const KindInfo &kind = info(m_kind);
    const QVariantList &row = m_rows[m_next];
    m_current = row.value(1).toString().left(49);
    // The position is counted from 1. The last fixed argument is 1 to overwrite and 2 to leave
    // matched records as they are.
    QVariantList arguments{vessa::DANE_ID_FIRMY, vessa::DANE_ID_UZYTKOWNIKA_NR, row.value(0), m_next + 1, m_overwrite ? 1 : 2};
    // One flag for each possible match, in the order of matches. For contractors with only NIP
    // chosen this adds 0, 0, 1.
    for (const QString &match : kind.matches)
        arguments << (m_chosen.contains(match) ? 1 : 0);
    // The result is not used: a failed row is told to the user and the import goes on. m_next
    // moves either way, so the same row is not sent again and the run comes to an end.
    platform::ui::sqlGuard(
        [&] {
            m_db.call(QLatin1String(kind.procedure), arguments);
        },
        platform::ui::warning);
    ++m_next;
    return true;
}

int MasterDataImport::percent() const
{
    // With no rows the work counts as finished, which also avoids a division by zero. One row of
    // three gives 33, two give 67.
    return m_rows.isEmpty() ? 100 : int(std::lround(double(m_next) * 100.0 / double(m_rows.size())));
}

QString MasterDataImport::progressText() const
{
    return QStringLiteral("Zaimportowano: %1 z %2").arg(m_next).arg(m_rows.size());
}

} // namespace lusor1
