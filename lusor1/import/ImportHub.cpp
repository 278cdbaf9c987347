#include "ImportHub.h"

#include "ImportGlobals.h"
#include "ImportWizard.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/WindowServices.h"
#include "product/ormit/Ormit.h"
#include "product/vessa/Vessa.h"

#include "platform/settings/INIClass.h"
#include "platform/sql/Database.h"
#include "platform/sql/SqlError.h"
#include "platform/text/Date.h"
#include "platform/text/Decimal.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

#include <QCollator>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTime>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace lusor1 {

namespace {

using platform::sql::SqlError;
using platform::text::Date;
using platform::text::Decimal;

ImportHubWindow::Opener &openerHook()
{
    static ImportHubWindow::Opener opener;
    return opener;
}

// Opens a window of this library by its exported name; the answer as a number (0 when it has none).
int openByName(const QString &name, const QStringList &arguments)
{
    if (openerHook())
        return openerHook()(name, arguments);
    const auto *procedure = exports().find(name);
    if (!procedure)
        return -1;
    return procedure->call(arguments).toInt();
}

QString groupedDigits(QString digits)
{
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(' '));
    return digits;
}

} // namespace

// The logic.

QString ImportHub::amountText(const QVariant &value)
{
    return (value.isNull() ? Decimal() : Decimal::fromVariant(value)).format(2);
}

QString ImportHub::countText(const QVariant &value) { return groupedDigits(QString::number(value.toLongLong())); }

QString ImportHub::dateText(const QVariant &day)
{
    if (day.isNull() || day.toInt() <= 0)
        return {};
    return Date::toQDate(day.toInt()).toString(QStringLiteral("dd-MM-yyyy"));
}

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
                const QString time = row[4].toInt() > 0 ? platform::text::Time::toQTime(row[4].toInt()).toString(QStringLiteral("HH:mm"))
                                                        : QStringLiteral("00:00");
                t.stamp = (dateText(row[3]) + QLatin1Char(' ') + time).left(20);
                t.text = (t.stamp + QLatin1Char(' ') + t.name).left(100);
                result << t;
            }
        },
        platform::ui::warning);
    return result;
}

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

HubCards ImportHub::cardsOf(int context)
{
    HubCards cards;
    cards.contractors = QList<int>{1, 20, 30, 31, 100, 101}.contains(context);
    cards.employees = QList<int>{10, 20, 30, 31, 100, 101}.contains(context);
    cards.assets = context == 40;
    return cards;
}

QString ImportHub::sourceName(qint64 source)
{
    if (source == 0)
        return {};
    try {
        return db().scalar(QStringLiteral("SELECT NAZWA FROM QJ_ZRDANYCH WHERE ID_QJ_ZRDANYCH = ?"), {source}).toString().trimmed().left(19);
    } catch (const SqlError &e) {
        platform::ui::warning(e.text());
        return {};
    }
}

QStringList ImportHub::duplicateSourceWarnings()
{
    QStringList warnings;
    try {
        auto &database = db();
        const auto flags = database.select(QStringLiteral("SELECT NOX, KORD2000, PELT FROM FIRMA WHERE ID_FIRMY = ?"), {vessa::DANE_ID_FIRMY});
        const auto groups = database.select(QStringLiteral("SELECT Z.ID_TYPU_QJ_ZRDANYCH, Z.CZY_ZADEKRETOWANE, T.SKROT FROM QJ_ZRDANYCH Z "
                                                           "JOIN QJ_TYP_ZRDANYCH T ON T.ID_TYPU_QJ_ZRDANYCH = Z.ID_TYPU_QJ_ZRDANYCH "
                                                           "WHERE Z.ID_FIRMY = ? AND Z.CZY_WSPOLNA_BAZA = 1 "
                                                           "GROUP BY Z.ID_TYPU_QJ_ZRDANYCH, Z.CZY_ZADEKRETOWANE, T.SKROT HAVING COUNT(Z.ID_QJ_ZRDANYCH) > 1 "
                                                           "ORDER BY Z.ID_TYPU_QJ_ZRDANYCH, Z.CZY_ZADEKRETOWANE"),
                                            {vessa::DANE_ID_FIRMY});
        const auto flag = [&](int column) { return flags.isEmpty() ? 1 : flags.value(0, column).toInt(); };
        for (const auto &row : groups.rows) {
            const QString kind = row[2].toString().trimmed();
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
    } catch (const SqlError &e) {
        platform::ui::stop(e.text());
    }
    return warnings;
}

bool ImportHub::simplifiedAddEnabled()
{
    try {
        return db().scalar(QStringLiteral("SELECT COUNT(M.ID_QJ_ZRDANYCH) FROM QJ_ZRDANYCH M WHERE M.ID_TYPU_QJ_ZRDANYCH = 1 "
                                          "AND M.CZY_WSPOLNA_BAZA = 1 AND M.CZY_ZADEKRETOWANE = 0 AND M.ID_FIRMY = ?"),
                           {vessa::DANE_ID_FIRMY})
                   .toInt()
               > 0;
    } catch (const SqlError &e) {
        platform::ui::stop(e.text());
        return false;
    }
}

QList<QStringList> ImportHub::documents(qint64 transaction, QList<qint64> *ids, int sort, bool descending)
{
    QList<QStringList> result;
    static const char *const keys[] = {"NR_DOK_ORG", "DATA_DOK_ORG", "OPIS"};
    const QString direction = descending ? QStringLiteral(" DESC") : QString();
    const QString order = QLatin1String(keys[sort >= 0 && sort < 3 ? sort : 0]) + direction + QStringLiteral(", ID_NAG_DOK") + direction;
    try {
        const auto rows = db().select(QStringLiteral("SELECT ID_NAG_DOK, NR_DOK_ORG, DATA_DOK_ORG, TERMIN_PLATNOSCI, KOD_PACZKI, OPIS FROM QJ_NAG_DOK "
                                                     "WHERE ID_TRANSAKCJI = ? ORDER BY ")
                                          + order,
                                      {transaction});
        QList<qint64> rowIds;
        for (const auto &row : rows.rows) {
            rowIds.append(row[0].toLongLong());
            result << QStringList{row[1].toString().trimmed(), dateText(row[2]), dateText(row[3]), row[4].toString().trimmed(),
                                  row[5].toString().trimmed()};
        }
        // Numbers read as numbers: FV/2 before FV/10.
        if (sort == 0 || sort < 0 || sort >= 3) {
            QCollator collator(QLocale(QLocale::Polish));
            collator.setNumericMode(true);
            QList<int> order(result.size());
            std::iota(order.begin(), order.end(), 0);
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
                const int c = collator.compare(result[a][0], result[b][0]);
                return descending ? c > 0 : c < 0;
            });
            QList<QStringList> sorted;
            for (int i : std::as_const(order)) {
                sorted << result[i];
                if (ids)
                    ids->append(rowIds[i]);
            }
            result = sorted;
        } else if (ids) {
            ids->append(rowIds);
        }
    } catch (const SqlError &e) {
        platform::ui::warning(e.text());
    }
    return result;
}

