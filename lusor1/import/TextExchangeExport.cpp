/*
 * Fills in-memory record queues from SELECTs and writes them out as text files. The master-data
 * exports go through writeOne(), which handles one queue and one file. documents() fills nine
 * queues in one guarded block and passes a writer for each to writeFileSet(); while headers and
 * postings are read, the contractors, employees and assets they lead to are queued as well. The
 * queues are shared by the whole process, so an export clears what it fills before it starts.
 * SELECT columns must stand in the order of the layout's fields, because append() pairs them by
 * position.
 */
#include "TextExchangeExport.h"

#include "TextExchangeRecords.h"

#include "lusor1/common/QueueFiles.h"
#include "lusor1/common/TextUtilities.h"

#include "product/fanvor/Fanvor.h"
#include "product/ormit/Ormit.h"

#include "platform/runtime/Queue.h"
#include "platform/sql/Database.h"
#include "platform/sql/SqlError.h"
#include "platform/text/Date.h"
#include "platform/text/Decimal.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"


namespace lusor1 {

using namespace textexchange;
using ormit::USUN_ZNAKI_STERUJACE;
using platform::sql::Database;
using platform::sql::SqlError;
using platform::text::Decimal;

namespace {


// The order is that of the fields in contractorLayout(). addContractor() also relies on
// NAZWA_PELNA being column 2.
const QString kContractorColumns = QStringLiteral(
    "SYM_KRAJU, NAZWA, NAZWA_PELNA, ODBIORCA, DOSTAWCA, NIP, REGON, PLATNIK_VAT, KOD_KONTRAHENTA, KOD_POCZTOWY, MIEJSCOWOSC, "
    "ULICA_LOKAL, ADRES_WWW");
// PLEC becomes the flag: 1 for a man, 0 otherwise (also when empty).
const QString kEmployeeColumns = QStringLiteral(
    "KOD_PRACOWNIKA, NAZWISKO, NAZWISKO_RODOWE, IMIE_1, IMIE_2, IMIE_OJCA, IMIE_MATKI, MIEJSCE_URODZ, DATA_URODZENIA, "
    "CASE WHEN PLEC = 'Mężczyzna' THEN 1 ELSE 0 END, PESEL, NIP, DOWOD, WYDANY, DATA_WYDANIA, NR_EWIDENCYJNY");

// The documents the user marked in the documents browser, of the firm.
const QString kMarked = QStringLiteral(
    " INNER JOIN ZAZNACZENIE Z ON Z.ID_ELEMENTU = N.ID_NAG_DOK AND Z.ID_UZYTKOWNIKA = ? AND Z.ID_BROWSERA = ? WHERE N.ID_FIRMY = ?");
// The lines of the marked documents, for the tables kept per line (alias L).
const QString kMarkedLines = QStringLiteral(" INNER JOIN POZ_DOK L ON L.ID_POZ_DOK = %1.ID_POZ_DOK "
                                            "INNER JOIN NAG_DOK N ON N.ID_NAG_DOK = L.ID_NAG_DOK")
                             + kMarked;

QString dateText(const QVariant &day) { return FORMAT_DATY(day.toInt()); }

} // namespace

// The comparison is case-sensitive, so "plan.txt" stays as it is while "plan.TXT" becomes
// "plan.TXT.txt".
QString withTextExtension(const QString &name)
{
    const QString name_ = clipped(name);
    return name_.endsWith(QLatin1String(".txt"), Qt::CaseSensitive) ? name_ : name_ + QStringLiteral(".txt");
}

const QStringList &TextExchangeExport::documentFiles()
{
    // The order must match the queue list in documents(), which pairs the two by index: entry 0,
    // nag_dok.txt, belongs to QND and entry 8, mpk.txt, to QMPK. The chart of accounts is left
    // out, since its layout has no file name.
    static const QStringList files = [] {
        QStringList names;
        for (const RecordLayout *layout : {&headerLayout(), &postingLayout(), &budgetLayout(), &cardCodeLayout(), &vatLayout(),
                                           &contractorLayout(), &employeeLayout(), &assetLayout(), &costCentreLayout()})
            names << layout->fileName;
        return names;
    }();
    return files;
}

TextExchangeExport::TextExchangeExport(Database &db, int firm, int year, int user)
    : m_db(db), m_firm(firm), m_year(year), m_user(user)
{
}

// The result is taken into a local before the first callback, so perRow may run statements of its
// own, as the rows of headers and postings do.
void TextExchangeExport::select(const QString &sql, const QVariantList &values, const std::function<void(const Row &)> &perRow)
{
    const auto rows = m_db.select(sql, values);
    for (const Row &row : rows.rows)
        perRow(row);
}

// A failed fill returns before the export, so the target file is not touched. The records queued
// up to then stay in the queue until the next export clears it.
bool TextExchangeExport::writeOne(RecordQueue &queue, const QString &file, const std::function<void()> &fill)
{
    queue.clearRecords();
    if (!platform::ui::sqlGuard(
            [&] {
                fill();
            },
            platform::ui::warning))
        return false;
    return EXPORTQUEUETOFILE(queue, file);
}

bool TextExchangeExport::chartOfAccounts(const QString &file)
{
    return writeOne(QPK(), file, [&] {
        select(QStringLiteral("SELECT KS.NR_KONTA_SYN, WK.NR_KONTA, WK.NAZWA_KONTA, WK.SYMBOL_KARTOTEKI, KS.TYP_KONTA, KS.CZY_ROZRACH, "
                              "KS.CZY_WIELOLETNIE, KS.CZY_WALUTOWE, KS.CZY_ZEROWE_SALDO, KS.CZY_DWUSALDOWE, KS.CZY_MPK, WK.POZIOM_ANAL "
                              "FROM WARTOSCI_KONT WK INNER JOIN KONTA_SYNT KS ON KS.NR_KONTA_SYN = WK.NR_KONTA_SYN "
                              "AND KS.ID_LATA_OBROT = ? AND KS.ID_FIRMY = ? WHERE WK.ID_LATA_OBROT = ? AND WK.ID_FIRMY = ? "
                              "ORDER BY WK.NR_KONTA_SYN, WK.POZIOM_ANAL, WK.NR_KONTA"),
               {m_year, m_firm, m_year, m_firm}, [](const Row &row) {
                   // Both branches rely on the field order of chartLayout(). The null QVariant
                   // holds the place of the card symbol, so that the type and flags land in their
                   // own fields. An analytic account passes 4 of the 11 values; its type stays
                   // empty and its flags stay "0".
                   if (row.value(11).toInt() == 1) // synthetic: its type and flags, no card
                       append(QPK(), {QStringLiteral("S"), row[1], row[2], QVariant(), row[4], row[5], row[6], row[7], row[8],
                                      row[9], row[10]});
                   else
                       append(QPK(), {QStringLiteral("A"), row[1], row[2], row[3]});
               });
    });
}

bool TextExchangeExport::contractors(const QString &file)
{
    return writeOne(QKH(), file, [&] {
        // The ID after the code settles the order of contractors that share a code, so repeated
        // exports list them alike.
        select(QStringLiteral("SELECT %1 FROM KONTRAHENT WHERE ID_FIRMY = ? ORDER BY KOD_KONTRAHENTA, ID_KONTRAHENTA").arg(kContractorColumns),
               {m_firm}, [](const Row &row) { append(QKH(), row); });
    });
}

bool TextExchangeExport::employees(const QString &file)
{
    return writeOne(QPRAC(), file, [&] {
        select(QStringLiteral("SELECT %1 FROM PRACOWNIK WHERE ID_FIRMY = ? ORDER BY KOD_PRACOWNIKA, ID_PRACOWNIKA").arg(kEmployeeColumns),
               {m_firm}, [](const Row &row) { append(QPRAC(), row); });
    });
}

bool TextExchangeExport::fixedAssets(const QString &file)
{
    // addAsset() skips IDs already in this set, so IDs left from an earlier export by the same
    // object would be missing from the file.
    m_assets.clear();
    return writeOne(QST(), file, [&] {
        select(QStringLiteral("SELECT ID_MAJATEK FROM MAJATEK WHERE ID_FIRMY = ? ORDER BY ID_MAJATEK"), {m_firm},
               [&](const Row &row) { addAsset(row.value(0).toLongLong()); });
    });
}

void TextExchangeExport::addContractor(qint64 code)
{
    // Code 0, which a NULL column also converts to, means no contractor. The code is remembered
    // before the query, so one without a record is not looked up again. Where several records
    // share the code, the one with the lowest ID is taken.
    if (code == 0 || m_contractors.contains(code))
        return;
    m_contractors.insert(code);
    select(QStringLiteral("SELECT %1 FROM KONTRAHENT WHERE KOD_KONTRAHENTA = ? AND ID_FIRMY = ? ORDER BY ID_KONTRAHENTA LIMIT 1")
               .arg(kContractorColumns),
           {code, m_firm}, [](Row row) {
               row[2] = USUN_ZNAKI_STERUJACE(row.value(2).toString());
               append(QKH(), row);
           });
}

void TextExchangeExport::addEmployee(qint64 code)
{
    if (code == 0 || m_employees.contains(code))
        return;
    m_employees.insert(code);
    // The values are bound as firm, then code, the reverse of addContractor(); both columns are
    // numeric, so a swap would not show as an error.
    select(QStringLiteral("SELECT %1 FROM PRACOWNIK WHERE ID_FIRMY = ? AND KOD_PRACOWNIKA = ? ORDER BY ID_PRACOWNIKA LIMIT 1")
               .arg(kEmployeeColumns),
           {m_firm, code}, [](const Row &row) { append(QPRAC(), row); });
}

void TextExchangeExport::addAsset(qint64 id)
{
    if (id == 0 || m_assets.contains(id))
        return;
    m_assets.insert(id);
    // Looked up by the record ID, not by the inventory number; the same ID goes out as the last
    // field, IDENTYFIKATOR.
    select(QStringLiteral("SELECT NRINWENT, TYP, NAZWA, DPRZYJ, DZAKUP, ID_MAJATEK FROM MAJATEK WHERE ID_MAJATEK = ? AND ID_FIRMY = ?"),
           {id, m_firm}, [](Row row) {
               row[2] = USUN_ZNAKI_STERUJACE(row.value(2).toString());
               append(QST(), row);
           });
}

void TextExchangeExport::lookUpAccount(const QString &account)
{
    const QString number = clipped(account);
    // Numbers of up to three characters lead to no card: "201" stops here, "201-15" goes on.
    if (number.size() <= 3)
        return;
    auto known = m_accounts.constFind(number);
    // Accounts repeat across posting lines, so the answer is kept under the clipped number and the
    // procedure is called once for each number in a run.
    if (known == m_accounts.constEnd()) {
        // An account the server cannot resolve is told once and leads nowhere.
        std::pair<QChar, qint64> card{QChar(), 0};
        // The guard's result is ignored on purpose of the flow: a failure is shown here and does
        // not reach the guard in documents(), so the export goes on and the empty card is stored.
        platform::ui::sqlGuard(
            [&] {
                const auto rows = m_db.call(QStringLiteral("USTAL_NAZWE_KONTA"), {m_firm, m_year, number});
                if (rows.isEmpty())
                    platform::ui::warning(QStringLiteral("Nie ustalono kartoteki konta %1.").arg(number));
                else if (const QString kind = rows.value(0, 1).toString().trimmed().toLower(); !kind.isEmpty())
                    card = {kind.at(0), rows.value(0, 0).toLongLong()};
            },
            platform::ui::warning);
        known = m_accounts.insert(number, card);
    }
    // The letter is the first of the kind returned by the procedure, in lower case; the number
    // beside it is a code for 'k' and 'p' but a record ID for 's'. An unresolved account has a
    // null character and falls to the default.
    switch (known->first.unicode()) {
    case 'k': addContractor(known->second); break;
    case 'p': addEmployee(known->second); break;
    case 's': addAsset(known->second); break;
    default: break;
    }
}

bool TextExchangeExport::documents(const QString &folder)
{
    const QList<RecordQueue *> queues{&QND(), &QPD(), &QBT(), &QBTW(), &QV(), &QKH(), &QPRAC(), &QST(), &QMPK()};
    for (RecordQueue *queue : queues)
        queue->clearRecords();
    // These sets must be emptied together with the queues: a contractor still remembered from the
    // last run would be skipped although QKH no longer holds it.
    m_contractors.clear();
    m_employees.clear();
    m_assets.clear();
    m_accounts.clear();
    // The order follows the placeholders of kMarked: user, browser, firm. kMarkedLines ends in
    // kMarked, so the same three values serve the six statements below, which must not gain a
    // placeholder of their own.
    const QVariantList marks{m_user, fanvor::kDocumentsBrowser, m_firm};
    if (!platform::ui::sqlGuard(
            [&] {
                // The subquery gives the due date of the document's first settlement. NULL
                // therefore means that there is no settlement, while a settlement without a date
                // gives 0 and goes through dateText().
                select(QStringLiteral("SELECT N.ID_NAG_DOK, N.KON_ID, N.NR_DOK_ORG, N.DATA_DOK_ORG, N.DATA_OPER_GOSP, N.DATA_WPLYWU, "
                                      "(SELECT COALESCE(R.TERMIN_PLATNOSCI, 0) FROM ROZRACHUNEK R WHERE R.ID_NAG_DOK_F = N.ID_NAG_DOK "
                                      "ORDER BY R.ID_ROZRACHUNKU LIMIT 1), N.OPIS_DOK, N.NR_DOK_KORYG, N.CZY_KOREKTA, TD.SYM_TYP_DOK_UZ, "
                                      "P.KOD_PACZKI, N.DATA_KSIEG FROM NAG_DOK N INNER JOIN TYP_DOK TD ON TD.ID_TYP_DOK = N.ID_TYP_DOK "
                                      "INNER JOIN PACZKA P ON P.ID_PACZKA = N.ID_PACZKA")
                           + kMarked + QStringLiteral(" ORDER BY N.ID_NAG_DOK"),
                       marks, [&](const Row &row) {
                           // A document without a settlement has "0" as its due date.
                           const QString due = row.value(6).isNull() ? QStringLiteral("0") : dateText(row.value(6));
                           append(QND(), {row[0], row[1], row[2], dateText(row[3]), dateText(row[4]), dateText(row[5]), due,
                                          USUN_ZNAKI_STERUJACE(row.value(7).toString()), row[8], row[9], row[10], row[11],
                                          dateText(row[12])});
                           // Headers come first, so contractors named in them precede those found
                           // through posting accounts in kontrah.txt.
                           addContractor(row.value(1).toLongLong());
                       });

                select(QStringLiteral("SELECT L.ID_NAG_DOK, L.KONTO_MA, L.KONTO_WN, L.KWOTA_MA, L.KWOTA_WN, L.KWOTA_MA_W, L.KWOTA_WN_W, "
                                      "L.SYM_WALUTY_MA, L.SYM_WALUTY_WN, L.TRESC_POZ_DOK, L.ID_POZ_DOK FROM POZ_DOK L "
                                      "INNER JOIN NAG_DOK N ON N.ID_NAG_DOK = L.ID_NAG_DOK")
                           + kMarked + QStringLiteral(" ORDER BY L.ID_NAG_DOK, L.ID_POZ_DOK"),
                       marks, [&](Row row) {
                           row[9] = USUN_ZNAKI_STERUJACE(row.value(9).toString());
                           append(QPD(), row);
                           // KONTO_MA is looked up before KONTO_WN, which fixes the order in which
                           // new cards are queued.
                           lookUpAccount(row.value(1).toString());
                           lookUpAccount(row.value(2).toString());
                       });

                // The %1 of kMarkedLines takes the alias of the table kept per line. ID_POZ_DOK
                // ties these records to IDPOZ in poz_dok.txt, and the sort follows the order of
                // the postings.
                select(QStringLiteral("SELECT D.ID_POZ_DOK, D.STRONA, D.KWOTA, fn_xv_GetMpk_DrzewoId_Kod(D.DRZEWO_ZBIOR_ID, '|', 0), "
                                      "COALESCE(W1.KOD, ''), COALESCE(W2.KOD, ''), COALESCE(W3.KOD, ''), COALESCE(W4.KOD, ''), "
                                      "COALESCE(W5.KOD, '') FROM MPK_DANE D "
                                      "LEFT JOIN MPK_SLOWNIK_WSKAZNIK W1 ON W1.ID_MPK_SLOWNIK_WSKAZNIK = D.WSKAZNIK_1_ID "
                                      "LEFT JOIN MPK_SLOWNIK_WSKAZNIK W2 ON W2.ID_MPK_SLOWNIK_WSKAZNIK = D.WSKAZNIK_2_ID "
                                      "LEFT JOIN MPK_SLOWNIK_WSKAZNIK W3 ON W3.ID_MPK_SLOWNIK_WSKAZNIK = D.WSKAZNIK_3_ID "
                                      "LEFT JOIN MPK_SLOWNIK_WSKAZNIK W4 ON W4.ID_MPK_SLOWNIK_WSKAZNIK = D.WSKAZNIK_4_ID "
                                      "LEFT JOIN MPK_SLOWNIK_WSKAZNIK W5 ON W5.ID_MPK_SLOWNIK_WSKAZNIK = D.WSKAZNIK_5_ID")
                           + kMarkedLines.arg(QStringLiteral("D")) + QStringLiteral(" ORDER BY L.ID_NAG_DOK, D.ID_POZ_DOK, D.ID_MPK_DANE"),
                       marks, [](const Row &row) { append(QMPK(), row); });

                select(QStringLiteral("SELECT B.ID_POZ_DOK, B.BT_KLASYFIKACJA, B.KWOTA, B.TYP, B.RODZAJ_WY, B.RODZAJ_K, B.RODZAJ_Z, "
                                      "B.RODZAJ_D, B.RODZAJ_WP, B.RODZAJ_X FROM BT_DANE B")
                           + kMarkedLines.arg(QStringLiteral("B")) + QStringLiteral(" ORDER BY L.ID_NAG_DOK, B.ID_POZ_DOK, B.ID_BT_DANE"),
                       marks, [](const Row &row) { append(QBT(), row); });

                select(QStringLiteral("SELECT V.ID_POZ_DOK, V.KOD_KARTOTEKI, V.SYMBOL_KARTOTEKI FROM KARTOTEKA_UZYTKOWNIKA_DANE_VIEW V")
                           + kMarkedLines.arg(QStringLiteral("V")) + QStringLiteral(" ORDER BY L.ID_NAG_DOK, V.ID_POZ_DOK"),
                       marks, [](const Row &row) { append(QBTW(), row); });

                select(QStringLiteral("SELECT S.NAZWA, V.ID_NAG_DOK, V.TYP_REJESTRU, V.ID_GRUPY, V.ID_KONTR, V.NAZWA, V.ADRES, V.NIP, "
                                      "V.KW_NETTO, V.KW_BRUTTO, V.KW_PODATKU, V.DATA_OKRESU, V.ID_VAT_GRUPY_ZNACZNIK, V.CECHA1, V.CECHA2, "
                                      "V.CECHA3, V.CECHA4, V.KW_NETTO_W, V.KW_BRUTTO_W, V.KW_PODATKU_W, V.SYM_WALUTY, V.KW_NABYCIA, "
                                      "V.MARZA, V.ODLICZENIE, V.OPIS FROM VAT V INNER JOIN VAT_STAWKI S ON S.ID_STAWKI = V.ID_STAWKI "
                                      "INNER JOIN NAG_DOK N ON N.ID_NAG_DOK = V.ID_NAG_DOK")
                           + kMarked + QStringLiteral(" ORDER BY V.ID_NAG_DOK, V.ID_VAT"),
                       marks, [](const Row &row) {
                           // The period date becomes two fields, month and year, so the row is
                           // rebuilt: columns 0 to 10 are kept, then come month, year, two zeros
                           // and column 12, then columns 13 to 24. That makes 11 + 5 + 12 = 28
                           // values, one for each field of vatLayout().
                           int year = 0, month = 0, day = 0;
                           platform::text::Date::split(row.value(11).toInt(), &year, &month, &day);
                           append(QV(), row.mid(0, 11) + QVariantList{month, year, 0, 0, row[12]} + row.mid(13, 12));
                       });
            },
            platform::ui::warning))
        return false;

    QList<std::pair<QString, FileWriter>> files;
    // The queue pointer is captured by value, because the writers are called after the loop has
    // ended.
    for (int i = 0; i < queues.size(); ++i)
        files.append({documentFiles().at(i), [queue = queues.at(i)](const QString &path) { return EXPORTQUEUETOFILE(*queue, path); }});
    return writeFileSet(folder, files);
}

} // namespace lusor1
