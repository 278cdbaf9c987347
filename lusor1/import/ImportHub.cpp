/*
 * Lists the firm's import transactions and lets the user look into one, correct its staged rows,
 * check it, delete it or hand it on to the ledger. A reload fills the transaction list and a
 * choice sets the current one. The document list is then read by that transaction, and the line
 * and VAT lists by one document row of it. Cell edits, whether from a list model or from the
 * window, are converted by column kind and end in one UPDATE by key. Statements mostly run inside
 * sqlGuard, so a database error becomes a message or an empty result. Other windows are reached by
 * procedure name through a hook that can stand in for the exported procedures.
 */
#include "ImportHub.h"

#include "ImportGlobals.h"
#include "ImportWizard.h"
#include "TransactionClaim.h"
#include "lusor1/common/CountTexts.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/WindowServices.h"
#include "product/ormit/Ormit.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/text/Date.h"
#include "platform/text/Decimal.h"
#include "platform/text/NumberKey.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

#include <QDate>
#include <QTime>

namespace lusor1 {

namespace {

using platform::text::Date;
using platform::text::Decimal;

// One hook serves the whole process. As a function-local static it is built on first use, so it
// can be set before any hub exists; while it is empty, the real procedures are called.
ImportHub::Opener &openerHook()
{
    static ImportHub::Opener opener;
    return opener;
}

QString groupedDigits(QString digits)
{
    // Works from the right end, so a space already put in does not shift the places still to come:
    // 1234567 becomes "1234 567" at 4, then "1 234 567" at 1. Three digits or fewer stay as they
    // are. The text must be a count without a sign, since a sign would be taken for a digit.
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(' '));
    return digits;
}

// The rows of a tab as the hub shows them: each row of the statement turned
// into the tab's texts; a failed statement shows the driver's text and the
// tab stays empty.
template <typename Texts>
QList<QStringList> listRows(const QString &sql, const QVariantList &values, Texts texts)
{
    QList<QStringList> result;
    // The statement and the conversion of its rows both run inside the guard, so an error in
    // either is reported the same way and the caller still gets a list it can show.
    platform::ui::sqlGuard(
        [&] {
            for (const QVariantList &row : db().select(sql, values).rows)
                result << texts(row);
        },
        platform::ui::warning);
    return result;
}

using platform::ui::BrowseColumn;

// The lists as the window shows them, their columns in the order of columnsOf.
struct HubListSource {
    // The key identifies a row for edits and deletions, gives the list its default order and also
    // closes the documents' chosen order. All three texts use the table aliases of FROM, which the
    // column expressions and documentOrder rely on too.
    QString from, key, rows; // FROM, the row's key, the parent its rows are read by
    QList<BrowseColumn> columns;
};

// A column's position here is the same number that columnsOf, the edit callback and insertRow use,
// so a column added, removed or moved in one place must change in the other. Expressions such as
// COALESCE are for display; the column to be written is named in columnsOf. The lists are built
// once, on the first call.
const HubListSource &listSource(HubList list)
{
    const QString date = QStringLiteral("@d6-"), amount = QStringLiteral("@n-15.2");
    // An amount left unset is shown as nought, as the ledger takes it.
    static const HubListSource documents{QStringLiteral("QJ_NAG_DOK N"), QStringLiteral("N.ID_NAG_DOK"), QStringLiteral("N.ID_TRANSAKCJI"),
                                         {{QStringLiteral("Numer"), QStringLiteral("N.NR_DOK_ORG"), 16, QStringLiteral("@s30")},
                                          {QStringLiteral("Data"), QStringLiteral("N.DATA_DOK_ORG"), 11, date},
                                          {QStringLiteral("Termin płat."), QStringLiteral("N.TERMIN_PLATNOSCI"), 11, date},
                                          {QStringLiteral("Dziennik"), QStringLiteral("N.KOD_PACZKI"), 9, QStringLiteral("@s20")},
                                          {QStringLiteral("Opis"), QStringLiteral("N.OPIS"), 30, QStringLiteral("@s50")}}};
    static const HubListSource lines{QStringLiteral("QJ_POZ_DOK P"), QStringLiteral("P.ID_POZ_DOK"), QStringLiteral("P.ID_NAG_DOK"),
                                     {{QStringLiteral("Konto Dt"), QStringLiteral("P.KONTO_WN"), 10, QStringLiteral("@s50")},
                                      {QStringLiteral("Kwota Dt"), QStringLiteral("COALESCE(P.KWOTA_WN, 0)"), 12, amount},
                                      {QString(), QStringLiteral("P.SYM_WALUTY_WN"), 4, QStringLiteral("@s3")},
                                      {QStringLiteral("Kwota Dt wal."), QStringLiteral("COALESCE(P.KWOTA_WN_W, 0)"), 12, amount},
                                      {QStringLiteral("Konto Ct"), QStringLiteral("P.KONTO_MA"), 10, QStringLiteral("@s50")},
                                      {QStringLiteral("Kwota Ct"), QStringLiteral("COALESCE(P.KWOTA_MA, 0)"), 12, amount},
                                      {QString(), QStringLiteral("P.SYM_WALUTY_MA"), 4, QStringLiteral("@s3")},
                                      {QStringLiteral("Kwota Ct wal."), QStringLiteral("COALESCE(P.KWOTA_MA_W, 0)"), 12, amount},
                                      {QStringLiteral("Opis"), QStringLiteral("P.TRESC_POZ_DOK"), 30, QStringLiteral("@s100")}}};
    // The rate and the group come over outer joins, so a VAT row that has neither yet still
    // appears, with those two cells empty, instead of dropping out of the list.
    static const HubListSource vat{
        QStringLiteral("QJ_VAT V LEFT JOIN VAT_STAWKI S ON S.ID_STAWKI = V.ID_STAWKI LEFT JOIN VAT_GRUPY G ON G.ID_GRUPY = V.ID_GRUPY"),
        QStringLiteral("V.ID_VAT"), QStringLiteral("V.ID_NAG_DOK"),
        {{QStringLiteral("Netto"), QStringLiteral("COALESCE(V.KW_NETTO, 0)"), 12, amount},
         {QStringLiteral("Stawka"), QStringLiteral("S.NAZWA"), 8, QStringLiteral("@s20")},
         {QStringLiteral("Kwota VAT"), QStringLiteral("COALESCE(V.KW_PODATKU, 0)"), 12, amount},
         {QStringLiteral("Brutto"), QStringLiteral("COALESCE(V.KW_BRUTTO, 0)"), 12, amount},
         // The month of a row written without one (-1) is not set yet.
         {QStringLiteral("Miesiąc dla VAT"), QStringLiteral("CASE WHEN V.DATA_OKRESU > 0 THEN V.DATA_OKRESU END"), 14, QStringLiteral("@d14-"), {},
          {}, QStringLiteral("<nieokreślony>")},
         {QStringLiteral("Typ"), QStringLiteral("V.TYP_REJESTRU"), 4, QStringLiteral("@s1")},
         {QStringLiteral("Grupa podatkowa"), QStringLiteral("G.SKROT"), 12, QStringLiteral("@s20")},
         {QStringLiteral("Wyróżnik 1"), QStringLiteral("V.CECHA1"), 10, QStringLiteral("@s10")},
         {QStringLiteral("Wyróżnik 2"), QStringLiteral("V.CECHA2"), 10, QStringLiteral("@s10")},
         {QStringLiteral("Wyróżnik 3"), QStringLiteral("V.CECHA3"), 10, QStringLiteral("@s10")},
         {QStringLiteral("Wyróżnik 4"), QStringLiteral("V.CECHA4"), 10, QStringLiteral("@s10")},
         {QStringLiteral("NIP"), QStringLiteral("V.NIP"), 13, QStringLiteral("@s20")},
         {QStringLiteral("Nazwa pełna"), QStringLiteral("V.NAZWA"), 20, QStringLiteral("@s200")},
         {QStringLiteral("Adres"), QStringLiteral("V.ADRES"), 20, QStringLiteral("@s100")},
         {QStringLiteral("Nazwa usługi"), QStringLiteral("V.ZBIOR_ELEMENTOW"), 20, QStringLiteral("@s100")}}};
    return list == HubList::Documents ? documents : list == HubList::Lines ? lines : vat;
}

// A list's rows of one parent (none: no row).
void listRowsOf(platform::ui::SqlBrowseModel &model, HubList list, qint64 parent)
{
    // The filter names just the parent column, and the parent's id travels as a bound value.
    // Callers pass 0 when nothing is chosen, which empties the list without a special case.
    model.setFilter(listSource(list).rows + QStringLiteral(" = ?"), {parent}, platform::ui::FilterAuthor::Program);
}

} // namespace

