// QJ_SprDokument: the checks of one staged document before its transfer into
// the ledger; QJ_SPR_DOKUMENTY runs them over a whole transaction. Each finding is a "LUSOR" message of the user: the document's
// number, the text, the severity and the staged document's id.
#include "ContractorMatching.h"
#include "server/Procedures.h"
#include "server/posting/VatGroupRule.h"

#include "platform/text/Date.h"
#include "platform/text/Decimal.h"

#include <algorithm>

namespace server {

namespace {

using platform::sql::Database;
using platform::text::Date;
using platform::text::Decimal;

// The severity is stored as this very text in KOMUNIKAT.TEKST6. It does not steal control of the
// run: after an error the remaining checks still go on, so one run lists all findings of a
// document.
const QString kError = QStringLiteral("Błąd");
const QString kWarning = QStringLiteral("Ostrzeżenie");

QString amount(const QVariant &value) { return Decimal::fromVariant(value).format(2); }

// A finding before it is stored. The document's number and id are the same for the whole list, so
// checkAndRecord adds them when it writes the messages.
struct Finding {
    QString severity;
    // Ready for the user, with the values filled in; cut to 1000 characters when stored.
    QString text;
};

// The staged document as the checks read it.
struct Staged {
    // The document's original number, shown as the first text of each message.
    QString number;
    QString typeCode;
    // Kept as a variant, like the period and the contractor, so that a null can be told from a
    // number; a null journal is an error in itself.
    QVariant journal;
    // A day number, compared directly with the limits of the year. Null skips the period check.
    QVariant period;
    // The contractor's code, not a row id; null and 0 both mean that the document has none.
    QVariant contractor;
    // The document's id in its source, unique only together with the source and the type below;
    // null or 0 skips the check for an earlier posting.
    QVariant noxId;
    QString noxType;
    qint64 source = 0;
    int context = 0; // of the transaction
};

// Turns a day number into month and year, the month padded to two digits: a day in May 2004 gives
// "05-2004", the form the era messages use for their boundary.
QString monthOf(int day)
{
    int y = 0, m = 0, dd = 0;
    Date::split(day, &y, &m, &dd);
    return QStringLiteral("%1-%2").arg(m, 2, 10, QLatin1Char('0')).arg(y);
}

// Used both for the register of a VAT row and for the type of its group. A letter outside the four
// listed here and below belongs to neither side, and the side test then stays silent.
bool salesSide(const QString &registerType) { return registerType == QLatin1String("S") || registerType == QLatin1String("D"); }
bool purchaseSide(const QString &registerType) { return registerType == QLatin1String("Z") || registerType == QLatin1String("N"); }

// The VAT rows as the VAT-7 will count them: each needs a group of the
// dictionary, of the set of its period (the return's era test), of its
// register's side, and a tax that its rate gives from the net.
void checkVatRows(Database &db, qint64 document, const QVariant &documentPeriod, QList<Finding> &findings)
{
    // The left joins keep rows whose group or rate is missing from the dictionaries, which are the
    // ones to report. The group id is read twice: from the row (column 0) and from the dictionary
    // (column 1), so that "no group" and "unknown group" can be told apart.
    const auto rows = db.select(QStringLiteral("SELECT V.ID_GRUPY, G.ID_GRUPY, G.TYP, G.SKROT, V.TYP_REJESTRU, V.DATA_OKRESU, V.KW_NETTO, "
                                               "V.KW_PODATKU, S.NAZWA, S.WARTOSC FROM QJ_VAT V LEFT JOIN VAT_GRUPY G ON G.ID_GRUPY = V.ID_GRUPY "
                                               "LEFT JOIN VAT_STAWKI S ON S.ID_STAWKI = V.ID_STAWKI WHERE V.ID_NAG_DOK = ? ORDER BY V.ID_VAT"),
                                {document});
    for (const auto &row : rows.rows) {
        const QString rate = row[8].isNull() ? QStringLiteral("?") : row[8].toString().trimmed();
        // Net and tax are brought to whole grosze first, so the comparison below works on the
        // amounts the message prints.
        const Decimal net = Decimal::fromVariant(row[6]).rounded(2);
        const Decimal tax = Decimal::fromVariant(row[7]).rounded(2);
        const QString registerType = row[4].toString().trimmed();
        if (row[0].isNull() || row[0].toLongLong() == 0) {
            findings << Finding{kWarning, QStringLiteral("Zapis rejestru VAT (stawka %1, netto %2) nie ma grupy VAT: deklaracja VAT-7 go pominie.")
                                              .arg(rate, net.format(2))};
        } else if (row[1].isNull()) {
            findings << Finding{kWarning, QStringLiteral("Grupa VAT %1 zapisu rejestru VAT (stawka %2, netto %3) nie istnieje w słowniku grup VAT.")
                                              .arg(row[0].toString(), rate, net.format(2))};
        } else {
            // The era and side tests need the dictionary's row, so they run only in this branch.
            // The rate test after it runs for each row, with or without a group.
            const int group = row[1].toInt();
            const QString named = QStringLiteral("%1 „%2”").arg(group).arg(row[3].toString().trimmed());
            // The row's own period comes first; a null, 0 or -1 there falls back to the document's
            // period. If that is not positive either, the era cannot be told and its test is
            // skipped.
            const int period = row[5].toInt() > 0 ? row[5].toInt() : documentPeriod.toInt();
            if (period > 0) {
                // Group ids below 100 belong to periods up to the boundary, ids from 100 to later
                // ones. Group 99 in a later period is reported, and so is group 100 in an earlier
                // one; the boundary day itself still counts as the old era.
                const bool newEra = period > server::posting::kVatGroupEraAfter;
                if (newEra && group < 100)
                    findings << Finding{kWarning, QStringLiteral("Grupa VAT %1 dotyczy okresów przed 05-2004, a zapis rejestru VAT należy do "
                                                                 "okresu %2: deklaracja VAT-7 go pominie.")
                                                      .arg(named, monthOf(period))};
                else if (!newEra && group >= 100)
                    findings << Finding{kWarning, QStringLiteral("Grupa VAT %1 dotyczy okresów od 05-2004, a zapis rejestru VAT należy do "
                                                                 "okresu %2: deklaracja VAT-7 go pominie.")
                                                      .arg(named, monthOf(period))};
            }
            // Only a clear contradiction is reported, a purchase register with a sales group or
            // the reverse.
            const QString groupType = row[2].toString().trimmed();
            if (purchaseSide(registerType) && salesSide(groupType))
                findings << Finding{kWarning, QStringLiteral("Grupa sprzedaży %1 na zapisie rejestru zakupu (%2).").arg(named, registerType)};
            else if (salesSide(registerType) && purchaseSide(groupType))
                findings << Finding{kWarning, QStringLiteral("Grupa zakupu %1 na zapisie rejestru sprzedaży (%2).").arg(named, registerType)};
        }
        // The rate "--" carries any tax (reverse charge); an unknown rate has no value to test.
        if (!row[9].isNull() && rate != QLatin1String("--")) {
            // The rate is a percentage: a net of 1000.00 at 23 gives an expected tax of 230.00.
            const Decimal expected = (net * Decimal::fromVariant(row[9])).divided(Decimal(100), 2);
            // Rounding of the lines summed into the row: two grosze, or a tenth of a per mille of a larger net.
            const Decimal allowed = std::max(Decimal::fromUnits(2, 2), (net.abs() * Decimal::fromUnits(1, 4)).rounded(2));
            // For that net the allowance is the larger of 0.02 and 0.10, so 230.10 passes and
            // 230.11 is reported. Up to a net of 200.00 the two grosze decide. Absolute values
            // make the test work alike for negative rows.
            if ((tax - expected).abs() > allowed)
                findings << Finding{kWarning, QStringLiteral("Kwota VAT %1 nie odpowiada stawce %2 od netto %3 (powinno być %4).")
                                                  .arg(tax.format(2), rate, net.format(2), expected.format(2))};
        }
    }
}

// Runs the numbered checks one after another and collects what they find, without writing anything
// and without stopping at the first error. The order of the checks is the order in which the
// messages are later stored. Firm and year come from the caller, not from the staged document.
QList<Finding> checkDocument(Database &db, qint64 firm, qint64 document, qint64 year, const Staged &d)
{
    QList<Finding> findings;
    // 1, 2: the postings balance to the grosz and there are some.
    const auto sums = db.select(QStringLiteral("SELECT COUNT(*), COALESCE(SUM(KWOTA_WN), 0), COALESCE(SUM(KWOTA_MA), 0) FROM QJ_POZ_DOK "
                                               "WHERE ID_NAG_DOK = ?"),
                                {document});
    // Rounding both sums keeps a remainder below a grosz from counting as a difference: 100.004
    // against 100.00 balances.
    const Decimal debit = Decimal::fromVariant(sums.value(0, 1)).rounded(2);
    const Decimal credit = Decimal::fromVariant(sums.value(0, 2)).rounded(2);
    // The count has to be tested first: without postings both sums are 0 and the document would
    // pass as balanced.
    if (sums.value(0, 0).toInt() == 0)
        findings << Finding{kError, QStringLiteral("Dokument nie ma pozycji dekretu.")};
    else if (debit != credit)
        findings << Finding{kError, QStringLiteral("Dokument nie bilansuje się: Dt %1, Ct %2, różnica %3.")
                                        .arg(debit.format(2), credit.format(2), (debit - credit).format(2))};
    // 3, 4: the ledger's document type and journal.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM TYP_DOK WHERE ID_FIRMY = ? AND SYM_TYP_DOK_UZ = ? AND COALESCE(CZY_AKTYWNY, 1) = 1"),
                  {firm, d.typeCode})
            .toInt()
        == 0)
        findings << Finding{kError, QStringLiteral("Typ dokumentu „%1” nie istnieje w firmie lub jest nieaktywny.").arg(d.typeCode)};
    // The journal must be of this very firm and year. A null activity flag counts as active, as it
    // does for the document type above.
    if (d.journal.isNull()
        || db.scalar(QStringLiteral("SELECT COUNT(*) FROM PACZKA WHERE ID_PACZKA = ? AND ID_FIRMY = ? AND ID_LATA_OBROT = ? "
                                    "AND COALESCE(CZY_AKTYWNA, 1) = 1"),
                     {d.journal, firm, year})
                   .toInt()
               == 0)
        findings << Finding{kError, QStringLiteral("Dziennik dokumentu nie istnieje w roku obrotowym firmy lub jest nieaktywny.")};
    // 5, 6: accounts of the chart, and amounts and accounts in pairs.
    const auto lines = db.select(QStringLiteral("SELECT P.KONTO_WN, P.KWOTA_WN, P.KONTO_MA, P.KWOTA_MA, "
                                                "(SELECT COUNT(*) FROM WARTOSCI_KONT K WHERE K.ID_FIRMY = ? AND K.ID_LATA_OBROT = ? AND K.NR_KONTA = P.KONTO_WN), "
                                                "(SELECT COUNT(*) FROM WARTOSCI_KONT K WHERE K.ID_FIRMY = ? AND K.ID_LATA_OBROT = ? AND K.NR_KONTA = P.KONTO_MA) "
                                                "FROM QJ_POZ_DOK P WHERE P.ID_NAG_DOK = ? ORDER BY P.ID_POZ_DOK"),
                                 {firm, year, firm, year, document});
    for (const auto &line : lines.rows) {
        // The select interleaves the sides, so side * 2 finds the account (0, 2), side * 2 + 1 its
        // amount (1, 3) and 4 + side the number of matching accounts in the chart (4, 5).
        for (int side = 0; side < 2; ++side) {
            const QString account = line[side * 2].toString().trimmed();
            const Decimal value = Decimal::fromVariant(line[side * 2 + 1]);
            const QString sideName = side == 0 ? QStringLiteral("Wn") : QStringLiteral("Ma");
            if (!account.isEmpty() && line[4 + side].toInt() == 0)
                findings << Finding{kError, QStringLiteral("Konto %1 (%2) nie istnieje w planie kont.").arg(account, sideName)};
            // An empty account with a zero amount is a valid unused side, so a one-sided posting
            // passes. This test is independent of the previous one: an account that is not in the
            // chart and has no amount gives two findings.
            if (account.isEmpty() && !value.isZero())
                findings << Finding{kError, QStringLiteral("Kwota %1 strony %2 bez konta.").arg(value.format(2), sideName)};
            else if (!account.isEmpty() && value.isZero())
                findings << Finding{kError, QStringLiteral("Konto %1 strony %2 bez kwoty.").arg(account, sideName)};
        }
    }
    // 7: the period is open and in the year.
    const auto yearRow = db.select(QStringLiteral("SELECT POCZATEK_ROKU, KONIEC_ROKU, COALESCE(ZAMKNIETY_OKRES, 0) FROM LATA_OBROTOWE "
                                                  "WHERE ID_LATA_OBROT = ?"),
                                   {year});
    // Without a row for the year or without a period there is nothing to compare, and no finding
    // is made.
    if (!yearRow.isEmpty() && !d.period.isNull()) {
        const int period = d.period.toInt();
        // Both ends of the year belong to it. The closed-period value is the last closed day: with
        // 100 stored there, a period of 100 is closed and 101 is open, and a null is read as 0. A
        // period outside the year gets only the first message.
        if (period < yearRow.value(0, 0).toInt() || period > yearRow.value(0, 1).toInt())
            findings << Finding{kWarning, QStringLiteral("Data okresu dokumentu leży poza rokiem obrotowym.")};
        else if (period <= yearRow.value(0, 2).toInt())
            findings << Finding{kWarning, QStringLiteral("Okres dokumentu jest zamknięty.")};
    }
    // 8: VAT rows with a period; currency accounts with currency amounts.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_VAT WHERE ID_NAG_DOK = ? AND DATA_OKRESU = -1"), {document}).toInt() > 0)
        findings << Finding{kWarning, QStringLiteral("Zapis rejestru VAT nie ma okresu.")};
    // A VAT row just reported for its period of -1 is still checked here, with the document's
    // period in its place.
    checkVatRows(db, document, d.period, findings);
    // A subquery template: %1 is the flag to read from the synthetic account, %2 the side of the
    // posting. For an account outside the chart it gives null, which reads as 0, so the flag tests
    // below stay silent; check 5 has reported that account already.
    const QString synthetic = QStringLiteral("(SELECT S.%1 FROM WARTOSCI_KONT K JOIN KONTA_SYNT S ON S.ID_FIRMY = K.ID_FIRMY "
                                             "AND S.ID_LATA_OBROT = K.ID_LATA_OBROT AND S.NR_KONTA_SYN = K.NR_KONTA_SYN "
                                             "WHERE K.ID_FIRMY = ? AND K.ID_LATA_OBROT = ? AND K.NR_KONTA = P.KONTO_%2)");
    // Each of the four uses of the template takes its own firm and year, hence four pairs before
    // the document in the bound values. A further flag needs a further pair, in the order of the
    // text.
    const auto flagged = db.select(QStringLiteral("SELECT P.ID_POZ_DOK, P.KONTO_WN, P.KONTO_MA, P.KWOTA_WN, P.KWOTA_MA, P.KWOTA_WN_W, P.KWOTA_MA_W, ")
                                       + synthetic.arg(QStringLiteral("CZY_WALUTOWE"), QStringLiteral("WN")) + QStringLiteral(", ")
                                       + synthetic.arg(QStringLiteral("CZY_WALUTOWE"), QStringLiteral("MA")) + QStringLiteral(", ")
                                       + synthetic.arg(QStringLiteral("CZY_MPK"), QStringLiteral("WN")) + QStringLiteral(", ")
                                       + synthetic.arg(QStringLiteral("CZY_MPK"), QStringLiteral("MA"))
                                       + QStringLiteral(" FROM QJ_POZ_DOK P WHERE P.ID_NAG_DOK = ? ORDER BY P.ID_POZ_DOK"),
                                   {firm, year, firm, year, firm, year, firm, year, document});
    // Here the columns come in pairs by side: accounts from 1, amounts from 3, currency amounts
    // from 5, currency flags from 7, cost-centre flags from 9, each plus the side.
    for (const auto &line : flagged.rows) {
        for (int side = 0; side < 2; ++side) {
            const QString account = line[1 + side].toString().trimmed();
            // Upper case matters here, unlike in the loop above: this text is also bound against
            // QJ_MPK_DANE.STRONA.
            const QString sideName = side == 0 ? QStringLiteral("WN") : QStringLiteral("MA");
            if (account.isEmpty())
                continue;
            if (line[7 + side].toInt() == 1 && Decimal::fromVariant(line[5 + side]).isZero())
                findings << Finding{kWarning, QStringLiteral("Konto walutowe %1 bez kwoty w walucie.").arg(account)};
            // Skips only the split test. The currency test has to stay above this line, or it
            // would be lost for accounts without cost centres.
            if (line[9 + side].toInt() != 1)
                continue;
            // 9: a cost-centre account is split, and the shares make up its amount.
            const auto split = db.select(QStringLiteral("SELECT COUNT(*), COALESCE(SUM(KWOTA), 0) FROM QJ_MPK_DANE WHERE ID_POZ_DOK = ? AND STRONA = ?"),
                                         {line[0], sideName});
            // An account with no shares gets its own message instead of a sum of 0 that does not
            // match. Three shares of 33.33 against 100.00 are reported as 99.99, since no
            // tolerance is given.
            if (split.value(0, 0).toInt() == 0)
                findings << Finding{kWarning, QStringLiteral("Konto kosztowe %1 bez podziału na MPK.").arg(account)};
            else if (Decimal::fromVariant(split.value(0, 1)).rounded(2) != Decimal::fromVariant(line[3 + side]).rounded(2))
                findings << Finding{kWarning, QStringLiteral("Podział MPK konta %1 wynosi %2 zamiast %3.")
                                                  .arg(account, amount(split.value(0, 1)), amount(line[3 + side]))};
        }
    }
    // 10: the contractor is known where the transfer will look for it: the
    // transfer refuses a document whose contractor the firm would lack.
    const auto inFirm = [&](const QVariant &code) {
        // Looks the contractor up by code within the firm; shared by the header's test and the one
        // for the VAT rows.
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM KONTRAHENT WHERE ID_FIRMY = ? AND KOD_KONTRAHENTA = ?"), {firm, code}).toInt() > 0;
    };
    if (!d.contractor.isNull() && d.contractor.toLongLong() != 0) {
        // When contractors come with the batch, one staged in the document's own transaction is
        // enough, and the firm's ledger is asked only if none is found there. Otherwise the ledger
        // alone decides.
        const bool known = contractorsFromBatch(db, d.source, d.context)
                                ? db.scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_KONTRAHENT K JOIN QJ_NAG_DOK N ON N.ID_TRANSAKCJI = K.ID_TRANSAKCJI "
                                                           "WHERE N.ID_NAG_DOK = ? AND K.KOD_KONTRAHENTA = ?"),
                                            {document, d.contractor})
                                          .toInt()
                                      > 0
                                    || inFirm(d.contractor)
                                : inFirm(d.contractor);
        if (!known)
            findings << Finding{kError, QStringLiteral("Kontrahent o kodzie %1 nie jest znany.").arg(d.contractor.toLongLong())};
    }
    // Collects each other contractor code on the VAT rows once, leaving out the header's, which
    // has been tested above. A null header code is bound as 0 because in SQL a NOT IN list holding
    // a null is never true, and no row would come back.
    const auto vatContractors = db.select(QStringLiteral("SELECT DISTINCT KOD_KONTRAHENTA FROM QJ_VAT WHERE ID_NAG_DOK = ? "
                                                         "AND COALESCE(KOD_KONTRAHENTA, 0) NOT IN (0, ?) ORDER BY KOD_KONTRAHENTA"),
                                          {document, d.contractor.isNull() ? QVariant(0) : d.contractor});
    for (const auto &row : vatContractors.rows)
        if (!inFirm(row[0]))
            findings << Finding{kError, QStringLiteral("Zapis rejestru VAT wskazuje kontrahenta o kodzie %1, którego nie ma w firmie.")
                                            .arg(row[0].toLongLong())};
    // 11: the source document is in the ledger already (ids are numbered per source).
    if (!d.noxId.isNull() && d.noxId.toLongLong() != 0
        && db.scalar(QStringLiteral("SELECT COUNT(*) FROM NAG_DOK WHERE ID_FIRMY = ? AND ID_ZRODLA_DANYCH = ? AND NOX_ID_DOKUMENTU = ? "
                                    "AND UPPER(NOX_TYP_DOKUMENTU) = UPPER(?)"),
                     {firm, d.source, d.noxId, d.noxType})
                   .toInt()
               > 0)
        findings << Finding{kWarning, QStringLiteral("Dokument źródłowy jest już zaksięgowany.")};
    return findings;
}

