/*
 * Writes the rows of one transaction from the view VLUSOREKSPORTZIRM to a fixed-width DBF file
 * through shapelib, and gives the window that asks for the file name. EKSPORTDOZIRMDOS checks the
 * data source and opens the window; its confirm stores the name in zirmLastFileName() and calls
 * GenerujPlikWymianyDbf, which runs generate and shows the result. generate fills a temporary file
 * in the field order of zirmFields(), closes it, reads it back and renames it over the target.
 * Failures travel as a message text, empty for success, while shapelib's own errors are collected
 * per thread by the file hooks.
 */
#include "ZirmExport.h"

#include "lusor1/common/CountTexts.h"
#include "lusor1/common/DbfFiles.h"
#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"

#include "platform/files/DatabaseFiles.h"
#include "platform/files/SystemReason.h"
#include "platform/sql/Database.h"
#include "platform/text/Codepage.h"
#include "platform/text/Date.h"
#include "platform/text/Decimal.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryFile>
#include <QToolButton>
#include <QVBoxLayout>

#include <shapefil.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <utility>

namespace lusor1 {

namespace {

using platform::sql::Database;
using platform::sql::SqlError;
using platform::text::Decimal;

// Windows-1250, the code page of the receiving program.
constexpr const char *kCodePage = "LDID/200";

// The reason stands under the message as a sentence of its own: the system's
// phrase ("brak wolnego miejsca na urządzeniu") starts it in lower case.
QString failure(const QString &what, const QString &why)
{
    if (why.isEmpty())
        return what;
    QString sentence = why;
    // The empty reason has returned above, so index 0 exists. "brak miejsca" comes out as "Brak
    // miejsca."
    sentence[0] = sentence[0].toUpper();
    if (!sentence.endsWith(QLatin1Char('.')) && !sentence.endsWith(QLatin1Char('!')) && !sentence.endsWith(QLatin1Char('?')))
        sentence += QLatin1Char('.');
    return what + QStringLiteral("|") + sentence;
}

// The text of a DBF field: a date as yyyyMMdd (blank without one), a number
// right-aligned with its decimals, a logical as one character, a text cut to
// the width. Empty when the value does not fit, with the reason in *error.
QByteArray fieldBytes(const ZirmField &field, const QVariant &value, QString *error)
{
    switch (field.type) {
    case 'D': {
        // 0 means no date, whatever the conversion makes of it. The blank is eight spaces, the
        // full width of a D field, so the record keeps its length.
        const QDate date = platform::text::Date::toQDate(value.toInt());
        return date.isValid() && value.toInt() != 0 ? date.toString(QStringLiteral("yyyyMMdd")).toLatin1() : QByteArray(8, ' ');
    }
    case 'N': {
        // A null amount counts as zero, so with two decimals it is written as a zero amount and
        // not as blanks.
        const QString text = (value.isNull() ? Decimal() : Decimal::fromVariant(value)).toString(field.decimals);
        // A number that is too long is refused, since cutting it would change the amount. In a
        // field of width 12 with 2 decimals 999999999.99 just fits, while 1000000000.00 has 13
        // characters and stops the export.
        if (text.size() > field.width) {
            *error = QStringLiteral("Wartość %1 nie mieści się w polu %2.").arg(text, QLatin1String(field.name));
            return {};
        }
        return text.rightJustified(field.width, QLatin1Char(' ')).toLatin1();
    }
    case 'L': {
        const QString text = value.toString();
        return text.isEmpty() ? QByteArray(" ") : platform::text::toWindows1250(text.left(1));
    }
    default:
        // Cutting by characters before the conversion also limits the bytes, because Windows-1250
        // uses one byte per character. Five letters in a field of width 8 are followed by three
        // spaces.
        return platform::text::toWindows1250(value.toString().left(field.width)).leftJustified(field.width, ' ');
    }
}

// RODZ_TRANS takes the first character only of a column that reads as a number other than 0.
QVariant transactionKind(const QVariant &value)
{
    const QString text = value.toString().trimmed();
    const std::optional<Decimal> number = Decimal::parse(text);
    // " 12 " gives "1", while "0" and a text that is no number give an empty string, which
    // fieldBytes then pads to one space.
    return number && !number->isZero() ? QVariant(text.left(1)) : QVariant(QString());
}

// Why shapelib's last file operation failed, in Polish: its own messages are
// English and give no reason ("Failure writing DBF record 0."), so the file
// hooks keep the system's error number and the message hook only notes that
// something failed.
thread_local bool t_dbfFailed = false;
// The first system error of the run, 0 while none is known. It can stay 0 although t_dbfFailed is
// set, and dbfReason then falls back to a general text.
thread_local int t_dbfErrno = 0;
thread_local SAHooks t_plainHooks;

void recordDbfError(const char *) { t_dbfFailed = true; }

void recordErrno()
{
    t_dbfFailed = true;
    // The first reason is kept: a later flush or close may fail merely as a consequence and would
    // hide the cause.
    if (t_dbfErrno == 0)
        t_dbfErrno = errno;
}

SAOffset writeChecked(void *p, SAOffset size, SAOffset count, SAFile file)
{
    // Successful calls need not reset errno, so without this an old value could be taken for the
    // reason of this write.
    errno = 0;
    const SAOffset written = t_plainHooks.FWrite(p, size, count, file);
    if (written != count)
        recordErrno();
    // The count goes back unchanged, so shapelib reacts to a short write just as it would with the
    // plain hook.
    return written;
}

// A plain hook that answers non-zero on failure, keeping the reason.
template <auto Hook, typename... Args>
auto failureChecked(Args... args)
{
    errno = 0;
    // Hook is a pointer to a member of SAHooks, so one body serves seek, flush and close, which
    // answer 0 on success. FWrite answers a count of items instead and therefore has its own
    // wrapper.
    const auto result = (t_plainHooks.*Hook)(args...);
    if (result != 0)
        recordErrno();
    return result;
}

// Hooks that keep why a write failed; the failure state starts empty.
SAHooks checkedHooks()
{
    // The plain table must be filled first, because the wrappers call through it. The copy keeps
    // the default for each hook that is not replaced below, such as reading.
    SASetupDefaultHooks(&t_plainHooks);
    SAHooks hooks = t_plainHooks;
    hooks.FWrite = writeChecked;
    hooks.FSeek = failureChecked<&SAHooks::FSeek, SAFile, SAOffset, int>;
    hooks.FFlush = failureChecked<&SAHooks::FFlush, SAFile>;
    hooks.FClose = failureChecked<&SAHooks::FClose, SAFile>;
    hooks.Error = recordDbfError;
    // The state belongs to the thread and not to a file, so the hooks are made once per run,
    // before the file is created; a second call in mid-run would wipe out a recorded failure.
    t_dbfFailed = false;
    t_dbfErrno = 0;
    return hooks;
}

// The reason of the last failure, for the line under the message.
QString dbfReason()
{
    return t_dbfErrno != 0 ? platform::files::systemReason(t_dbfErrno) : QStringLiteral("nieznany błąd zapisu");
}

struct DbfClose {
    // DBFClose also writes the pending record and the header with the record count, so the file is
    // complete only once this has run.
    void operator()(DBFInfo *handle) const { DBFClose(handle); }
};
using DbfFile = std::unique_ptr<DBFInfo, DbfClose>;

// The file of one run: a temporary name beside the target, removed unless the
// run got as far as renaming it.
class TemporaryDbf {
public:
    explicit TemporaryDbf(const QString &target)
    {
        const QFileInfo info(target);
        // The name lies in the target's own directory, which keeps the later rename within one
        // file system. For "a.dbf" the pattern is ".a.dbf.XXXXXX.dbf", with the X's replaced by
        // Qt; the last ending stays .dbf because shapelib looks for that extension when it opens a
        // file.
        QTemporaryFile reserve(info.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX.dbf").arg(info.fileName())));
        // The empty file must outlive this local object, since it holds the name until shapelib
        // writes under it. From here on the destructor of TemporaryDbf is responsible for removing
        // it.
        reserve.setAutoRemove(false);
        if (reserve.open())
            m_path = reserve.fileName();
        else
            m_reason = platform::files::deviceFailureReason(reserve);
    }
    ~TemporaryDbf()
    {
        // The path is empty when no file could be made and after a successful renameTo, so in both
        // cases nothing is deleted.
        if (!m_path.isEmpty())
            QFile::remove(m_path);
    }
    const QString &path() const { return m_path; }
    // Replaces the target by the written file in one step.
    bool renameTo(const QString &target)
    {
        // A temporary file is created for its owner alone. The finished one becomes readable for
        // group and others, and this is done before the rename so that it appears under its final
        // name with these rights.
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        if (std::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(target).constData()) != 0) {
            m_reason = platform::files::systemReason(errno);
            return false;
        }
        // Gives up ownership: the file now belongs to the target name and the destructor must
        // leave it alone.
        m_path.clear();
        return true;
    }
    // Why the file could not be made or renamed.
    const QString &reason() const { return m_reason; }

private:
    QString m_path;
    QString m_reason;
};

// Generation runs on the calling thread without returning to the event loop, so each setter ends
// in repaint(), which draws at once; a mere update() would wait until the work is over.
class ProgressWindow : public QDialog, public ZirmProgress {
public:
    ProgressWindow()
    {
        setWindowTitle(QStringLiteral("ZQ-NOX"));
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("Generuje plik wymiany ....."), this));
        m_bar = new QProgressBar(this);
        // A range of 0 to 0 makes Qt show a busy bar, which fits the time before setTotal is
        // called.
        m_bar->setRange(0, 0);
        m_bar->setMinimumWidth(320);
        layout->addWidget(m_bar);
        auto *row = new QHBoxLayout;
        m_prompt = new QLabel(QStringLiteral("..."), this);
        m_counter = new QLabel(QStringLiteral("0/0"), this);
        row->addWidget(m_prompt, 1);
        row->addWidget(m_counter);
        layout->addLayout(row);
        show();
        repaint();
    }
    void setPrompt(const QString &text) override
    {
        m_prompt->setText(text);
        repaint();
    }
    void setTotal(int total) override
    {
        // With no rows the range would be 0 to 0 and the bar would turn busy again, hence at least
        // 1.
        m_bar->setRange(0, qMax(total, 1));
        m_bar->setValue(0);
        m_counter->setText(QStringLiteral("0/%1").arg(total));
        repaint();
    }
    void setWritten(int written, int total) override
    {
        m_bar->setValue(written);
        m_counter->setText(QStringLiteral("%1/%2").arg(written).arg(total));
        repaint();
    }

private:
    QProgressBar *m_bar = nullptr;
    QLabel *m_prompt = nullptr;
    QLabel *m_counter = nullptr;
};