// Builds one model per list, held under the number of its HubList value. In export mode the loop
// goes on before any edits are attached, so those lists can be read but not changed; otherwise the
// columns that are not Fixed become editable.
ImportHub::ImportHub(bool exportMode) : m_exportMode(exportMode)
{
    for (HubList list : {HubList::Documents, HubList::Lines, HubList::Vat}) {
        const HubListSource &source = listSource(list);
        auto &model = m_lists[int(list)];
        model = std::make_unique<platform::ui::SqlBrowseModel>(platform::sql::Database::current());
        model->setSource(source.from, source.key, source.columns);
        model->setDefaultOrder(source.key);
        if (exportMode)
            continue;
        platform::ui::BrowseEdits edits;
        const QList<HubColumn> &columns = columnsOf(list);
        for (int c = 0; c < columns.size(); ++c)
            if (columns[c].kind != HubColumn::Fixed)
                edits.columns << c;
        // The callback outlives this pass of the loop, so it takes the list by value. It gets the
        // row's key rather than its position, and thus still hits the right row after the list was
        // reordered or reread.
        edits.store = [list](qint64 id, int column, const QString &text) { return updateCell(list, id, column, text); };
        model->setEdits(edits);
    }
}

ImportHub::~ImportHub() = default;

// Replaces the hook for all hubs at once. Passing an empty function brings back the calls to the
// exported procedures.
void ImportHub::setOpener(Opener opener) { openerHook() = std::move(opener); }

// Runs a window or procedure by its name and returns its number. A name that is not exported gives
// -1, which transfer and openVatSchema take as "not available"; with a hook set, its answer is
// passed on unchanged and the exports are not asked.
int ImportHub::open(const QString &procedure, const QStringList &arguments)
{
    if (openerHook())
        return openerHook()(procedure, arguments);
    const auto *exported = exports().find(procedure);
    if (!exported)
        return -1;
    return exported->call(arguments).toInt();
}

// Null becomes zero here. That matters for the summary, where SUM over a transaction without lines
// or VAT rows gives null and the window should still show an amount.
QString ImportHub::amountText(const QVariant &value)
{
    return (value.isNull() ? Decimal() : Decimal::fromVariant(value)).format(2);
}

// Groups the digits in threes, so 12500 is shown as "12 500"; a null count is shown as 0.
QString ImportHub::countText(const QVariant &value) { return groupedDigits(QString::number(value.toLongLong())); }

// Dates are stored as day numbers, and 0 or less means no date was set. Such a value, like null,
// gives an empty text instead of some date at the start of the calendar.
QString ImportHub::dateText(const QVariant &day)
{
    if (day.isNull() || day.toInt() <= 0)
        return {};
    return Date::toQDate(day.toInt()).toString(QStringLiteral("dd-MM-yyyy"));
}

// The two modes split the firm's transactions by context: 100 and 101 are what was handed out,
// everything else is what came in. A row with a null context meets neither condition and is listed
// in neither mode. The id closes the order, so transactions with the same date and time keep a
// fixed sequence.
QList<HubTransaction> ImportHub::transactions() const
{
    QList<HubTransaction> result;
    platform::ui::sqlGuard(
        [&] {
            const auto rows = db().select(QStringLiteral("SELECT ID_TRANSAKCJI, NAZWA, ID_QJ_ZRDANYCH, DATA, CZAS, KONTEKST FROM TRANSAKCJA "
                                                         "WHERE ID_FIRMY = ? AND ")
                                              + (m_exportMode ? QStringLiteral("KONTEKST IN (100, 101)") : QStringLiteral("KONTEKST NOT IN (100, 101)"))
                                              + QStringLiteral(" ORDER BY DATA, CZAS, ID_TRANSAKCJI"),
                                          {vessa::DANE_ID_FIRMY});
            for (const auto &row : rows.rows) {
                HubTransaction t;
                t.id = row[0].toLongLong();
                t.name = row[1].toString().trimmed();
                t.source = row[2].toLongLong();
                t.context = row[5].toInt();
                // A time of 0 or less counts as not given and is shown as midnight.
                const QString time = row[4].toInt() > 0 ? platform::text::Time::toQTime(row[4].toInt()).toString(QStringLiteral("HH:mm"))
                                                        : QStringLiteral("00:00");
                // A full stamp such as "05-03-2024 14:30" has 16 characters and fits the limit of
                // 20. It goes on to the transfer as it stands, while the text built from it and
                // the name is what the lists and questions show.
                t.stamp = (dateText(row[3]) + QLatin1Char(' ') + time).left(20);
                t.text = (t.stamp + QLatin1Char(' ') + t.name).left(100);
                result << t;
            }
        },
        platform::ui::warning);
    return result;
}

// The two contexts that came from or went to the trade product's exchange file share an icon, and
// 30 is treated like the opening balance, 31. Any context not named here, among them 0 and 100,
// gets the general icon.
QString ImportHub::iconOf(int context)
{
    switch (context) {
    case 1:
    case 101:
        return QStringLiteral("~Closebil.ico");
    case 10:
        return QStringLiteral("~Closewyn.ico");
    case 20:
        return QStringLiteral("~Closepoz.ico");
    case 40:
        return QStringLiteral("~Close_gray.ico");
    case 30:
    case 31:
        return QStringLiteral("~Close_red.ico");
    default:
        return QStringLiteral("~Firma.ico");
    }
}