// Appends the findings of one staged document of the transaction to the
// user's "LUSOR" messages.
void checkAndRecord(Database &db, qint64 transaction, qint64 firm, qint64 user, qint64 document, qint64 year)
{
    // Asking for the document and the transaction together makes a document of another transaction
    // give no row, which is refused below. The join brings the source and context, which the
    // staged header does not supply itself.
    const auto header = db.select(QStringLiteral("SELECT N.NR_DOK_ORG, N.KOD_TYPU_DOK, N.ID_PACZKA, N.DATA_OKRESU, N.KOD_KONTRAHENTA, "
                                                 "N.ID_DOKUMENTU_NOX, N.TYP_DOKUMENTU, T.ID_QJ_ZRDANYCH, T.KONTEKST FROM QJ_NAG_DOK N "
                                                 "JOIN TRANSAKCJA T ON T.ID_TRANSAKCJI = N.ID_TRANSAKCJI WHERE N.ID_NAG_DOK = ? AND N.ID_TRANSAKCJI = ?"),
                                  {document, transaction});
    if (header.isEmpty())
        throw platform::sql::SqlError(QStringLiteral("Dokument o id %1 nie należy do transakcji %2.").arg(document).arg(transaction));
    const auto &h = header.rows.first();
    // Filled by position: the order of the select, of this list and of the fields of Staged must
    // stay the same.
    const Staged staged{h[0].toString(), h[1].toString().trimmed(), h[2], h[3], h[4], h[5], h[6].toString().trimmed(), h[7].toLongLong(),
                        h[8].toInt()};
    // The messages are written only once all checks of the document are done. A document without
    // findings leaves no message.
    for (const Finding &f : checkDocument(db, firm, document, year, staged))
        db.exec(QStringLiteral("INSERT INTO KOMUNIKAT (ID_UZYTKOWNIKA, KONTEKST, TEKST1, TEKST2, TEKST6, ID_ZASOBU) VALUES (?, 'LUSOR', ?, ?, ?, ?)"),
                {user, staged.number, f.text.left(1000), f.severity, document});
}

