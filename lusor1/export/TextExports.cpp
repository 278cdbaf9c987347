/*
 * Turns database rows into text files by way of shared record queues: an export clears its queues,
 * fills them through guarded selects and writes them out only when its selects succeeded. The
 * single-file exports use one queue each. The document export fills seven, and its headers and
 * posting lines pull in the contractors, employees and assets they refer to, once each per run.
 * The entry point at the end picks the export by its code, asks for the target, creates a fresh
 * exporter and reports the counts, which it reads from the queues after the write.
 */
#include "TextExports.h"

#include "lusor1/common/CountTexts.h"
#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/QueueFiles.h"
#include "lusor1/common/TextUtilities.h"
#include "lusor1/import/BusyNote.h"
#include "lusor1/import/TextExchangeRecords.h"

#include "product/fanvor/Fanvor.h"
#include "product/ormit/Ormit.h"
#include "product/vessa/Vessa.h"

#include "platform/runtime/Queue.h"
#include "platform/sql/Database.h"
#include "platform/text/Date.h"
#include "platform/text/Decimal.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

#include <QDir>
#include <QFile>

namespace lusor1 {

namespace {

using namespace textexchange;
using ormit::USUN_ZNAKI_STERUJACE;
using platform::sql::Database;
using platform::text::Decimal;

// A one-file export needs its code here, in isBuiltInTextExport and in the table of
// runBuiltInTextExport. A code missing from the table alone would still ask for a file and then
// return false.
const QString kContractors = QStringLiteral("txt_ExpKontrah_1_0");
const QString kEmployees = QStringLiteral("txt_ExpPrac_1_0");
const QString kFixedAssets = QStringLiteral("txt_ExpMajatek_1_0");
const QString kChartOfAccounts = QStringLiteral("txt_ExpPlanKont_1_0");
const QString kDocuments = QStringLiteral("txt_ExpDokumentyXV_1_0");


// The contractor columns in the order of QKH.
const QString kContractorColumns = QStringLiteral(
    "SYM_KRAJU, NAZWA, NAZWA_PELNA, ODBIORCA, DOSTAWCA, NIP, REGON, PLATNIK_VAT, KOD_KONTRAHENTA, KOD_POCZTOWY, MIEJSCOWOSC, "
    "ULICA_LOKAL, ADRES_WWW");
// The employee columns in the order of QPRAC; PLEC is turned into the flag here.
const QString kEmployeeColumns = QStringLiteral(
    "KOD_PRACOWNIKA, NAZWISKO, NAZWISKO_RODOWE, IMIE_1, IMIE_2, IMIE_OJCA, IMIE_MATKI, MIEJSCE_URODZ, DATA_URODZENIA, PLEC, "
    "PESEL, NIP, DOWOD, WYDANY, DATA_WYDANIA, NR_EWIDENCYJNY");
// Zero-based position of PLEC in kEmployeeColumns. A column inserted before PLEC shifts it and
// this number must follow.
constexpr int kSexColumn = 9;

// Takes the row by value because the rows of a select arrive const. Only the exact text
// "Mężczyzna", with surrounding blanks ignored, gives 1; any other value, null included, gives 0.
QVariantList employeeValues(QVariantList row)
{
    row[kSexColumn] = row.value(kSexColumn).toString().trimmed() == QStringLiteral("Mężczyzna") ? 1 : 0;
    return row;
}

// The marked documents of the user in the documents browser, of the firm.
const QString kMarked = QStringLiteral(
    " INNER JOIN ZAZNACZENIE Z ON Z.ID_ELEMENTU = N.ID_NAG_DOK AND Z.ID_UZYTKOWNIKA = ? AND Z.ID_BROWSERA = ? WHERE N.ID_FIRMY = ?");

// The closing sentence of a one-file export: what its lines are and how many.
struct FileExport {
    // A reference, so the string must outlive the table; the entries bind to the constants above,
    // which live as long as the program.
    const QString &code;
    bool (TextExports::*write)(const QString &fileName);
    RecordQueue &(*queue)();
    const char *one, *few, *many; // "Zapisano 1 kontrahenta / 3 kontrahentów / 5 kontrahentów"
};

// Counts the records still in the queue, so it has to be called after the export filled it and
// before anything clears it.
QString fileSummary(const FileExport &e, const QString &file)
{
    return QStringLiteral("Zapisano %1 do pliku „%2”.")
        .arg(countedNoun(e.queue().recordCount(), QString::fromUtf8(e.one), QString::fromUtf8(e.few), QString::fromUtf8(e.many)),
             QDir::toNativeSeparators(file));
}

// The headline counts the document headers, then one part per remaining queue follows, also when
// its count is 0. The contractor, employee and asset counts are distinct cards, not references:
// ten documents of one contractor count as 1.
QString documentsSummary(const QString &folder)
{
    QString text = QStringLiteral("Zapisano %1 do folderu „%2”.")
                       .arg(documentCount(QND().recordCount()), QDir::toNativeSeparators(folder));
    const std::pair<const char *, RecordQueue &(*)()> parts[] = {
        {"Pozycje dokumentów", QPD}, {"Klasyfikacja budżetowa", QBT}, {"Rejestr VAT", QV},
        {"Kontrahenci", QKH},        {"Pracownicy", QPRAC},          {"Środki trwałe", QST},
    };
    for (const auto &[label, queue] : parts)
        text += QStringLiteral("|%1: %2").arg(QString::fromUtf8(label)).arg(queue().recordCount());
    return text;
}


} // namespace

// The order is a contract with the queue list in documents(), which pairs both by index: file 0
// takes QND, file 1 QPD, and so on to file 6 with QST. Change both together.
const QStringList &TextExports::documentFiles()
{
    static const QStringList files{QStringLiteral("nag_dok.txt"), QStringLiteral("poz_dok.txt"), QStringLiteral("bt_klasyf.txt"),
                                   QStringLiteral("vat.txt"),     QStringLiteral("kontrah.txt"), QStringLiteral("prac.txt"),
                                   QStringLiteral("majatek.txt")};
    return files;
}

// Keeps the database by reference, so the connection must outlive this object.
TextExports::TextExports(Database &db, int firm, int year, int user) : m_db(db), m_firm(firm), m_year(year), m_user(user) {}

// Runs one select and hands over its rows. Without perRow each row goes to the target as it is;
// with perRow the callback does its own appending and the target is not touched. A failed
// statement shows a warning and gives false, while an empty result counts as success.
bool TextExports::selectInto(RecordQueue &target, const QString &sql, const QVariantList &values,
                             const std::function<void(const QVariantList &)> &perRow)
{
    platform::sql::Rows rows;
    if (!platform::ui::sqlGuard([&] { rows = m_db.select(sql, values); }, platform::ui::warning))
        return false;
    // The result is complete in memory before the first callback runs, so a callback may run
    // further selects on the same database, as the asset and document exports do.
    for (const QVariantList &row : rows.rows) {
        if (perRow)
            perRow(row);
        else
            append(target, row);
    }
    return true;
}

// The select order of the columns is the field order of the queue, since rows are appended
// unchanged. The && keeps the file from being written after a failed select; a firm without
// contractors still reaches the write with an empty queue.
bool TextExports::contractors(const QString &fileName)
{
    QKH().clearRecords();
    return selectInto(QKH(),
                      QStringLiteral("SELECT %1 FROM KONTRAHENT WHERE ID_FIRMY = ? ORDER BY KOD_KONTRAHENTA, ID_KONTRAHENTA")
                          .arg(kContractorColumns),
                      {m_firm}, {})
           && EXPORTQUEUETOFILE(QKH(), fileName);
}

bool TextExports::employees(const QString &fileName)
{
    QPRAC().clearRecords();
    RecordQueue &queue = QPRAC();
    return selectInto(QPRAC(),
                      QStringLiteral("SELECT %1 FROM PRACOWNIK WHERE ID_FIRMY = ? ORDER BY KOD_PRACOWNIKA, ID_PRACOWNIKA")
                          .arg(kEmployeeColumns),
                      {m_firm}, [&](const QVariantList &row) { append(queue, employeeValues(row)); })
           && EXPORTQUEUETOFILE(QPRAC(), fileName);
}

// Selects only the ids and lets addAsset fetch each card, so an asset line has the same form here
// and in the document export. The price is one more select per asset.
bool TextExports::fixedAssets(const QString &fileName)
{
    QST().clearRecords();
    // The set of seen ids must be emptied together with the queue; an id left in it would be
    // skipped and its asset missing from the file.
    m_assets.clear();
    bool lookedUp = true;
    // The callback cannot return a result, so failures of the single lookups are gathered in
    // lookedUp. addAsset stands left of && so that it still runs for the remaining assets after
    // one has failed.
    const bool selected = selectInto(QST(),
                                     QStringLiteral("SELECT ID_MAJATEK FROM MAJATEK WHERE ID_FIRMY = ? ORDER BY ID_MAJATEK"), {m_firm},
                                     [&](const QVariantList &row) { lookedUp = addAsset(row.value(0).toLongLong()) && lookedUp; });
    return selected && lookedUp && EXPORTQUEUETOFILE(QST(), fileName);
}

bool TextExports::chartOfAccounts(const QString &fileName)
{
    QPK().clearRecords();
    RecordQueue &queue = QPK();
    return selectInto(
               QPK(),
               QStringLiteral("SELECT WK.NR_KONTA, WK.NAZWA_KONTA, WK.SYMBOL_KARTOTEKI, KS.TYP_KONTA, KS.CZY_ROZRACH, "
                              "KS.CZY_WIELOLETNIE, KS.CZY_WALUTOWE, KS.CZY_ZEROWE_SALDO, KS.CZY_DWUSALDOWE, KS.CZY_MPK, WK.POZIOM_ANAL "
                              "FROM WARTOSCI_KONT WK INNER JOIN KONTA_SYNT KS ON KS.NR_KONTA_SYN = WK.NR_KONTA_SYN "
                              "AND KS.ID_LATA_OBROT = WK.ID_LATA_OBROT AND KS.ID_FIRMY = WK.ID_FIRMY "
                              "WHERE WK.ID_LATA_OBROT = ? AND WK.ID_FIRMY = ? ORDER BY WK.NR_KONTA"),
               {m_year, m_firm},
               [&](const QVariantList &row) {
                   // Column 10 is POZIOM_ANAL. Level 1 writes eleven fields, with the card field
                   // left empty and TYP_KONTA cut to its first character; any other level writes
                   // four and ends at the card symbol.
                   const QVariant number = row.value(0), name = row.value(1);
                   if (row.value(10).toInt() == 1) // a synthetic account: its type and flags, no card
                       append(queue, {QStringLiteral("S"), number, name, QVariant(), row.value(3).toString().left(1),
                                         row.value(4), row.value(5), row.value(6), row.value(7), row.value(8), row.value(9)});
                   else // an analytic account: its card symbol only
                       append(queue, {QStringLiteral("A"), number, name, row.value(2)});
               })
           && EXPORTQUEUETOFILE(QPK(), fileName);
}

// True means nothing went wrong, not that a row was added: key 0, a repeated key and a key without
// a row all give true.
bool TextExports::addOnce(QSet<qint64> &seen, qint64 key, const QString &sql, const QVariantList &values,
                          const std::function<void(QVariantList)> &add)
{
    if (key == 0 || seen.contains(key))
        return true;
    // Marked before the select runs, so a key whose statement fails warns once and is not tried
    // again. Later calls for it return true, which is why callers must hold on to the first false.
    seen.insert(key);
    platform::sql::Rows rows;
    if (!platform::ui::sqlGuard([&] { rows = m_db.select(sql, values); }, platform::ui::warning))
        return false;
    if (!rows.isEmpty())
        add(rows.rows.first());
    return true;
}

bool TextExports::addContractor(qint64 code)
{
    return addOnce(m_contractors, code,
                   QStringLiteral("SELECT %1 FROM KONTRAHENT WHERE KOD_KONTRAHENTA = ? AND ID_FIRMY = ? LIMIT 1").arg(kContractorColumns),
                   {code, m_firm}, [](QVariantList row) {
                       row[2] = USUN_ZNAKI_STERUJACE(row.value(2).toString());
                       append(QKH(), row);
                   });
}

bool TextExports::addEmployee(qint64 code)
{
    return addOnce(m_employees, code,
                   QStringLiteral("SELECT %1 FROM PRACOWNIK WHERE ID_FIRMY = ? AND KOD_PRACOWNIKA = ? LIMIT 1").arg(kEmployeeColumns),
                   {m_firm, code}, [](const QVariantList &row) { append(QPRAC(), employeeValues(row)); });
}

bool TextExports::addAsset(qint64 id)
{
    return addOnce(m_assets, id,
                   QStringLiteral("SELECT NRINWENT, TYP, NAZWA, DPRZYJ, DZAKUP, ID_MAJATEK FROM MAJATEK WHERE ID_MAJATEK = ? AND ID_FIRMY = ?"),
                   {id, m_firm}, [](QVariantList row) {
                       row[2] = USUN_ZNAKI_STERUJACE(row.value(2).toString());
                       append(QST(), row);
                   });
}

// Resolves the account to a card and adds that card to its queue. Answers are kept per account
// number, so an account used on 500 lines costs one server call.
bool TextExports::lookUpAccount(const QString &account)
{
    const QString number = clipped(account);
    // Numbers of up to three characters are taken to have no card and cost no call: "201" stops
    // here, "201-5" goes on.
    if (number.size() <= 3)
        return true;
    auto known = m_accounts.constFind(number);
    if (known == m_accounts.constEnd()) {
        // The server resolves the account to its card; an account it does not
        // know is told once and leads nowhere.
        Card card;
        platform::sql::Rows rows;
        if (platform::ui::sqlGuard([&] { rows = m_db.call(QStringLiteral("USTAL_NAZWE_KONTA"), {m_firm, m_year, number}); },
                                   platform::ui::warning)
            && !rows.isEmpty()) {
            card.id = rows.value(0, 0).toLongLong();
            const QString kind = rows.value(0, 1).toString().trimmed().toLower();
            card.kind = kind.isEmpty() ? QChar() : kind.at(0);
        }
        // Stored even when the call failed or found nothing. The empty kind then falls to the
        // default branch below, so an unresolved account neither asks the server again nor fails
        // the export.
        known = m_accounts.insert(number, card);
    }
    // The id is used differently by kind: for 'k' and 'p' it is matched against the contractor or
    // employee code, for 's' against ID_MAJATEK.
    switch (known->kind.unicode()) {
    case 'k':
        return addContractor(known->id);
    case 'p':
        return addEmployee(known->id);
    case 's':
        return addAsset(known->id);
    default:
        return true;
    }
}

bool TextExports::documents(const QString &folder)
{
    // The queues are shared and keep the records of earlier runs, so all seven are emptied here,
    // and the sets and the account cache with them. Clearing only one side would lose or repeat
    // cards.
    for (RecordQueue *queue : {&QND(), &QPD(), &QBT(), &QV(), &QKH(), &QPRAC(), &QST()})
        queue->clearRecords();
    m_contractors.clear();
    m_employees.clear();
    m_assets.clear();
    m_accounts.clear();
    // The order follows the placeholders of kMarked: user, browser, firm. The four selects below
    // share it, and each must give NAG_DOK the alias N for that text to fit.
    const QVariantList marks{m_user, fanvor::kDocumentsBrowser, m_firm};
    bool ok = true;
    // Once false, ok stays false. The step is an argument and so is run before ok is looked at,
    // which means later selects still run after a failure and can show their own warnings.
    auto keep = [&ok](bool step) { ok = step && ok; };

    RecordQueue &headers = QND();
    keep(selectInto(
        QND(),
        QStringLiteral("SELECT N.ID_NAG_DOK, N.KON_ID, N.NR_DOK_ORG, N.DATA_DOK_ORG, N.DATA_OPER_GOSP, N.DATA_WPLYWU, "
                       "(SELECT COALESCE(R.TERMIN_PLATNOSCI, 0) FROM ROZRACHUNEK R WHERE R.ID_NAG_DOK_F = N.ID_NAG_DOK "
                       "ORDER BY R.ID_ROZRACHUNKU LIMIT 1), N.OPIS_DOK, N.NR_DOK_KORYG, N.CZY_KOREKTA, TD.SYM_TYP_DOK_UZ, "
                       "P.KOD_PACZKI, N.DATA_KSIEG FROM NAG_DOK N INNER JOIN TYP_DOK TD ON TD.ID_TYP_DOK = N.ID_TYP_DOK "
                       "INNER JOIN PACZKA P ON P.ID_PACZKA = N.ID_PACZKA")
            + kMarked + QStringLiteral(" ORDER BY N.ID_NAG_DOK"),
        marks,
        [&](const QVariantList &row) {
            // Dates come from the server as integers and are formatted here. The due date tells
            // two cases apart: a settlement with no date yields 0 from COALESCE and is formatted,
            // while null means that no settlement row exists.
            auto date = [&row](int column) { return FORMAT_DATY(row.value(column).toInt()); };
            // A document without a settlement has "0" as its due date.
            const QString due = row.value(6).isNull() ? QStringLiteral("0") : date(6);
            append(headers, {row.value(0), row.value(1), row.value(2), date(3), date(4), date(5), due,
                                USUN_ZNAKI_STERUJACE(row.value(7).toString()), row.value(8), row.value(9), row.value(10),
                                row.value(11), date(12)});
            keep(addContractor(row.value(1).toLongLong()));
        }));

    RecordQueue &lines = QPD();
    keep(selectInto(QPD(),
                    QStringLiteral("SELECT L.ID_NAG_DOK, L.KONTO_MA, L.KONTO_WN, L.KWOTA_MA, L.KWOTA_WN, L.KWOTA_MA_W, L.KWOTA_WN_W, "
                                   "L.SYM_WALUTY_MA, L.SYM_WALUTY_WN, L.TRESC_POZ_DOK, L.ID_POZ_DOK FROM POZ_DOK L "
                                   "INNER JOIN NAG_DOK N ON N.ID_NAG_DOK = L.ID_NAG_DOK")
                        + kMarked + QStringLiteral(" ORDER BY L.ID_NAG_DOK, L.ID_POZ_DOK"),
                    marks, [&](const QVariantList &line) {
                        // A copy, because the row is const here. Both accounts of the line, credit
                        // and debit, are looked up, and each may add a card.
                        QVariantList row = line;
                        row[9] = USUN_ZNAKI_STERUJACE(row.value(9).toString());
                        append(lines, row);
                        keep(lookUpAccount(row.value(1).toString()));
                        keep(lookUpAccount(row.value(2).toString()));
                    }));

    RecordQueue &budget = QBT();
    keep(selectInto(QBT(),
                    QStringLiteral("SELECT B.ID_POZ_DOK, B.BT_KLASYFIKACJA, B.KWOTA, B.TYP, B.RODZAJ_WY, B.RODZAJ_K, B.RODZAJ_Z, "
                                   "B.RODZAJ_D, B.RODZAJ_WP, B.RODZAJ_X FROM BT_DANE B INNER JOIN POZ_DOK L ON L.ID_POZ_DOK = B.ID_POZ_DOK "
                                   "INNER JOIN NAG_DOK N ON N.ID_NAG_DOK = L.ID_NAG_DOK")
                        + kMarked + QStringLiteral(" ORDER BY L.ID_NAG_DOK, B.ID_POZ_DOK, B.ID_BT_DANE"),
                    marks, [&](const QVariantList &line) {
                        QVariantList row = line;
                        row[3] = row.value(3).toString().left(1);
                        append(budget, row);
                    }));

    RecordQueue &vat = QV();
    keep(selectInto(
        QV(),
        QStringLiteral("SELECT S.NAZWA, V.ID_NAG_DOK, V.TYP_REJESTRU, V.ID_GRUPY, V.ID_KONTR, V.NAZWA, V.ADRES, V.NIP, V.KW_NETTO, "
                       "V.KW_BRUTTO, V.KW_PODATKU, V.DATA_OKRESU, V.ID_VAT_GRUPY_ZNACZNIK, V.CECHA1, V.CECHA2, V.CECHA3, V.CECHA4, "
                       "V.KW_NETTO_W, V.KW_BRUTTO_W, V.KW_PODATKU_W, V.SYM_WALUTY FROM VAT V "
                       "INNER JOIN VAT_STAWKI S ON S.ID_STAWKI = V.ID_STAWKI INNER JOIN NAG_DOK N ON N.ID_NAG_DOK = V.ID_NAG_DOK")
            + kMarked + QStringLiteral(" ORDER BY V.ID_NAG_DOK, V.ID_VAT"),
        marks, [&](const QVariantList &row) {
            int year = 0, month = 0, dayOfMonth = 0;
            // The period date is split into month and year, two fixed zeros follow, then column 12
            // and columns 13 to 20. The 21 selected columns thus become 11 + 5 + 8 = 24 fields; a
            // change to the select must keep these cuts in step.
            platform::text::Date::split(row.value(11).toInt(), &year, &month, &dayOfMonth);
            append(vat, QVariantList(row.mid(0, 11)) + QVariantList{month, year, 0, 0, row.value(12)} + row.mid(13, 8));
        }));

    // Nothing has been written up to this point, so a failed select leaves the folder as it was.
    if (!ok)
        return false;

    const QList<RecordQueue *> queues{&QND(), &QPD(), &QBT(), &QV(), &QKH(), &QPRAC(), &QST()};
    QList<std::pair<QString, FileWriter>> files;
    // The queue pointer is captured by value, since the writer runs later, inside writeFileSet,
    // when the loop variable is gone.
    for (int i = 0; i < queues.size(); ++i)
        files.append({documentFiles().at(i), [queue = queues.at(i)](const QString &path) { return EXPORTQUEUETOFILE(*queue, path); }});
    return writeFileSet(folder, files);
}

bool isBuiltInTextExport(const QString &code)
{
    for (const QString &known : {kContractors, kEmployees, kFixedAssets, kChartOfAccounts, kDocuments})
        if (code == known)
            return true;
    return false;
}

bool runBuiltInTextExport(const QString &code, QString &fileName)
{
    if (!isBuiltInTextExport(code))
        return false;
    Database *db = Database::current();
    if (!db)
        return false;
    // A new object for each run, bound to the firm, year and user that are signed in at this
    // moment.
    TextExports exports(*db, vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE, vessa::DANE_ID_UZYTKOWNIKA_NR);

    if (code == kDocuments) {
        // The user marks the documents first; a result of 0 or less ends the run before a folder
        // is asked for.
        if (fanvor::DOKUMENTY_PRZEG(QStringLiteral("1")) <= 0)
            return false;
        const QString folder = platform::ui::directoryName(QStringLiteral("Wybierz katalog plików"), fileName);
        if (folder.isEmpty())
            return false;
        // Set as soon as the folder is chosen, so the caller gets the choice back even when the
        // export then fails.
        fileName = folder;
        bool written = false;
        {
            // The inner block ends the note's lifetime before the closing message is shown.
            BusyNote busy(QStringLiteral("Proszę czekać..."));
            written = exports.documents(folder);
        }
        if (written)
            platform::ui::information(documentsSummary(folder));
        return written;
    }

    const QString file = platform::ui::saveFileName(QStringLiteral("Zapisz plik"), fileName, QString::fromUtf8(kTextFileFilter));
    if (file.isEmpty())
        return false;
    fileName = file;
    const FileExport exportsOfFiles[] = {
        {kContractors, &TextExports::contractors, QKH, "kontrahenta", "kontrahentów", "kontrahentów"},
        {kEmployees, &TextExports::employees, QPRAC, "pracownika", "pracowników", "pracowników"},
        {kFixedAssets, &TextExports::fixedAssets, QST, "środek trwały", "środki trwałe", "środków trwałych"},
        {kChartOfAccounts, &TextExports::chartOfAccounts, QPK, "konto", "konta", "kont"},
    };
    for (const FileExport &e : exportsOfFiles) {
        if (code != e.code)
            continue;
        bool written = false;
        {
            BusyNote busy(QStringLiteral("Proszę czekać..."));
            // Calls the member function chosen by the table entry on this run's object.
            written = (exports.*e.write)(file);
        }
        if (written)
            platform::ui::information(fileSummary(e, file));
        return written;
    }
    return false;
}

} // namespace lusor1