// The lines written without their document's contractor: the transaction
// brings none of its code and the firm has none either.
struct LinesWithoutContractor {
    int lines = 0;
    QList<qint64> documents;             // in the order first met
    QHash<qint64, QString> descriptions; // per document: "number (kod code)"

    void add(qint64 document, const QString &number, const QString &code)
    {
        ++lines;
        // Each line is counted, but a document is described once, with the number and code of its
        // first line. Three lines of one document give lines = 3 and one entry.
        if (descriptions.contains(document))
            return;
        documents << document;
        // Both places are filled in a single arg call, so a percent sign inside a document number
        // is not taken for a place marker. Without a number, document 17 appears as "id 17".
        descriptions.insert(document, QStringLiteral("%1 (kod %2)")
                                          .arg(number.isEmpty() ? QStringLiteral("id %1").arg(document) : number, code));
    }
    // The end message's sentence naming them; empty when there are none.
    QString sentence() const
    {
        if (lines == 0)
            return {};
        constexpr int kNamed = 20;
        QStringList named;
        // The list is limited to keep the message readable: with 23 documents the first 20 are
        // named and the remaining 3 are given as a count.
        for (qsizetype i = 0; i < documents.size() && i < kNamed; ++i)
            named << descriptions.value(documents[i]);
        QString list = named.join(QStringLiteral(", "));
        if (documents.size() > kNamed)
            list += QStringLiteral(" i %1 więcej").arg(documentCount(documents.size() - kNamed));
        return QStringLiteral("Bez danych kontrahenta zapisano %1: kontrahenta o kodzie z dokumentu nie ma ani w transakcji, "
                              "ani w firmie. Dokumenty: %2.")
            .arg(countedNoun(lines, QStringLiteral("pozycję"), QStringLiteral("pozycje"), QStringLiteral("pozycji")), list);
    }
};