// Decides by context which card windows a transaction offers. Payroll (10) has employees alone,
// the trade product's file (1) contractors alone, fixed assets (40) assets alone; 20, 30, 31, 100
// and 101 offer both contractors and employees. Any other context, such as 0, offers none. The
// choice keeps the result, and openCards refuses whatever it does not offer.
HubCards ImportHub::cardsOf(int context)
{
    HubCards cards;
    cards.contractors = QList<int>{1, 20, 30, 31, 100, 101}.contains(context);
    cards.employees = QList<int>{10, 20, 30, 31, 100, 101}.contains(context);
    cards.assets = context == 40;
    return cards;
}

// Source 0 means that the transaction has none, so no query is made and the name stays empty. A
// name found is trimmed and cut to 19 characters.
QString ImportHub::sourceName(qint64 source)
{
    QString name;
    if (source != 0)
        platform::ui::sqlGuard(
            [&] {
                name = db().scalar(QStringLiteral("SELECT NAZWA FROM QJ_ZRDANYCH WHERE ID_QJ_ZRDANYCH = ?"), {source}).toString().trimmed().left(19);
            },
            platform::ui::warning);
    return name;
}

// Looks for shared-database sources of the firm that exist more than once for the same type and
// the same posted state, and returns one text per such group. One source for posted and one for
// unposted documents of a type are two groups, so that pair raises no warning. Showing the texts
// is left to the caller.
QStringList ImportHub::duplicateSourceWarnings()
{
    QStringList warnings;
    platform::ui::sqlGuard([&] {
        auto &database = db();
        const auto flags = database.select(QStringLiteral("SELECT NOX, KORD2000, PELT FROM FIRMA WHERE ID_FIRMY = ?"), {vessa::DANE_ID_FIRMY});
        const auto groups = database.select(QStringLiteral("SELECT Z.ID_TYPU_QJ_ZRDANYCH, Z.CZY_ZADEKRETOWANE, T.SKROT FROM QJ_ZRDANYCH Z "
                                                           "JOIN QJ_TYP_ZRDANYCH T ON T.ID_TYPU_QJ_ZRDANYCH = Z.ID_TYPU_QJ_ZRDANYCH "
                                                           "WHERE Z.ID_FIRMY = ? AND Z.CZY_WSPOLNA_BAZA = 1 "
                                                           "GROUP BY Z.ID_TYPU_QJ_ZRDANYCH, Z.CZY_ZADEKRETOWANE, T.SKROT HAVING COUNT(Z.ID_QJ_ZRDANYCH) > 1 "
                                                           "ORDER BY Z.ID_TYPU_QJ_ZRDANYCH, Z.CZY_ZADEKRETOWANE"),
                                            {vessa::DANE_ID_FIRMY});
        // If the firm's row is not found, each flag counts as set, so the warnings are given
        // rather than lost.
        const auto flag = [&](int column) { return flags.isEmpty() ? 1 : flags.value(0, column).toInt(); };
        for (const auto &row : groups.rows) {
            const QString kind = row[2].toString().trimmed();
            // A group is passed over when the firm's own flag for that kind is 0. The flags are
            // taken by their place in the SELECT above, so the order of its columns matters. Kinds
            // other than these three are not filtered.
            if ((kind == QLatin1String("NW") && flag(0) == 0) || (kind == QLatin1String("VW") && flag(1) == 0)
                || (kind == QLatin1String("PW") && flag(2) == 0))
                continue;
            const QString product = kind == QLatin1String("NW")   ? QStringLiteral("ZQ-Noxa")
                                    : kind == QLatin1String("VW") ? QStringLiteral("ZQ-vASPa")
                                    : kind == QLatin1String("PW") ? QStringLiteral("ZQ-PELTa")
                                                                  : QString();
            warnings << (QStringLiteral("W przypadku pracy ZQ-Telvoa i ") + product + QStringLiteral(" we wspólnej|")
                         + QStringLiteral("bazie, źródło danych dla ")
                         + (row[1].toInt() == 1 ? QStringLiteral("dokumentów zadekretowanych") : QStringLiteral("dokumentów niezadekretowanych"))
                         + QStringLiteral(" powinno|") + QStringLiteral("istnieć tylko jedno. Proszę usunąć niepotrzebne źródło!"))
                            .trimmed();
        }
    });
    return warnings;
}

// The simplified import is offered when the current firm has at least one source of type 1 that is
// in the shared database and holds unposted documents. Sources of other firms do not count.
bool ImportHub::simplifiedAddEnabled()
{
    return platform::ui::sqlGuard([] {
        return db().scalar(QStringLiteral("SELECT COUNT(M.ID_QJ_ZRDANYCH) FROM QJ_ZRDANYCH M WHERE M.ID_TYPU_QJ_ZRDANYCH = 1 "
                                          "AND M.CZY_WSPOLNA_BAZA = 1 AND M.CZY_ZADEKRETOWANE = 0 AND M.ID_FIRMY = ?"),
                           {vessa::DANE_ID_FIRMY})
                   .toInt()
               > 0;
    });
}

// Ordered by date and then by id, so several settlements of one day keep the same sequence at each
// reading.
QList<QStringList> ImportHub::settlements(qint64 document)
{
    return listRows(QStringLiteral("SELECT DATA_ROZLICZENIA, KWOTA, KWOTA_W, NUMER_DOKUMENTU_HANDLOWEGO FROM QJ_ROZLICZENIE "
                                   "WHERE QJ_ID_NAG_DOK = ? ORDER BY DATA_ROZLICZENIA, ID_ROZLICZENIA"),
                    {document}, [](const QVariantList &row) {
                        return QStringList{dateText(row[0]), amountText(row[1]), amountText(row[2]), row[3].toString().trimmed()};
                    });
}

QList<QStringList> ImportHub::costSplits(qint64 document)
{
    return listRows(QStringLiteral("SELECT NAZWA_SCHEMATU, STRONA, KWOTA, KWOTA_DOPELNIENIA, WSKAZNIK_KOD_1, WSKAZNIK_KOD_2, "
                                   "WSKAZNIK_KOD_3, WSKAZNIK_KOD_4, WSKAZNIK_KOD_5, KONTO, KWOTA_POZYCJI FROM V_QJ_MPK_DANE WHERE ID_NAG_DOK = ?"),
                    {document}, [](const QVariantList &row) {
                        QStringList texts{row[0].toString().trimmed(), row[1].toString().trimmed(), amountText(row[2]), amountText(row[3])};
                        // Columns 4 to 9 are plain texts: the five indicator codes and, last, the
                        // account. The item's amount at 10 is formatted separately, so a column
                        // added to the SELECT must keep these positions in step.
                        for (int c = 4; c < 10; ++c)
                            texts << row[c].toString().trimmed();
                        texts << amountText(row[10]);
                        return texts;
                    });
}