QList<QStringList> ImportHub::lines(qint64 document, QList<qint64> *ids)
{
    QList<QStringList> result;
    platform::ui::sqlGuard(
        [&] {
            const auto rows = db().select(QStringLiteral("SELECT ID_POZ_DOK, KONTO_WN, KWOTA_WN, SYM_WALUTY_WN, KWOTA_WN_W, KONTO_MA, KWOTA_MA, "
                                                         "SYM_WALUTY_MA, KWOTA_MA_W, TRESC_POZ_DOK FROM QJ_POZ_DOK WHERE ID_NAG_DOK = ? ORDER BY ID_POZ_DOK"),
                                          {document});
            for (const auto &row : rows.rows) {
                if (ids)
                    ids->append(row[0].toLongLong());
                result << QStringList{row[1].toString().trimmed(), amountText(row[2]), row[3].toString().trimmed(), amountText(row[4]),
                                      row[5].toString().trimmed(), amountText(row[6]), row[7].toString().trimmed(), amountText(row[8]),
                                      row[9].toString().trimmed()};
            }
        },
        platform::ui::warning);
    return result;
}

QList<QStringList> ImportHub::vatRows(qint64 document, QList<qint64> *ids)
{
    QList<QStringList> result;
    platform::ui::sqlGuard(
        [&] {
            const auto rows = db().select(QStringLiteral("SELECT V.ID_VAT, V.KW_NETTO, S.NAZWA, V.KW_PODATKU, V.KW_BRUTTO, V.DATA_OKRESU, V.TYP_REJESTRU, "
                                                         "G.SKROT, V.CECHA1, V.CECHA2, V.CECHA3, V.CECHA4, V.NIP, V.NAZWA, V.ADRES, V.ZBIOR_ELEMENTOW "
                                                         "FROM QJ_VAT V LEFT JOIN VAT_STAWKI S ON S.ID_STAWKI = V.ID_STAWKI "
                                                         "LEFT JOIN VAT_GRUPY G ON G.ID_GRUPY = V.ID_GRUPY WHERE V.ID_NAG_DOK = ? ORDER BY V.ID_VAT"),
                                          {document});
            for (const auto &row : rows.rows) {
                if (ids)
                    ids->append(row[0].toLongLong());
                QString month = QStringLiteral("<nieokreślony>");
                if (!row[5].isNull() && row[5].toInt() != -1 && row[5].toInt() > 0) {
                    const QDate date = Date::toQDate(row[5].toInt());
                    month = QStringLiteral("%1-%2").arg(date.month(), 2, 10, QLatin1Char('0')).arg(date.year());
                }
                QStringList texts{amountText(row[1]), row[2].toString().trimmed(), amountText(row[3]), amountText(row[4]), month};
                for (int c = 6; c < row.size(); ++c)
                    texts << row[c].toString().trimmed();
                result << texts;
            }
        },
        platform::ui::warning);
    return result;
}

QList<QStringList> ImportHub::settlements(qint64 document)
{
    QList<QStringList> result;
    platform::ui::sqlGuard(
        [&] {
            const auto rows = db().select(QStringLiteral("SELECT DATA_ROZLICZENIA, KWOTA, KWOTA_W, NUMER_DOKUMENTU_HANDLOWEGO FROM QJ_ROZLICZENIE "
                                                         "WHERE QJ_ID_NAG_DOK = ? ORDER BY DATA_ROZLICZENIA, ID_ROZLICZENIA"),
                                          {document});
            for (const auto &row : rows.rows)
                result << QStringList{dateText(row[0]), amountText(row[1]), amountText(row[2]), row[3].toString().trimmed()};
        },
        platform::ui::warning);
    return result;
}

QList<QStringList> ImportHub::costSplits(qint64 document)
{
    QList<QStringList> result;
    platform::ui::sqlGuard(
        [&] {
            const auto rows = db().select(QStringLiteral("SELECT NAZWA_SCHEMATU, STRONA, KWOTA, KWOTA_DOPELNIENIA, WSKAZNIK_KOD_1, WSKAZNIK_KOD_2, "
                                                         "WSKAZNIK_KOD_3, WSKAZNIK_KOD_4, WSKAZNIK_KOD_5, KONTO, KWOTA_POZYCJI FROM V_QJ_MPK_DANE "
                                                         "WHERE ID_NAG_DOK = ?"),
                                          {document});
            for (const auto &row : rows.rows) {
                QStringList texts{row[0].toString().trimmed(), row[1].toString().trimmed(), amountText(row[2]), amountText(row[3])};
                for (int c = 4; c < 10; ++c)
                    texts << row[c].toString().trimmed();
                texts << amountText(row[10]);
                result << texts;
            }
        },
        platform::ui::warning);
    return result;
}

QList<QStringList> ImportHub::properties(qint64 document, int context)
{
    try {
        auto &database = db();
        const auto rows = database.select(QStringLiteral("SELECT KOD_TYPU_DOK, DATA_OPER_GOSP, KOD_PACZKI, ID_PACZKA, DATA_WPLYWU, NR_DOK_ORG, "
                                                         "DATA_BIEZACA, DATA_DOK_ORG, SYM_WALUTY FROM QJ_NAG_DOK WHERE ID_NAG_DOK = ?"),
                                          {document});
        if (rows.isEmpty())
            return {};
        const auto &row = rows.rows[0];
        QString journal = row[2].toString().trimmed();
        if (!QList<int>{1, 10, 20, 30}.contains(context))
            journal = database.scalar(QStringLiteral("SELECT KOD_PACZKI FROM PACZKA WHERE ID_PACZKA = ?"), {row[3]}).toString().trimmed();
        return {{QStringLiteral("Typ dokumentu"), row[0].toString().trimmed(), QStringLiteral("Data operacji gosp."), dateText(row[1])},
                {QStringLiteral("Dziennik"), journal, QStringLiteral("Data wpływu"), dateText(row[4])},
                {QStringLiteral("Nr dokumentu"), row[5].toString().trimmed(), QStringLiteral("Data rejestracji"), dateText(row[6])},
                {QStringLiteral("Data dokumentu"), dateText(row[7]), QStringLiteral("Symbol waluty"), row[8].toString().trimmed()}};
    } catch (const SqlError &e) {
        platform::ui::warning(e.text());
        return {};
    }
}

QList<QStringList> ImportHub::summary(qint64 transaction)
{
    try {
        auto &database = db();
        const QVariant documents = database.scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?"), {transaction});
        const QString joined = QStringLiteral(" P JOIN QJ_NAG_DOK N ON P.ID_NAG_DOK = N.ID_NAG_DOK WHERE N.ID_TRANSAKCJI = ?");
        const QVariant lines = database.scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_POZ_DOK") + joined, {transaction});
        const auto sides = database.select(QStringLiteral("SELECT SUM(COALESCE(P.KWOTA_WN, 0)), SUM(COALESCE(P.KWOTA_MA, 0)) FROM QJ_POZ_DOK") + joined,
                                           {transaction});
        const auto vat = database.select(QStringLiteral("SELECT SUM(COALESCE(P.KW_NETTO, 0)), SUM(COALESCE(P.KW_PODATKU, 0)), "
                                                        "SUM(COALESCE(P.KW_BRUTTO, 0)) FROM QJ_VAT")
                                             + joined,
                                         {transaction});
        return {{QStringLiteral("Ilość dokumentów"), countText(documents), QStringLiteral("Ilość pozycji dokumentów"), countText(lines)},
                {QStringLiteral("Kwota Dt"), amountText(sides.value(0, 0)), QStringLiteral("Kwota Ct"), amountText(sides.value(0, 1))},
                {QStringLiteral("Netto"), amountText(vat.value(0, 0)), QString(), QString()},
                {QStringLiteral("VAT"), amountText(vat.value(0, 1)), QStringLiteral("Brutto"), amountText(vat.value(0, 2))}};
    } catch (const SqlError &e) {
        platform::ui::warning(e.text());
        return {};
    }
}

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