// Runs the generation; an error text when it failed. *written counts the records.
QString generate(Database &db, qint64 transaction, qint64 source, const QString &target, ZirmProgress &progress, int *writtenRecords,
                 LinesWithoutContractor *withoutContractor)
{
    const QList<ZirmField> &fields = zirmFields();
    if (const QString fault = platform::files::databaseFileFault(target); !fault.isEmpty())
        return QStringLiteral("Nie można zapisać pliku %1: %2.").arg(QDir::toNativeSeparators(target), fault);
    // Declared before the DBF handles, so on an early return they are closed first and the file is
    // removed afterwards. The target itself is not touched until the rename at the end.
    TemporaryDbf temporary(target);
    if (temporary.path().isEmpty())
        return failure(QStringLiteral("Nie można utworzyć pliku %1.").arg(QDir::toNativeSeparators(target)), temporary.reason());

    SAHooks hooks = checkedHooks();
    DbfFile file(createDbf(QFile::encodeName(temporary.path()).constData(), kCodePage, &hooks));
    if (!file)
        return failure(QStringLiteral("Nie można utworzyć pliku %1.").arg(QDir::toNativeSeparators(target)), dbfReason());
    // The fields are added in list order, so a field's index in zirmFields() is also its index in
    // the file; the write loop below relies on that.
    for (const ZirmField &field : fields)
        if (DBFAddNativeFieldType(file.get(), field.name, field.type, field.width, field.decimals) < 0)
            return failure(QStringLiteral("Nie można utworzyć pliku %1.").arg(QDir::toNativeSeparators(target)), dbfReason());

    // The procedure takes the data source and has to run before the view is read, that is before
    // both the count and the select below.
    db.call(QStringLiteral("pr_qj_GenWidokEksportZirm"), {source});
    progress.setPrompt(QStringLiteral("Ilość pozycji ..."));
    // The total serves the progress display alone. The loop follows the rows themselves and the
    // final check uses the number written.
    const int total = db.scalar(QStringLiteral("SELECT COUNT(*) FROM VLUSOREKSPORTZIRM WHERE ID_TRANSAKCJI = ?"), {transaction}).toInt();
    progress.setTotal(total);

    QStringList columns{QStringLiteral("ID_TRANSAKCJI")};
    QList<int> columnOf; // per field, its column in the select; -1 for OBROT_NP
    for (const ZirmField &field : fields) {
        // The size is taken before the column is appended, so it is the index the column will get.
        // ID_TRANSAKCJI holds index 0, which puts KOD_DEKRETU at 1.
        columnOf << (*field.column ? int(columns.size()) : -1);
        if (*field.column)
            columns << QLatin1String(field.column);
    }
    // The three extra columns follow the file's fields: with 56 of the 57 fields read from the
    // view, BRAK_KONTRAHENTA stands at 57, NR_DOKUM at 58 and NR_DOWODU at 59.
    const int missingAt = int(columns.size());
    columns << QStringLiteral("BRAK_KONTRAHENTA") << QStringLiteral("NR_DOKUM") << QStringLiteral("NR_DOWODU");
    const auto rows = db.open(QStringLiteral("SELECT %1 FROM VLUSOREKSPORTZIRM WHERE ID_TRANSAKCJI = ?").arg(columns.join(QStringLiteral(", "))),
                              {transaction});
    int written = 0;
    while (rows->next()) {
        for (int i = 0; i < fields.size(); ++i) {
            const ZirmField &field = fields[i];
            // OBROT_NP has no column in the view and is written as zero in each record.
            QVariant value = columnOf[i] < 0 ? QVariant(0) : rows->value(columnOf[i]);
            if (qstrcmp(field.name, "RODZ_TRANS") == 0)
                value = transactionKind(value);
            QString error;
            const QByteArray bytes = fieldBytes(field, value, &error);
            // The error text decides, not the bytes. The position in the message counts from 1,
            // while the record index counts from 0.
            if (!error.isEmpty())
                return failure(QStringLiteral("Błąd w pozycji %1 pliku wymiany.").arg(written + 1), error);
            // shapelib appends a record when the index equals the current record count, so written
            // must grow by one per row without gaps. The bytes go in as they are, already padded
            // to the field's width.
            if (!DBFWriteAttributeDirectly(file.get(), written, i, const_cast<char *>(bytes.constData())))
                return failure(QStringLiteral("Błąd zapisu pliku %1.").arg(QDir::toNativeSeparators(target)), dbfReason());
        }
        // A value in BRAK_KONTRAHENTA marks the line and is itself the missing code. The record is
        // written all the same; the note is for the closing message.
        if (!rows->value(missingAt).isNull())
            withoutContractor->add(rows->value(missingAt + 1).toLongLong(), rows->value(missingAt + 2).toString().trimmed(),
                                   rows->value(missingAt).toString());
        ++written;
        progress.setWritten(written, total);
    }
    // Closing flushes the last record and the header, and an error in doing so still reaches the
    // hooks. It therefore comes before the failure flag is read and the file is opened again.
    file.reset();

    // shapelib reports a failed write only through its hooks: read the file
    // back before it takes the target's place.
    const bool writeFailed = t_dbfFailed;
    DbfFile check(DBFOpenLL(QFile::encodeName(temporary.path()).constData(), "rb", &hooks));
    // Starts at 1 for the deletion mark that precedes the fields of each DBF record. The 57 widths
    // add up to 930, so a record takes 931 bytes.
    qint64 recordLength = 1;
    for (const ZirmField &field : fields)
        recordLength += field.width;
    // The DBF header has 32 bytes, another 32 for each field and one closing byte: 32 + 57 * 32 +
    // 1 = 1857. Ten records make at least 1857 + 9310 = 11167 bytes. The size is tested as a lower
    // bound, so an end-of-file mark after the last record does no harm.
    const qint64 expectedSize = 32 + 32 * qint64(fields.size()) + 1 + written * recordLength;
    if (writeFailed || !check || DBFGetRecordCount(check.get()) != written || DBFGetFieldCount(check.get()) != fields.size()
        || QFileInfo(temporary.path()).size() < expectedSize)
        return failure(QStringLiteral("Błąd zapisu pliku %1.").arg(QDir::toNativeSeparators(target)), dbfReason());
    // The file is closed before it is renamed.
    check.reset();
    if (!temporary.renameTo(target))
        return failure(QStringLiteral("Nie można zapisać pliku %1.").arg(QDir::toNativeSeparators(target)), temporary.reason());
    *writtenRecords = written;
    return {};
}

} // namespace

