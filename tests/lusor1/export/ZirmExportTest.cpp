/*
 * Checks the DBF exchange file made from a posted batch, meaning the documents of one TRANSAKCJA
 * row with their lines, VAT and contractors. Some tests go through the export window and its
 * confirm(), others set zirmLastFileName() and call GenerujPlikWymianyDbf directly, which takes
 * its target from there. The result is read back by a separate Python reader where one is
 * installed, and from the raw bytes otherwise. Further tests cover failures that must spare an
 * existing file, the question before replacing one, and which contractor a line carries. A last
 * fixture posts the demonstration firm's documents first and exports what came out.
 */
#include "support/Fixtures.h"
#include "support/FullDisk.h"
#include "support/Offers.h"
#include "support/ScratchFiles.h"
#include "support/ScriptedDialogs.h"
#include "support/Waits.h"

#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/WindowServices.h"
#include "lusor1/export/ZirmExport.h"
#include "lusor1/import/ImportGlobals.h"
#include "lusor1/import/PostingRun.h"
#include "server/Server.h"
#include "platform/text/Date.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QtEndian>

namespace {

using lusor1::ZirmExportWindow;
using platform::text::Date;
using testsupport::dialogs;

// The opening sentence of the closing message. The tests queue it as the expected part and, where
// the rest matters, compare the whole text afterwards.
const QString kDone = QStringLiteral("Zakończono generację pliku wymiany.");

// Puts the calls down as text in the order they arrive. The total is noted as "0/n", so a batch of
// three rows gives 0/3, 1/3, 2/3, 3/3. Prompts are left out because no test compares them.
struct RecordedProgress : lusor1::ZirmProgress {
    QStringList counters;
    void setPrompt(const QString &) override {}
    void setTotal(int total) override { counters << QStringLiteral("0/%1").arg(total); }
    void setWritten(int written, int total) override { counters << QStringLiteral("%1/%2").arg(written).arg(total); }
};

// Reads a DBF file with Debian's python3-dbf, independent of the writer: the
// code page, the fields and every record as text.
const char *const kReader = R"(
import sys, json, dbf
t = dbf.Table(sys.argv[1]); t.open(dbf.READ_ONLY)
fields = []
for n in t.field_names:
    info = t.field_info(n)
    ft = info[0]
    ty = ft if isinstance(ft, str) else (ft.decode() if isinstance(ft, bytes) else chr(int(ft)))
    fields.append([n, ty, int(info[1]), int(info[2])])
recs = []
for r in t:
    row = []
    for (n, ty, ln, dec) in fields:
        v = r[n]
        if ty == 'N':
            row.append(None if v is None else ('%.' + str(dec) + 'f') % v)
        elif ty == 'D':
            row.append(v.isoformat() if v else '')
        elif ty == 'L':
            row.append('T' if v is True else 'F' if v is False else '?')
        else:
            row.append(str(v).rstrip())
    recs.append(row)
print(json.dumps({'codepage': t.codepage.name, 'fields': [[f[0].upper()] + f[1:] for f in fields], 'records': recs}))
)";

// The system's interpreter is preferred by its full path, since Debian's dbf module is installed
// for it. Another python3 found first on the search path might not see that module.
QString python()
{
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
}