// Gives four rows of label, value, label, value for the document's property panel. A document that
// is no longer staged gives an empty list without a message.
QList<QStringList> ImportHub::properties(qint64 document, int context)
{
    QList<QStringList> result;
    platform::ui::sqlGuard(
        [&] {
            auto &database = db();
            const auto rows = database.select(QStringLiteral("SELECT KOD_TYPU_DOK, DATA_OPER_GOSP, KOD_PACZKI, ID_PACZKA, DATA_WPLYWU, NR_DOK_ORG, "
                                                             "DATA_BIEZACA, DATA_DOK_ORG, SYM_WALUTY FROM QJ_NAG_DOK WHERE ID_NAG_DOK = ?"),
                                              {document});
            if (rows.isEmpty())
                return;
            const auto &row = rows.rows[0];
            QString journal = row[2].toString().trimmed();
            // For these contexts the journal code staged with the document is shown. For the
            // others, including the 0 passed when no transaction is chosen, the code is looked up
            // by the journal's id, so it is the one the journal carries now.
            if (!QList<int>{1, 10, 20, 30}.contains(context))
                journal = database.scalar(QStringLiteral("SELECT KOD_PACZKI FROM PACZKA WHERE ID_PACZKA = ?"), {row[3]}).toString().trimmed();
            result = {{QStringLiteral("Typ dokumentu"), row[0].toString().trimmed(), QStringLiteral("Data operacji gosp."), dateText(row[1])},
                      {QStringLiteral("Dziennik"), journal, QStringLiteral("Data wpływu"), dateText(row[4])},
                      {QStringLiteral("Nr dokumentu"), row[5].toString().trimmed(), QStringLiteral("Data rejestracji"), dateText(row[6])},
                      {QStringLiteral("Data dokumentu"), dateText(row[7]), QStringLiteral("Symbol waluty"), row[8].toString().trimmed()}};
        },
        platform::ui::warning);
    return result;
}

// Adds up one transaction in four rows of label, value, label, value; the net row leaves its right
// half empty. The figures are read from the staged rows at each call, so edits and deletions show
// after the next reading.
QList<QStringList> ImportHub::summary(qint64 transaction)
{
    QList<QStringList> result;
    platform::ui::sqlGuard(
        [&] {
            auto &database = db();
            const QVariant documents = database.scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?"), {transaction});
            // Begins with the alias and is appended directly to a table name, so the same ending
            // serves the lines and the VAT rows. Lines and VAT rows carry no transaction of their
            // own in these queries and reach it through their document.
            const QString joined = QStringLiteral(" P JOIN QJ_NAG_DOK N ON P.ID_NAG_DOK = N.ID_NAG_DOK WHERE N.ID_TRANSAKCJI = ?");
            const QVariant lines = database.scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_POZ_DOK") + joined, {transaction});
            const auto sides = database.select(QStringLiteral("SELECT SUM(COALESCE(P.KWOTA_WN, 0)), SUM(COALESCE(P.KWOTA_MA, 0)) FROM QJ_POZ_DOK") + joined,
                                               {transaction});
            const auto vat = database.select(QStringLiteral("SELECT SUM(COALESCE(P.KW_NETTO, 0)), SUM(COALESCE(P.KW_PODATKU, 0)), "
                                                            "SUM(COALESCE(P.KW_BRUTTO, 0)) FROM QJ_VAT")
                                                 + joined,
                                             {transaction});
            result = {{QStringLiteral("Ilość dokumentów"), countText(documents), QStringLiteral("Ilość pozycji dokumentów"), countText(lines)},
                      {QStringLiteral("Kwota Dt"), amountText(sides.value(0, 0)), QStringLiteral("Kwota Ct"), amountText(sides.value(0, 1))},
                      {QStringLiteral("Netto"), amountText(vat.value(0, 0)), QString(), QString()},
                      {QStringLiteral("VAT"), amountText(vat.value(0, 1)), QStringLiteral("Brutto"), amountText(vat.value(0, 2))}};
        },
        platform::ui::warning);
    return result;
}

// The stored side of the columns in listSource, position by position: the field to write, the kind
// of value and the longest text. The lengths equal those of the display pictures there, such as 50
// for OPIS and "@s50". A Fixed entry has a null name, so code must test the kind before it uses
// the name.
const QList<HubColumn> &ImportHub::columnsOf(HubList list)
{
    static const QList<HubColumn> documents{{"NR_DOK_ORG", HubColumn::Text, 30}, {"DATA_DOK_ORG", HubColumn::Day, 0},
                                            {"TERMIN_PLATNOSCI", HubColumn::Day, 0}, {"KOD_PACZKI", HubColumn::Text, 20},
                                            {"OPIS", HubColumn::Text, 50}};
    static const QList<HubColumn> lines{{"KONTO_WN", HubColumn::Text, 50},     {"KWOTA_WN", HubColumn::Amount, 0},
                                        {"SYM_WALUTY_WN", HubColumn::Text, 3}, {"KWOTA_WN_W", HubColumn::Amount, 0},
                                        {"KONTO_MA", HubColumn::Text, 50},     {"KWOTA_MA", HubColumn::Amount, 0},
                                        {"SYM_WALUTY_MA", HubColumn::Text, 3}, {"KWOTA_MA_W", HubColumn::Amount, 0},
                                        {"TRESC_POZ_DOK", HubColumn::Text, 100}};
    // The rate, the month and the group are chosen elsewhere.
    static const QList<HubColumn> vat{{"KW_NETTO", HubColumn::Amount, 0},  {nullptr, HubColumn::Fixed, 0},
                                      {"KW_PODATKU", HubColumn::Amount, 0}, {"KW_BRUTTO", HubColumn::Amount, 0},
                                      {nullptr, HubColumn::Fixed, 0},       {"TYP_REJESTRU", HubColumn::Text, 1},
                                      {nullptr, HubColumn::Fixed, 0},       {"CECHA1", HubColumn::Text, 10},
                                      {"CECHA2", HubColumn::Text, 10},      {"CECHA3", HubColumn::Text, 10},
                                      {"CECHA4", HubColumn::Text, 10},      {"NIP", HubColumn::Text, 20},
                                      {"NAZWA", HubColumn::Text, 200},      {"ADRES", HubColumn::Text, 100},
                                      {"ZBIOR_ELEMENTOW", HubColumn::Text, 100}};
    return list == HubList::Documents ? documents : list == HubList::Lines ? lines : vat;
}

