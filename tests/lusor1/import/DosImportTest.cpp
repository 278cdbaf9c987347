/*
 * Checks the import of the DOS trade program's files against a test database. A test builds a
 * folder in memory, writes it as DBF files into the scratch directory, sometimes damages the
 * bytes, runs the import and reads the staging tables back as text. Most tests drive the import
 * object directly, while a few go through the import window or the exported procedure. An expected
 * message has to be scripted before the run that shows it, and the files have to be written before
 * they are damaged. The database, the scratch directory and the scripted dialogs are shared by the
 * cases within one test, so looped cases rewrite the files and clear or filter what an earlier
 * case left.
 */
#include "lusor1/common/CountTexts.h"
#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/WindowServices.h"
#include "lusor1/import/DosFiles.h"
#include "lusor1/import/DosImport.h"
#include "lusor1/import/ImportWizard.h"

#include "DosFolderFixture.h"
#include "RecordingProgress.h"

#include "support/Fixtures.h"
#include "support/Offers.h"
#include "support/ScratchFiles.h"
#include "support/ScriptedDialogs.h"
#include "support/Waits.h"

#include "platform/runtime/ExportTable.h"
#include "platform/text/Date.h"
#include "product/vessa/Vessa.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>

namespace {

using lusor1::DosImport;
using platform::text::Date;
using testsupport::dialogs;
using testsupport::DosFolder;
using testsupport::RecordingProgress;

// Several expected rows spell these values out as text (77, 9 and 3, and 78 for the firm after
// this one), so a changed constant needs those strings changed as well.
constexpr int kFirm = 77;
constexpr int kYear = 9;
constexpr int kUser = 5;
constexpr int kSource = 3;

// Each ending begins with the full stop that closes the reason before it. The damage test compares
// these two constants by address as well as by text, so a case has to point at the constant itself
// and not at a copy.
const QString kNotClosed = QStringLiteral(". Prawdopodobnie pliki ZQ-Telvo DOS nie są zamknięte.");
const QString kDamaged = QStringLiteral(". Plik jest uszkodzony albo nie jest plikiem programu ZQ-Telvo DOS.");

// The fixture joins the test database with a scratch directory. Its helpers turn a run into text
// that can be compared in one expectation, and keep the batch number of the last run for queries
// that must look at that run alone.
class DosImportTest : public testsupport::DbTest, public testsupport::ScratchFiles {
protected:
    void SetUp() override
    {
        // The base fixture is set up first because the rows below are inserted through its
        // database.
        DbTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        // Document types of the firm and the journal of the sales in the year;
        // another firm has a type of the same user symbol.
        const struct {
            int firm;
            const char *system, *user;
        } types[] = {{kFirm, "FAS", "FS"}, {kFirm, "FAR", "FZR"}, {kFirm, "FAZ", "FZ"}, {kFirm, "WDT", "WD"},
                     {kFirm, "WNT", "WN"}, {kFirm, "KP", "KP"},   {kFirm + 1, "FAZ", "FS"}};
        for (const auto &t : types) {
            // The returned id is needed at once, to tie the sales type to its journal.
            const qint64 type = db().insertReturningId(
                QStringLiteral("INSERT INTO TYP_DOK (ID_FIRMY, SYM_TYP_DOK, SYM_TYP_DOK_UZ) VALUES (?, ?, ?) RETURNING ID_TYP_DOK"),
                {t.firm, t.system, t.user});
            // Just the firm's own FS type gets the journal SPR. The other firm's FS has the system
            // symbol FAZ, which this firm uses for a purchase, so a lookup that ignored the firm
            // could put a sale in the purchase register or miss its journal.
            if (t.firm == kFirm && QByteArray(t.user) == "FS") {
                const qint64 journal = db().insertReturningId(
                    QStringLiteral("INSERT INTO PACZKA (ID_FIRMY, ID_LATA_OBROT, KOD_PACZKI) VALUES (?, ?, 'SPR') RETURNING ID_PACZKA"),
                    {kFirm, kYear});
                db().exec(QStringLiteral("INSERT INTO PACZKA_TYPDOK (ID_PACZKA, ID_TYP_DOK) VALUES (?, ?)"), {journal, type});
            }
        }
    }