const QList<ZirmField> &zirmFields()
{
    // The order here is the order in the file. A DBF field name holds at most 10 characters, so
    // the name in the file and the column of the view are kept apart, as with KOD_DEKRET and
    // KOD_DEKRETU. The pointers are to literals and stay valid with the list.
    static const QList<ZirmField> fields{
        {"KOD_DEKRET", 'C', 3, 0, "KOD_DEKRETU"},  {"NR_DOWODU", 'C', 16, 0, "NR_DOWODU"},
        {"NR_DOKUM", 'C', 8, 0, "NR_DOKUM"},       {"KONTO_WN", 'C', 12, 0, "KONTO_WN"},
        {"KONTO_MA", 'C', 12, 0, "KONTO_MA"},      {"DATA_WPROW", 'D', 8, 0, "DATA_WPROW"},
        {"DATA_TRANS", 'D', 8, 0, "DATA_TRANS"},   {"OPIS_TRANS", 'C', 30, 0, "OPIS_TRANS"},
        {"KWOTA", 'N', 12, 2, "KWOTA"},            {"DATA_DOW", 'D', 8, 0, "DATA_DOW"},
        {"KWOTA_WAL", 'N', 12, 2, "KWOTA_WAL"},    {"KOD_WAL", 'C', 3, 0, "KOD_WAL"},
        {"DZIENNIK", 'C', 3, 0, "DZIENNIK"},       {"DATA_PLATN", 'D', 8, 0, "DATA_PLATN"},
        {"ROZL_WN", 'L', 1, 0, "ROZL_WN"},         {"ROZL_MA", 'L', 1, 0, "ROZL_MA"},
        {"NR_PIERW", 'C', 16, 0, "NR_PIERW"},      {"DATA_PODAT", 'D', 8, 0, "DATA_PODAT"},
        {"NR_NIP", 'C', 20, 0, "NR_NIP"},          {"TYP_TRANS", 'C', 1, 0, "TYP_TRANS"},
        {"RODZ_TRANS", 'C', 1, 0, "RODZ_TRANS"},   {"OBROT_22", 'N', 12, 2, "OBROT_22"},
        {"PODATEK_22", 'N', 12, 2, "PODATEK_22"},  {"OBROT_7", 'N', 12, 2, "OBROT_7"},
        {"PODATEK_7", 'N', 12, 2, "PODATEK_7"},    {"OBROT0_EKS", 'N', 12, 2, "OBROT_0EKS"},
        {"OBROT0_KR", 'N', 12, 2, "OBROT_0KR"},    {"OBROT_ZW", 'N', 12, 2, "OBROT_ZW"},
        {"OBROT_NP", 'N', 12, 2, ""},              {"OBROT_D1", 'N', 12, 2, "OBROT_D1"},
        {"STAWKA_D1", 'N', 4, 1, "STAWKA_D1"},     {"PODATEK_D1", 'N', 12, 2, "PODATEK_D1"},
        {"OBROT_D2", 'N', 12, 2, "OBROT_D2"},      {"STAWKA_D2", 'N', 4, 1, "STAWKA_D2"},
        {"PODATEK_D2", 'N', 12, 2, "PODATEK_D2"},  {"NAZWA_SKR", 'C', 35, 0, "NAZWA_SKR"},
        {"NAZWA_FULL", 'C', 70, 0, "NAZWA_FULL"},  {"KOD_MIASTO", 'C', 25, 0, "KOD_MIASTO"},
        {"ULICA_DOM", 'C', 35, 0, "ULICA_DOM"},    {"REGON", 'C', 40, 0, "REGON"},
        {"BANK", 'C', 40, 0, "BANK"},              {"NR_RACH", 'C', 40, 0, "NR_RACH"},
        {"TEL_FAX", 'C', 40, 0, "TEL_FAX"},        {"REPREZENT", 'C', 40, 0, "REPREZENT"},
        {"UWAGI", 'C', 50, 0, "UWAGI"},            {"KOD_KRAJU", 'C', 2, 0, "KOD_KRAJU"},
        {"NAZWA_OPER", 'C', 50, 0, "NAZWA_OPER"},  {"OBROT_23", 'N', 12, 2, "OBROT_23"},
        {"PODATEK_23", 'N', 12, 2, "PODATEK_23"},  {"OBROT_8", 'N', 12, 2, "OBROT_8"},
        {"PODATEK_8", 'N', 12, 2, "PODATEK_8"},    {"OBROT_7R", 'N', 12, 2, "OBROT_7R"},
        {"PODATEK_7R", 'N', 12, 2, "PODATEK_7R"},  {"OBROT_5", 'N', 12, 2, "OBROT_5"},
        {"PODATEK_5", 'N', 12, 2, "PODATEK_5"},    {"OBROT_4", 'N', 12, 2, "OBROT_4"},
        {"PODATEK_4", 'N', 12, 2, "PODATEK_4"},
    };
    return fields;
}