// Turns typed text into the value to store, for updates and inserts alike. On a refusal it tells
// the user why, returns false and leaves the output untouched, so the caller must not write
// anything.
bool ImportHub::columnValue(const HubColumn &c, const QString &text, QVariant *value)
{
    const QString trimmed = text.trimmed();
    switch (c.kind) {
    case HubColumn::Text:
        // The length is measured after trimming, so blanks around a text that fits do not get it
        // refused.
        if (trimmed.size() > c.length) {
            platform::ui::warning(QStringLiteral("Wpisany tekst jest za długi (najwyżej %1 znaków).").arg(c.length));
            return false;
        }
        *value = trimmed;
        return true;
    case HubColumn::Day: {
        // An emptied date cell is stored as 0, which dateText shows as an empty cell again.
        if (trimmed.isEmpty()) {
            *value = 0;
            return true;
        }
        // The picture must match and the day must exist: 31-02-2024 is refused, as is a date
        // written with dots.
        const QDate date = QDate::fromString(trimmed, QStringLiteral("dd-MM-yyyy"));
        if (!date.isValid()) {
            platform::ui::warning(QStringLiteral("Błędna data „%1” (oczekiwano dd-mm-rrrr).").arg(trimmed));
            return false;
        }
        *value = Date::fromQDate(date);
        return true;
    }
    // Accepts the amount as people type it: "1 234,5" loses its space, gets a point for the comma
    // and is stored as 1234.50. An empty cell means zero. A third decimal that would be lost is
    // refused instead of being rounded, so 12,345 does not quietly become another amount, while
    // 12,340 passes.
    case HubColumn::Amount: {
        QString number = trimmed;
        number.remove(QLatin1Char(' '));
        number.replace(QLatin1Char(','), QLatin1Char('.'));
        const auto amount = number.isEmpty() ? std::optional<Decimal>(Decimal()) : Decimal::parse(number);
        if (!amount || amount->rounded(2) != *amount) {
            platform::ui::warning(QStringLiteral("Błędna kwota „%1”.").arg(trimmed));
            return false;
        }
        *value = amount->toString(2);
        return true;
    }
    // A Fixed column has no stored field here, so it ends in false without a message; the callers
    // shown skip such columns beforehand.
    case HubColumn::Fixed:
        break;
    }
    return false;
}

namespace {
// The bare table and key names for writing. The texts of listSource cannot serve here, as they
// carry aliases and, for VAT, joins.
struct HubTable {
    QString name;
    QString key;
};

HubTable storedTable(HubList list)
{
    switch (list) {
    case HubList::Documents:
        return {QStringLiteral("QJ_NAG_DOK"), QStringLiteral("ID_NAG_DOK")};
    case HubList::Lines:
        return {QStringLiteral("QJ_POZ_DOK"), QStringLiteral("ID_POZ_DOK")};
    case HubList::Vat:
        break;
    }
    return {QStringLiteral("QJ_VAT"), QStringLiteral("ID_VAT")};
}
} // namespace

// Writes one cell by the row's key. The kind is tested before anything else because a Fixed column
// has no name to put into the statement. True means that the statement ran; it does not tell
// whether a row with this key was still there.
bool ImportHub::updateCell(HubList list, qint64 id, int column, const QString &text)
{
    const QList<HubColumn> &columns = columnsOf(list);
    if (column < 0 || column >= columns.size() || columns[column].kind == HubColumn::Fixed)
        return false;
    const HubColumn &c = columns[column];
    QVariant value;
    if (!columnValue(c, text, &value))
        return false;
    const HubTable table = storedTable(list);
    // Table and field names cannot be bound as parameters, so they are put into the text, but they
    // come from the fixed lists of this class. What the user typed goes in as a bound value.
    return platform::ui::sqlGuard(
        [&] { db().exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(table.name, QLatin1String(c.name), table.key), {value, id}); },
        platform::ui::warning);
}