bool ImportHub::columnValue(const HubColumn &c, const QString &text, QVariant *value)
{
    const QString trimmed = text.trimmed();
    switch (c.kind) {
    case HubColumn::Text:
        if (trimmed.size() > c.length) {
            platform::ui::warning(QStringLiteral("Wpisany tekst jest za długi (najwyżej %1 znaków).").arg(c.length));
            return false;
        }
        *value = trimmed;
        return true;
    case HubColumn::Day: {
        if (trimmed.isEmpty()) {
            *value = 0;
            return true;
        }
        const QDate date = QDate::fromString(trimmed, QStringLiteral("dd-MM-yyyy"));
        if (!date.isValid()) {
            platform::ui::warning(QStringLiteral("Błędna data „%1” (oczekiwano dd-mm-rrrr).").arg(trimmed));
            return false;
        }
        *value = Date::fromQDate(date);
        return true;
    }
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
    case HubColumn::Fixed:
        break;
    }
    return false;
}

namespace {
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
    try {
        db().exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(table.name, QLatin1String(c.name), table.key), {value, id});
        return true;
    } catch (const SqlError &e) {
        platform::ui::warning(e.text());
        return false;
    }
}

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
        if (columns[c].kind == HubColumn::Fixed || texts.value(c).trimmed().isEmpty())
            continue;
        QVariant value;
        if (!columnValue(columns[c], texts.value(c), &value))
            return 0;
        names << QLatin1String(columns[c].name);
        values << value;
    }
    const HubTable table = storedTable(list);
    const QString marks = QStringLiteral("?, ").repeated(int(names.size())).chopped(2);
    try {
        return db().insertReturningId(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4").arg(table.name, names.join(QStringLiteral(", ")), marks, table.key), values);
    } catch (const SqlError &e) {
        platform::ui::warning(e.text());
        return 0;
    }
}

bool ImportHub::deleteTransaction(qint64 transaction)
{
    try {
        auto &database = db();
        platform::sql::Transaction work(database);
        // The staged rows hang on the transaction and go with it.
        database.exec(QStringLiteral("DELETE FROM TRANSAKCJA WHERE ID_TRANSAKCJI = ?"), {transaction});
        work.commit();
        return true;
    } catch (const SqlError &e) {
        platform::ui::warning(QStringLiteral("Nie udało się usunąć transakcji.|") + e.text());
        return false;
    }
}

bool ImportHub::deleteRow(const QString &table, qint64 id)
{
    static const QHash<QString, QString> keys{{QStringLiteral("QJ_NAG_DOK"), QStringLiteral("ID_NAG_DOK")},
                                              {QStringLiteral("QJ_POZ_DOK"), QStringLiteral("ID_POZ_DOK")},
                                              {QStringLiteral("QJ_VAT"), QStringLiteral("ID_VAT")}};
    if (!keys.contains(table))
        return false;
    try {
        auto &database = db();
        platform::sql::Transaction work(database);
        database.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, keys.value(table)), {id});
        work.commit();
        return true;
    } catch (const SqlError &e) {
        platform::ui::warning(e.text());
        return false;
    }
}

// The check run.

DocumentCheckRun::DocumentCheckRun(qint64 transaction) : m_transaction(transaction) {}

bool DocumentCheckRun::start()
{
    try {
        auto &database = db();
        database.exec(QStringLiteral("DELETE FROM KOMUNIKAT WHERE KONTEKST = 'LUSOR' AND ID_UZYTKOWNIKA = ?"), {vessa::DANE_ID_UZYTKOWNIKA_NR});
        const auto rows = database.select(QStringLiteral("SELECT ID_NAG_DOK, NR_DOK_ORG FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ? ORDER BY ID_NAG_DOK"),
                                          {m_transaction});
        for (const auto &row : rows.rows)
            m_documents.append({row[0].toLongLong(), row[1].toString().trimmed()});
        return true;
    } catch (const SqlError &e) {
        platform::ui::stop(e.text());
        return false;
    }
}

bool DocumentCheckRun::step()
{
    if (m_done >= total())
        return false;
    const auto &document = m_documents[m_done];
    m_current = document.second.left(25);
    platform::ui::sqlGuard(
        [&] {
            db().call(QStringLiteral("QJ_SprDokument"), {m_transaction, vessa::DANE_ID_FIRMY, vessa::DANE_ID_UZYTKOWNIKA_NR, document.first,
                                                         vessa::DANE_LATA_OBROTOWE});
        },
        platform::ui::warning);
    ++m_done;
    return true;
}

void DocumentCheckRun::finish()
{
    platform::ui::sqlGuard(
        [&] {
            auto &database = db();
            const int user = vessa::DANE_ID_UZYTKOWNIKA_NR;
            const int findings = database.scalar(QStringLiteral("SELECT COUNT(1) FROM KOMUNIKAT WHERE KONTEKST = 'LUSOR' AND ID_UZYTKOWNIKA = ?"), {user})
                                     .toInt();
            database.exec(QStringLiteral("INSERT INTO KOMUNIKAT (KONTEKST, ID_ZASOBU, ID_UZYTKOWNIKA, TEKST6, TEKST2) VALUES ('LUSOR', 0, ?, 'Informacja', ?)"),
                          {user, findings > 0 ? QStringLiteral("Wykryto nieprawidłowośći w wybranej transakcji.")
                                              : QStringLiteral("Wszystkie dokumenty wybranej transakcji są poprawne.")});
        });
}

DocumentCheckWindow::DocumentCheckWindow(DocumentCheckRun &run, QWidget *parent) : QDialog(parent), m_run(run)
{
    setWindowTitle(QStringLiteral("Diagnostyka dokumentów"));
    auto *layout = new QVBoxLayout(this);
    m_count = new QLabel(this);
    layout->addWidget(m_count);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    layout->addWidget(m_bar);
    layout->addWidget(new QLabel(QStringLiteral("Aktualnie sprawdzany jest dokument o nr:"), this));
    m_number = new QLabel(this);
    layout->addWidget(m_number);
    m_timer = new QTimer(this);
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &DocumentCheckWindow::tick);
}

void DocumentCheckWindow::tick()
{
    if (m_stopped || !m_run.step()) {
        m_timer->stop();
        accept();
        return;
    }
    m_count->setText(QStringLiteral("Sprawdzono: %1 z %2").arg(m_run.done()).arg(m_run.total()));
    m_number->setText(m_run.currentNumber());
    m_bar->setValue(m_run.percent());
}

bool DocumentCheckWindow::askToStop()
{
    const bool stop = platform::ui::Dialogs::instance().message(
                          {platform::ui::MessageKind::Warning, QStringLiteral("ZQ-Telvo:  Pytanie"),
                           QStringLiteral("Czy chcesz przerwać diagnostykę dokumentów?|Przerwanie procesu diagnostyki spowoduje|"
                                          "sprawdzenie tylko części dokumentów. "),
                           platform::ui::splitButtons(platform::ui::kButtonsYesNo), 2})
                      == 1;
    if (stop)
        m_stopped = true;
    return stop;
}