QString &zirmLastFileName()
{
    // One name shared by all callers through the returned reference: confirm assigns it, the next
    // window proposes it and GenerujPlikWymianyDbf writes under it.
    static QString name;
    return name;
}

bool GenerujPlikWymianyDbf(Database &db, qint64 transaction, qint64 source, ZirmProgress *progress)
{
    // Owns the window made here when the caller passes no progress; a caller's own progress is
    // used but not destroyed.
    std::unique_ptr<ProgressWindow> window;
    if (!progress) {
        window = std::make_unique<ProgressWindow>();
        progress = window.get();
    }
    QString error;
    int written = 0;
    LinesWithoutContractor withoutContractor;
    try {
        error = generate(db, transaction, source, zirmLastFileName(), *progress, &written, &withoutContractor);
    } catch (const SqlError &e) {
        // By the time the exception arrives here, generate has been unwound, so the DBF file is
        // closed and its temporary file removed.
        error = failure(QStringLiteral("Błąd generacji pliku wymiany."), e.text());
    }
    // The progress window goes away before a message is shown, on success as on failure.
    window.reset();
    if (!error.isEmpty()) {
        platform::ui::warning(error);
        return false;
    }
    const QString done = QStringLiteral("Zakończono generację pliku wymiany.|Zapisano %1 do pliku „%2”.")
                             .arg(countedNoun(written, QStringLiteral("pozycję"), QStringLiteral("pozycje"), QStringLiteral("pozycji")),
                                  QDir::toNativeSeparators(zirmLastFileName()));
    // Lines written without their contractor are a warning the user must not miss.
    if (withoutContractor.lines > 0)
        platform::ui::warning(done + QLatin1Char('|') + withoutContractor.sentence());
    else
        platform::ui::information(done);
    return true;
}