// Inserts a row with the filled cells and returns its new key. 0 means that nothing was inserted:
// there was no parent, a cell was refused or the statement failed, and in the last two cases the
// user has been told.
qint64 ImportHub::insertRow(HubList list, qint64 parent, const QStringList &texts)
{
    if (parent <= 0)
        return 0;
    QStringList names;
    QVariantList values;
    // The row hangs on its parent; documents and VAT rows also carry the firm and the year.
    if (list == HubList::Documents)
        names << QStringLiteral("ID_TRANSAKCJI");
    else
        names << QStringLiteral("ID_NAG_DOK");
    values << parent;
    if (list != HubList::Lines) {
        names << QStringLiteral("ID_FIRMY") << QStringLiteral("ID_LATA_OBROT");
        values << vessa::DANE_ID_FIRMY << vessa::DANE_LATA_OBROTOWE;
    }
    const QList<HubColumn> &columns = columnsOf(list);
    for (int c = 0; c < columns.size(); ++c) {
        // Blank cells are left out of the statement, so the table's own defaults apply to them
        // instead of a zero or an empty text. A list of texts shorter than the columns is fine,
        // since missing ones read as blank.
        if (columns[c].kind == HubColumn::Fixed || texts.value(c).trimmed().isEmpty())
            continue;
        QVariant value;
        if (!columnValue(columns[c], texts.value(c), &value))
            return 0;
        names << QLatin1String(columns[c].name);
        values << value;
    }
    const HubTable table = storedTable(list);
    // One mark per name, with the last comma and blank cut off: three names give "?, ?, ?". Names
    // and values are always appended together above, so each mark meets its own value.
    const QString marks = QStringLiteral("?, ").repeated(int(names.size())).chopped(2);
    qint64 id = 0;
    platform::ui::sqlGuard(
        [&] {
            id = db().insertReturningId(
                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4").arg(table.name, names.join(QStringLiteral(", ")), marks, table.key), values);
        },
        platform::ui::warning);
    return id;
}

// Deletes a transaction with what is still staged in it, while others may be transferring or
// deleting from it. It first notes the standing, then claims the transaction, locks it, counts
// again and deletes, all in one unit of work. Afterwards it compares the two standings to tell the
// user what others did meanwhile. False means that the deletion failed or that the transaction was
// already gone; a message has been shown in both cases.
bool ImportHub::deleteTransaction(qint64 transaction, std::optional<TransactionStanding> asked)
{
    bool gone = false;
    int deleted = 0;
    TransactionStanding before, after;
    const bool done = platform::ui::sqlGuard(
        [&] {
            auto &database = db();
            const bool server = database.isPostgres();
            // What the user asked to delete, as it stood then.
            before = asked ? *asked : transactionStanding(database, transaction);
            // Asked before the unit of work, which on SQLite would wait for a running transfer's write.
            const auto claim = claimTransaction(database, transaction);
            platform::sql::Transaction work(database);
            // A unit of another run that holds the transaction or its documents
            // ends first: what it wrote stays whole, and the rest goes here.
            gone = database
                       .select(server ? QStringLiteral("SELECT 1 FROM TRANSAKCJA WHERE ID_TRANSAKCJI = ? FOR UPDATE")
                                      : QStringLiteral("SELECT 1 FROM TRANSAKCJA WHERE ID_TRANSAKCJI = ?"),
                               {transaction})
                       .isEmpty();
            if (gone)
                return;
            // The documents are locked in the order of their ids, so two runs that lock the same
            // set this way wait for each other instead of blocking one another. SQLite knows no
            // FOR UPDATE, hence the plain branch.
            if (server)
                database.exec(QStringLiteral("SELECT 1 FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ? ORDER BY ID_NAG_DOK FOR UPDATE"), {transaction});
            // Counted again under the locks, because waiting for them may have let another run
            // finish. This count, and not the one the user saw, is what gets deleted here.
            after = transactionStanding(database, transaction);
            deleted = after.staged;
            // The staged rows hang on the transaction and go with it; its
            // transfers' history keeps what went otherwise.
            database.exec(QStringLiteral("DELETE FROM TRANSAKCJA WHERE ID_TRANSAKCJI = ?"), {transaction});
            // If documents of this transaction have reached the ledger, the latest entry of its
            // transfer history records how many others were deleted. Without any in the ledger
            // there is nothing to add to.
            if (after.inLedger > 0)
                database.exec(QStringLiteral("UPDATE TRANSAKCJA_INFO SET USUNIETE_DOKUMENTY = ? WHERE ID_TRANSAKCJA_INFO = (SELECT "
                                             "MAX(ID_TRANSAKCJA_INFO) FROM TRANSAKCJA_INFO WHERE ID_TRANSAKCJI = ?)"),
                              {deleted, transaction});
            work.commit();
        },
        [](const QString &text) { platform::ui::warning(QStringLiteral("Nie udało się usunąć transakcji.|") + text); });
    if (!done)
        return false;
    if (gone) {
        platform::ui::warning(transactionGoneText(db(), transaction));
        return false;
    }
    // Example: the user saw 10 staged and none in the ledger; under the locks there are 6 staged
    // and 3 in the ledger. Then 3 were transferred meanwhile, 6 are deleted here and 10 - 6 - 3 =
    // 1 was deleted by someone else. If documents were added meanwhile the difference would be
    // negative, so it is held at 0.
    const int transferred = qMax(0, after.inLedger - before.inLedger);
    const int deletedElsewhere = qMax(0, before.staged - deleted - transferred);
    // When nobody interfered, the deletion ends without any message.
    if (transferred > 0 || deletedElsewhere > 0) {
        QString text = QStringLiteral("Usunięto transakcję z dokumentami, które w niej zostały: %1.").arg(deleted);
        if (transferred > 0)
            text += QStringLiteral("|Dokumentów przeniesionych w tym czasie do księgi przez innego użytkownika: %1.").arg(transferred);
        if (deletedElsewhere > 0)
            text += QLatin1Char('|') + deletedByOtherText(deletedElsewhere);
        platform::ui::information(text);
    }
    return true;
}

// Deletes one staged row and tells three outcomes apart: it went, it was no longer there, or the
// statement failed. The last has already been reported; the second is left to the caller to
// explain.
ImportHub::RowDeletion ImportHub::deleteRow(const QString &table, qint64 id)
{
    static const QHash<QString, QString> keys{{QStringLiteral("QJ_NAG_DOK"), QStringLiteral("ID_NAG_DOK")},
                                              {QStringLiteral("QJ_POZ_DOK"), QStringLiteral("ID_POZ_DOK")},
                                              {QStringLiteral("QJ_VAT"), QStringLiteral("ID_VAT")}};
    // The table's name goes into the statement's text, so only the three staging tables are
    // accepted.
    if (!keys.contains(table))
        return RowDeletion::Failed;
    int deleted = 0;
    if (!platform::ui::sqlGuard(
            [&] {
                auto &database = db();
                platform::sql::Transaction work(database);
                // The number of rows deleted is what tells a row removed here from one that
                // another user had taken out before.
                deleted = database.execCount(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, keys.value(table)), {id});
                work.commit();
            },
            platform::ui::warning))
        return RowDeletion::Failed;
    return deleted > 0 ? RowDeletion::Deleted : RowDeletion::Gone;
}

// A staged row that another user's work took out between the list's read and "Usuń".
QString ImportHub::goneRowText(HubList list, int row) const
{
    const HubTransaction *t = current();
    // Lines and VAT rows have no number to ask the ledger for, so they get the general text that
    // names both possibilities.
    if (list != HubList::Documents || !t)
        return QStringLiteral("Tej pozycji już nie ma: w tym czasie inny użytkownik albo inne okno programu usunął ją albo przeniósł "
                              "jej dokument do księgi.");
    // The number comes from the list, as the staged row itself can no longer be read.
    const QString number = textAt(HubList::Documents, row, 0).trimmed();
    bool moved = false;
    try {
        // A transfer's history row names the transaction it took its documents from.
        moved = !db().select(QStringLiteral("SELECT 1 FROM NAG_DOK N JOIN TRANSAKCJA_INFO H ON H.ID_TRANSAKCJA_INFO = N.ID_TRANSAKCJA_INFO "
                                            "WHERE H.ID_TRANSAKCJI = ? AND TRIM(N.NR_DOK_ORG) = ? LIMIT 1"),
                             {t->id, number})
                      .isEmpty();
    } catch (const platform::sql::SqlError &) {
        // A failed query is not reported as an error here; the text then simply leaves open
        // whether the document was transferred or deleted.
        return QStringLiteral("Dokumentu %1 nie ma już w transakcji: w tym czasie inny użytkownik albo inne okno programu przeniósł go do "
                              "księgi albo usunął.")
            .arg(number);
    }
    if (moved)
        return QStringLiteral("Dokumentu %1 nie ma już w transakcji: w tym czasie inny użytkownik albo inne okno programu przeniósł go do księgi.")
            .arg(number);
    return QStringLiteral("Dokumentu %1 nie ma już w transakcji: usunął go w tym czasie inny użytkownik albo inne okno programu.").arg(number);
}

// The browser's state.

void ImportHub::reload()
{
    // The position chosen before means nothing in the new list, so the choice is dropped with the
    // reload.
    m_transactions = transactions();
    choose(-1);
}

// Rereads the list and finds the chosen transaction again by its id, since its position may have
// shifted. True means that the choice still stands or that there was none. If the transaction has
// vanished, the choice is cleared, the user is told and false is returned.
bool ImportHub::reloadKeepingChoice()
{
    // The id is copied first because current() points into the list that the next line replaces.
    const qint64 chosen = current() ? current()->id : 0;
    m_transactions = transactions();
    m_current = -1;
    for (int i = 0; i < m_transactions.size(); ++i)
        if (m_transactions[i].id == chosen)
            m_current = i;
    // The same transaction at a new position needs no choose(): its cards and the current data
    // source remain right.
    if (chosen == 0 || m_current >= 0)
        return true;
    choose(-1);
    platform::ui::warning(transactionGoneText(db(), chosen));
    return false;
}

// Asks the database whether a listed transaction still exists, before work is done on it. An index
// outside the list counts as there, and so does a query that fails, so that "gone" is reported
// only after a successful look.
bool ImportHub::stillThere(int index) const
{
    if (index < 0 || index >= m_transactions.size())
        return true;
    const qint64 id = m_transactions[index].id;
    bool there = true;
    platform::ui::sqlGuard([&] { there = !db().select(QStringLiteral("SELECT 1 FROM TRANSAKCJA WHERE ID_TRANSAKCJI = ?"), {id}).isEmpty(); });
    if (!there)
        platform::ui::warning(transactionGoneText(db(), id));
    return there;
}