void DocumentCheckWindow::reject()
{
    if (askToStop()) {
        m_timer->stop();
        QDialog::reject();
    }
}

void DocumentCheckWindow::runToEnd()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_timer->start();
    exec();
    QApplication::restoreOverrideCursor();
}

int checkTransactionDocuments(qint64 transaction)
{
    int result = 1;
    if (!platform::ui::sqlGuard(
            [&] {
                if (db().scalar(QStringLiteral("SELECT COUNT(1) FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?"), {transaction}).toInt() == 0) {
                    platform::ui::information(QStringLiteral("Brak dokumentów w wybranej transakcji."));
                    result = 2;
                }
            }))
        return 0;
    if (result == 1) {
        DocumentCheckRun run(transaction);
        if (!run.start())
            return 0;
        DocumentCheckWindow window(run);
        window.runToEnd();
        run.finish();
    }
    openByName(QStringLiteral("LOGDIAGNOSTYKI"), {QStringLiteral("LUSOR")});
    return result;
}

// The window.

namespace {
// Whether a cell's editor is open (the view keeps its state to itself).
struct ListState : QTableWidget {
    static bool editing(const QTableWidget *list) { return (list->*(&ListState::state))() == QAbstractItemView::EditingState; }
};
} // namespace

ImportHubWindow *ImportHubWindow::s_open = nullptr;

void ImportHubWindow::setOpener(Opener opener) { openerHook() = std::move(opener); }

namespace {
QTableWidget *newTable(const QStringList &headings, QWidget *parent)
{
    auto *table = new QTableWidget(0, int(headings.size()), parent);
    table->setHorizontalHeaderLabels(headings);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}
} // namespace