// Importing the module is the whole test: a missing interpreter, a hang, a crash or a failed
// import each give false.
bool readerAvailable()
{
    QProcess p;
    p.start(python(), {QStringLiteral("-c"), QStringLiteral("import dbf")});
    return p.waitForFinished(testsupport::kStuckAfterMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The file as the independent reader finds it: code page, fields, records.
QJsonObject readBack(const QString &file)
{
    // The script goes in through -c, so the file name becomes sys.argv[1]. If the reader fails,
    // its output does not parse and the object is empty, which the callers' counts of fields or
    // records then catch.
    QProcess reader;
    reader.start(python(), {QStringLiteral("-c"), QString::fromLatin1(kReader), file});
    EXPECT_TRUE(reader.waitForFinished(testsupport::kStuckAfterMs));
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

// The records read back, each as its fields by name.
QList<QHash<QString, QString>> recordsOf(const QJsonObject &read)
{
    // Names and values are two lists in the same field order, so index i joins them. A numeric
    // field without a value is null in the JSON and becomes an empty string here.
    QStringList names;
    for (const QJsonValue &f : read.value(QStringLiteral("fields")).toArray())
        names << f.toArray()[0].toString();
    QList<QHash<QString, QString>> records;
    for (const QJsonValue &r : read.value(QStringLiteral("records")).toArray()) {
        QHash<QString, QString> record;
        for (int i = 0; i < names.size(); ++i)
            record.insert(names[i], r.toArray()[i].toString());
        records << record;
    }
    return records;
}

// Sets up one source with two batches. The tests choose between them, and fillBatches() adds the
// documents only where they are wanted, so a test can also export an empty batch.
class ZirmExportTest : public testsupport::DbTest, public testsupport::ScratchFiles {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The kind of source plays no part here, so the lowest one present will do.
        const int kind = db().scalar(QStringLiteral("SELECT MIN(ID_TYPU_QJ_ZRDANYCH) FROM QJ_TYP_ZRDANYCH")).toInt();
        source = db().insertReturningId(QStringLiteral("INSERT INTO QJ_ZRDANYCH (ID_TYPU_QJ_ZRDANYCH, ID_FIRMY, NAZWA) "
                                                       "VALUES (?, 1, 'Sprzedaż') RETURNING ID_QJ_ZRDANYCH"),
                                        {kind});
        // ZW and 0% both have the value 0, so only the name tells them apart. 23% has columns
        // named for it, while 12% has none and ends up in the OBROT_D1 group.
        const struct {
            int id;
            const char *name;
            const char *rate;
        } rates[] = {{901, "23%", "23"}, {902, "ZW", "0"}, {903, "12%", "12"}, {904, "0%", "0"}};
        for (const auto &r : rates)
            db().exec(QStringLiteral("INSERT INTO VAT_STAWKI (ID_STAWKI, NAZWA, OPIS, WARTOSC, DATA_OD, DATA_DO, CZY_AKTYWNA) "
                                     "VALUES (?, ?, '', ?, 0, 0, 1)"),
                      {r.id, QString::fromUtf8(r.name), QString::fromLatin1(r.rate)});
        // Both batches belong to the same source, so an export that went by the source alone would
        // mix their rows.
        transaction = newTransaction();
        other = newTransaction();
    }

    qint64 newTransaction()
    {
        return db().insertReturningId(QStringLiteral("INSERT INTO TRANSAKCJA (NAZWA, DATA, CZAS, KONTEKST, ID_FIRMY, ID_QJ_ZRDANYCH) "
                                                     "VALUES ('Import', 0, 0, 0, 1, ?) RETURNING ID_TRANSAKCJI"),
                                      {source});
    }

    // The four dates all differ, so each DBF date field can be traced to its own column. The due
    // date stays 0 and is expected as an empty DATA_PLATN. The contractor code is 7 throughout;
    // tests that need another one update the row afterwards.
    qint64 document(qint64 batch, const QString &number, const QString &kind, int korekta, int trojstronny)
    {
        return db().insertReturningId(
            QStringLiteral("INSERT INTO QJ_NAG_DOK (ID_TRANSAKCJI, ID_FIRMY, KOD_TYPU_DOK, KOD_PACZKI, KOD_KONTRAHENTA, NR_DOK_ORG, "
                           "DATA_DOK_ORG, DATA_OPER_GOSP, DATA_OKRESU, DATA_BIEZACA, TERMIN_PLATNOSCI, OPIS, SYM_WALUTY, "
                           "NR_DOK_KORYG, CZY_KOREKTA, TYP_DOKUMENTU, TROJSTRONNY_UE) "
                           "VALUES (?, 1, ?, 'SPRZ', 7, ?, ?, ?, ?, ?, 0, 'Sprzedaż towarów', 'PLN', 'KOR/1', ?, 'S', ?) "
                           "RETURNING ID_NAG_DOK"),
            {batch, kind, number, Date::fromYmd(2024, 5, 2), Date::fromYmd(2024, 5, 3), Date::fromYmd(2024, 5, 31),
             Date::fromYmd(2024, 6, 1), korekta, trojstronny});
    }

    // An empty debit account puts the amount on the credit side and 0 on the debit side, otherwise
    // the reverse. The settlement id is null unless given; the one line that has it is expected
    // with ROZL_WN true.
    void line(qint64 doc, const char *wn, const char *ma, const char *amount, const char *text, QVariant settlement = {})
    {
        db().exec(QStringLiteral("INSERT INTO QJ_POZ_DOK (ID_NAG_DOK, KONTO_WN, KONTO_MA, KWOTA_WN, KWOTA_MA, ID_ROZRACHUNKU_NOX, "
                                 "TRESC_POZ_DOK) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  {doc, QString::fromLatin1(wn), QString::fromLatin1(ma), *wn ? QString::fromLatin1(amount) : QStringLiteral("0"),
                   *wn ? QStringLiteral("0") : QString::fromLatin1(amount), settlement, QString::fromUtf8(text)});
    }

    // The rate is the id from VAT_STAWKI, not the percentage: 901 means 23%.
    void vat(qint64 doc, int rate, const char *net, const char *tax)
    {
        db().exec(QStringLiteral("INSERT INTO QJ_VAT (ID_NAG_DOK, ID_STAWKI, KW_NETTO, KW_PODATKU) VALUES (?, ?, ?, ?)"),
                  {doc, rate, QString::fromLatin1(net), QString::fromLatin1(tax)});
    }

    // Two documents of the batch, one of another batch of the same source.
    void fillBatches()
    {
        // This contractor belongs to the first batch alone. The name is longer than its field and
        // is read back without the last word, which shows the cutting with Polish letters.
        db().exec(QStringLiteral("INSERT INTO QJ_KONTRAHENT (ID_TRANSAKCJI, KOD_KONTRAHENTA, NAZWA, NAZWA_PELNA, NIP, REGON, "
                                 "KOD_POCZTOWY, MIEJSCOWOSC, ULICA_LOKAL, UWAGI, SYM_KRAJU) "
                                 "VALUES (?, 7, 'Zakład Usług Źródło Spółka Cywilna Łódź', 'Zakład', '725-000-11-22', '123', "
                                 "'90-001', 'Łódź', 'Piotrkowska 1', 'Stały klient', 'PL')"),
                  {transaction});
        // A triangular document with a kind of four letters, which the file cuts to FVS. Its three
        // VAT rows go to three different groups of columns.
        const qint64 a = document(transaction, QStringLiteral("FV 1/2024"), QStringLiteral("FVSX"), 0, 1);
        line(a, "201", "", "1234.50", "Należność za towar według faktury nr 1", 55);
        line(a, "", "730", "1000.00", "Sprzedaż");
        vat(a, 901, "1000.00", "230.00");
        vat(a, 902, "4.50", "0");
        vat(a, 903, "100", "12");
        const qint64 b = document(transaction, QStringLiteral("KOR 2"), QStringLiteral("FKS"), 1, 0);
        // A correction without VAT rows. Its amount differs from the other two in the batch, so
        // the tests can find the record by it.
        line(b, "201", "", "99999999.99", "");
        // Same source, other batch: exporting the first batch must leave this one out.
        const qint64 c = document(other, QStringLiteral("FV 9"), QStringLiteral("FVS"), 0, 0);
        line(c, "201", "", "1.00", "Inna transakcja");
    }

    // Runs "Zatwierdź" on a window with the file name typed in.
    bool confirm(const QString &file, qint64 batch)
    {
        // A fresh window each time, so nothing chosen in an earlier one carries over except what
        // the program itself remembers.
        ZirmExportWindow window(db(), batch, source, lusor1::windowServices());
        window.fileEntry()->setText(file);
        return window.confirm();
    }

    // A DBF header keeps the number of records as four little-endian bytes from byte 4. A file too
    // short for that gives -1, which cannot be taken for an empty table.
    static int recordCount(const QByteArray &bytes) { return bytes.size() < 8 ? -1 : qFromLittleEndian<qint32>(bytes.constData() + 4); }
    // Needs at least one dialog to have been shown, and the last one has to be a message.
    static const platform::ui::MessageRequest &lastMessage() { return dialogs().shown().last().message; }

    qint64 source = 0;
    qint64 transaction = 0;
    qint64 other = 0;
};

TEST_F(ZirmExportTest, IndependentReaderFindsTheFieldsAndValuesOfTheBatch)
{
    fillBatches();
    const QString file = path(QStringLiteral("zirm.dbf"));
    dialogs().expectMessage(kDone);
    ASSERT_TRUE(confirm(file, transaction));
    // Three items: two lines of FV 1/2024 and one of KOR 2.
    EXPECT_EQ(lastMessage().text, kDone + QStringLiteral("|Zapisano 3 pozycje do pliku „%1”.").arg(file));
    EXPECT_EQ(lusor1::zirmLastFileName(), file);
    // Hidden files are listed too, so a temporary file left behind under a dot name would be
    // found.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("zirm.dbf")});
    const QByteArray bytes = contents(file);
    EXPECT_EQ(recordCount(bytes), 3);
    // Byte 29 of the header tells a reader which code page the text is in. The cast matters: char
    // may be signed, and the byte would then compare as a negative number.
    EXPECT_EQ(quint8(bytes.at(29)), 0xC8) << "the Windows-1250 mark";

    // Placed after the byte checks, so those still run on a machine without the reader.
    if (!readerAvailable())
        ZQ_SKIP_FOR_WANT_OF("python3-dbf", "python3-dbf is not installed: the file is not read back by an independent reader");
    const QJsonObject read = readBack(file);
    EXPECT_EQ(read.value(QStringLiteral("codepage")).toString(), QStringLiteral("cp1250"));

    // The names are spelled out and not taken from zirmFields(), so renaming or moving a field in
    // the program's table makes the test fail. Type, width and decimals are then compared between
    // the file and that table.
    const char *const names[] = {
        "KOD_DEKRET", "NR_DOWODU",  "NR_DOKUM",   "KONTO_WN",   "KONTO_MA",   "DATA_WPROW", "DATA_TRANS", "OPIS_TRANS",
        "KWOTA",      "DATA_DOW",   "KWOTA_WAL",  "KOD_WAL",    "DZIENNIK",   "DATA_PLATN", "ROZL_WN",    "ROZL_MA",
        "NR_PIERW",   "DATA_PODAT", "NR_NIP",     "TYP_TRANS",  "RODZ_TRANS", "OBROT_22",   "PODATEK_22", "OBROT_7",
        "PODATEK_7",  "OBROT0_EKS", "OBROT0_KR",  "OBROT_ZW",   "OBROT_NP",   "OBROT_D1",   "STAWKA_D1",  "PODATEK_D1",
        "OBROT_D2",   "STAWKA_D2",  "PODATEK_D2", "NAZWA_SKR",  "NAZWA_FULL", "KOD_MIASTO", "ULICA_DOM",  "REGON",
        "BANK",       "NR_RACH",    "TEL_FAX",    "REPREZENT",  "UWAGI",      "KOD_KRAJU",  "NAZWA_OPER", "OBROT_23",
        "PODATEK_23", "OBROT_8",    "PODATEK_8",  "OBROT_7R",   "PODATEK_7R", "OBROT_5",    "PODATEK_5",  "OBROT_4",
        "PODATEK_4"};
    const QJsonArray fields = read.value(QStringLiteral("fields")).toArray();
    // Asserted, because the loop reads names[i] and the program's table at each index.
    ASSERT_EQ(fields.size(), 57);
    QHash<QString, int> at;
    for (int i = 0; i < fields.size(); ++i) {
        const QJsonArray f = fields[i].toArray();
        EXPECT_EQ(f[0].toString(), QLatin1String(names[i]));
        const lusor1::ZirmField &expected = lusor1::zirmFields()[i];
        EXPECT_EQ(f[1].toString(), QString(QLatin1Char(expected.type))) << names[i];
        EXPECT_EQ(f[2].toInt(), expected.width) << names[i];
        EXPECT_EQ(f[3].toInt(), expected.decimals) << names[i];
        // Remembers where each field stands, so the values below are looked up by name in records
        // that are plain arrays.
        at.insert(f[0].toString(), i);
    }

    const QJsonArray records = read.value(QStringLiteral("records")).toArray();
    ASSERT_EQ(records.size(), 3);
    // Rows come in the server's order: find each by its amount.
    QHash<QString, QJsonArray> byAmount;
    for (const QJsonValue &r : records)
        byAmount.insert(r.toArray()[at[QStringLiteral("KWOTA")]].toString(), r.toArray());
    // The dates trace back to document(): DATA_WPROW is DATA_BIEZACA, DATA_TRANS is
    // DATA_OPER_GOSP, DATA_DOW is DATA_DOK_ORG and DATA_PODAT is DATA_OKRESU. RODZ_TRANS is 2 for
    // the triangular document and 1 for the correction. NR_PIERW carries the corrected number even
    // for a document that is no correction.
    const struct {
        const char *amount;
        const char *field;
        const char *value;
    } cases[] = {
        {"1234.50", "KOD_DEKRET", "FVS"},  // cut to 3
        {"1234.50", "NR_DOWODU", "FV 1/2024"},
        {"1234.50", "KONTO_WN", "201"},
        {"1234.50", "DATA_WPROW", "2024-06-01"},
        {"1234.50", "DATA_TRANS", "2024-05-03"},
        {"1234.50", "DATA_DOW", "2024-05-02"},
        {"1234.50", "DATA_PLATN", ""},
        {"1234.50", "DATA_PODAT", "2024-05-31"},
        {"1234.50", "OPIS_TRANS", "Należność za towar według fakt"},
        {"1234.50", "ROZL_WN", "T"},
        {"1234.50", "ROZL_MA", "F"},
        {"1234.50", "RODZ_TRANS", "2"},
        {"1234.50", "OBROT_23", "1000.00"},
        {"1234.50", "PODATEK_23", "230.00"},
        {"1234.50", "OBROT_ZW", "4.50"},
        {"1234.50", "OBROT_D1", "100.00"},
        {"1234.50", "STAWKA_D1", "12.0"},
        {"1234.50", "PODATEK_D1", "12.00"},
        {"1234.50", "OBROT_NP", "0.00"},
        {"1234.50", "NAZWA_SKR", "Zakład Usług Źródło Spółka Cywilna"},
        {"1234.50", "KOD_MIASTO", "90-001 Łódź"},
        {"1234.50", "NR_NIP", "725-000-11-22"},
        {"1234.50", "KOD_KRAJU", "PL"},
        {"1234.50", "NR_PIERW", "KOR/1"},
        {"1000.00", "KONTO_MA", "730"},
        {"1000.00", "OBROT_23", "0.00"}, // a document's VAT goes on its first line only
        {"1000.00", "OPIS_TRANS", "Sprzedaż"},
        {"99999999.99", "RODZ_TRANS", "1"},
        {"99999999.99", "KOD_DEKRET", "FKS"},
        {"99999999.99", "NR_NIP", "725-000-11-22"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.amount) + " " + c.field);
        // If the record were missing, the next line would insert an empty one into the hash and
        // index past its end.
        ASSERT_TRUE(byAmount.contains(QLatin1String(c.amount)));
        EXPECT_EQ(byAmount[QLatin1String(c.amount)][at[QLatin1String(c.field)]].toString(), QString::fromUtf8(c.value));
    }
}

// The byte text of a field in a record, from the file itself.
QByteArray fieldText(const QByteArray &file, int record, const char *name)
{
    const QList<lusor1::ZirmField> &fields = lusor1::zirmFields();
    // Both start at 1 because a DBF record opens with a deletion flag before its first field.
    int recordLength = 1, offset = 1;
    for (const lusor1::ZirmField &f : fields) {
        // The offset is taken before this field's own width is added. The loop still runs to the
        // end, since the full record length is needed to reach later records.
        if (qstrcmp(f.name, name) == 0)
            offset = recordLength;
        recordLength += f.width;
    }
    // The records begin after the 32-byte header, 32 bytes for each field and one terminator: with
    // 57 fields that is byte 32 + 1824 + 1 = 1857. The text is returned with its padding.
    for (const lusor1::ZirmField &f : fields)
        if (qstrcmp(f.name, name) == 0)
            return file.mid(32 + 32 * fields.size() + 1 + record * recordLength + offset, f.width);
    // An unknown name gives an empty text, which differs from a blank field, whose padding keeps
    // its full width.
    return {};
}

TEST_F(ZirmExportTest, CounterRunsOverTheRowsOfTheBatchOnly)
{
    fillBatches();
    const struct {
        bool otherBatch;
        QStringList counters;
        const char *told;
    } cases[] = {
        {false, {"0/3", "1/3", "2/3", "3/3"}, "Zapisano 3 pozycje do pliku"},
        {true, {"0/1", "1/1"}, "Zapisano 1 pozycję do pliku"},
    };
    for (const auto &c : cases) {
        // The function takes no file argument: it writes to the name held here, so this has to be
        // set before the call.
        lusor1::zirmLastFileName() = path(QStringLiteral("licznik.dbf"));
        RecordedProgress progress;
        dialogs().expectMessage(QString::fromUtf8(c.told));
        EXPECT_TRUE(lusor1::GenerujPlikWymianyDbf(db(), c.otherBatch ? other : transaction, source, &progress));
        EXPECT_EQ(progress.counters, c.counters);
        // The list starts with the "0/n" entry, hence one entry more than there are records.
        EXPECT_EQ(recordCount(contents(lusor1::zirmLastFileName())), c.counters.size() - 1);
    }
    // The other batch's document is neither a correction nor triangular: RODZ_TRANS "0" leaves a blank.
    const QByteArray file = contents(lusor1::zirmLastFileName());
    // The file is that of the last round, so record 0 is the one line of FV 9. Here a zero becomes
    // a blank, whereas the amounts below are written as 0.00, right-aligned in 12 characters.
    EXPECT_EQ(fieldText(file, 0, "RODZ_TRANS"), QByteArray(" "));
    EXPECT_EQ(fieldText(file, 0, "OBROT_NP"), QByteArray("        0.00"));
    EXPECT_EQ(fieldText(file, 0, "KWOTA"), QByteArray("        1.00"));
}

TEST_F(ZirmExportTest, BatchWithoutRowsGivesAnEmptyFile)
{
    RecordedProgress progress;
    lusor1::zirmLastFileName() = path(QStringLiteral("pusty.dbf"));
    dialogs().expectMessage(QStringLiteral("Zapisano 0 pozycji do pliku"));
    EXPECT_TRUE(lusor1::GenerujPlikWymianyDbf(db(), transaction, source, &progress));
    // The total is announced even when it is zero, and no further step follows.
    EXPECT_EQ(progress.counters, QStringList{QStringLiteral("0/0")});
    const QByteArray file = contents(lusor1::zirmLastFileName());
    EXPECT_EQ(recordCount(file), 0);
    // With 57 fields this comes to 1858 bytes, not one of them a record.
    EXPECT_EQ(file.size(), 32 + 32 * 57 + 1 + 1) << "header, terminator and end-of-file mark";
}

// The header's day of last update (bytes 1 to 3: years since 1900, month,
// day) is the day of the export, with records or without.
TEST_F(ZirmExportTest, TheFileHeaderGivesTheDayOfTheExport)
{
    fillBatches();
    // A batch without documents, for the case where no record is written.
    const qint64 empty = newTransaction();
    for (const qint64 batch : {transaction, empty}) {
        SCOPED_TRACE(batch);
        const QString file = path(QStringLiteral("dzien_%1.dbf").arg(batch));
        // Midnight may pass during the export, so the day is read before and after it, and either
        // one is accepted.
        const QDate before = QDate::currentDate();
        dialogs().expectMessage(kDone);
        ASSERT_TRUE(confirm(file, batch));
        const QDate after = QDate::currentDate();
        const QByteArray bytes = contents(file);
        // Bytes 1 to 3 are read next, so a shorter file has to stop the test here.
        ASSERT_GE(bytes.size(), 4);
        // The year is one byte counted from 1900, so 2026 is stored as 126. From 2028 on the value
        // is 128 or more, which a signed char would make negative without the cast.
        const QDate stamped(1900 + quint8(bytes[1]), quint8(bytes[2]), quint8(bytes[3]));
        EXPECT_TRUE(stamped == before || stamped == after) << stamped.toString(Qt::ISODate).toStdString();
    }
}

TEST_F(ZirmExportTest, FailureIsReportedAndLeavesTheOldFileAlone)
{
    fillBatches();
    // 1234567890.00 takes 13 characters and KWOTA holds 12. The document sits in the other batch,
    // so the first two cases do not run into it.
    const qint64 wide = document(other, QStringLiteral("FV 10"), QStringLiteral("FVS"), 0, 0);
    line(wide, "201", "", "1234567890.00", "Za duża kwota");
    // Each case breaks one thing and leaves the rest in order: the folder, the source or the
    // amount. The message must name that cause.
    const struct {
        const char *name;
        QString folder;
        bool knownSource;
        bool otherBatch;
        const char *message;
    } cases[] = {
        {"missing folder", QStringLiteral("brak/"), true, false, "Nie można utworzyć pliku"},
        {"unknown source", QString(), false, false, "nie istnieje"},
        {"amount too wide", QString(), true, true, "nie mieści się w polu KWOTA"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = path(c.folder + QStringLiteral("stary.dbf"));
        // The old file always lies in the scratch folder itself, even when the target is in the
        // missing one, so each case can check that it is untouched and that no second file has
        // appeared.
        put(path(QStringLiteral("stary.dbf")), "poprzedni plik");
        lusor1::zirmLastFileName() = target;
        dialogs().expectMessage(QString::fromUtf8(c.message));
        // No row was created with the shifted number. The batch itself is valid, so the refusal
        // comes from the source alone.
        EXPECT_FALSE(lusor1::GenerujPlikWymianyDbf(db(), c.otherBatch ? other : transaction, c.knownSource ? source : source + 1000));
        EXPECT_EQ(contents(path(QStringLiteral("stary.dbf"))), QByteArray("poprzedni plik"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("stary.dbf")});
    }
}

// A disk that fills up is a warning with the system's reason in Polish, not
// the DBF library's English message, as a sentence of its own under the
// message; the old file stays.
TEST_F(ZirmExportTest, AFullDiskIsAWarningWithTheSystemsReason)
{
    fillBatches();
    // Two points of failure: a disk with no room at all, and one that has a few kilobytes left.
    for (const qint64 room : {qint64(0), qint64(4096)}) {
        SCOPED_TRACE(room);
        testsupport::FullDisk disk;
        // The old file has to be in place before the disk is filled, or there would be no room for
        // it.
        disk.put(QStringLiteral("zirm.dbf"), "poprzedni plik");
        lusor1::zirmLastFileName() = disk.path(QStringLiteral("zirm.dbf"));
        disk.fillLeaving(room);
        dialogs().expectMessage(disk.path(QStringLiteral("zirm.dbf")));
        // The outcome is kept and the space freed before anything is checked, because a failed
        // assertion leaves the test at once.
        const bool written = lusor1::GenerujPlikWymianyDbf(db(), transaction, source);
        disk.empty();
        EXPECT_FALSE(written);
        ASSERT_FALSE(dialogs().shown().isEmpty());
        EXPECT_EQ(lastMessage().kind, platform::ui::MessageKind::Warning);
        // Builds the expected ending from the system's own text, whatever it says: the first
        // letter is raised and a full stop added. The bar in front of it shows that the reason
        // stands apart from the message.
        QString sentence = disk.reason() + QLatin1Char('.');
        sentence[0] = sentence[0].toUpper();
        EXPECT_TRUE(lastMessage().text.endsWith(QLatin1Char('|') + sentence)) << lastMessage().text.toStdString();
        EXPECT_FALSE(lastMessage().text.contains(QStringLiteral("Failure"))) << lastMessage().text.toStdString();
        EXPECT_EQ(disk.contents(QStringLiteral("zirm.dbf")), QByteArray("poprzedni plik"));
        EXPECT_EQ(disk.written(), QStringList{QStringLiteral("zirm.dbf")});
        // Clears the shown messages, so that the next round's check for a message cannot pass on
        // this round's one.
        dialogs().reset();
    }
}

// An existing file is replaced only when the user agrees ("Nie" first), or
// when the save dialog that chose it has asked already.
TEST_F(ZirmExportTest, AnExistingFileIsReplacedOnlyWhenTheUserAgrees)
{
    fillBatches();
    const QString file = path(QStringLiteral("zirm.dbf"));
    put(file, "poprzedni plik");
    // The same window serves the three attempts, so a refusal must leave it usable and the next
    // confirm() has to ask again.
    ZirmExportWindow window(db(), transaction, source, lusor1::windowServices());
    window.fileEntry()->setText(file);

    // Button 2 is "Nie": confirm() returns false and the old bytes stay.
    dialogs().expectMessage(QStringLiteral("Plik %1 już istnieje.|Czy zastąpić go nowym plikiem wymiany?").arg(file), 2);
    EXPECT_FALSE(window.confirm());
    EXPECT_EQ(lastMessage().defaultButton, 2) << "\"Nie\" is the default";
    EXPECT_EQ(contents(file), QByteArray("poprzedni plik"));

    // Button 1 agrees. The question and the closing message are queued in the order they come up.
    dialogs().expectMessage(QStringLiteral("już istnieje"), 1);
    dialogs().expectMessage(kDone);
    EXPECT_TRUE(window.confirm());
    EXPECT_EQ(recordCount(contents(file)), 3);

    // Chosen in the save dialog (which asks itself): no second question.
    put(file, "poprzedni plik");
    // The old file is back on disk, yet the question is not queued this time. If the window asked
    // all the same, the dialog would not match the closing message expected next.
    dialogs().expectFile(file);
    window.chooseFile();
    dialogs().expectMessage(kDone);
    EXPECT_TRUE(window.confirm());
    EXPECT_EQ(recordCount(contents(file)), 3);
    EXPECT_EQ(dialogs().pendingCount(), 0);
}

TEST_F(ZirmExportTest, WindowAsksForANameAndTheFolderButtonAddsTheExtension)
{
    ZirmExportWindow window(db(), transaction, source, lusor1::windowServices());
    // A name made of blanks counts as no name and gets the same message as an empty one.
    for (const QString &blank : {QString(), QStringLiteral("   ")}) {
        window.fileEntry()->setText(blank);
        dialogs().expectMessage(QStringLiteral("Proszę wskazać plik!"));
        EXPECT_FALSE(window.confirm());
    }
    // Neither refusal may leave a file in the folder.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    // The rows share one window and run in order, so the last one, a cancel, expects the entry
    // left by the row before it. Trailing blanks are cut before .dbf is added, and a name that
    // already has an extension keeps it, whatever it is and in its own letter case. These paths
    // are only text in the entry; nothing is written to them.
    const struct {
        const char *chosen;
        const char *entry;
    } cases[] = {
        {"/k/plik", "/k/plik.dbf"},       {"/k/plik  ", "/k/plik.dbf"},         {"/k/plik.DbF", "/k/plik.DbF"},
        {"/k/plik.dbf.old", "/k/plik.dbf.old"}, {"", "/k/plik.dbf.old"}, // cancelled: the entry stays
    };
    for (const auto &c : cases) {
        dialogs().expectFile(QString::fromUtf8(c.chosen));
        window.chooseFile();
        EXPECT_EQ(window.fileEntry()->text(), QString::fromUtf8(c.entry)) << c.chosen;
    }

    // A name typed in is used as typed, and the next window proposes it.
    const QString typed = path(QStringLiteral("bez_rozszerzenia"));
    // Typing skips the rule above: no extension is added, and the file must exist under exactly
    // this name.
    window.fileEntry()->setText(typed);
    dialogs().expectMessage(kDone);
    EXPECT_TRUE(window.confirm());
    EXPECT_TRUE(QFileInfo::exists(typed));
    // A second window starts with the name of the last export, which the program keeps outside the
    // window.
    ZirmExportWindow next(db(), transaction, source, lusor1::windowServices());
    EXPECT_EQ(next.fileEntry()->text(), typed);
}

// A line carries its document's contractor: the one its transaction brings
// under the document's code, else the firm's of that code (never another
// firm's). A document whose contractor is found in neither goes out blank and
// the end message, a warning, names it with its code; a document naming no
// contractor is not told.
TEST_F(ZirmExportTest, EachLineCarriesItsDocumentsContractorAndOneFoundNowhereIsTold)
{
    fillBatches();
    // Code 7 exists in the batch and in the firm with different tax numbers, so the value in the
    // file tells which one was used. Code 8 exists in two firms, and code 9 only in the firm that
    // must not be consulted.
    const struct {
        int firm;
        int code;
        const char *name;
        const char *nip;
        const char *country;
    } contractors[] = {
        {1, 7, "Siedem z firmy", "111-111-11-11", "PL"}, // the transaction brings its own 7
        {1, 8, "Hurtownia Osiem", "DE987654321", "DE"},
        {2, 8, "Osiem innej firmy", "222-222-22-22", "PL"},
        {2, 9, "Dziewięć innej firmy", "333-333-33-33", "PL"},
    };
    for (const auto &c : contractors)
        db().exec(QStringLiteral("INSERT INTO KONTRAHENT (ID_FIRMY, KOD_KONTRAHENTA, NAZWA, NAZWA_PELNA, NIP, SYM_KRAJU, KOD_POCZTOWY, "
                                 "MIEJSCOWOSC, ULICA_LOKAL, REGON, UWAGI) VALUES (?, ?, ?, ?, ?, ?, '00-950', 'Warszawa', 'Prosta 8', "
                                 "'123456785', 'Płaci w terminie')"),
                  {c.firm, c.code, QString::fromUtf8(c.name), QString::fromUtf8(c.name) + QStringLiteral(" pełna"), QString::fromLatin1(c.nip),
                   QString::fromLatin1(c.country)});
    // Code 0 and a null code both mean that the document names no contractor. FV 9/A has two
    // lines, so the warning has to count two items but name the document once.
    const struct {
        const char *number;
        QVariant code;
        int lines;
    } documents[] = {{"FV 8", 8, 1}, {"FV 9/A", 9, 2}, {"PK 1", 0, 1}, {"PK 2", QVariant(), 1}};
    for (const auto &d : documents) {
        const qint64 id = document(transaction, QString::fromLatin1(d.number), QStringLiteral("FVS"), 0, 0);
        // document() always writes code 7, so the code wanted here is set afterwards.
        db().exec(QStringLiteral("UPDATE QJ_NAG_DOK SET KOD_KONTRAHENTA = ? WHERE ID_NAG_DOK = ?"), {d.code, id});
        for (int i = 0; i < d.lines; ++i)
            line(id, "201", "", i == 0 ? "80.00" : "81.00", "Pozycja");
    }

    const QString file = path(QStringLiteral("kontrahenci.dbf"));
    dialogs().expectMessage(kDone);
    ASSERT_TRUE(confirm(file, transaction));
    EXPECT_EQ(lastMessage().kind, platform::ui::MessageKind::Warning);
    // Eight items are the three from fillBatches() plus 1 + 2 + 1 + 1. Lines without a contractor
    // are still exported, and only the two of FV 9/A are told: PK 1 and PK 2 named nobody.
    EXPECT_EQ(lastMessage().text, kDone + QStringLiteral("|Zapisano 8 pozycji do pliku „%1”.|Bez danych kontrahenta zapisano 2 pozycje: "
                                                         "kontrahenta o kodzie z dokumentu nie ma ani w transakcji, ani w firmie. "
                                                         "Dokumenty: FV 9/A (kod 9).")
                                          .arg(file));

    if (!readerAvailable())
        ZQ_SKIP_FOR_WANT_OF("python3-dbf", "python3-dbf is not installed: the file is not read back by an independent reader");
    // This order also fixes the order of the parts in the joined texts expected below.
    const QStringList fields{QStringLiteral("NR_NIP"),    QStringLiteral("NAZWA_SKR"), QStringLiteral("NAZWA_FULL"), QStringLiteral("KOD_MIASTO"),
                             QStringLiteral("ULICA_DOM"), QStringLiteral("REGON"),     QStringLiteral("UWAGI"),      QStringLiteral("KOD_KRAJU")};
    // Eight empty values joined, so seven bars: a document without a contractor must leave each of
    // these fields blank.
    const QString none = QStringList(fields.size(), QString()).join(QLatin1Char('|'));
    // FV 1/2024 and KOR 2 expect the batch's own contractor 7 and not the firm's 111-111-11-11. FV
    // 8 falls back to the firm's card.
    const QMap<QString, QString> expected{
        {QStringLiteral("FV 1/2024"), QStringLiteral("725-000-11-22|Zakład Usług Źródło Spółka Cywilna|Zakład|90-001 Łódź|Piotrkowska 1|123|"
                                                     "Stały klient|PL")},
        {QStringLiteral("KOR 2"), QStringLiteral("725-000-11-22|Zakład Usług Źródło Spółka Cywilna|Zakład|90-001 Łódź|Piotrkowska 1|123|"
                                                 "Stały klient|PL")},
        {QStringLiteral("FV 8"), QStringLiteral("DE987654321|Hurtownia Osiem|Hurtownia Osiem pełna|00-950 Warszawa|Prosta 8|123456785|"
                                                "Płaci w terminie|DE")},
        {QStringLiteral("FV 9/A"), none},
        {QStringLiteral("PK 1"), none},
        {QStringLiteral("PK 2"), none},
    };
    QMap<QString, QString> read;
    int records = 0;
    for (const auto &record : recordsOf(readBack(file))) {
        ++records;
        QStringList values;
        for (const QString &field : fields)
            values << record.value(field);
        const QString number = record.value(QStringLiteral("NR_DOWODU"));
        // Every line of a document carries the same contractor.
        if (read.contains(number))
            EXPECT_EQ(read.value(number), values.join(QLatin1Char('|'))) << number.toStdString();
        // The map folds the lines of a document into one entry: eight records give six numbers.
        // The sameness of the lines is therefore checked just before, and the records are counted
        // separately.
        read.insert(number, values.join(QLatin1Char('|')));
    }
    EXPECT_EQ(records, 8);
    // Comparing whole maps also catches a document that is missing or one too many.
    EXPECT_EQ(read, expected);
}

// On PostgreSQL another user of the program, given its rights by the
// README's lines, still reads the view once the owner's upgrade made it anew,
// and gets the firm's contractor.
TEST_F(ZirmExportTest, AnotherUserExportsThroughTheViewTheUpgradeMadeAnew)
{
    if (!onPostgres())
        GTEST_SKIP() << "roles are PostgreSQL's";
    fillBatches();
    // Code 8 is not in the batch, so this line gets its contractor only if the second user can
    // reach the firm's cards through the view.
    db().exec(QStringLiteral("INSERT INTO KONTRAHENT (ID_FIRMY, KOD_KONTRAHENTA, NAZWA, NIP) VALUES (1, 8, 'Hurtownia Osiem', '526-000-12-46')"));
    const qint64 eight = document(transaction, QStringLiteral("FV 8"), QStringLiteral("FVS"), 0, 0);
    db().exec(QStringLiteral("UPDATE QJ_NAG_DOK SET KOD_KONTRAHENTA = 8 WHERE ID_NAG_DOK = ?"), {eight});
    line(eight, "201", "", "80.00", "Osiem");
    // Taken while the connection is still the owner's, because the owner has to connect again
    // after the switch.
    const auto ownerInfo = db().info();
    useSecondUser();
    {
        // The second user's connection stops being the current one while the owner's is opened and
        // the upgrade runs. It is made current again before the export.
        platform::sql::Database::setCurrent(nullptr);
        auto owner = server::openDatabase(ownerInfo.toUrl());
        // Forgetting version 952 makes the next opening run that step again. The count of 1 after
        // reopening proves that it did, since the row had just been deleted.
        owner->exec(QStringLiteral("DELETE FROM ZQ_WERSJA_SCHEMATU WHERE WERSJA = 952"));
        // Closed first, then opened anew: the upgrade happens on opening, so the connection at
        // hand would not bring it about.
        owner.reset();
        owner = server::openDatabase(ownerInfo.toUrl());
        EXPECT_EQ(owner->scalar(QStringLiteral("SELECT COUNT(*) FROM ZQ_WERSJA_SCHEMATU WHERE WERSJA = 952")).toInt(), 1);
    }
    platform::sql::Database::setCurrent(&db());
    const QString file = path(QStringLiteral("inny.dbf"));
    dialogs().expectMessage(kDone);
    ASSERT_TRUE(confirm(file, transaction));
    EXPECT_EQ(lastMessage().text, kDone + QStringLiteral("|Zapisano 4 pozycje do pliku „%1”.").arg(file));
    QList<QByteArray> nips;
    for (int record = 0; record < 4; ++record)
        nips << fieldText(contents(file), record, "NR_NIP").trimmed();
    // The rows come in the server's order, so the numbers are sorted before the comparison: one
    // from the firm's card and three from the batch's contractor.
    std::sort(nips.begin(), nips.end());
    EXPECT_EQ(nips, (QList<QByteArray>{"526-000-12-46", "725-000-11-22", "725-000-11-22", "725-000-11-22"}));
}

// The demonstration firm's July trade documents, quick-posted from the trade
// product's source (same database: the transaction brings no contractors),
// its contractors recoded so that no code is a row id. Each record of the
// file carries the contractor of the trade document it comes from, the
// intra-Community delivery its country; a document whose code the firm lacks
// is told.
class ZirmDemoRoadTest : public testsupport::DbTest, public testsupport::ScratchFiles {
protected:
    // Uses the demonstration firm's ready data in place of a ledger built by hand.
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
    }
    // Shortens the many single-value queries of the test below.
    QVariant scalar(const QString &sql, const QVariantList &values = {}) { return db().scalar(sql, values); }
};

TEST_F(ZirmDemoRoadTest, EveryRecordCarriesTheFirmsContractorOfItsDocument)
{
    // Together the two updates turn code k into 7 - k: 2 becomes 102 and then 5. No whole number
    // maps to itself. Going through the hundreds keeps a new code from meeting one that is still
    // in use, as a direct exchange would while the update runs.
    db().exec(QStringLiteral("UPDATE KONTRAHENT SET KOD_KONTRAHENTA = KOD_KONTRAHENTA + 100 WHERE ID_FIRMY = 1"));
    db().exec(QStringLiteral("UPDATE KONTRAHENT SET KOD_KONTRAHENTA = 107 - KOD_KONTRAHENTA WHERE ID_FIRMY = 1"));
    const auto july = db().select(QStringLiteral("SELECT ID_DOKUMENTU_HANDLOWEGO FROM DOKUMENT_HANDLOWY WHERE ID_FIRMY = 1 AND DOK_ZAKSIEGOWANY = 0 "
                                                 "AND DATA_WYSTAWIENIA BETWEEN ? AND ? ORDER BY ID_DOKUMENTU_HANDLOWEGO"),
                                  {Date::fromYmd(2013, 7, 1), Date::fromYmd(2013, 7, 31)});
    // Asserted, because six ids are read from this result one by one further down.
    ASSERT_EQ(july.size(), 6);
    // Marks the six documents for user 1, and the posting below reports the same number.
    for (const auto &row : july.rows)
        db().exec(QStringLiteral("INSERT INTO ZAZNACZENIE (ID_UZYTKOWNIKA, ID_BROWSERA, ID_ELEMENTU, OPIS_ELEMENTU) VALUES (1, 201, ?, 'DH')"),
                  {row[0]});
    const qint64 source = scalar(QStringLiteral("SELECT MIN(ID_QJ_ZRDANYCH) FROM QJ_ZRDANYCH WHERE ID_FIRMY = 1 AND NAZWA = 'ZQ-NOX'")).toLongLong();
    // The posting takes its source and schema from these globals and not from its arguments, so
    // both have to be set before the call.
    lusor1::GLO_ID_ZRODLA = int(source);
    lusor1::GLO_ID_SCHEMATU = int(scalar(QStringLiteral("SELECT MIN(ID_SCHEMATU) FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_QJ_ZRDANYCH = ?"), {source})
                                      .toLongLong());
    dialogs().expectMessage(QStringLiteral("Zadekretowano 6 dokumentów, odrzucono 0."));
    ASSERT_EQ(lusor1::RunQuickPosting(true, false, 81600, 1), 1);
    // The highest id of this source is the batch that the posting has just made.
    const qint64 transaction = scalar(QStringLiteral("SELECT MAX(ID_TRANSAKCJI) FROM TRANSAKCJA WHERE ID_QJ_ZRDANYCH = ?"), {source}).toLongLong();
    // A condition for what follows: with no contractors in the batch, the ones found in the file
    // can come only from the firm.
    ASSERT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_KONTRAHENT WHERE ID_TRANSAKCJI = ?"), {transaction}).toInt(), 0);
    // One document names a code the firm lacks.
    db().exec(QStringLiteral("UPDATE QJ_NAG_DOK SET KOD_KONTRAHENTA = 99 WHERE ID_TRANSAKCJI = ? AND NR_DOK_ORG = 'FZ/2/07/2013'"), {transaction});
    // Counted in the database and not written as a number, because the posting schema decides how
    // many lines a document gets.
    const int lines = scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_POZ_DOK P JOIN QJ_NAG_DOK N ON N.ID_NAG_DOK = P.ID_NAG_DOK "
                                            "WHERE N.ID_TRANSAKCJI = ?"),
                             {transaction})
                          .toInt();
    // The lines of the document whose contractor will not be found. If it had none, there would be
    // nothing to warn about and the checks below would mean little.
    const int untold = scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_POZ_DOK P JOIN QJ_NAG_DOK N ON N.ID_NAG_DOK = P.ID_NAG_DOK "
                                             "WHERE N.ID_TRANSAKCJI = ? AND N.NR_DOK_ORG = 'FZ/2/07/2013'"),
                              {transaction})
                           .toInt();
    ASSERT_GT(untold, 0);

    const QString file = path(QStringLiteral("lipiec.dbf"));
    ZirmExportWindow window(db(), transaction, source, lusor1::windowServices());
    window.fileEntry()->setText(file);
    dialogs().expectMessage(kDone);
    ASSERT_TRUE(window.confirm());
    EXPECT_EQ(dialogs().shown().last().message.kind, platform::ui::MessageKind::Warning);
    // Only the ending is compared, since the numbers in front of it depend on the schema.
    EXPECT_TRUE(dialogs().shown().last().message.text.endsWith(QStringLiteral("Dokumenty: FZ/2/07/2013 (kod 99).")))
        << dialogs().shown().last().message.text.toStdString();

    if (!readerAvailable())
        ZQ_SKIP_FOR_WANT_OF("python3-dbf", "python3-dbf is not installed: the file is not read back by an independent reader");
    // Each trade document's own contractor, by its number.
    QMap<QString, QString> expected;
    // Goes from the trade document to the contractor by row id and not by code. This way does not
    // depend on the recoded numbers, so an export that mistook a code for a row id would show up
    // as a difference.
    for (const auto &row : db().select(QStringLiteral("SELECT D.NUMER, K.NIP, K.NAZWA, SUBSTR(K.SYM_KRAJU, 1, 2) FROM DOKUMENT_HANDLOWY D "
                                                      "JOIN KONTRAHENT K ON K.ID_KONTRAHENTA = D.ID_KONTRAHENTA WHERE D.ID_DOKUMENTU_HANDLOWEGO IN "
                                                      "(?, ?, ?, ?, ?, ?)"),
                                       {july.value(0, 0), july.value(1, 0), july.value(2, 0), july.value(3, 0), july.value(4, 0), july.value(5, 0)})
                               .rows)
        expected.insert(row[0].toString(), QStringList{row[1].toString(), row[2].toString(), row[3].toString()}.join(QLatin1Char('|')));
    // Replaces the entry this number got in the loop: three blank fields joined give two bars.
    expected.insert(QStringLiteral("FZ/2/07/2013"), QStringLiteral("||"));
    QMap<QString, QString> read;
    int records = 0;
    for (const auto &record : recordsOf(readBack(file))) {
        ++records;
        // The lines of a document share one entry here, so the number of records is kept apart and
        // compared with the database's count.
        read.insert(record.value(QStringLiteral("NR_DOWODU")),
                    QStringList{record.value(QStringLiteral("NR_NIP")), record.value(QStringLiteral("NAZWA_SKR")),
                                record.value(QStringLiteral("KOD_KRAJU"))}
                        .join(QLatin1Char('|')));
    }
    EXPECT_EQ(records, lines);
    EXPECT_EQ(read, expected);
    // The third part of the joined text is the country. It is checked by name as well, so that a
    // blank on both sides of the map comparison could not pass.
    EXPECT_EQ(read.value(QStringLiteral("FUE/1/07/2013")).section(QLatin1Char('|'), 2), QStringLiteral("DE"));
}

} // namespace