// Sets the choice, the cards it offers and the library's current data source together. An index
// outside the list clears the choice and the cards, but the data source keeps its last value,
// since there is no transaction to take another from.
void ImportHub::choose(int index)
{
    m_current = index >= 0 && index < m_transactions.size() ? index : -1;
    const HubTransaction *t = current();
    m_cards = t ? cardsOf(t->context) : HubCards{};
    if (t)
        GLO_ID_ZRODLA = int(t->source);
}

// Points into the transaction list, so the result must not be kept over a reload; null means that
// nothing is chosen.
const HubTransaction *ImportHub::current() const { return m_current >= 0 ? &m_transactions[m_current] : nullptr; }

// The sort is an index into the three keys of documentOrder. It may come from stored settings, so
// a number outside 0 to 2 is pulled to the nearest end.
void ImportHub::setSort(int sort, bool descending)
{
    m_sort = qBound(0, sort, 2);
    m_descending = descending;
}

QString ImportHub::documentOrder() const
{
    // Each served by an index of the transaction's documents (step 1081).
    const QString keys[] = {platform::text::numberKeySql(QStringLiteral("N.NR_DOK_ORG"), db().isPostgres()), QStringLiteral("N.DATA_DOK_ORG"),
                            QStringLiteral("UPPER(N.OPIS)")};
    // A leading minus marks a descending key. Sorting by date downwards gives "-N.DATA_DOK_ORG,
    // -N.ID_NAG_DOK": both keys turn together, so descending is the exact reverse of ascending,
    // and the id settles the order of documents with equal dates.
    const QString sign = m_descending ? QStringLiteral("-") : QString();
    return sign + keys[m_sort] + QStringLiteral(", ") + sign + listSource(HubList::Documents).key;
}

// Applies the current sort and transaction to the document list and returns its number of rows.
// With no transaction chosen, parent 0 leaves it empty.
int ImportHub::readDocuments()
{
    platform::ui::SqlBrowseModel &documents = list(HubList::Documents);
    documents.setOrder(documentOrder());
    const HubTransaction *t = current();
    listRowsOf(documents, HubList::Documents, t ? t->id : 0);
    return documents.rowCount();
}

// Moves the line and VAT lists to the document of this row and returns its properties, settlements
// and cost splits. Both lists are filtered before the test for 0, so without a document they are
// emptied instead of keeping the rows of the one shown before.
ImportHub::DocumentView ImportHub::readDocument(int row)
{
    const qint64 document = idAt(HubList::Documents, row);
    listRowsOf(list(HubList::Lines), HubList::Lines, document);
    listRowsOf(list(HubList::Vat), HubList::Vat, document);
    if (document == 0)
        return {};
    const HubTransaction *t = current();
    return {properties(document, t ? t->context : 0), settlements(document), costSplits(document)};
}

qint64 ImportHub::idAt(HubList list, int row) const { return m_lists[int(list)]->idAt(row); }

// Key 0 stands for no row, so it is answered with -1 without searching the list.
int ImportHub::rowOf(HubList list, qint64 id) { return id == 0 ? -1 : m_lists[int(list)]->rowOfId(id); }

QString ImportHub::textAt(HubList list, int row, int column) const
{
    const auto &model = *m_lists[int(list)];
    return model.data(model.index(row, column)).toString();
}

int ImportHub::locate(const QString &text) { return list(HubList::Documents).locate(text); }

// Gives the parent that insertRow needs for a new row: the chosen transaction for a document, the
// document of the given row for a line or VAT row. 0 means there is none, and insertRow then
// refuses.
qint64 ImportHub::parentOf(HubList list, int documentRow) const
{
    if (list != HubList::Documents)
        return idAt(HubList::Documents, documentRow);
    const HubTransaction *t = current();
    return t ? t->id : 0;
}

// Tests the same cells that insertRow would store, so a new row for which this is true would carry
// nothing but its parent. Text in a Fixed column does not count as content.
bool ImportHub::isBlank(HubList list, const QStringList &texts)
{
    const QList<HubColumn> &columns = columnsOf(list);
    for (int c = 0; c < columns.size(); ++c)
        if (columns[c].kind != HubColumn::Fixed && !texts.value(c).trimmed().isEmpty())
            return false;
    return true;
}

bool ImportHub::updateCellAt(HubList list, int row, int column, const QString &text)
{
    const qint64 id = idAt(list, row);
    return id != 0 && updateCell(list, id, column, text);
}

// Asks first, then deletes the row at this position. Nothing happens in export mode or without a
// row, and any answer but 1 keeps it. A row that was already gone is explained to the user and
// still gives true, since it is absent either way.
bool ImportHub::deleteRowAt(HubList list, int row)
{
    const qint64 id = idAt(list, row);
    if (m_exportMode || id == 0)
        return false;
    const QString question = list == HubList::Documents ? QStringLiteral("Czy chcesz usunąć wybrany dokument?")
                                                        : QStringLiteral("Czy chcesz usunąć wybraną pozycję?");
    if (platform::ui::question(question, platform::ui::kButtonsYesNo, 2) != 1)
        return false;
    const RowDeletion deletion = deleteRow(storedTable(list).name, id);
    if (deletion == RowDeletion::Gone)
        platform::ui::information(goneRowText(list, row));
    return deletion != RowDeletion::Failed;
}

bool ImportHub::confirmDeleteTransaction() const
{
    const HubTransaction *t = current();
    return t && platform::ui::question(QStringLiteral("Czy chcesz usunąć transakcję: |") + t->text, platform::ui::kButtonsYesNo, 2) == 1;
}

// Sets the import mode, runs the wizard and opens the window its result asks for: the document
// buffer after a basic import, quick posting after a simplified one. Any other result, or one that
// belongs to the other mode, opens nothing further.
void ImportHub::addTransaction(bool simplified)
{
    GLO_TRYB_UPROSZCZONY = simplified ? 1 : 0;
    const int result = openerHook() ? openerHook()(QStringLiteral("LADUJ_PLIK_TXT"), {}) : LADUJ_PLIK_TXT();
    if (!simplified && result == ImportWizard::OpenBuffer)
        open(QStringLiteral("BRW_IMPNAGDOK"));
    if (simplified && result == ImportWizard::OpenQuickPosting)
        open(QStringLiteral("SZYBKI_IMPORT"));
}

// Hands the chosen transaction to the transfer procedure and returns true for the result 1 alone.
// A negative result means that the procedure is not available, and the user is told so.
bool ImportHub::transfer() const
{
    const HubTransaction *t = current();
    if (!t)
        return false;
    const int result = open(QStringLiteral("WYKONAJ_IMPORT"), {QString::number(t->id), t->stamp, t->name, QString::number(t->context)});
    if (result < 0)
        platform::ui::information(QStringLiteral("Przeniesienie do księgi nie jest dostępne."));
    return result == 1;
}