ImportHubWindow::ImportHubWindow(bool exportMode, Services services, QWidget *parent)
    : platform::ui::Window(QStringLiteral("Import_dok"), std::move(services), parent), m_hub(exportMode)
{
    s_open = this;
    setHelpTopic(QStringLiteral("12_03_import_dokumentow_z_zqnox.htm"));
    setWindowTitle(exportMode ? QStringLiteral("Eksport dokumentów") : QStringLiteral("Import dokumentów"));
    auto *layout = new QVBoxLayout(this);
    auto *vertical = new QSplitter(Qt::Horizontal, this);
    m_vertical = vertical;
    auto *left = new QWidget(vertical);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeWidget(left);
    m_tree->setHeaderLabel(QStringLiteral("Transakcje"));
    m_tree->setRootIsDecorated(false);
    leftLayout->addWidget(m_tree, 1);
    auto *sourceRow = new QHBoxLayout;
    sourceRow->addWidget(new QLabel(QStringLiteral("Źródło:"), left));
    m_source = new QLabel(left);
    sourceRow->addWidget(m_source, 1);
    leftLayout->addLayout(sourceRow);
    auto *horizontal = new QSplitter(Qt::Vertical, vertical);
    m_horizontal = horizontal;
    auto *top = new QWidget(horizontal);
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    auto *sortRow = new QHBoxLayout;
    sortRow->addWidget(new QLabel(QStringLiteral("Sortuj wg...(F6)"), top));
    m_sort = new QComboBox(top);
    m_sort->addItems({QStringLiteral("Nr dokumentu"), QStringLiteral("Data dokumentu"), QStringLiteral("Opis")});
    sortRow->addWidget(m_sort);
    m_direction = new QToolButton(top);
    m_direction->setArrowType(Qt::UpArrow);
    m_direction->setToolTip(QStringLiteral("~up.ico"));
    sortRow->addWidget(m_direction);
    m_locator = new QLineEdit(top);
    m_locator->setPlaceholderText(QStringLiteral("Szukaj"));
    sortRow->addWidget(m_locator, 1);
    auto *filter = new QComboBox(top);
    filter->addItem(QStringLiteral("<Bez filtru>"));
    sortRow->addWidget(filter);
    m_preview = new QCheckBox(QStringLiteral("Ukryj/pokaż podgląd (Ctrl+P)"), top);
    m_preview->setChecked(true);
    sortRow->addWidget(m_preview);
    topLayout->addLayout(sortRow);
    m_documents = newTable({QStringLiteral("Numer"), QStringLiteral("Data"), QStringLiteral("Termin płat."), QStringLiteral("Dziennik"),
                            QStringLiteral("Opis")},
                           top);
    topLayout->addWidget(m_documents, 1);
    m_tabs = new QTabWidget(horizontal);
    m_lines = newTable({QStringLiteral("Konto Dt"), QStringLiteral("Kwota Dt"), QString(), QStringLiteral("Kwota Dt wal."), QStringLiteral("Konto Ct"),
                        QStringLiteral("Kwota Ct"), QString(), QStringLiteral("Kwota Ct wal."), QStringLiteral("Opis")},
                       m_tabs);
    m_vat = newTable({QStringLiteral("Netto"), QStringLiteral("Stawka"), QStringLiteral("Kwota VAT"), QStringLiteral("Brutto"),
                      QStringLiteral("Miesiąc dla VAT"), QStringLiteral("Typ"), QStringLiteral("Grupa podatkowa"), QStringLiteral("Wyróżnik 1"),
                      QStringLiteral("Wyróżnik 2"), QStringLiteral("Wyróżnik 3"), QStringLiteral("Wyróżnik 4"), QStringLiteral("NIP"),
                      QStringLiteral("Nazwa pełna"), QStringLiteral("Adres"), QStringLiteral("Nazwa usługi")},
                     m_tabs);
    m_properties = newTable({QString(), QString(), QString(), QString()}, m_tabs);
    m_properties->horizontalHeader()->hide();
    m_settlements = newTable({QStringLiteral("Data rozliczenia"), QStringLiteral("Kwota"), QStringLiteral("Kwota /wal./"), QStringLiteral("Nr dokumentu")},
                             m_tabs);
    auto *summaryPage = new QWidget(m_tabs);
    auto *summaryLayout = new QVBoxLayout(summaryPage);
    m_summary = newTable({QString(), QString(), QString(), QString()}, summaryPage);
    m_summary->horizontalHeader()->hide();
    summaryLayout->addWidget(m_summary);
    auto *refreshSummaryButton = new QPushButton(QStringLiteral("Odśwież"), summaryPage);
    connect(refreshSummaryButton, &QPushButton::clicked, this, &ImportHubWindow::refreshSummary);
    summaryLayout->addWidget(refreshSummaryButton, 0, Qt::AlignLeft);
    m_costs = newTable({QStringLiteral("Schemat"), QStringLiteral("Strona"), QStringLiteral("Kwota"), QStringLiteral("Dopełnienie"),
                        QStringLiteral("Wskaźnik 1"), QStringLiteral("Wskaźnik 2"), QStringLiteral("Wskaźnik 3"), QStringLiteral("Wskaźnik 4"),
                        QStringLiteral("Wskaźnik 5"), QStringLiteral("Konto"), QStringLiteral("Kwota pozycji")},
                       m_tabs);
    if (!exportMode) {
        m_tabs->addTab(m_lines, QStringLiteral("&Pozycje"));
        m_tabs->addTab(m_vat, QStringLiteral("&VAT"));
        m_tabs->addTab(m_properties, QStringLiteral("&Właściwości"));
    } else {
        m_lines->hide();
        m_vat->hide();
        m_properties->hide();
        m_tabs->addTab(m_settlements, QStringLiteral("&Rozliczone dokumenty"));
    }
    if (!exportMode)
        m_settlements->hide();
    m_tabs->addTab(summaryPage, QStringLiteral("Po&dsumowanie"));
    m_tabs->addTab(m_costs, QStringLiteral("MPK"));
    horizontal->setStretchFactor(0, 3);
    horizontal->setStretchFactor(1, 2);
    vertical->setStretchFactor(0, 1);
    vertical->setStretchFactor(1, 3);
    vertical->setSizes({280, 820});
    layout->addWidget(vertical, 1);

    const struct {
        const char *text;
        const char *hint;
        QKeySequence key;
        void (ImportHubWindow::*action)();
        bool operation; // hidden in the export mode
    } buttons[] = {
        {"Dodaj transakcję (tryb podstawowy)", "Ctrl+Ins", QKeySequence(Qt::CTRL | Qt::Key_Insert), nullptr, false},
        {"Dodaj transakcję (tryb uproszczony)", "Shift+Insert", QKeySequence(Qt::SHIFT | Qt::Key_Insert), nullptr, false},
        {"Usuń transakcję", "Ctrl+Del", QKeySequence(Qt::CTRL | Qt::Key_Delete), &ImportHubWindow::deleteTransactionClicked, true},
        {"Usuń", "Del", QKeySequence(), nullptr, true},
        {"Importuj", "F3", QKeySequence(Qt::Key_F3), &ImportHubWindow::transferClicked, true},
        {"Diagnostyka", "Ctrl+D", QKeySequence(Qt::CTRL | Qt::Key_D), &ImportHubWindow::checkClicked, true},
        {"Kartoteki", "Ctrl+K", QKeySequence(Qt::CTRL | Qt::Key_K), nullptr, true},
        {"Schemat VAT", "Ctrl+S", QKeySequence(Qt::CTRL | Qt::Key_S), &ImportHubWindow::vatSchemaClicked, true},
        {"Historia transakcji", "Ctrl+T", QKeySequence(Qt::CTRL | Qt::Key_T), &ImportHubWindow::historyClicked, true},
        {"Eksport do ZIRM", "Ctrl+R", QKeySequence(Qt::CTRL | Qt::Key_R), &ImportHubWindow::zirmClicked, true},
        {"Odśwież", "F5", QKeySequence(Qt::Key_F5), &ImportHubWindow::reload, false},
        {"Zamknij", "Esc", QKeySequence(), nullptr, false},
    };
    // Two rows of buttons, so the window fits a 1280-pixel screen.
    auto *row = new QGridLayout;
    constexpr int kPerRow = 7;
    int place = 0;
    const auto nextCell = [&](QWidget *widget) {
        row->addWidget(widget, place / kPerRow, place % kPerRow);
        ++place;
    };
    for (const auto &b : buttons) {
        if (QLatin1String(b.text) == QLatin1String("Usuń")) {
            // One per list, in the same place: the focused list's is the one shown.
            auto *cell = new QWidget(this);
            auto *cellLayout = new QHBoxLayout(cell);
            cellLayout->setContentsMargins(0, 0, 0, 0);
            nextCell(cell);
            for (HubList list : {HubList::Documents, HubList::Lines, HubList::Vat}) {
                auto *button = new QPushButton(QStringLiteral("Usuń"), cell);
                button->setToolTip(QString::fromUtf8(b.hint));
                m_deleteButtons[int(list)] = button;
                m_buttons << button;
                cellLayout->addWidget(button);
                button->setVisible(!exportMode && list == HubList::Documents);
                connect(button, &QPushButton::clicked, this, [this, list] { deleteRowClicked(list); });
            }
            continue;
        }
        auto *button = new QPushButton(QString::fromUtf8(b.text), this);
        button->setToolTip(QString::fromUtf8(b.hint));
        m_buttons << button;
        nextCell(button);
        if (exportMode && b.operation)
            button->hide();
        std::function<void()> action;
        if (b.action)
            action = [this, a = b.action] { (this->*a)(); };
        if (QLatin1String(b.text) == QLatin1String("Dodaj transakcję (tryb podstawowy)"))
            action = [this] { addTransaction(false); };
        else if (QLatin1String(b.text) == QLatin1String("Dodaj transakcję (tryb uproszczony)"))
            action = [this] { addTransaction(true); };
        else if (QLatin1String(b.text) == QLatin1String("Kartoteki"))
            action = [this, button] {
                QMenu menu(this);
                const bool flags[] = {m_cards.contractors, m_cards.employees, m_cards.assets};
                const char *items[] = {"Kontrahenci", "Pracownicy ", "Majątek   "};
                for (int i = 0; i < 3; ++i) {
                    if (i > 0)
                        menu.addSeparator();
                    QAction *item = menu.addAction(QString::fromUtf8(items[i]), this, [this, i] { openCards(i); });
                    item->setEnabled(flags[i]);
                }
                menu.exec(button->mapToGlobal(QPoint(0, button->height())));
            };
        else if (QLatin1String(b.text) == QLatin1String("Zamknij"))
            action = [this] { closeWith(platform::ui::Completed); };
        if (action) {
            connect(button, &QPushButton::clicked, this, action);
            if (!b.key.isEmpty())
                bindKey(b.key, action);
        }
    }
    if (exportMode)
        button(QStringLiteral("Dodaj transakcję (tryb podstawowy)"))->setEnabled(false);
    button(QStringLiteral("Eksport do ZIRM"))->setToolTip(QStringLiteral("Eksport do programu ZIRM w formacie *.dbf\n[specyfikacja z dnia 2011-02-17]"));
    layout->addLayout(row);
    button(QStringLiteral("Dodaj transakcję (tryb uproszczony)"))->setEnabled(ImportHub::simplifiedAddEnabled());

    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] {
        selectTransaction(m_tree->currentItem() ? m_tree->indexOfTopLevelItem(m_tree->currentItem()) : -1);
    });
    for (QTableWidget *list : {m_documents, m_lines, m_vat}) {
        // Leaving a typed row stores it.
        connect(list, &QTableWidget::currentCellChanged, this, [this, list](int r, int, int previous) {
            if (list == m_pendingList && previous == m_pendingRow && r != previous && !m_committing)
                commitPendingRow();
        });
        connect(list, &QTableWidget::itemChanged, this, &ImportHubWindow::cellEdited);
        list->installEventFilter(this);
    }
    connect(m_documents, &QTableWidget::currentCellChanged, this, [this](int r, int, int previous) {
        if (r != previous && !m_committing)
            selectDocument(m_documents->currentRow());
    });
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] {
        if (m_tabs->currentWidget() == m_summary->parentWidget())
            refreshSummary();
    });
    connect(m_sort, &QComboBox::activated, this, [this] { resort(); });
    connect(m_direction, &QToolButton::clicked, this, [this] { setDescending(!m_descending); });
    connect(m_locator, &QLineEdit::textEdited, this, &ImportHubWindow::locate);
    connect(m_preview, &QCheckBox::toggled, this, &ImportHubWindow::setPreviewShown);
    m_previewAction = new QAction(QStringLiteral("Podgląd pól"), this);
    m_previewAction->setCheckable(true);
    m_previewAction->setChecked(true);
    connect(m_previewAction, &QAction::triggered, this, &ImportHubWindow::setPreviewShown);
    m_documents->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_documents, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(this);
        menu.addAction(m_previewAction);
        menu.exec(m_documents->viewport()->mapToGlobal(at));
    });
    if (!exportMode) {
        bindKey(QKeySequence(Qt::Key_Delete), [this] { deleteRowClicked(listOf(m_focusList)); });
        bindKey(QKeySequence(Qt::Key_Insert), [this] { insertRowClicked(listOf(m_focusList)); });
    }
    bindKey(QKeySequence(Qt::CTRL | Qt::Key_P), [this] { m_preview->toggle(); });
    bindKey(QKeySequence(Qt::Key_F6), [this] { m_sort->setFocus(); });
    resize(1100, 640);
    restoreState();
    focusList(m_documents);
    reload();
}