    // A record of a written file marked deleted, as the DOS program leaves it.
    void markDeleted(const char *name, int record)
    {
        // The record is counted from 0 here, while the import's messages count from 1. The file
        // must already have been written. A failed assertion ends this helper but not the test
        // that called it.
        QFile file(path(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const QByteArray head = file.read(12);
        // A DBF header holds its own length in bytes 8 and 9 and the record length in bytes 10 and
        // 11, low byte first. The casts to quint8 keep a byte above 127 from turning negative
        // before it is shifted.
        const int headerLength = quint8(head[8]) | quint8(head[9]) << 8, recordLength = quint8(head[10]) | quint8(head[11]) << 8;
        // The first byte of a record is its deletion flag, so record 3 has its flag at the header
        // length plus three record lengths. An asterisk there marks the record deleted and leaves
        // its other bytes as they were.
        file.seek(headerLength + qint64(record) * recordLength);
        file.write("*");
    }

    bool import(RecordingProgress &progress, int user = kUser)
    {
        DosImport run(db(), progress, {kFirm, kYear, user, kSource});
        const bool done = run.run(dir.path());
        // The batch is taken over whether or not the run succeeded, so a test asserts the result
        // before it relies on the number.
        m_batch = run.batch();
        return done;
    }
    bool import()
    {
        RecordingProgress progress;
        return import(progress);
    }

    QStringList rows(const QString &sql, const QVariantList &values = {})
    {
        // A row becomes its cells joined with a bar. NULL and an empty text both come out as
        // nothing between two bars, so these comparisons cannot tell them apart. The order of the
        // list is that of the query, which therefore needs an ORDER BY when it returns several
        // rows.
        QStringList texts;
        for (const auto &row : db().select(sql, values).rows) {
            QStringList cells;
            for (const QVariant &v : row)
                cells << v.toString();
            texts << cells.join(QLatin1Char('|'));
        }
        return texts;
    }
    // An amount as a whole number of grosze, alike on both engines.
    static QString cents(const char *column) { return QStringLiteral("CAST(ROUND(%1 * 100) AS INTEGER)").arg(QLatin1String(column)); }
    // A combination key: letter and rate, then the four features in their full width.
    static QString key(const char *letterAndRate, const QStringList &features)
    {
        QString k = QString::fromUtf8(letterAndRate);
        // A feature missing from the list counts as empty and still takes ten blanks. For S1 with
        // TOW and KRAJ the key is S1, TOW with seven blanks, KRAJ with six, then twenty blanks: 42
        // characters. The fixed width is what keeps AB, C apart from A, BC.
        for (int f = 0; f < 4; ++f)
            k += features.value(f).leftJustified(10);
        return k;
    }
    qint64 count(const QString &table) { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong(); }
    // Nothing of a run is in the database.
    void expectNothingStaged()
    {
        // The list covers the work tables and the stored VAT combinations besides the batch
        // itself, so it holds just where no earlier run of the same test succeeded. The table name
        // is added to the message because the loop goes on after a mismatch.
        for (const char *table : {"TRANSAKCJA", "QJ_KONTRAHENT", "QJ_PRACOWNIK", "QJ_NAG_DOK", "QJ_POZ_DOK", "QJ_VAT",
                                  "LUSORDOS_SCHEMAT_VAT", "LUSORDOS_POZDOK_SQL", "LUSORDOS_VAT_SQL"})
            EXPECT_EQ(count(QLatin1String(table)), 0) << table;
    }

    static DosFolder::Contractor firm(const QString &code, const QString &shortName, const QString &kind = QStringLiteral("O"))
    {
        // The helper is static so that a lambda without captures can call it. Fields not set here
        // keep the defaults of the struct, such as T for the VAT payer, and the bank stays empty,
        // so no bank account is expected for these contractors.
        DosFolder::Contractor c;
        c.code = code;
        c.kind = kind;
        c.shortName = shortName;
        c.fullName = shortName + QStringLiteral(" Sp. z o.o.");
        c.place = QStringLiteral("00-950 Warszawa");
        c.street = QStringLiteral("Długa 1");
        c.nip = QStringLiteral("526-000-12-46");
        return c;
    }

    // A source of the DOS program in the demonstration firm, as the import window lists it.
    qint64 dosSource()
    {
        // The demonstration firm is put in place before a source is inserted for it. The insert
        // selects from the source types, so the row gets the id of the type ND without the test
        // knowing that number. The source is not marked as default.
        useDemoFirm();
        return db().insertReturningId(
            QStringLiteral("INSERT INTO QJ_ZRDANYCH (ID_TYPU_QJ_ZRDANYCH, ID_FIRMY, NAZWA, OPIS, CZY_ZADEKRETOWANE, CZY_WSPOLNA_BAZA, "
                           "CZY_UPROSZCZONY_IMPORT, DOMYSLNE, AKTYWNY_VIEWS) SELECT ID_TYPU_QJ_ZRDANYCH, ?, 'Program DOS', '', 1, 0, 0, 0, 0 "
                           "FROM QJ_TYP_ZRDANYCH WHERE SKROT = 'ND' RETURNING ID_QJ_ZRDANYCH"),
            {vessa::DANE_ID_FIRMY});
    }
    // "Wykonaj" of the import window on the folder of the test; the one
    // message it shows holds the refusal (nullptr: the end of an import).
    void executeWindow(qint64 source, const char *refusal)
    {
        // The source is set as the current one before the window is built. The window then gets
        // its folder through the entry field, as a user would type it, and the message is scripted
        // ahead of the click that brings it up.
        lusor1::GLO_ID_ZRODLA = int(source);
        lusor1::ImportWizardWindow window(lusor1::windowServices());
        window.fileEntry()->setText(dir.path());
        dialogs().expectMessage(refusal ? QString::fromUtf8(refusal) : QString());
        window.executeClicked();
        // Nothing pending means that the expected message came, and one shown means that no other
        // came with it. The list of shown messages grows until it is reset, so a test calling this
        // in a loop resets the dialogs after each case.
        EXPECT_EQ(dialogs().pendingCount(), 0);
        EXPECT_EQ(dialogs().shown().size(), 1);
    }

    // Batch of the last run made through the import helpers; tests that build the import object
    // themselves ask that object instead.
    qint64 m_batch = 0;
};

// Two contractors, a sale with two lines and two register rows, a header
// whose only line is empty with a register row, a purchase, a sale whose
// register row names a contractor not in the file, and a line of no header.
DosFolder tradeFolder()
{
    // Other tests address these records by position. Headers 1 to 4 are the sale, the empty
    // document, the purchase and the stranger. Counted from 0, the lines are 0 and 1 for the sale,
    // 2 for the empty document, 3 for the purchase and 4 for the stranger, and the register rows
    // follow the same pattern. Adding or reordering records here shifts the positions used for
    // deletion, for damage and for links given as plain numbers.
    DosFolder f;
    // The values are untidy on purpose of the expectations below: blanks before the code, a
    // lower-case kind, an apostrophe inside the tax number and quotes in the name. The staged
    // contractor is expected as 12, with the number 677-001-23-45 and the quotes turned into
    // underscores.
    f.contractor({.code = QStringLiteral("  12"),
                  .kind = QStringLiteral("o"),
                  .shortName = QStringLiteral("Żabka 'Róża'"),
                  .fullName = QStringLiteral("Sklep Żabka Róża"),
                  .place = QStringLiteral("31-154 Kraków"),
                  .street = QStringLiteral("ul. Świętej Anny 7"),
                  .regon = QStringLiteral("35-12 00/71"),
                  .nip = QStringLiteral("677-00'1-23-45"),
                  .bank = QStringLiteral("12 1020 0000 0000")});
    // The code has leading zeros, while the purchase names this contractor as 7 in its header and
    // as 00007 in its register row. All three must meet as the same contractor. No bank is given,
    // so no bank account may appear for it.
    f.contractor({.code = QStringLiteral("00007"),
                  .kind = QStringLiteral("D"),
                  .shortName = QStringLiteral("Hurt"),
                  .fullName = QStringLiteral("Hurtownia Łódź"),
                  .place = QStringLiteral("90-001 Łódź"),
                  .street = QStringLiteral("Piotrkowska 1"),
                  .nip = QStringLiteral("0"),
                  .vatPayer = QStringLiteral("N")});

    // The header is expected to come out changed in several ways: the type in lower case still
    // finds the FS journal, the blank leaves the document number, the card is cut to its first ten
    // characters, and the negative amount marks a correction.
    const int sale = f.header(QStringLiteral("fs"), QStringLiteral("FV 1/ął"), "20040315", QStringLiteral("12"), "-122.00", "20040316",
                              "20040330", QStringLiteral("KARTOTEKA-ABCDEF"));
    // Entry 2 is written before entry 1, so the test can see that staging goes by entry number and
    // not by file order. Its debit is 0, so account 201-12 has to disappear from that side. The
    // description of the document is then the text of entry 1.
    f.line(sale, 2, QStringLiteral("201-12"), "0", QStringLiteral("730"), "100.00", QStringLiteral("Sprzedaż towaru"));
    f.line(sale, 1, QStringLiteral("201 - 12"), "122.00", QStringLiteral("222"), "0", QStringLiteral("Należność 'za' fakturę"));
    f.vat(sale, QStringLiteral("12"), {QStringLiteral("TOW"), QStringLiteral("KRAJ")}, "100.00", QStringLiteral("22%"), "22.00",
          "22.00", "122.00");
    // The rate value -1 stands with the text ZW and is staged as rate id 4. The blank before the
    // 12 must not make this a different contractor.
    f.vat(sale, QStringLiteral(" 12"), {QStringLiteral("USŁ")}, "10.00", QStringLiteral("ZW"), "-1", "0", "10.00");

    const int empty = f.header(QStringLiteral("FS"), QStringLiteral("FV 2"), "20040316");
    // Both sides are zero, once with decimals and once without, so this line does not count as a
    // posting and its document is passed over. The register row below must then go with it.
    f.line(empty, 1, QStringLiteral("201"), "0.00", QStringLiteral("730"), "0");
    f.vat(empty, QStringLiteral("12"), {QStringLiteral("PUSTY")}, "1.00", QStringLiteral("22%"), "22", "0.22", "1.22");

    // Issue falls in March and receipt in April, which lets the test tell the two apart when it
    // checks the VAT period of a purchase.
    const int purchase = f.header(QStringLiteral("FZR"), QStringLiteral("Z/5"), "20040301", QStringLiteral("7"), "50.00", "20040402");
    f.line(purchase, 1, QStringLiteral("300"), "50.00", QStringLiteral("202-7"), "50.00", QStringLiteral("Zakup"));
    f.vat(purchase, QStringLiteral("00007"), {QStringLiteral("TOW")}, "50.00", QStringLiteral("7%"), "7", "3.50", "53.50");

    // The header names the known contractor 12; just the register row names 99. The refusal is
    // therefore due to the register row alone.
    const int stranger = f.header(QStringLiteral("FS"), QStringLiteral("FV 3"), "20040317", QStringLiteral("12"), "6.10");
    f.line(stranger, 1, QStringLiteral("201"), "6.10", QStringLiteral("730"), "6.10", QStringLiteral("Sprzedaż"));
    f.vat(stranger, QStringLiteral("99"), {QStringLiteral("TOW")}, "5.00", QStringLiteral("22%"), "22", "1.10", "6.10");

    return f;
}

TEST_F(DosImportTest, StagesTheFilesAsOneBatchOfContextTwenty)
{
    tradeFolder().write(dir.path());
    RecordingProgress progress;
    ASSERT_TRUE(import(progress));
    ASSERT_NE(m_batch, 0);
    EXPECT_EQ(rows(QStringLiteral("SELECT NAZWA, KONTEKST, ID_FIRMY, ID_QJ_ZRDANYCH, DATA FROM TRANSAKCJA")),
              QStringList{QStringLiteral("ZQ-NOX DOS|20|77|3|%1").arg(Date::today())});
    EXPECT_EQ(progress.opened, QStringList{QStringLiteral("ZQ-Telvo: Informacja / Proszę czekać. Trwa kopiowanie danych.")});
    // The first seven steps belong to the reading and are the same for any number of documents;
    // the values after them are left unchecked up to the final 100. With no document to stage,
    // another test sees the bar go from 36 straight to 100.
    EXPECT_EQ(progress.values.mid(0, 7), (QList<int>{0, 2, 12, 14, 24, 26, 36}));
    EXPECT_EQ(progress.values.last(), 100);
    EXPECT_EQ(progress.closed, 1);

    // Two documents: the one whose only line is empty is left out, and so is
    // the one with a register row of a contractor not in the file.
    EXPECT_EQ(rows(QStringLiteral("SELECT ID_TRANSAKCJI, ID_FIRMY, ID_LATA_OBROT, KOD_TYPU_DOK, KOD_KONTRAHENTA, NR_DOK_ORG, "
                                  "DATA_DOK_ORG, DATA_OPER_GOSP, DATA_WPLYWU, TERMIN_PLATNOSCI, OPIS, SYM_WALUTY, MNOZNIK, "
                                  "SYMBOL_KARTOTEKI, CZY_KOREKTA, KOD_PACZKI, DATA_OKRESU, DATA_BIEZACA FROM QJ_NAG_DOK ORDER BY ID_NAG_DOK")),
              (QStringList{QStringLiteral("%1|77|9|fs|12|FV1/ął|%2|%2|%3|%4|Należność _za_ fakturę|PLN|1|KARTOTEKA-|1|SPR|0|%2")
                               .arg(m_batch)
                               .arg(Date::fromYmd(2004, 3, 15))
                               .arg(Date::fromYmd(2004, 3, 16))
                               .arg(Date::fromYmd(2004, 3, 30)),
                           QStringLiteral("%1|77|9|FZR|7|Z/5|%2|%2|%3|0|Zakup|PLN|1||0||0|%2")
                               .arg(m_batch)
                               .arg(Date::fromYmd(2004, 3, 1))
                               .arg(Date::fromYmd(2004, 4, 2))}));
    // Lines by entry number; the side without an amount has no account and no currency.
    EXPECT_EQ(rows(QStringLiteral("SELECT P.KONTO_WN, P.KONTO_MA, %1, %2, P.SYM_WALUTY_WN, P.SYM_WALUTY_MA, P.TRESC_POZ_DOK, %3 "
                                  "FROM QJ_POZ_DOK P JOIN QJ_NAG_DOK N ON N.ID_NAG_DOK = P.ID_NAG_DOK ORDER BY P.ID_POZ_DOK")
                       .arg(cents("P.KWOTA_WN"), cents("P.KWOTA_MA"), cents("P.KWOTA_WN_W"))),
              (QStringList{QStringLiteral("201-12||12200|0|PLN||Należność _za_ fakturę|0"),
                           QStringLiteral("|730|0|10000||PLN|Sprzedaż towaru|0"), QStringLiteral("300|202-7|5000|5000|PLN|PLN|Zakup|0")}));
    // One account is expected for two contractors, as the second has no bank in the file.
    EXPECT_EQ(rows(QStringLiteral("SELECT R.NUMER_RACHUNKU, R.SYM_WALUTY, R.AKTYWNY, K.NAZWA FROM QJ_RACHUNEK_KONTRAHENTA R "
                                  "JOIN QJ_KONTRAHENT K ON K.ID_KONTRAHENTA = R.ID_KONTRAHENTA")),
              QStringList{QStringLiteral("12 1020 0000 0000|PLN|1|Żabka _Róża_")});

    // " 12" is contractor 12, the blank before it aside. A sale's
    // VAT period is the month of its issue, a purchase's the month of its receipt.
    const QString buyer = QStringLiteral("Sklep Żabka Róża|31-154 Kraków, Świętej Anny 7|677-001-23-45");
    // A period is kept as the second day of its month: the sale of 15 March has 2 March. The
    // purchase, issued on 1 March and received on 2 April, has 2 April.
    const int march = Date::fromYmd(2004, 3, 2), april = Date::fromYmd(2004, 4, 2);
    EXPECT_EQ(rows(QStringLiteral("SELECT V.TYP_REJESTRU, V.ID_STAWKI, V.ID_GRUPY, V.DATA_OKRESU, V.NAZWA, V.ADRES, V.NIP, %1, %2, %3, "
                                  "V.CECHA1, V.CECHA2, V.ZBIOR_ELEMENTOW, V.ID_FIRMY, V.ID_LATA_OBROT FROM QJ_VAT V ORDER BY V.ID_VAT")
                       .arg(cents("V.KW_NETTO"), cents("V.KW_PODATKU"), cents("V.KW_BRUTTO"))),
              (QStringList{QStringLiteral("S|1|0|%3|%1|10000|2200|12200|TOW|KRAJ|%2|77|9").arg(buyer, key("S1", {"TOW", "KRAJ"})).arg(march),
                           QStringLiteral("S|4|0|%3|%1|1000|0|1000|USŁ||%2|77|9").arg(buyer, key("S4", {"USŁ"})).arg(march),
                           QStringLiteral("Z|2|0|%2|Hurtownia Łódź|90-001 Łódź, Piotrkowska 1|0|5000|350|5350|TOW||%1|77|9")
                               .arg(key("Z2", {"TOW"}))
                               .arg(april)}));
    // Combinations are stored for staged documents only. PUSTY of the empty document is missing,
    // and so is the stranger's TOW at 22%, which would have been a second S row with rate 1.
    EXPECT_EQ(rows(QStringLiteral("SELECT ID_FIRMY, TYP_REJESTRU, ID_STAWKI, ID_GRUPY, CECHA1, CECHA2 FROM LUSORDOS_SCHEMAT_VAT "
                                  "ORDER BY ID_REKORDU")),
              (QStringList{QStringLiteral("77|S|1|0|TOW|KRAJ"), QStringLiteral("77|S|4|0|USŁ|"), QStringLiteral("77|Z|2|0|TOW|")}));

    // The user's work rows of this run stay until the next.
    EXPECT_EQ(count(QStringLiteral("LUSORDOS_POZDOK_SQL")), 4);
    // The work tables hold more than was staged. Of the five lines four remain, the zero line
    // being dropped and the stranger's kept, while all five register rows are there. They keep the
    // order of the file, so the first line is entry 2 of the sale, its debit account already blank
    // because its debit is 0.
    EXPECT_EQ(count(QStringLiteral("LUSORDOS_VAT_SQL")), 5);
    EXPECT_EQ(rows(QStringLiteral("SELECT UCHWYT, F_NUM_DEK, F_KON_WN, F_R_DOK, F_R_OPI, F_R_DAT FROM LUSORDOS_POZDOK_SQL "
                                  "WHERE ID_UZYT_NR = ? ORDER BY ID_REKORDU LIMIT 1"),
                   {kUser}),
              QStringList{QStringLiteral("1|2||DOK/1|Dokument|%1").arg(Date::fromYmd(2004, 3, 15))});
}

TEST_F(DosImportTest, ContractorsAndEmployeesAreCleanedAsTheLedgerKeepsThem)
{
    // Kind W makes a contractor both customer and supplier, while the unknown kind X makes it
    // neither but still keeps it.
    DosFolder f;
    DosFolder::Contractor both = firm(QStringLiteral("3"), QStringLiteral("Oba"), QStringLiteral("W"));
    // A number made of zeros is kept as it stands in both tax number columns, and the street loses
    // its UL. prefix although it is in capitals and has no blank after it.
    both.nip = QStringLiteral("000");
    both.street = QStringLiteral("UL.Krótka 2");
    f.contractor(both);
    f.contractor(firm(QStringLiteral("4"), QStringLiteral("Inny"), QStringLiteral("X")));
    f.contractor(firm(QStringLiteral("5"), QStringLiteral("   "), QStringLiteral("O"))); // no name: left out
    const struct {
        const char *code, *name;
    } people[] = {{"21", "Kowalska Anna Maria"}, {"22", "Nowak Jan"}, {"23", "Zieliński"}, {"0", "Bez Kodu"}};
    // Kind p in lower case sends these records to the employees. The name is split at its first
    // blank, so Kowalska Anna Maria gives the surname Kowalska and the first names Anna Maria, and
    // a single word leaves the first name empty. The person with code 0 is not imported.
    for (const auto &p : people) {
        DosFolder::Contractor person = firm(QLatin1String(p.code), QString::fromUtf8(p.name), QStringLiteral("p"));
        // The quotes are dropped from a phone number, where a contractor's name has them replaced
        // with underscores.
        person.phone = QStringLiteral("22 'tel' 1");
        f.contractor(person);
    }
    f.write(dir.path());
    ASSERT_TRUE(import());

    EXPECT_EQ(rows(QStringLiteral("SELECT KOD_KONTRAHENTA, DOS_KOD, NAZWA, ODBIORCA, DOSTAWCA, NIP, NIPL, PLATNIK_VAT, KOD_POCZTOWY, "
                                  "MIEJSCOWOSC, ULICA_LOKAL, SYM_KRAJU FROM QJ_KONTRAHENT ORDER BY ID_KONTRAHENTA")),
              (QStringList{QStringLiteral("3|3|Oba|1|1|000|000|1|00-950|Warszawa|Krótka 2|PL"),
                           QStringLiteral("4|4|Inny|0|0|526-000-12-46|5260001246|1|00-950|Warszawa|Długa 1|PL")}));
    EXPECT_EQ(count(QStringLiteral("QJ_RACHUNEK_KONTRAHENTA")), 0);
    // The join returns an employee just when an address was staged too, so three rows prove both
    // tables at once.
    EXPECT_EQ(rows(QStringLiteral("SELECT P.KOD_PRACOWNIKA, P.NAZWISKO, P.IMIE_1, P.PLEC, P.ID_FIRMY, A.KOD_POCZTOWY, A.MIEJSCOWOSC, "
                                  "A.ULICA, A.TYP_ADRESU, A.TELEFON FROM QJ_PRACOWNIK P JOIN QJ_ADRESY_PRACOWNIKA A "
                                  "ON A.ID_PRACOWNIKA = P.ID_PRACOWNIKA ORDER BY P.KOD_PRACOWNIKA")),
              (QStringList{QStringLiteral("21|Kowalska|Anna Maria|Kobieta|77|00-950|Warszawa|Długa 1|M|22 tel 1"),
                           QStringLiteral("22|Nowak|Jan|Mężczyzna|77|00-950|Warszawa|Długa 1|M|22 tel 1"),
                           QStringLiteral("23|Zieliński||Mężczyzna|77|00-950|Warszawa|Długa 1|M|22 tel 1")}));
}

TEST_F(DosImportTest, RatesAndRegistersFollowTheirTables)
{
    DosFolder f;
    f.contractor(firm(QStringLiteral("1"), QStringLiteral("Firma")));
    // Rate value and text → rate id; an unused row (blank text, value 0 and no amounts) is not imported.
    const struct {
        // The value decides the rate, and the text is needed where the value is 0: np gives 10, 0%
        // gives 3, and a blank text gives none. Values with no rate of their own, here 4 and 22.5,
        // are staged with id 0 and do not stop the import. The -1 in the last column marks the row
        // that must not be staged.
        const char *value, *text;
        int rate;
    } rates[] = {{"-2", "", 10}, {"-1", "", 4}, {"22", "", 1},  {"7", "", 2},   {"3", "", 5},     {"17", "", 6},
                 {"12", "", 7},  {"5", "", 8},  {"6", "", 9},   {"0", "np", 10}, {"0", "0%", 3},  {"0", "", -1},
                 {"23", "", 11}, {"8", "", 12}, {"4", "", 0},   {"22.5", "", 0}};
    const int sale = f.header(QStringLiteral("FS"), QStringLiteral("1"), "20040101");
    f.line(sale, 1, QStringLiteral("201"), "1", QStringLiteral("730"), "1");
    QStringList expected;
    for (const auto &r : rates) {
        // The row without a rate gets zero amounts, because amounts without a rate would have the
        // whole sale refused instead of leaving out one row.
        const QByteArray amount = r.rate >= 0 ? "1" : "0";
        // The rate value doubles as the first feature, so each staged row can be traced to the
        // table entry it came from.
        f.vat(sale, QStringLiteral("1"), {QString::fromLatin1(r.value)}, amount, QLatin1String(r.text), r.value, "0", amount);
        if (r.rate >= 0)
            expected << QStringLiteral("S|%1|%2").arg(r.rate).arg(QLatin1String(r.value));
    }
    // The register of a document by its type's system symbol; an unknown type has none.
    const struct {
        // The letter follows the system symbol behind the user's one: FZ and FZR stand for FAZ and
        // FAR and share Z, WD gives D and WN gives N. KP and the unknown XYZ get a blank. The type
        // in lower case has to be found as well, while the feature keeps its spelling.
        const char *type;
        const char *letter;
    } registers[] = {{"FZ", "Z"}, {"fzr", "Z"}, {"WD", "D"}, {"WN", "N"}, {"KP", " "}, {"XYZ", " "}};
    for (const auto &r : registers) {
        const int h = f.header(QLatin1String(r.type), QStringLiteral("2"), "20040101");
        f.line(h, 1, QStringLiteral("201"), "1", QStringLiteral("730"), "1");
        f.vat(h, QStringLiteral("1"), {QLatin1String(r.type)}, "1", QStringLiteral("23"), "23", "0", "1");
        expected << QStringLiteral("%1|11|%2").arg(QLatin1String(r.letter), QLatin1String(r.type));
    }
    f.write(dir.path());
    ASSERT_TRUE(import());
    // Row ids follow the order in which documents and their register rows were added, so the list
    // built alongside the fixture can be compared directly.
    EXPECT_EQ(rows(QStringLiteral("SELECT TYP_REJESTRU, ID_STAWKI, CECHA1 FROM QJ_VAT ORDER BY ID_VAT")), expected);
    // The journal belongs to the firm's type of that symbol in the year: none for the other types.
    EXPECT_EQ(rows(QStringLiteral("SELECT DISTINCT KOD_PACZKI FROM QJ_NAG_DOK WHERE KOD_TYPU_DOK <> 'FS'")), QStringList{QString()});
}

// The files carry no VAT group: a combination the firm has given a group takes
// it, every other row the common rule's group of its register, rate and
// period (March 2004: the groups before May 2004), so none is left without.
TEST_F(DosImportTest, VatRowsTakeTheFirmsAssignmentOrTheCommonRule)
{
    // Sets 1 and 2 hold competing groups for the same register: 9 against 101 for sales and 13
    // against 130 for purchases. The numbers 101 and 130 must not be taken for these dates. Rate 0
    // marks a group without a rate of its own, used here for the purchase at rate 2.
    const struct {
        int id;
        const char *type;
        int rate;
        int set;
    } groups[] = {{1, "S", 4, 1}, {8, "S", 1, 1}, {9, "S", 0, 1}, {13, "Z", 0, 1}, {101, "S", 0, 2}, {130, "Z", 0, 2}};
    for (const auto &g : groups)
        db().exec(QStringLiteral("INSERT INTO VAT_GRUPY (ID_GRUPY, TYP, ID_STAWKI, ID_VAT_GRUPY_NAG) VALUES (?, ?, ?, ?)"),
                  {g.id, QString::fromLatin1(g.type), g.rate, g.set});
    tradeFolder().write(dir.path());
    const QString staged = QStringLiteral("SELECT V.TYP_REJESTRU, V.ID_STAWKI, V.ID_GRUPY FROM QJ_VAT V JOIN QJ_NAG_DOK N "
                                          "ON N.ID_NAG_DOK = V.ID_NAG_DOK WHERE N.ID_TRANSAKCJI = ? ORDER BY V.ID_VAT");
    ASSERT_TRUE(import());
    // The sales rows take the groups of their exact rates, 8 for rate 1 and 1 for rate 4, although
    // group 9 would fit as the general one. The purchase has no group for rate 2 and falls back to
    // 13.
    EXPECT_EQ(rows(staged, {m_batch}), (QStringList{QStringLiteral("S|1|8"), QStringLiteral("S|4|1"), QStringLiteral("Z|2|13")}));

    // The first run stored the combination, which is why there is a row to update. After the
    // second run just the row with that key changes, from 1 to 9. The query is limited to the
    // batch because the first batch stays in the database.
    db().exec(QStringLiteral("UPDATE LUSORDOS_SCHEMAT_VAT SET ID_GRUPY = 9 WHERE ZBIOR_ELEMENTOW = ?"), {key("S4", {"USŁ"})});
    ASSERT_TRUE(import());
    EXPECT_EQ(rows(staged, {m_batch}), (QStringList{QStringLiteral("S|1|8"), QStringLiteral("S|4|9"), QStringLiteral("Z|2|13")}));
}

TEST_F(DosImportTest, FeaturesAreKeptWholeAndEachCombinationIsStoredOncePerFirm)
{
    // The lambda builds a folder with one sale whose register rows differ in their features alone,
    // so each difference between stored combinations comes from the features.
    const auto folder = [](const QList<QStringList> &combinations) {
        DosFolder f;
        f.contractor(DosImportTest::firm(QStringLiteral("1"), QStringLiteral("Firma")));
        const int h = f.header(QStringLiteral("FS"), QStringLiteral("1"), "20040101");
        f.line(h, 1, QStringLiteral("201"), "1", QStringLiteral("730"), "1");
        for (const QStringList &features : combinations)
            f.vat(h, QStringLiteral("1"), features, "1", QStringLiteral("22"), "22", "0", "1");
        return f;
    };
    // Features that agree in their first three characters, or that run into
    // each other when written without a separator, are other combinations.
    folder({{QStringLiteral("EKSPORT1")}, {QStringLiteral("EKSPORT2")}, {QStringLiteral("AB"), QStringLiteral("C")},
            {QStringLiteral("A"), QStringLiteral("BC")}, {QStringLiteral("EKSPORT1")}})
        .write(dir.path());
    ASSERT_TRUE(import());
    const qint64 first = m_batch;
    EXPECT_EQ(rows(QStringLiteral("SELECT CECHA1, CECHA2 FROM LUSORDOS_SCHEMAT_VAT ORDER BY ID_REKORDU")),
              (QStringList{QStringLiteral("EKSPORT1|"), QStringLiteral("EKSPORT2|"), QStringLiteral("AB|C"), QStringLiteral("A|BC")}));
    // Five register rows share four keys, since EKSPORT1 is there twice.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(DISTINCT ZBIOR_ELEMENTOW) FROM QJ_VAT")).toInt(), 4);

    // A second run of the same user adds only the new combination, replaces
    // the user's work rows and leaves another user's alone.
    db().exec(QStringLiteral("INSERT INTO LUSORDOS_POZDOK_SQL (UCHWYT, ID_UZYT_NR, F_NUM_DEK) VALUES (1, ?, 1)"), {kUser + 1});
    // The group set here must survive the next run: the combination is found again and may not be
    // reset to 0 or stored a second time.
    db().exec(QStringLiteral("UPDATE LUSORDOS_SCHEMAT_VAT SET ID_GRUPY = 8 WHERE CECHA1 = 'EKSPORT1'"));
    // Writing into the same directory replaces the files of the first run.
    folder({{QStringLiteral("EKSPORT1")}, {QStringLiteral("NOWY")}}).write(dir.path());
    ASSERT_TRUE(import());
    EXPECT_NE(m_batch, first);
    EXPECT_EQ(count(QStringLiteral("TRANSAKCJA")), 2);
    EXPECT_EQ(rows(QStringLiteral("SELECT CECHA1, ID_GRUPY FROM LUSORDOS_SCHEMAT_VAT ORDER BY ID_REKORDU")),
              (QStringList{QStringLiteral("EKSPORT1|8"), QStringLiteral("EKSPORT2|0"), QStringLiteral("AB|0"), QStringLiteral("A|0"),
                           QStringLiteral("NOWY|0")}));
    // One line row for the user, not two, shows that the earlier rows were replaced. The other
    // user's row was inserted by hand above and has to be there still.
    EXPECT_EQ(rows(QStringLiteral("SELECT ID_UZYT_NR, COUNT(*) FROM LUSORDOS_POZDOK_SQL GROUP BY ID_UZYT_NR ORDER BY ID_UZYT_NR")),
              (QStringList{QStringLiteral("%1|1").arg(kUser), QStringLiteral("%1|1").arg(kUser + 1)}));
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM LUSORDOS_VAT_SQL WHERE ID_UZYT_NR = ?"), {kUser}), QStringList{"2"});
}

TEST_F(DosImportTest, AnEmptyLineFileStagesNoDocumentAndTheBarJumpsToTheEnd)
{
    DosFolder f = tradeFolder();
    // The table is written with its structure but no records, which is a readable file and not a
    // missing one. The run therefore succeeds.
    f.poz.clear();
    f.write(dir.path());
    RecordingProgress progress;
    ASSERT_TRUE(import(progress));
    EXPECT_EQ(count(QStringLiteral("QJ_NAG_DOK")), 0);
    EXPECT_EQ(count(QStringLiteral("QJ_VAT")), 0);
    EXPECT_EQ(count(QStringLiteral("QJ_KONTRAHENT")), 2); // the batch keeps what the files held
    EXPECT_EQ(progress.values, (QList<int>{0, 2, 12, 14, 24, 26, 36, 100}));
}

TEST_F(DosImportTest, AFileThatCannotBeOpenedIsNamedAndNothingIsWritten)
{
    const struct {
        const char *file;
        const char *reason;
    } cases[] = {{"NAG_XV.DBF", "nie istnieje"}, {"POZ_XV.DBF", "nie istnieje"}, {"REJ_XV.DBF", "nie istnieje"},
                 {"K_KONTR.DBF", "nie istnieje"}};
    // All four files are written anew in each case, which brings back the one removed in the case
    // before.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        tradeFolder().write(dir.path());
        ASSERT_TRUE(QFile::remove(path(QLatin1String(c.file))));
        // The name is expected in capitals, as the layout has it. The reason is checked separately
        // on the same message below.
        dialogs().expectMessage(QStringLiteral(" Błąd otwarcia pliku %1").arg(QLatin1String(c.file)) + kNotClosed);
        RecordingProgress progress;
        EXPECT_FALSE(import(progress));
        EXPECT_TRUE(dialogs().shown().last().message.text.contains(QLatin1String(c.reason)));
        EXPECT_EQ(dialogs().shown().last().message.caption, QStringLiteral("ZQ-Telvo: Ostrzeżenie"));
        // The progress window must not have been opened, so all four files are opened before any
        // work is announced.
        EXPECT_TRUE(progress.opened.isEmpty());
        expectNothingStaged();
    }
}

// Records the DOS program marked deleted are not imported.
TEST_F(DosImportTest, DeletedRecordsAreLeftOut)
{
    tradeFolder().write(dir.path());
    // The positions count from 0. FV 3 also names the deleted buyer in its header, yet it is
    // staged: a header's missing contractor does not refuse a document, a register row's does.
    markDeleted("K_KONTR.DBF", 0); // the buyer: the sale, whose register rows name it, is refused
    markDeleted("POZ_XV.DBF", 3);  // the purchase's only line: no purchase
    markDeleted("REJ_XV.DBF", 4);  // the register row of the stranger: FV 3 is a sale without one
    ASSERT_TRUE(import());
    EXPECT_EQ(rows(QStringLiteral("SELECT NAZWA FROM QJ_KONTRAHENT")), QStringList{QStringLiteral("Hurt")});
    EXPECT_EQ(rows(QStringLiteral("SELECT NR_DOK_ORG FROM QJ_NAG_DOK")), QStringList{QStringLiteral("FV3")});
    EXPECT_EQ(count(QStringLiteral("QJ_VAT")), 0);
}

// A run tells what became of the header records: staged, refused for a
// register row the register cannot take (of a contractor K_KONTR.DBF lacks,
// or with amounts but no rate), or passed over for want of a posting line or
// because the file marks them deleted. "Odrzucono" is said of refused documents only. The
// exported procedure ends with that sentence.
TEST_F(DosImportTest, EachRunEndsWithItsCounts)
{
    const QString leftOut = QStringLiteral("|Szczegóły w oknie „Informacje z procesu importu”.");
    const QString unknownContractor = QStringLiteral("|Odrzucono 1 dokument z zapisem rejestru VAT kontrahenta spoza pliku K_KONTR.DBF.");
    // The five counts add up to the four headers in each case; the first has 2 + 1 + 0 + 1 + 0. A
    // sentence about refusals is expected only where its count is above zero, and the pointer to
    // the details only where something was refused.
    const struct {
        const char *name;
        std::function<void()> change;
        int imported, withoutLines, deleted, refusedUnknownContractor, refusedWithoutRate;
        QString sentence;
    } cases[] = {
        {"the trade folder", [] {}, 2, 1, 0, 1, 0,
         QStringLiteral("Zaimportowano 2 dokumenty, pominięto 1 (bez dekretów) i 0 (usunięte w pliku NAG_XV.DBF).") + unknownContractor
             + leftOut},
        {"the sale deleted", [&] { markDeleted("NAG_XV.DBF", 0); }, 1, 1, 1, 1, 0,
         QStringLiteral("Zaimportowano 1 dokument, pominięto 1 (bez dekretów) i 1 (usunięte w pliku NAG_XV.DBF).") + unknownContractor
             + leftOut},
        {"no posting lines", [&] {
             // Without lines all four documents count as passed over, the stranger among them, so
             // the lines are looked at before the register rows and nothing is refused.
             DosFolder f = tradeFolder();
             f.poz.clear();
             f.write(dir.path());
         },
         0, 4, 0, 0, 0, QStringLiteral("Zaimportowano 0 dokumentów, pominięto 4 (bez dekretów) i 0 (usunięte w pliku NAG_XV.DBF).")},
        {"a sale's register row with amounts but no rate", [&] {
             DosFolder f = tradeFolder();
             // Header 1 is the sale, given here as a plain number because the fixture has already
             // built it. The amounts come with a rate value of 0 and no rate text, which leaves no
             // rate to take.
             f.vat(1, QStringLiteral("12"), {}, "5.00", QString(), "0", "1.15", "6.15");
             f.write(dir.path());
         },
         1, 1, 0, 1, 1,
         QStringLiteral("Zaimportowano 1 dokument, pominięto 1 (bez dekretów) i 0 (usunięte w pliku NAG_XV.DBF).") + unknownContractor
             + QStringLiteral("|Odrzucono 1 dokument z zapisem rejestru VAT bez stawki VAT.") + leftOut},
        {"every contractor known", [&] {
             DosFolder f = tradeFolder();
             // The last register row is the stranger's. Without it that document has nothing to be
             // refused for and becomes the third one imported.
             f.rej.removeLast();
             f.write(dir.path());
         },
         3, 1, 0, 0, 0, QStringLiteral("Zaimportowano 3 dokumenty, pominięto 1 (bez dekretów) i 0 (usunięte w pliku NAG_XV.DBF).")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The plain folder is written first because a case may change the files on disk, as the
        // deletion mark does, or write its own version over them.
        tradeFolder().write(dir.path());
        c.change();
        RecordingProgress progress;
        // The import object is built here and not through the helper, since its counts are read
        // after the run.
        DosImport run(db(), progress, {kFirm, kYear, kUser, kSource});
        ASSERT_TRUE(run.run(dir.path()));
        EXPECT_EQ(run.counts().imported, c.imported);
        EXPECT_EQ(run.counts().withoutLines, c.withoutLines);
        EXPECT_EQ(run.counts().deleted, c.deleted);
        EXPECT_EQ(run.counts().refusedUnknownContractor, c.refusedUnknownContractor);
        EXPECT_EQ(run.counts().refusedWithoutRate, c.refusedWithoutRate);
        EXPECT_EQ(run.counts().summary().toStdString(), c.sentence.toStdString());
        // Batches of the earlier cases stay in the database, so the documents are counted for this
        // batch alone.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?"), {run.batch()}).toInt(), c.imported);
    }

    // The menu's and the import wizard's door: the exported procedure says it at the end.
    tradeFolder().write(dir.path());
    const auto *procedure = platform::runtime::exportTableOf(QStringLiteral("lusor1")).find(QStringLiteral("IMPORT_LUSOR_DOS"));
    ASSERT_TRUE(procedure);
    // The beginning of the sentence is enough here, as its full wording is checked case by case
    // above.
    dialogs().expectMessage(QStringLiteral("Zaimportowano 2 dokumenty, pominięto 1 (bez dekretów) i 0"));
    procedure->call({dir.path()});
    EXPECT_EQ(dialogs().pendingCount(), 0);
}

// Each document refused for a register row is named in the import log of
// the firm with every such row (the contractor code the file lacks, or the
// amounts without a rate). The log holds this import only; another firm's
// log stays.
TEST_F(DosImportTest, RefusedDocumentsAndRowsLeftOutAreNamedInTheImportLog)
{
    // Each firm gets an old entry under the same document number. The own firm's must go when the
    // import starts its log, and the entry of firm 78 must be the one left at the top.
    const QString insertLog = QStringLiteral("INSERT INTO QJ_LOG_IMPORTU (NUMER_DOKUMENTU, KOMUNIKAT, ID_FIRMY) VALUES ('X', 'dawny wpis', ?)");
    db().exec(insertLog, {kFirm});
    db().exec(insertLog, {kFirm + 1});
    DosFolder f = tradeFolder();
    // Header 3 is the purchase. It already has a valid register row, but one row with an unknown
    // contractor is enough to refuse the whole document.
    f.vat(3, QStringLiteral("55"), {QStringLiteral("TOW")}, "1000.00", QStringLiteral("7%"), "7", "70.00", "1070.00");
    // A fifth document is refused for want of a rate, although its contractor is known. The log is
    // expected in the order of the headers, so this entry comes last, and the empty document is
    // not named in it because it was passed over and not refused.
    const int rateless = f.header(QStringLiteral("FS"), QStringLiteral("FV 4"), "20040318", QStringLiteral("12"), "1.23");
    f.line(rateless, 1, QStringLiteral("201"), "1.23", QStringLiteral("730"), "1.23");
    f.vat(rateless, QStringLiteral("12"), {}, "1.00", QString(), "0", "0.23", "1.23");
    f.write(dir.path());
    ASSERT_TRUE(import());
    EXPECT_EQ(rows(QStringLiteral("SELECT ID_FIRMY, NUMER_DOKUMENTU, KOMUNIKAT FROM QJ_LOG_IMPORTU ORDER BY ID_LOG_IMPORTU")),
              (QStringList{QStringLiteral("78|X|dawny wpis"),
                           QStringLiteral("77|Z/5|Odrzucono dokument z zapisem rejestru VAT (netto 1 000,00, VAT 70,00) kontrahenta o kodzie "
                                          "„55”, którego nie ma w pliku K_KONTR.DBF."),
                           QStringLiteral("77|FV3|Odrzucono dokument z zapisem rejestru VAT (netto 5,00, VAT 1,10) kontrahenta o kodzie "
                                          "„99”, którego nie ma w pliku K_KONTR.DBF."),
                           QStringLiteral("77|FV4|Odrzucono dokument z zapisem rejestru VAT (netto 1,00, VAT 0,23) bez stawki VAT.")}));
    EXPECT_EQ(rows(QStringLiteral("SELECT NR_DOK_ORG FROM QJ_NAG_DOK")), QStringList{QStringLiteral("FV1/ął")});
    EXPECT_EQ(count(QStringLiteral("QJ_VAT")), 2) << "the sale's rows are staged, none of a refused document";
}

// The batch is tied to the DOS program's source, so that the transfer has
// one to take: the one given when it is of that kind, else the firm's own
// (its default first), whatever source was current before.
TEST_F(DosImportTest, TheBatchTakesTheSourceOfTheDosProgram)
{
    // The kind's symbol serves as the name too. The insert selects from the source types, so it
    // needs a type row with that symbol to return an id.
    const auto source = [&](const char *kind, int isDefault) {
        return db().insertReturningId(QStringLiteral("INSERT INTO QJ_ZRDANYCH (ID_TYPU_QJ_ZRDANYCH, ID_FIRMY, NAZWA, CZY_ZADEKRETOWANE, "
                                                     "CZY_WSPOLNA_BAZA, DOMYSLNE) SELECT ID_TYPU_QJ_ZRDANYCH, ?, ?, 1, 0, ? "
                                                     "FROM QJ_TYP_ZRDANYCH WHERE SKROT = ? RETURNING ID_QJ_ZRDANYCH"),
                                      {kFirm, QLatin1String(kind), isDefault, QLatin1String(kind)});
    };
    const qint64 other = source("ND", 0);
    const qint64 preferred = source("ND", 1);
    const qint64 exchange = source("NW", 1);
    // The plain ND source is inserted before the default one, so taking simply the first would
    // fail the case with 0. The NW source is a default as well but of another kind, and is
    // replaced. Given outright, the plain ND source is kept although it is not the default.
    const struct {
        qint64 given, taken;
    } cases[] = {{0, preferred}, {exchange, preferred}, {other, other}, {preferred, preferred}};
    tradeFolder().write(dir.path());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given);
        RecordingProgress progress;
        DosImport run(db(), progress, {kFirm, kYear, kUser, int(c.given)});
        ASSERT_TRUE(run.run(dir.path()));
        // The source is read from this run's batch, as those of the earlier cases are still there.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT ID_QJ_ZRDANYCH FROM TRANSAKCJA WHERE ID_TRANSAKCJI = ?"), {run.batch()}).toLongLong(), c.taken);
    }
}

TEST_F(DosImportTest, CountSentencesTakeThePolishFormOfTheirNumber)
{
    // The form goes by the last digits. Endings 2 to 4 take dokumenty, as in 22 and 1003, except
    // 12 to 14, as in 112. The singular belongs to 1 alone, so 21 takes dokumentów.
    const struct {
        qint64 count;
        const char *text;
    } cases[] = {{0, "0 dokumentów"},   {1, "1 dokument"},    {2, "2 dokumenty"},    {4, "4 dokumenty"},
                 {5, "5 dokumentów"},   {11, "11 dokumentów"}, {12, "12 dokumentów"}, {14, "14 dokumentów"},
                 {21, "21 dokumentów"}, {22, "22 dokumenty"},  {112, "112 dokumentów"}, {1003, "1003 dokumenty"}};
    for (const auto &c : cases)
        EXPECT_EQ(lusor1::countedNoun(c.count, "dokument", "dokumenty", "dokumentów"), QString::fromUtf8(c.text)) << c.count;
}

TEST_F(DosImportTest, FilesInLowerCaseAreFound)
{
    // On a file system that tells case apart, the files are found only if the import looks past
    // the capitals of its layouts.
    tradeFolder().write(dir.path(), true);
    EXPECT_TRUE(import());
    EXPECT_EQ(count(QStringLiteral("QJ_NAG_DOK")), 2);
}

// Damaged files: each is refused with a message that says what is wrong, and
// nothing of the run stays, whether the fault shows at the opening or halfway.
TEST_F(DosImportTest, DamagedFilesAreRefusedWithNothingStaged)
{
    // The whole file is read, changed in memory and put back, so a change may also shorten or
    // replace it.
    const auto rewrite = [this](const QString &name, const std::function<void(QByteArray &)> &change) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        change(bytes);
        put(path(name), bytes);
    };
    // Numbers in a DBF header are stored low byte first, so 1000000 in four bytes becomes 40 42 0F
    // 00 in hexadecimal and 60000 in two bytes becomes 60 EA.
    const auto setWord = [](QByteArray &bytes, int at, quint32 value, int size) {
        for (int i = 0; i < size; ++i)
            bytes[at + i] = char((value >> (8 * i)) & 0xFF);
    };
    // Where a record starts, by the header's lengths.
    const auto recordAt = [](const QByteArray &b, int record) {
        // The result is the place of the deletion flag, so the cases below add 1 before they add
        // the widths of the fields in front. The record is counted from 0, and the lengths must
        // not have been changed beforehand.
        return int(quint8(b[8]) | quint8(b[9]) << 8) + record * int(quint8(b[10]) | quint8(b[11]) << 8);
    };
    // The offsets follow the DBF header: the number of records at 4, the header length at 8, and
    // from byte 32 one descriptor of 32 bytes per field, with the type at 11 and the width at 16.
    // The third field's type is thus at 32 + 64 + 11 = 107. The messages count fields from 1.
    const struct {
        const char *name;
        const char *file;
        std::function<void(QByteArray &)> change;
        const char *message;
        // How an opening's message ends: a file cut short may still be open in
        // the DOS program; another structure is damage. Faults of a record have none.
        const QString *ending = nullptr;
    } cases[] = {
        {"cut in the last record", "POZ_XV.DBF", [](QByteArray &b) { b.chop(40); }, "Plik jest niekompletny", &kNotClosed},
        {"more records promised", "REJ_XV.DBF", [&](QByteArray &b) { setWord(b, 4, 1000000, 4); }, "Plik jest niekompletny", &kNotClosed},
        {"empty file", "K_KONTR.DBF", [](QByteArray &b) { b.clear(); }, "nie jest plikiem DBF", &kDamaged},
        {"not a DBF file", "NAG_XV.DBF", [](QByteArray &b) { b = QByteArray(600, 'x'); }, "Pole 1", &kDamaged},
        {"a text field made a number", "NAG_XV.DBF", [](QByteArray &b) { b[32 + 32 * 2 + 11] = 'N'; }, "Pole 3 pliku ma postać N", &kDamaged},
        {"a memo field of a huge width", "K_KONTR.DBF",
         [&](QByteArray &b) {
             b[32 + 32 * 12 + 11] = 'M';
             // Two bytes are written, so the value covers the width byte and the decimals byte
             // after it, which the message shows as one width of 65000.
             setWord(b, 32 + 32 * 12 + 16, 65000, 2);
         },
         "Pole 13 pliku ma postać M(65000)", &kDamaged},
        {"a field too wide for the record", "REJ_XV.DBF", [](QByteArray &b) { b[32 + 32 * 2 + 16] = char(200); }, "Pole 3", &kDamaged},
        {"a field short of the layout", "POZ_XV.DBF", [&](QByteArray &b) { setWord(b, 8, 32 + 32 * 3 + 1, 2); }, "pól w miejsce 15", &kDamaged},
        {"a header length beyond the file", "NAG_XV.DBF", [&](QByteArray &b) { setWord(b, 8, 60000, 2); }, "niekompletny", &kNotClosed},
        {"letters in a number of a record", "POZ_XV.DBF",
         [&](QByteArray &b) {
             // The debit of the last line: after the deletion flag and fields of 7, 5 and 25 bytes.
             b.replace(recordAt(b, 4) + 1 + 7 + 5 + 25, 14, QByteArray("      12a.00  "));
         },
         "Plik POZ_XV.DBF, rekord 5, pole 4: nieprawidłowa liczba „12a.00”"},
        {"a date that is no date", "NAG_XV.DBF",
         [&](QByteArray &b) { b.replace(recordAt(b, 0) + 1 + 2 + 3 + 20 + 4, 8, QByteArray("20041345")); },
         "Plik NAG_XV.DBF, rekord 1, pole 5: nieprawidłowa data „20041345”"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        tradeFolder().write(dir.path());
        rewrite(QLatin1String(c.file), c.change);
        dialogs().expectMessage(QString::fromUtf8(c.message));
        EXPECT_FALSE(import());
        expectNothingStaged();
        EXPECT_EQ(dialogs().pendingCount(), 0);
        const QString shown = dialogs().shown().last().message.text;
        // Both endings are compared for each case, so a message with the wrong ending fails twice,
        // and a fault of a record, whose pointer is null, must have neither.
        EXPECT_EQ(shown.endsWith(kNotClosed), c.ending == &kNotClosed) << shown.toStdString();
        EXPECT_EQ(shown.endsWith(kDamaged), c.ending == &kDamaged) << shown.toStdString();
    }
}

// Two March sales of the demonstration firm, each with its three lines and
// its register row, read with the import window's defaults: a header link
// that is no record number of NAG_XV.DBF (blank, 0, a fraction, a record the
// file lacks) or a code that is no whole number in digits (blanks around it
// aside) refuses the files whole, naming file, record and field, where it was
// read as the record its digits name ("1.5" was header 1, so that the first
// sale took the second's rows) or its row went without a word.
TEST_F(DosImportTest, ALinkOrCodeThatIsNoKeyRefusesTheFilesThroughTheWindow)
{
    const qint64 source = dosSource();
    const struct {
        const char *name;
        std::function<void(DosFolder &)> change;
        const char *refusal; // nullptr: imported
    } cases[] = {
        {"a line's header link with a fraction", [](DosFolder &f) { f.poz[5][0] = "1.5"; },
         "Plik POZ_XV.DBF, rekord 6, pole 1: nieprawidłowy numer rekordu „1.5”."},
        {"a register row's header link with a fraction", [](DosFolder &f) { f.rej[1][0] = "1.5"; },
         "Plik REJ_XV.DBF, rekord 2, pole 1: nieprawidłowy numer rekordu „1.5”."},
        {"a header link with an exponent", [](DosFolder &f) { f.rej[1][0] = "2e0"; },
         "Plik REJ_XV.DBF, rekord 2, pole 1: nieprawidłowy numer rekordu „2e0”."},
        {"a line without its header link", [](DosFolder &f) { f.poz[5][0] = ""; }, "Plik POZ_XV.DBF, rekord 6, pole 1: brak numeru rekordu."},
        {"a line linked to record 0", [](DosFolder &f) { f.poz[5][0] = "0"; },
         "Plik POZ_XV.DBF, rekord 6, pole 1: nieprawidłowy numer rekordu „0”."},
        {"a line linked to a record the headers lack", [](DosFolder &f) { f.poz[5][0] = "3"; },
         "Plik POZ_XV.DBF, rekord 6, pole 1: brak w pliku NAG_XV.DBF rekordu „3”."},
        {"a register row linked to a record the headers lack", [](DosFolder &f) { f.rej[1][0] = "1000000"; },
         "Plik REJ_XV.DBF, rekord 2, pole 1: brak w pliku NAG_XV.DBF rekordu „1000000”."},
        {"a header's contractor", [](DosFolder &f) { f.nag[1][7] = "1x"; }, "Plik NAG_XV.DBF, rekord 2, pole 8: nieprawidłowy kod „1x”."},
        {"a register row's contractor", [](DosFolder &f) { f.rej[1][2] = "1x"; }, "Plik REJ_XV.DBF, rekord 2, pole 3: nieprawidłowy kod „1x”."},
        {"a register row's contractor with a blank between digits", [](DosFolder &f) { f.rej[1][2] = "1 2"; },
         "Plik REJ_XV.DBF, rekord 2, pole 3: nieprawidłowy kod „1 2”."},
        {"a header's contractor signed", [](DosFolder &f) { f.nag[1][7] = "+1"; }, "Plik NAG_XV.DBF, rekord 2, pole 8: nieprawidłowy kod „+1”."},
        {"an employee's code", [](DosFolder &f) { f.contractor(firm(QStringLiteral("7x"), QStringLiteral("Nowak Jan"), QStringLiteral("P"))); },
         "Plik K_KONTR.DBF, rekord 2, pole 1: nieprawidłowy kod „7x”."},
        {"blanks around codes, a whole link written with decimals",
         [](DosFolder &f) {
             // Forms that must be accepted: 2.00 is still header 2, and the blanks around the
             // codes do not count.
             f.poz[5][0] = "2.00";
             f.nag[1][7] = " 1";
             f.rej[1][2] = " 1 ";
         },
         nullptr},
    };
    const qint64 batchesBefore = count(QStringLiteral("TRANSAKCJA"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DosFolder files;
        files.contractor(firm(QStringLiteral("1"), QStringLiteral("Hurtownia")));
        // Both sales have the same lines and amounts, so a line read under the wrong header would
        // show as 4 and 2 lines instead of 3 and 3.
        for (const char *number : {"FV 1/DOS", "FV 2/DOS"}) {
            const int sale = files.header(QStringLiteral("FS"), QLatin1String(number), "20130315", QStringLiteral("1"), "1230.00");
            files.line(sale, 1, QStringLiteral("201"), "1230.00", QString(), "0", QStringLiteral("Należność"), "20130315");
            files.line(sale, 2, QString(), "0", QStringLiteral("700"), "1000.00", QStringLiteral("Sprzedaż"), "20130315");
            files.line(sale, 3, QString(), "0", QStringLiteral("221-1"), "230.00", QStringLiteral("VAT należny"), "20130315");
            files.vat(sale, QStringLiteral("1"), {}, "1000.00", QStringLiteral("23%"), "23", "230.00", "1230.00");
        }
        c.change(files);
        files.write(dir.path());
        // Each case starts without a batch of this context, so what is staged afterwards comes
        // from this case. The delete comes before the click, as the window may leave a batch
        // behind.
        db().exec(QStringLiteral("DELETE FROM TRANSAKCJA WHERE KONTEKST = 20"));

        executeWindow(source, c.refusal);
        QStringList staged;
        // Each document is summed up as number, lines, register rows and contractor. FV1/DOS 3 1 1
        // means that it kept its own three lines and one row and that its code was read as 1. The
        // join to the batch keeps out documents of other contexts.
        for (const auto &row : db().select(QStringLiteral("SELECT N.NR_DOK_ORG, (SELECT COUNT(*) FROM QJ_POZ_DOK P WHERE P.ID_NAG_DOK = N.ID_NAG_DOK), "
                                                          "(SELECT COUNT(*) FROM QJ_VAT V WHERE V.ID_NAG_DOK = N.ID_NAG_DOK), N.KOD_KONTRAHENTA "
                                                          "FROM QJ_NAG_DOK N JOIN TRANSAKCJA T ON T.ID_TRANSAKCJI = N.ID_TRANSAKCJI "
                                                          "WHERE T.KONTEKST = 20 ORDER BY N.NR_DOK_ORG"))
                                   .rows)
            staged << QStringLiteral("%1 %2 %3 %4").arg(row[0].toString(), row[1].toString(), row[2].toString(), row[3].toString());
        if (c.refusal) {
            for (const auto &shown : dialogs().shown())
                EXPECT_EQ(shown.message.kind, platform::ui::MessageKind::Warning);
            EXPECT_EQ(staged, QStringList());
            EXPECT_EQ(count(QStringLiteral("TRANSAKCJA")), batchesBefore);
        } else {
            EXPECT_EQ(staged, (QStringList{QStringLiteral("FV1/DOS 3 1 1"), QStringLiteral("FV2/DOS 3 1 1")}));
        }
        // The messages shown are cleared, because the next call expects exactly one.
        dialogs().reset();
    }
}

// An amount of a DBF number field is read by the field's own decimals (two):
// letters, an exponent, a decimal comma or a third decimal were taken as a
// number or rounded; now each refuses the files whole through the window,
// naming the file, record and field.
TEST_F(DosImportTest, AnAmountThatIsNoNumberOfItsFieldRefusesTheFilesThroughTheWindow)
{
    const qint64 source = dosSource();
    const struct {
        const char *name;
        // This is the one cell that differs between the cases. As the line is the first and the
        // debit is the fourth column, each refusal names record 1 and field 4. The exponent form
        // equals 1230 and is refused all the same, so it is the way of writing that counts and not
        // the value.
        QByteArray debit; // of the sale's first line
        const char *refusal; // nullptr: imported
    } cases[] = {
        {"letters", "12a.00", "Plik POZ_XV.DBF, rekord 1, pole 4: nieprawidłowa liczba „12a.00”."},
        {"a third decimal", "1230.005", "Plik POZ_XV.DBF, rekord 1, pole 4: nieprawidłowa liczba „1230.005”."},
        {"an exponent", "1.23e3", "Plik POZ_XV.DBF, rekord 1, pole 4: nieprawidłowa liczba „1.23e3”."},
        {"a decimal comma", "1230,00", "Plik POZ_XV.DBF, rekord 1, pole 4: nieprawidłowa liczba „1230,00”."},
        {"one decimal, a sign", "+1230.0", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DosFolder files;
        files.contractor(firm(QStringLiteral("1"), QStringLiteral("Hurtownia")));
        const int sale = files.header(QStringLiteral("FS"), QStringLiteral("FV 1/DOS"), "20130315", QStringLiteral("1"), "1230.00");
        files.line(sale, 1, QStringLiteral("201"), c.debit, QString(), "0", QStringLiteral("Należność"), "20130315");
        files.line(sale, 2, QString(), "0", QStringLiteral("700"), "1000.00", QStringLiteral("Sprzedaż"), "20130315");
        files.line(sale, 3, QString(), "0", QStringLiteral("221-1"), "230.00", QStringLiteral("VAT należny"), "20130315");
        files.vat(sale, QStringLiteral("1"), {}, "1000.00", QStringLiteral("23%"), "23", "230.00", "1230.00");
        files.write(dir.path());
        // The count is taken before the click, so a refused run must leave it unchanged.
        const qint64 batchesBefore = count(QStringLiteral("TRANSAKCJA"));

        executeWindow(source, c.refusal);
        // Account 201 is on the debit line alone, so one value is expected: +1230.0 gives 123000
        // grosze, showing that a sign and a single decimal are read in full.
        const QStringList debits = rows(QStringLiteral("SELECT %1 FROM QJ_POZ_DOK P JOIN QJ_NAG_DOK N ON N.ID_NAG_DOK = P.ID_NAG_DOK "
                                                       "JOIN TRANSAKCJA T ON T.ID_TRANSAKCJI = N.ID_TRANSAKCJI WHERE T.KONTEKST = 20 "
                                                       "AND P.KONTO_WN = '201'")
                                            .arg(cents("P.KWOTA_WN")));
        if (c.refusal) {
            EXPECT_EQ(count(QStringLiteral("TRANSAKCJA")), batchesBefore);
            EXPECT_EQ(debits, QStringList());
        } else {
            EXPECT_EQ(debits, QStringList{QStringLiteral("123000")});
        }
        // The batch of an imported case is removed so that the next case finds no debit left from
        // it.
        db().exec(QStringLiteral("DELETE FROM TRANSAKCJA WHERE KONTEKST = 20"));
        dialogs().reset();
    }
}

// Random damage to every file never crashes the import nor leaves half a batch.
TEST_F(DosImportTest, RandomlyDamagedFilesNeverLeaveHalfABatch)
{
    // The fixed seed repeats the same damage on every run, so a round that fails can be run again
    // by its number.
    QRandomGenerator random(20041215);
    const QStringList files{QStringLiteral("NAG_XV.DBF"), QStringLiteral("POZ_XV.DBF"), QStringLiteral("REJ_XV.DBF"),
                            QStringLiteral("K_KONTR.DBF")};
    int refused = 0;
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        tradeFolder().write(dir.path());
        const QString file = path(files[round % 4]);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        f.close();
        // The header in half the rounds, the records in the others.
        const int from = round % 2 ? 0 : 32;
        const int to = round % 2 ? qMin<int>(int(bytes.size()), 32 * 14) : int(bytes.size());
        // One to six bytes are overwritten. The same place may be hit twice, or get the value it
        // already had, so a round can leave the file readable.
        for (int n = 1 + int(random.bounded(6)); n > 0; --n)
            bytes[from + int(random.bounded(to - from))] = char(random.bounded(256));
        // Every seventh round, starting with round 0, also cuts the file. The bound is exclusive,
        // so the file ends up shorter than it was and may become empty.
        if (round % 7 == 0)
            bytes.truncate(int(random.bounded(int(bytes.size()))));
        put(file, bytes);

        testsupport::ScriptedDialogs &d = dialogs();
        // Whether a round is refused is not known beforehand, so a message without a given wording
        // is scripted in any case; an import that succeeds drops it by the reset.
        d.expectMessage(QString());
        const bool done = import();
        if (done) {
            d.reset(); // the damage fell where nothing reads it
            EXPECT_EQ(count(QStringLiteral("TRANSAKCJA")), 1);
        } else {
            ++refused;
            EXPECT_EQ(count(QStringLiteral("TRANSAKCJA")), 0);
            EXPECT_EQ(count(QStringLiteral("QJ_KONTRAHENT")), 0);
        }
        // The next round expects one batch or none, so this one has to go. The check that no
        // contractor is left after a refusal relies on the contractors of earlier batches going
        // with them.
        db().exec(QStringLiteral("DELETE FROM TRANSAKCJA"));
    }
    // More than ten refusals are asked for, as otherwise the damage could have missed the files
    // and the test would prove nothing.
    EXPECT_GT(refused, 10);
}

TEST_F(DosImportTest, ARefusedStatementUndoesTheWholeImport)
{
    tradeFolder().write(dir.path());
    // The register rows cannot be staged: the run stops at the first document.
    db().exec(QStringLiteral("ALTER TABLE QJ_VAT RENAME TO QJ_VAT_POPRZEDNIE"));
    // The wording of a refused statement is left open; the caption below shows that it came as a
    // warning.
    dialogs().expectMessage(QString());
    EXPECT_FALSE(import());
    EXPECT_EQ(dialogs().shown().last().message.caption, QStringLiteral("ZQ-Telvo: Ostrzeżenie"));
    // The register table is missing from the list because no table has that name after the
    // renaming.
    for (const char *table : {"TRANSAKCJA", "QJ_KONTRAHENT", "QJ_NAG_DOK", "QJ_POZ_DOK", "LUSORDOS_SCHEMAT_VAT", "LUSORDOS_POZDOK_SQL"})
        EXPECT_EQ(count(QLatin1String(table)), 0) << table;
}

// The fixture's files are real DBF files: Debian's python3-dbf reads them.
TEST_F(DosImportTest, TheFixtureFilesReadBackWithAnIndependentReader)
{
    // A first process just tries to import the module, so a machine without it skips the test
    // instead of failing it.
    QProcess probe;
    probe.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import dbf")});
    if (!probe.waitForFinished(testsupport::kStuckAfterMs) || probe.exitCode() != 0)
        ZQ_SKIP_FOR_WANT_OF("python3-dbf", "python3-dbf is not installed");
    tradeFolder().write(dir.path());
    QProcess reader;
    // With -c the path becomes the script's first argument. The script prints all records as JSON
    // with every value turned into text and its trailing blanks removed, so the comparisons below
    // are between strings.
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, json, dbf\n"
                                 "t = dbf.Table(sys.argv[1]); t.open(dbf.READ_ONLY)\n"
                                 "print(json.dumps({'fields': list(t.field_names), 'records': [[str(v).rstrip() for v in r] "
                                 "for r in t]}))\n"),
                  path(QStringLiteral("NAG_XV.DBF"))});
    ASSERT_TRUE(reader.waitForFinished(testsupport::kStuckAfterMs));
    ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    const QJsonObject read = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    EXPECT_EQ(read.value(QStringLiteral("fields")).toArray().size(), 12);
    const QJsonArray records = read.value(QStringLiteral("records")).toArray();
    // The size is asserted before the records are taken by position. Four records match the four
    // headers of the trade folder.
    ASSERT_EQ(records.size(), 4);
    // The texts are compared on the second header, whose type and number are plain ASCII, so the
    // result does not depend on how the reader treats the code page.
    const QJsonArray second = records.at(1).toArray();
    EXPECT_EQ(second.at(1).toString(), QStringLiteral("FS"));
    EXPECT_EQ(second.at(2).toString(), QStringLiteral("FV 2"));
    EXPECT_EQ(second.at(4).toString(), QStringLiteral("2004-03-16"));
    // The amount was written as -122.00 and is printed by Python as a float, hence the single
    // decimal.
    EXPECT_EQ(records.at(0).toArray().at(9).toString(), QStringLiteral("-122.0"));
}

} // namespace