// QJ_SprDokument(transaction, firm, user, staged document, year): appends the
// findings of the document to the user's "LUSOR" messages.
Rows checkStagedDocument(ProcedureCall &call)
{
    // Earlier messages are kept, so calling this twice for one document stores its findings twice.
    // The transaction comes first here, while QJ_SPR_DOKUMENTY takes the firm first.
    checkAndRecord(call.db(), call.integer(0), call.integer(1), call.integer(2), call.integer(3), call.integer(4));
    return {};
}

// QJ_SPR_DOKUMENTY(firm, transaction, user, year): the same checks over every
// staged document of the transaction. The user's earlier "LUSOR" messages go
// first, so what is left afterwards is this check's findings alone; answers 0.
Rows checkTransactionDocuments(ProcedureCall &call)
{
    auto &db = call.db();
    const qint64 firm = call.integer(0);
    const qint64 transaction = call.integer(1);
    const qint64 user = call.integer(2);
    const qint64 year = call.integer(3);
    // An unknown transaction would have no documents and look like one without findings. Testing
    // it before the delete also keeps the user's earlier messages out of a call that is refused.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM TRANSAKCJA WHERE ID_TRANSAKCJI = ?"), {transaction}).toInt() == 0)
        throw platform::sql::SqlError(QStringLiteral("Transakcja o id %1 nie istnieje.").arg(transaction));
    // Removes the user's messages of this context whatever transaction they came from. It stands
    // before the loop because inside it each document would wipe the findings of the one before.
    db.exec(QStringLiteral("DELETE FROM KOMUNIKAT WHERE ID_UZYTKOWNIKA = ? AND KONTEKST = 'LUSOR'"), {user});
    const auto documents = db.select(QStringLiteral("SELECT ID_NAG_DOK FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ? ORDER BY ID_NAG_DOK"), {transaction});
    for (const auto &row : documents.rows)
        checkAndRecord(db, transaction, firm, user, row[0].toLongLong(), year);
    // The answer is 0 even when errors were found; the result is to be read from the messages.
    return singleRow({QStringLiteral("wynik")}, {0});
}

const ProcedureRegistrar checkProcedure({QStringLiteral("QJ_SprDokument"),
                                         {QStringLiteral("id_transakcji"), QStringLiteral("id_firmy"), QStringLiteral("id_uzytkownika"),
                                          QStringLiteral("id_nag_dok"), QStringLiteral("id_lata_obrot")},
                                         checkStagedDocument});
// The names follow the indexes the handler reads, firm before transaction.
const ProcedureRegistrar transactionCheckProcedure({QStringLiteral("QJ_SPR_DOKUMENTY"),
                                                    {QStringLiteral("id_firmy"), QStringLiteral("id_transakcji"),
                                                     QStringLiteral("id_uzytkownika"), QStringLiteral("id_lata_obrot")},
                                                    checkTransactionDocuments});

} // namespace

} // namespace server