ImportHubWindow::~ImportHubWindow()
{
    if (s_open == this)
        s_open = nullptr;
}

QPushButton *ImportHubWindow::button(const QString &text) const
{
    for (QPushButton *b : m_buttons)
        if (b->text() == text)
            return b;
    return nullptr;
}

const HubTransaction *ImportHubWindow::currentTransaction() const
{
    const int index = m_tree->currentItem() ? m_tree->indexOfTopLevelItem(m_tree->currentItem()) : -1;
    return index >= 0 && index < m_transactions.size() ? &m_transactions[index] : nullptr;
}

void ImportHubWindow::focusList(QTableWidget *list)
{
    if (m_pendingList && list != m_pendingList && !m_committing)
        commitPendingRow();
    m_focusList = list;
    if (!m_hub.exportMode())
        for (HubList each : {HubList::Documents, HubList::Lines, HubList::Vat})
            m_deleteButtons[int(each)]->setVisible(tableOf(each) == list);
    for (QTableWidget *table : {m_documents, m_lines, m_vat}) {
        QPalette palette = table->palette();
        const bool focused = table == list;
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::Highlight, focused ? QColor(128, 128, 128) : QColor(192, 192, 192));
            palette.setColor(group, QPalette::HighlightedText, focused ? Qt::white : Qt::black);
        }
        table->setPalette(palette);
    }
}

bool ImportHubWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn)
        for (QTableWidget *table : {m_documents, m_lines, m_vat})
            if (watched == table)
                focusList(table);
    // Enter and Esc inside a cell's editor are the editor's; on the row they store or drop it.
    if (event->type() == QEvent::KeyPress && watched == m_pendingList && !ListState::editing(m_pendingList)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Escape) {
            cancelPendingRow();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            commitPendingRow();
            return true;
        }
    }
    return platform::ui::Window::eventFilter(watched, event);
}

void ImportHubWindow::showEvent(QShowEvent *event)
{
    platform::ui::Window::showEvent(event);
    if (m_warned)
        return;
    m_warned = true;
    ormit::MAKSYMALIZACJAOFF();
    if (m_hub.exportMode())
        return;
    for (const QString &warning : ImportHub::duplicateSourceWarnings())
        platform::ui::information(warning);
}

void ImportHubWindow::fillTable(QTableWidget *table, const QList<QStringList> &rows)
{
    // A typed row is stored before its list is read again; one that does not fit is dropped (the user was told).
    if (table == m_pendingList && !m_committing && !commitPendingRow())
        cancelPendingRow();
    const bool editable = !m_hub.exportMode() && (table == m_documents || table == m_lines || table == m_vat);
    const QList<HubColumn> *columns = table == m_documents ? &ImportHub::columnsOf(HubList::Documents)
                                      : table == m_lines   ? &ImportHub::columnsOf(HubList::Lines)
                                      : table == m_vat     ? &ImportHub::columnsOf(HubList::Vat)
                                                           : nullptr;
    m_filling = true;
    table->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size() && c < table->columnCount(); ++c) {
            auto *item = new QTableWidgetItem(rows[r][c]);
            static const QRegularExpression amount(QStringLiteral("^-?[0-9 ]+,[0-9]{2}$"));
            if (amount.match(rows[r][c]).hasMatch())
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (!editable || !columns || c >= columns->size() || (*columns)[c].kind == HubColumn::Fixed)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            table->setItem(r, c, item);
        }
    m_filling = false;
}

void ImportHubWindow::cellEdited(QTableWidgetItem *item)
{
    if (m_filling || !item)
        return;
    QTableWidget *table = item->tableWidget();
    // A typed row is stored as a whole when the user leaves it.
    if (table == m_pendingList && item->row() == m_pendingRow)
        return;
    const HubList list = listOf(table);
    const QList<qint64> &ids = idsOf(list);
    const int row = item->row();
    if (row < 0 || row >= ids.size())
        return;
    ImportHub::updateCell(list, ids[row], item->column(), item->text());
    // The list shows what is stored, in its own format.
    const int documentRow = m_documents->currentRow();
    if (table == m_documents) {
        m_documentIds.clear();
        const HubTransaction *t = currentTransaction();
        fillTable(m_documents, t ? ImportHub::documents(t->id, &m_documentIds, m_sort->currentIndex(), m_descending) : QList<QStringList>{});
        m_documents->setCurrentCell(documentRow, item->column());
    } else {
        const int current = table->currentRow();
        selectDocument(documentRow);
        table->setCurrentCell(current, item->column());
    }
}

void ImportHubWindow::reload()
{
    m_transactions = m_hub.transactions();
    m_tree->blockSignals(true);
    m_tree->clear();
    for (const HubTransaction &t : m_transactions) {
        auto *item = new QTreeWidgetItem(m_tree, {t.text});
        item->setToolTip(0, ImportHub::iconOf(t.context));
        item->setIcon(0, style()->standardIcon(t.context == 30 || t.context == 31 ? QStyle::SP_MessageBoxWarning
                                                                                   : QStyle::SP_FileIcon));
    }
    m_tree->blockSignals(false);
    if (!m_transactions.isEmpty())
        m_tree->setCurrentItem(m_tree->topLevelItem(0));
    selectTransaction(m_transactions.isEmpty() ? -1 : 0);
    m_documents->setFocus();
}

void ImportHubWindow::selectTransaction(int index)
{
    m_documentIds.clear();
    const HubTransaction *t = index >= 0 && index < m_transactions.size() ? &m_transactions[index] : nullptr;
    fillTable(m_documents, t ? ImportHub::documents(t->id, &m_documentIds, m_sort->currentIndex(), m_descending) : QList<QStringList>{});
    m_cards = t ? ImportHub::cardsOf(t->context) : HubCards{};
    if (t) {
        GLO_ID_ZRODLA = int(t->source);
        m_source->setText(ImportHub::sourceName(t->source));
    } else {
        m_source->clear();
    }
    if (m_documents->rowCount() > 0)
        m_documents->setCurrentCell(0, 0);
    selectDocument(m_documents->rowCount() > 0 ? 0 : -1);
    if (m_tabs->currentWidget() == m_summary->parentWidget())
        refreshSummary();
    updateButtons();
}

namespace {
// This window's number among those whose sort and splitters the function library keeps.
constexpr int kWindowNumber = 106;

// Puts the splitter's handle at the position, the rest to the second pane.
void placeSplitter(QSplitter *splitter, int position, int fallbackTotal)
{
    const int total = splitter->orientation() == Qt::Horizontal ? splitter->width() : splitter->height();
    const int room = total > 0 ? total : fallbackTotal;
    if (position > 0 && position < room)
        splitter->setSizes({position, room - position});
}
} // namespace