ZirmExportWindow::ZirmExportWindow(Database &db, qint64 transaction, qint64 source, Services services, QWidget *parent)
    : platform::ui::Window(QStringLiteral("EksportDoZirmDos"), std::move(services), parent), m_db(db),
      m_transaction(transaction), m_source(source)
{
    setWindowTitle(QStringLiteral("Eksport do Zirm"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Plik do eksportu"), this));
    auto *row = new QHBoxLayout;
    m_file = new QLineEdit(this);
    m_file->setMaxLength(250);
    m_file->setMinimumWidth(360);
    m_file->setText(zirmLastFileName());
    auto *folder = new QToolButton(this);
    folder->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    folder->setToolTip(QStringLiteral("Zapisz jako ..."));
    connect(folder, &QToolButton::clicked, this, [this] { chooseFile(); });
    row->addWidget(m_file, 1);
    row->addWidget(folder);
    layout->addLayout(row);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(QStringLiteral("F10"), this));
    buttons->addWidget(new QLabel(QStringLiteral("Esc"), this));
    buttons->addStretch();
    auto *confirmButton = new QPushButton(QStringLiteral("Zatwierdź"), this);
    auto *cancel = new QPushButton(QStringLiteral("Anuluj"), this);
    connect(confirmButton, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    buttons->addWidget(confirmButton);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // F10 takes the same path as the button, so both pass through the checks in confirm.
    bindKey(QKeySequence(Qt::Key_F10), [this] { confirm(); });
}

void ZirmExportWindow::chooseFile()
{
    QString name = platform::ui::saveFileName(QStringLiteral("Zapisz jako ..."), m_file->text(), QStringLiteral("Pliki wymiany (*.dbf)"));
    if (!name.isEmpty()) {
        // The save dialog has asked about an existing file of the name it answered.
        m_replaceAgreed = name;
        // The agreement above was stored before the ending is added. If the dialog answered
        // "raport", the field gets "raport.dbf", a name the dialog has not asked about, so confirm
        // compares the two, finds them different and asks if that file exists.
        if (!name.toUpper().contains(QLatin1String(".DBF"))) {
            // Trailing spaces would otherwise end up in front of the ending: "raport " becomes
            // "raport.dbf".
            while (name.endsWith(QLatin1Char(' ')))
                name.chop(1);
            name += QStringLiteral(".dbf");
        }
        m_file->setText(name);
    }
}

bool ZirmExportWindow::confirm()
{
    // The name is kept before any check, so it is proposed again even when the user declines
    // below.
    zirmLastFileName() = m_file->text();
    if (zirmLastFileName().trimmed().isEmpty()) {
        platform::ui::warning(QStringLiteral("Proszę wskazać plik!"));
        return false;
    }
    // The agreement holds for one attempt and is cleared here. Confirming the same name a second
    // time asks again, since the file now exists through the first run.
    const QString agreed = std::exchange(m_replaceAgreed, QString());
    const QFileInfo target(zirmLastFileName());
    // No question is asked for a new name, for a directory or for the very name agreed to in the
    // save dialog; an edit of the field after the dialog makes the names differ and brings the
    // question back.
    if (target.exists() && !target.isDir() && zirmLastFileName() != agreed
        && !platform::ui::askYes(QStringLiteral("Plik %1 już istnieje.|Czy zastąpić go nowym plikiem wymiany?")
                                     .arg(QDir::toNativeSeparators(target.absoluteFilePath())),
                                 2))
        return false;
    return GenerujPlikWymianyDbf(m_db, m_transaction, m_source);
}

void EKSPORTDOZIRMDOS(qint64 transaction, qint64 source)
{
    // The server lays the file's rows out by the transaction's data source.
    bool hasSource = false;
    if (!platform::ui::sqlGuard(
            [&] {
                // A source of 0 is settled without a query. The result is kept in a variable
                // because sqlGuard's own answer tells whether the query ran, not what it found.
                hasSource = source != 0
                            && db().scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_ZRDANYCH WHERE ID_QJ_ZRDANYCH = ?"), {source}).toInt() > 0;
            },
            platform::ui::warning))
        return;
    if (!hasSource) {
        platform::ui::information(QStringLiteral("Wybrana transakcja nie ma źródła danych.|"
                                                 "Eksport do Zirm jest możliwy tylko dla transakcji zaimportowanej ze źródła danych."));
        return;
    }
    ZirmExportWindow window(db(), transaction, source, windowServices());
    window.run();
}

namespace {
// Registers the procedure when the library is loaded. A missing argument reads as an empty string
// and becomes 0, and a source of 0 ends in the message about the missing data source.
const ExportRegistrar exportZirm(QStringLiteral("EKSPORTDOZIRMDOS"), {QStringLiteral("IdTransakcji"), QStringLiteral("IdZrodla")},
                                 [](const QStringList &a) {
                                     EKSPORTDOZIRMDOS(a.value(0).toLongLong(), a.value(1).toLongLong());
                                     return QString();
                                 });
} // namespace

} // namespace lusor1