void ImportHub::openCards(int which) const
{
    const HubTransaction *t = current();
    const bool offered[] = {m_cards.contractors, m_cards.employees, m_cards.assets};
    // The range is tested before the array is read, and a card window that the transaction's
    // context does not offer is not opened even if it is asked for.
    if (!t || which < 0 || which > 2 || !offered[which])
        return;
    const QString id = QString::number(t->id);
    if (which == 0)
        open(QStringLiteral("KONTRAHENT"), {id, QString::number(t->context)});
    else if (which == 1)
        open(QStringLiteral("PRACOWNICY_TRANSAKCJA"), {id});
    else
        open(QStringLiteral("MAJATEK_TRANSAKCJA"), {id});
}

void ImportHub::openVatSchema() const
{
    const HubTransaction *t = current();
    if (!t || !vatSchemaEnabled(t->context))
        return;
    // A negative result is the sign of open() that no such procedure is exported.
    if (open(QStringLiteral("SCHEMAT_VAT"), {QString::number(t->id), QString::number(t->context), t->text}) < 0)
        platform::ui::information(QStringLiteral("Przypisanie grup podatkowych nie jest dostępne."));
}

void ImportHub::openHistory() { open(QStringLiteral("TRANSAKCJA_INFO")); }

void ImportHub::exportToZirm() const
{
    if (const HubTransaction *t = current())
        open(QStringLiteral("EKSPORTDOZIRMDOS"), {QString::number(t->id), QString::number(t->source)});
}

namespace {
// This window's number among those whose sort and splitters the function library keeps.
constexpr int kWindowNumber = 106;
} // namespace

// The configuration call with 1 loads this window's settings into shared globals, which are read
// straight afterwards. A direction of 1 means descending, the counterpart of what keepLayout
// writes, and setSort brings a stray sort number into range.
ImportHub::Layout ImportHub::loadLayout(int width, int height)
{
    ormit::KONFIGURACJA_OKNA_PUNKTY(1, kWindowNumber, width, height);
    setSort(vessa::GGG_SORTOWANIE_LP, vessa::GGG_SORTOWANIE_DIR == 1);
    return {vessa::GGG_VSPLITPOS, vessa::GGG_HSPLITPOS};
}

// Puts the settings into the shared globals first and then has the configuration call, with 2,
// store them; the other order would store the values of before.
void ImportHub::keepLayout(const Layout &layout) const
{
    vessa::GGG_SORTOWANIE_LP = m_sort;
    vessa::GGG_SORTOWANIE_DIR = m_descending ? 1 : 0;
    // A vertical position of 0 or less is not taken over, so the one held before remains; the
    // horizontal one is stored as given.
    if (layout.vertical > 0)
        vessa::GGG_VSPLITPOS = layout.vertical;
    vessa::GGG_HSPLITPOS = layout.horizontal;
    ormit::KONFIGURACJA_OKNA_PUNKTY(2, kWindowNumber, 0, 0);
}

// The check run.

DocumentCheckRun::DocumentCheckRun(qint64 transaction) : m_transaction(transaction) {}

// Clears this user's earlier messages, so that finish counts those of this run, and takes down the
// documents to check. Documents staged later are not part of the run. Call it once, as it appends
// to the list, and step no further if it returns false.
bool DocumentCheckRun::start()
{
    return platform::ui::sqlGuard([&] {
        auto &database = db();
        database.exec(QStringLiteral("DELETE FROM KOMUNIKAT WHERE KONTEKST = 'LUSOR' AND ID_UZYTKOWNIKA = ?"), {vessa::DANE_ID_UZYTKOWNIKA_NR});
        const auto rows = database.select(QStringLiteral("SELECT ID_NAG_DOK, NR_DOK_ORG FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ? ORDER BY ID_NAG_DOK"),
                                          {m_transaction});
        for (const auto &row : rows.rows)
            m_documents.append({row[0].toLongLong(), row[1].toString().trimmed()});
    });
}

// Checks one document per call, so the caller can show progress or stop in between. It returns
// true after each document worked on and false when none is left or the run was stopped: two
// documents give true, true, false.
bool DocumentCheckRun::step()
{
    if (m_stopped || m_done >= total())
        return false;
    const auto &document = m_documents[m_done];
    m_current = document.second.left(25);
    platform::ui::sqlGuard(
        [&] {
            db().call(QStringLiteral("QJ_SprDokument"), {m_transaction, vessa::DANE_ID_FIRMY, vessa::DANE_ID_UZYTKOWNIKA_NR, document.first,
                                                         vessa::DANE_LATA_OBROTOWE});
        },
        platform::ui::warning);
    // Counted as done even if its check failed, since otherwise a caller looping on step() would
    // meet the same document without end.
    ++m_done;
    return true;
}

void DocumentCheckRun::finish()
{
    platform::ui::sqlGuard(
        [&] {
            auto &database = db();
            const int user = vessa::DANE_ID_UZYTKOWNIKA_NR;
            // Counted before the closing message is inserted, because that message has the same
            // context and user and would be counted as a finding itself.
            const int findings = database.scalar(QStringLiteral("SELECT COUNT(1) FROM KOMUNIKAT WHERE KONTEKST = 'LUSOR' AND ID_UZYTKOWNIKA = ?"), {user})
                                     .toInt();
            database.exec(QStringLiteral("INSERT INTO KOMUNIKAT (KONTEKST, ID_ZASOBU, ID_UZYTKOWNIKA, TEKST6, TEKST2) VALUES ('LUSOR', 0, ?, 'Informacja', ?)"),
                          {user, findings > 0 ? QStringLiteral("Wykryto nieprawidłowośći w wybranej transakcji.")
                                              : QStringLiteral("Wszystkie dokumenty wybranej transakcji są poprawne.")});
        });
}

// Checks a transaction and opens the message log: 1 after a run, 2 when there were no documents, 0
// when the database failed, in which case the log stays closed. The drive function is expected to
// call step() until it returns false.
int ImportHub::checkDocuments(qint64 transaction, const std::function<void(DocumentCheckRun &)> &drive)
{
    int result = 1;
    if (!platform::ui::sqlGuard([&] {
            if (db().scalar(QStringLiteral("SELECT COUNT(1) FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?"), {transaction}).toInt() == 0) {
                platform::ui::information(QStringLiteral("Brak dokumentów w wybranej transakcji."));
                result = 2;
            }
        }))
        return 0;
    // Without documents no run is started, so earlier messages are not cleared and the log opens
    // with what it held.
    if (result == 1) {
        DocumentCheckRun run(transaction);
        if (!run.start())
            return 0;
        drive(run);
        run.finish();
    }
    open(QStringLiteral("LOGDIAGNOSTYKI"), {QStringLiteral("LUSOR")});
    return result;
}

} // namespace lusor1