// The sort and the splitters as the user left them.
void ImportHubWindow::restoreState()
{
    ormit::KONFIGURACJA_OKNA_PUNKTY(1, kWindowNumber, width(), height());
    m_sort->setCurrentIndex(qBound(0, vessa::GGG_SORTOWANIE_LP, 2));
    m_descending = vessa::GGG_SORTOWANIE_DIR == 1;
    m_direction->setArrowType(m_descending ? Qt::DownArrow : Qt::UpArrow);
    m_direction->setToolTip(m_descending ? QStringLiteral("~down.ico") : QStringLiteral("~up.ico"));
    m_storedHsplit = vessa::GGG_HSPLITPOS;
    if (layout())
        layout()->activate();
    placeSplitter(m_vertical, vessa::GGG_VSPLITPOS, width());
    placeSplitter(m_horizontal, vessa::GGG_HSPLITPOS, height());
}

void ImportHubWindow::done(int result)
{
    if (m_pendingList && !commitPendingRow())
        cancelPendingRow();
    vessa::GGG_SORTOWANIE_LP = m_sort->currentIndex();
    vessa::GGG_SORTOWANIE_DIR = m_descending ? 1 : 0;
    if (const QList<int> sizes = m_vertical->sizes(); sizes.size() == 2 && sizes[0] > 0)
        vessa::GGG_VSPLITPOS = sizes[0];
    // With the preview hidden the documents list holds the whole height: the user's split stays.
    const QList<int> sizes = m_horizontal->sizes();
    vessa::GGG_HSPLITPOS = !m_tabs->isHidden() && sizes.size() == 2 && sizes[1] > 0 ? sizes[0] : m_storedHsplit;
    ormit::KONFIGURACJA_OKNA_PUNKTY(2, kWindowNumber, 0, 0);
    platform::ui::Window::done(result);
}

void ImportHubWindow::changeEvent(QEvent *event)
{
    platform::ui::Window::changeEvent(event);
    ormit::askBeforeMaximise(*this, event, m_maximiseQuestion);
}

void ImportHubWindow::setPreviewShown(bool shown)
{
    if (!shown && !m_tabs->isHidden()) {
        if (const QList<int> sizes = m_horizontal->sizes(); sizes.size() == 2 && sizes[1] > 0)
            m_storedHsplit = sizes[0];
    }
    m_tabs->setVisible(shown);
    if (QSplitterHandle *handle = m_horizontal->handle(1))
        handle->setVisible(shown);
    if (shown)
        placeSplitter(m_horizontal, m_storedHsplit, height());
    const QSignalBlocker blockPreview(m_preview);
    m_preview->setChecked(shown);
    m_previewAction->setChecked(shown);
}

void ImportHubWindow::setDescending(bool descending)
{
    m_descending = descending;
    m_direction->setArrowType(descending ? Qt::DownArrow : Qt::UpArrow);
    m_direction->setToolTip(descending ? QStringLiteral("~down.ico") : QStringLiteral("~up.ico"));
    resort();
}

void ImportHubWindow::resort()
{
    const int index = m_tree->currentItem() ? m_tree->indexOfTopLevelItem(m_tree->currentItem()) : -1;
    selectTransaction(index);
}

void ImportHubWindow::locate(const QString &text)
{
    // The number, the date or the description, as the list is sorted.
    static const int columns[] = {0, 1, 4};
    const int column = columns[qBound(0, m_sort->currentIndex(), 2)];
    for (int r = 0; r < m_documents->rowCount(); ++r)
        if (m_documents->item(r, column) && m_documents->item(r, column)->text().startsWith(text, Qt::CaseInsensitive)) {
            m_documents->setCurrentCell(r, column);
            return;
        }
}

void ImportHubWindow::selectDocument(int row)
{
    const qint64 document = row >= 0 && row < m_documentIds.size() ? m_documentIds[row] : 0;
    m_lineIds.clear();
    m_vatIds.clear();
    const HubTransaction *t = currentTransaction();
    fillTable(m_lines, document ? ImportHub::lines(document, &m_lineIds) : QList<QStringList>{});
    fillTable(m_vat, document ? ImportHub::vatRows(document, &m_vatIds) : QList<QStringList>{});
    fillTable(m_properties, document ? ImportHub::properties(document, t ? t->context : 0) : QList<QStringList>{});
    fillTable(m_settlements, document ? ImportHub::settlements(document) : QList<QStringList>{});
    fillTable(m_costs, document ? ImportHub::costSplits(document) : QList<QStringList>{});
    updateButtons();
}

void ImportHubWindow::refreshSummary()
{
    const HubTransaction *t = currentTransaction();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    fillTable(m_summary, t ? ImportHub::summary(t->id) : QList<QStringList>{});
    QApplication::restoreOverrideCursor();
}

void ImportHubWindow::updateButtons()
{
    const HubTransaction *t = currentTransaction();
    button(QStringLiteral("Usuń transakcję"))->setEnabled(t);
    button(QStringLiteral("Importuj"))->setEnabled(t);
    for (HubList list : {HubList::Documents, HubList::Lines, HubList::Vat})
        m_deleteButtons[int(list)]->setEnabled(!idsOf(list).isEmpty() || m_pendingList == tableOf(list));
    button(QStringLiteral("Diagnostyka"))->setEnabled(m_documents->rowCount() > 0);
    button(QStringLiteral("Schemat VAT"))->setEnabled(t && ImportHub::vatSchemaEnabled(t->context));
}

void ImportHubWindow::addTransaction(bool simplified)
{
    GLO_TRYB_UPROSZCZONY = simplified ? 1 : 0;
    const int result = openerHook() ? openerHook()(QStringLiteral("LADUJ_PLIK_TXT"), {}) : LADUJ_PLIK_TXT();
    if (!simplified && result == ImportWizard::OpenBuffer)
        openByName(QStringLiteral("BRW_IMPNAGDOK"), {});
    if (simplified && result == ImportWizard::OpenQuickPosting)
        openByName(QStringLiteral("SZYBKI_IMPORT"), {});
    reload();
    if (m_tree->topLevelItemCount() > 0)
        m_tree->setCurrentItem(m_tree->topLevelItem(m_tree->topLevelItemCount() - 1));
    m_documents->setFocus();
}

void ImportHubWindow::deleteTransactionClicked()
{
    const HubTransaction *t = currentTransaction();
    if (!t)
        return;
    if (platform::ui::question(QStringLiteral("Czy chcesz usunąć transakcję: |") + t->text, platform::ui::kButtonsYesNo, 2) != 1)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ImportHub::deleteTransaction(t->id);
    QApplication::restoreOverrideCursor();
    reload();
}

QTableWidget *ImportHubWindow::tableOf(HubList list) const
{
    return list == HubList::Documents ? m_documents : list == HubList::Lines ? m_lines : m_vat;
}

HubList ImportHubWindow::listOf(const QTableWidget *table) const
{
    return table == m_lines ? HubList::Lines : table == m_vat ? HubList::Vat : HubList::Documents;
}

QList<qint64> &ImportHubWindow::idsOf(HubList list)
{
    return list == HubList::Documents ? m_documentIds : list == HubList::Lines ? m_lineIds : m_vatIds;
}

void ImportHubWindow::deleteRowClicked(HubList list)
{
    if (m_hub.exportMode())
        return;
    QTableWidget *table = tableOf(list);
    if (table == m_pendingList && table->currentRow() == m_pendingRow) {
        cancelPendingRow();
        return;
    }
    const QList<qint64> &ids = idsOf(list);
    const int row = table->currentRow();
    if (row < 0 || row >= ids.size())
        return;
    const QString question = list == HubList::Documents ? QStringLiteral("Czy chcesz usunąć wybrany dokument?")
                                                        : QStringLiteral("Czy chcesz usunąć wybraną pozycję?");
    if (platform::ui::question(question, platform::ui::kButtonsYesNo, 2) != 1)
        return;
    if (!ImportHub::deleteRow(storedTable(list).name, ids[row]))
        return;
    if (list == HubList::Documents)
        selectTransaction(m_tree->indexOfTopLevelItem(m_tree->currentItem()));
    else
        selectDocument(m_documents->currentRow());
    table->setCurrentCell(qMin(row, table->rowCount() - 1), 0);
    updateButtons();
}

void ImportHubWindow::insertRowClicked(HubList list)
{
    if (m_hub.exportMode() || m_pendingList)
        return;
    qint64 parent = 0;
    if (list == HubList::Documents) {
        const HubTransaction *t = currentTransaction();
        parent = t ? t->id : 0;
    } else {
        const int document = m_documents->currentRow();
        parent = document >= 0 && document < m_documentIds.size() ? m_documentIds[document] : 0;
    }
    if (parent == 0)
        return;
    QTableWidget *table = tableOf(list);
    const QList<HubColumn> &columns = ImportHub::columnsOf(list);
    m_filling = true;
    const int row = table->rowCount();
    table->insertRow(row);
    for (int c = 0; c < table->columnCount(); ++c) {
        // The month of a new VAT row is not known yet.
        auto *item = new QTableWidgetItem(list == HubList::Vat && c == 4 ? QStringLiteral("<nieokreślony>") : QString());
        if (c >= columns.size() || columns[c].kind == HubColumn::Fixed)
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        table->setItem(row, c, item);
    }
    m_filling = false;
    m_pendingList = table;
    m_pendingRow = row;
    m_pendingParent = parent;
    updateButtons();
    focusList(table);
    table->setFocus();
    table->setCurrentCell(row, 0);
    table->editItem(table->item(row, 0));
}

bool ImportHubWindow::commitPendingRow()
{
    if (!m_pendingList || m_committing)
        return true;
    QTableWidget *table = m_pendingList;
    const HubList list = listOf(table);
    QStringList texts;
    bool blank = true;
    const QList<HubColumn> &columns = ImportHub::columnsOf(list);
    for (int c = 0; c < table->columnCount(); ++c) {
        const QTableWidgetItem *item = table->item(m_pendingRow, c);
        texts << (item ? item->text() : QString());
        if (c < columns.size() && columns[c].kind != HubColumn::Fixed && !texts.last().trimmed().isEmpty())
            blank = false;
    }
    // Nothing typed: nothing to store.
    if (blank) {
        cancelPendingRow();
        return true;
    }
    m_committing = true;
    const qint64 id = ImportHub::insertRow(list, m_pendingParent, texts);
    if (id == 0) {
        m_committing = false;
        return false;
    }
    m_pendingList = nullptr;
    m_pendingRow = -1;
    showStoredRow(list, id);
    m_committing = false;
    return true;
}

void ImportHubWindow::cancelPendingRow()
{
    if (!m_pendingList)
        return;
    QTableWidget *table = m_pendingList;
    const int row = m_pendingRow;
    m_pendingList = nullptr;
    m_pendingRow = -1;
    m_committing = true;
    table->removeRow(row);
    m_committing = false;
    updateButtons();
    if (table == m_documents)
        selectDocument(m_documents->currentRow());
}

void ImportHubWindow::showStoredRow(HubList list, qint64 id)
{
    if (list == HubList::Documents) {
        m_documentIds.clear();
        const HubTransaction *t = currentTransaction();
        fillTable(m_documents, t ? ImportHub::documents(t->id, &m_documentIds, m_sort->currentIndex(), m_descending) : QList<QStringList>{});
    } else {
        selectDocument(m_documents->currentRow());
    }
    QTableWidget *table = tableOf(list);
    const int row = int(idsOf(list).indexOf(id));
    table->setCurrentCell(row, qMax(0, table->currentColumn()));
    if (list == HubList::Documents)
        selectDocument(row);
    updateButtons();
}

void ImportHubWindow::checkClicked()
{
    if (const HubTransaction *t = currentTransaction())
        checkTransactionDocuments(t->id);
}

void ImportHubWindow::transferClicked()
{
    const HubTransaction *t = currentTransaction();
    if (!t)
        return;
    const int result = openByName(QStringLiteral("WYKONAJ_IMPORT"), {QString::number(t->id), t->stamp, t->name, QString::number(t->context)});
    if (result < 0) {
        platform::ui::information(QStringLiteral("Przeniesienie do księgi nie jest dostępne."));
        return;
    }
    if (result == 1)
        reload();
}

void ImportHubWindow::openCards(int which)
{
    const HubTransaction *t = currentTransaction();
    if (!t)
        return;
    const bool flags[] = {m_cards.contractors, m_cards.employees, m_cards.assets};
    if (which < 0 || which > 2 || !flags[which])
        return;
    const QString id = QString::number(t->id);
    if (which == 0)
        openByName(QStringLiteral("KONTRAHENT"), {id, QString::number(t->context)});
    else if (which == 1)
        openByName(QStringLiteral("PRACOWNICY_TRANSAKCJA"), {id});
    else
        openByName(QStringLiteral("MAJATEK_TRANSAKCJA"), {id});
}

void ImportHubWindow::vatSchemaClicked()
{
    const HubTransaction *t = currentTransaction();
    if (!t || !ImportHub::vatSchemaEnabled(t->context))
        return;
    if (openByName(QStringLiteral("SCHEMAT_VAT"), {QString::number(t->id), QString::number(t->context), t->text}) < 0)
        platform::ui::information(QStringLiteral("Przypisanie grup podatkowych nie jest dostępne."));
}

void ImportHubWindow::historyClicked() { openByName(QStringLiteral("TRANSAKCJA_INFO"), {}); }

void ImportHubWindow::zirmClicked()
{
    if (const HubTransaction *t = currentTransaction())
        openByName(QStringLiteral("EKSPORTDOZIRMDOS"), {QString::number(t->id), QString::number(t->source)});
}

void IMPORT_DOK(const QString &mode)
{
    if (!platform::sql::Database::current() || vessa::DANE_ID_FIRMY == 0 || vessa::DANE_LATA_OBROTOWE == 0)
        return;
    if (ImportHubWindow *open = ImportHubWindow::openWindow()) {
        open->raise();
        open->activateWindow();
        return;
    }
    const vessa::RegisteredWindow registered;
    ImportHubWindow window(mode.trimmed() == QLatin1String("1"), windowServices());
    window.run();
}

namespace {
const ExportRegistrar hubExport(QStringLiteral("IMPORT_DOK"), {QStringLiteral("Tryb")}, [](const QStringList &arguments) {
    IMPORT_DOK(arguments.value(0));
    return QString();
});
} // namespace

} // namespace lusor1
