/*
 * Keeps the register of a firm's VAT-7 or VAT-UE declarations: it lists periods, deletes,
 * reorders, locks, adds, opens and prints declarations and passes them on to a transfer. Database
 * changes run inside guarded(), where row() and writeLog() throw to abandon the work. Opening and
 * printing share a path: loadable() puts the row's identity into the global return in hand,
 * routeOf() picks loader and window, and load() fills the return from storage. That order matters,
 * because the window or print works on the return in hand and not on the row.
 */
#include "DeclarationRegister.h"

#include "DeclarationPrintDispatch.h"

#include "kesta4/common/Exports.h"
#include "kesta4/common/QueryService.h"
#include "kesta4/vat7/DeclarationStorage.h"
#include "kesta4/vat7/FormTemplates.h"
#include "kesta4/vat7/ParametersWindow.h"
#include "kesta4/vat7/ReturnInHand.h"
#include "kesta4/vat7/Vat7Computation.h"
#include "kesta4/vatue/VatUeCounts.h"
#include "product/morlen/DeclarationPrintParameters.h"
#include "product/ormit/Ormit.h"
#include "product/quidel/TransferForm.h"
#include "product/vessa/Vessa.h"

#include "platform/runtime/Runtime.h"
#include "platform/sql/SqlError.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Picture.h"
#include "platform/ui/SqlGuard.h"

namespace kesta4::declarations {

using platform::sql::Database;
using platform::sql::SqlError;
using platform::sql::Transaction;
namespace ui = platform::ui;

namespace {

// References rather than copies, so no text is copied during start-up, when the order of
// initialisation between source files is not fixed.
const QString &kVat7 = vat7::kFamilyVat7;
const QString &kVatUe = vat7::kFamilyVatUe;

// Held as UTF-8 bytes and read back with fromUtf8; index 0 is January, so month m is found at m -
// 1.
const char *const kMonthNames[] = {"Styczeń", "Luty",     "Marzec",   "Kwiecień", "Maj",      "Czerwiec",
                                   "Lipiec",  "Sierpień", "Wrzesień", "Październik", "Listopad", "Grudzień"};

// A failed statement rolls its unit of work back and is shown as the driver told it.
bool guarded(const std::function<bool()> &work) { return ui::sqlGuard(work, ui::warning); }

// What the stored return leaves to pay as its form shows it: a VAT-7D's
// advance, else the payable after what the form deducts below it; 0 for a
// refund or a form the program does not compute.
platform::text::Decimal amountToPay(Database &db, qint64 declaration)
{
    // Runs without a guard of its own; transfer() calls it inside guarded(), which deals with a
    // failing statement.
    const auto head = db.select(QStringLiteral("SELECT ID_DEKLARACJE_WZORZEC, INFO_2 FROM DEKLARACJE_NAG WHERE ID_DEKLARACJE_NAG = ?"),
                                {declaration});
    if (head.rows.isEmpty())
        return {};
    const vat7::VatTemplate *form = vat7::vatTemplateOf(head.value(0, 0).toInt(), head.value(0, 1).toString().trimmed());
    if (!form)
        return {};
    // The first box the template names wins: the advance's, then the net payable, then the plain
    // payable. A template that names none of them gives zero.
    const QString box = !form->advances.toPayBox.isEmpty()           ? form->advances.toPayBox
                        : !form->settlement.netPayableBox.isEmpty() ? form->settlement.netPayableBox
                                                                    : form->settlement.payableBox;
    if (box.isEmpty())
        return {};
    const auto amount = platform::text::Decimal::fromText(
        db.scalar(QStringLiteral("SELECT WARTOSC_POLA FROM DEKLARACJE_POZ WHERE ID_DEKLARACJE_NAG = ? AND NR_ZALACZNIKA = 0 AND NR_POLA = ?"),
                  {declaration, box})
            .toString()
            .trimmed());
    // A negative amount is no payment, so it becomes zero.
    return amount.sign() > 0 ? amount : platform::text::Decimal();
}

void writeLog(qint64 number, const QString &action, const QString &text)
{
    // The log reports failure through the runtime's error code, so an older one is cleared first.
    // The throw turns a failed log entry into a failed unit of work, which is why this has to be
    // called inside guarded().
    platform::runtime::clearError();
    ormit::LOG_ADD(number, action, QStringLiteral("X"), text);
    if (platform::runtime::errorCode() != platform::runtime::NoError)
        throw SqlError(platform::runtime::fileErrorMessage());
}

// A window or procedure of another part of the library, called by name when it is there.
const platform::runtime::ExportedProcedure *available(const QString &name)
{
    // Returns null after telling the user, so callers just stop. The message's subject follows the
    // name: a loader, the parameter window, or else a declaration window.
    const platform::runtime::ExportedProcedure *procedure = exports().find(name);
    if (!procedure)
        ui::information(QStringLiteral("%1 nie jest jeszcze dostępne w tej wersji programu.|(%2)")
                            .arg(name.startsWith(QLatin1String("WCZYTAJ")) ? QStringLiteral("Wczytanie deklaracji")
                                 : name == QLatin1String("PARAM_VAT7") ? QStringLiteral("Okno parametrów deklaracji")
                                                                       : QStringLiteral("Okno deklaracji"),
                                 name));
    return procedure;
}

// The loaders of the VAT-7 family, which report whether the declaration was read.
vat7::LoadResult (*vat7Loader(const QString &name))()
{
    // Names are compared whole, so "WCZYTAJ_VAT7" does not catch "WCZYTAJ_VAT7_12". Template 16
    // needs no entry, as routeOf() sends it to the loader of 15.
    const struct {
        const char *name;
        vat7::LoadResult (*loader)();
    } loaders[] = {{"WCZYTAJ_VAT7", vat7::WCZYTAJ_VAT7},       {"WCZYTAJ_VAT7_12", vat7::WCZYTAJ_VAT7_12},
                   {"WCZYTAJ_VAT7_13", vat7::WCZYTAJ_VAT7_13}, {"WCZYTAJ_VAT7_14", vat7::WCZYTAJ_VAT7_14},
                   {"WCZYTAJ_VAT7_15", vat7::WCZYTAJ_VAT7_15}, {"WCZYTAJ_VAT7_17", vat7::WCZYTAJ_VAT7_17}};
    for (const auto &l : loaders)
        if (name == QLatin1String(l.name))
            return l.loader;
    // Not an error: load() then looks for the name among the exported procedures, which is how the
    // VAT-UE loaders are reached.
    return nullptr;
}

// How a stored declaration is opened: its loader, its window and what the window is given.
struct OpenRoute {
    QString loader;
    QString window;
    // In the order the window expects them, as texts; some windows take the kind, and some a
    // closing "1".
    QStringList arguments;
    // Set for templates 1 and 11, whose rate lists load() has to fill before loading and select
    // from afterwards.
    bool rateLists = false;
};

// The kind of the row's return: a VAT-7 family row that is neither a VAT-7 nor a VAT-7K is a VAT-7D.
QString kindOfRow(Family family, const DeclarationRow &row)
{
    // For VAT-UE the correction mark decides and the stored kind is not looked at.
    if (family == Family::VatUe)
        return row.correction ? vat7::kKindVatUek : vat7::kKindVatUe;
    const QString kind = row.kind.trimmed();
    return kind == vat7::kKindVat7 || kind == vat7::kKindVat7K ? kind : vat7::kKindVat7D;
}

// Gives nullopt for a template without a route, and open() and print() then stop without a
// message. The period is the one the window is to be opened with; print() passes the row's own.
std::optional<OpenRoute> routeOf(Family family, const DeclarationRow &row, int period)
{
    const QString periodText = QString::number(period);
    const QString stored = QStringLiteral("1");
    if (family == Family::VatUe) {
        // The K goes into both names: a correction on template 41 uses WCZYTAJ_VATUEK_41 and the
        // window VAT_UEK, and one on 42 uses WCZYTAJ_VATUEK_42 and VAT_UEK_42.
        const QString k = row.correction ? QStringLiteral("K") : QString();
        if (row.templateId == 41)
            return OpenRoute{QStringLiteral("WCZYTAJ_VATUE%1_41").arg(k), QStringLiteral("VAT_UE%1").arg(k), {periodText, stored}};
        // This window is given the period stored with the row, whereas the one for 41 gets the
        // caller's.
        if (row.templateId == 42)
            return OpenRoute{QStringLiteral("WCZYTAJ_VATUE%1_42").arg(k), QStringLiteral("VAT_UE%1_42").arg(k),
                             {QString::number(row.period), stored}};
        return std::nullopt;
    }
    const bool vat7d = kindOfRow(family, row) == vat7::kKindVat7D;
    switch (row.templateId) {
    case 1: return OpenRoute{QStringLiteral("WCZYTAJ_VAT7"), QStringLiteral("VAT_7"), {periodText}, true};
    case 11: return OpenRoute{QStringLiteral("WCZYTAJ_VAT7"), QStringLiteral("VAT_7_11"), {periodText, row.kind}, true};
    case 12: return OpenRoute{QStringLiteral("WCZYTAJ_VAT7_12"), QStringLiteral("VAT_7_12"), {periodText, row.kind}};
    case 13: return OpenRoute{QStringLiteral("WCZYTAJ_VAT7_13"), QStringLiteral("VAT_7_13"), {periodText, row.kind, stored}};
    case 14:
    case 15:
    case 16:
    case 17: {
        // Template 16 shares the loader of 15 but has its own windows. A VAT-7D on 16 thus loads
        // by WCZYTAJ_VAT7_15 and opens VAT_7D_16, which is not given the kind; a VAT-7K opens
        // VAT_7_16 with it.
        const QString loader = QStringLiteral("WCZYTAJ_VAT7_%1").arg(row.templateId == 16 ? 15 : row.templateId);
        if (vat7d)
            return OpenRoute{loader, QStringLiteral("VAT_7D_%1").arg(row.templateId), {periodText, stored}};
        return OpenRoute{loader, QStringLiteral("VAT_7_%1").arg(row.templateId), {periodText, row.kind, stored}};
    }
    default: return std::nullopt;
    }
}

} // namespace

// Blanks around the text are ignored but case counts; an unknown family gives nullopt rather than
// a default.
std::optional<Family> familyOf(const QString &text)
{
    const QString family = text.trimmed();
    if (family == kVat7)
        return Family::Vat7;
    if (family == kVatUe)
        return Family::VatUe;
    return std::nullopt;
}

QString familyText(Family family) { return family == Family::Vat7 ? kVat7 : kVatUe; }

// Builds the year's four quarters or twelve months. Each row has the period that identifies it and
// the range periodFilter() searches, which for a month is that single day.
QList<PeriodRow> periodRows(int year, bool quarters)
{
    QList<PeriodRow> rows;
    if (quarters) {
        // A quarter's range starts at its first month, quarter * 3 - 2: 1, 4, 7 and 10. It ends at
        // the quarter's own period, which is also the row's id.
        for (int quarter = 1; quarter <= 4; ++quarter)
            rows.append({QStringLiteral("%1 kwartał").arg(quarter), vat7::quarterPeriod(year, quarter),
                         vat7::periodOf(year, quarter * 3 - 2), vat7::quarterPeriod(year, quarter)});
    } else {
        for (int month = 1; month <= 12; ++month) {
            const int day = vat7::periodOf(year, month);
            rows.append({QString::fromUtf8(kMonthNames[month - 1]), day, day, day});
        }
    }
    return rows;
}

// Chooses the period to stand on when the list opens: a remembered one goes first, otherwise it is
// derived from the program's current period. A year of 0 means there is no current period, and 0
// is returned.
int targetPeriod(Family family, bool quarters, int remembered, int currentPeriod)
{
    if (remembered != 0)
        return remembered;
    // The program's period may be any day of its month; a declaration period is day 2.
    const int year = vat7::yearOfPeriod(currentPeriod);
    const int month = vat7::monthOfPeriod(currentPeriod);
    if (year == 0)
        return 0;
    // Rounds the month up to its quarter in whole numbers: March gives 5 / 3 = 1, April 6 / 3 = 2,
    // December 14 / 3 = 4.
    if (family == Family::VatUe || quarters)
        return vat7::quarterPeriod(year, (month + 2) / 3);
    return vat7::periodOf(year, month);
}

int rowOfPeriod(const QList<PeriodRow> &rows, int period)
{
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].id == period)
            return i;
    // A period not among the rows falls back to the first row; -1 is left for an empty list.
    return rows.isEmpty() ? -1 : 0;
}

// Both lists are emptied before the query, so after a failure they hold nothing from an earlier
// declaration. They get the same rates and are kept apart because each has its own selection.
bool fillRateLists(Database &db)
{
    vat7::ReturnInHand &hand = vat7::returnInHand();
    hand.GLO_STAWKI_Q1 = {};
    hand.GLO_STAWKI_Q2 = {};
    const QueryAnswer rates = query(db, QStringLiteral("SELECT ID_STAWKI, NAZWA FROM VAT_STAWKI ORDER BY ID_STAWKI"));
    if (rates.failed()) {
        ui::warning(rates.error());
        return false;
    }
    for (qsizetype i = 0; i < rates.size(); ++i) {
        const int id = int(rates.integer(0, i));
        // Rates with these ids are not offered in either list.
        if (id == 1 || id == 2 || id == 3 || id == 4 || id == 10)
            continue;
        const vat7::VatRateChoice choice{rates.text(1, i).trimmed().left(10), id};
        hand.GLO_STAWKI_Q1.entries.append(choice);
        hand.GLO_STAWKI_Q2.entries.append(choice);
    }
    return true;
}

DeclarationRegister::DeclarationRegister(Database &db, Family family, int firm, int fiscalYear, qint64 logNumber)
    : m_db(db), m_family(family), m_firm(firm), m_fiscalYear(fiscalYear), m_logNumber(logNumber)
{
}

QString DeclarationRegister::title() const
{
    return m_family == Family::VatUe ? QStringLiteral("Deklaracje VAT-UE") : QStringLiteral("Deklaracja VAT-7, VAT-7D, VAT-7K");
}

// Asks the database on each call, so a changed option is seen at once. A failure is shown here and
// not reported to the caller.
QString DeclarationRegister::option(int option)
{
    const QueryAnswer answer = query(m_db,
                                     QStringLiteral("SELECT NAZWA_WARTOSCI FROM OPCJE_SYSTEMOWE WHERE ID_FIRMY = ? AND "
                                                    "ID_LATA_OBROT = ? AND ID_OPCJE = ?"),
                                     {m_firm, m_fiscalYear, option});
    if (answer.failed())
        ui::warning(answer.error());
    return answer.text(0).trimmed();
}

QString DeclarationRegister::storageMode() { return option(306); }

QString DeclarationRegister::exportCaption()
{
    // The option's text has to match exactly; any other value, an empty one included, gives the
    // XML caption.
    return option(306) == QLatin1String("do bazy") ? QStringLiteral("e-Deklaracja") : QStringLiteral("Eksport do XML");
}

// Tells whether the firm settles by quarters and whether the period list should show them. The two
// can differ for VAT-UE, while for VAT-7 the list follows the settlement.
Settlement DeclarationRegister::settlement()
{
    Settlement s;
    if (m_family == Family::VatUe) {
        s.quarterly = true;
        // Anything but the exact monthly text, a missing option included, means quarters.
        s.quarters = option(193) != QStringLiteral("miesięczna");
        return s;
    }
    const QueryAnswer firm = query(m_db, QStringLiteral("SELECT KWARTALNY_VAT, MP FROM FIRMA WHERE ID_FIRMY = ?"), {m_firm});
    if (firm.failed())
        ui::warning(firm.error());
    s.smallTaxpayer = firm.integer(1) == 1;
    // A small taxpayer counts as quarterly even when KWARTALNY_VAT is not set.
    s.quarterly = firm.integer(0) == 1 || s.smallTaxpayer;
    s.quarters = s.quarterly;
    return s;
}

QString DeclarationRegister::listCondition() const
{
    // Built as text without placeholders: what goes in is one of two constant family names and a
    // number.
    return QStringLiteral("TYP = '%1' AND ID_FIRMY = %2").arg(familyText(m_family)).arg(m_firm);
}

QString DeclarationRegister::periodFilter(const PeriodRow &period)
{
    // Both ends are included, so a month's row, whose ends are equal, matches exactly its one
    // period day.
    return QStringLiteral("DATA_OKRESU >= %1 AND DATA_OKRESU <= %2").arg(period.from).arg(period.to);
}

QString DeclarationRegister::periodFilter(const PeriodRow &period, Family family, bool quarters)
{
    // A quarter's months hold the monthly VAT-7 returns too; a quarter lists
    // only the quarterly kinds and a month only the monthly ones.
    if (family != Family::Vat7)
        return periodFilter(period);
    return periodFilter(period) + (quarters ? QStringLiteral(" AND TRIM(INFO_2) IN ('VAT-7K', 'VAT-7D')")
                                            : QStringLiteral(" AND TRIM(INFO_2) NOT IN ('VAT-7K', 'VAT-7D')"));
}

// Throws on a failed query instead of showing it, so it has to be called inside guarded(), which
// ends the caller's work and shows the message. A missing declaration is no failure and gives
// nullopt.
std::optional<DeclarationRow> DeclarationRegister::row(qint64 id)
{
    const QueryAnswer a = query(m_db,
                                QStringLiteral("SELECT ID_DEKLARACJE_NAG, ID_DEKLARACJE_WZORZEC, ID_FIRMY, DATA_OKRESU, LP, TYP, INFO_2, "
                                               "STATUS_2, DATA_SYSTEMOWA, STATUS_1, BLOKADA_STAN, CZY_ZAPIS_W_BAZIE, "
                                               "MOZNA_USUWAC_DOKUMENT_EDEKLARACJA, ID_DOKUMENTU_PODSTAWOWEGO, ID_UZYT, "
                                               "MOZNA_MODYFIKOWAC_DOKUMENT_EDEKLARACJA FROM DEKLARACJE_NAG_VIEW WHERE ID_DEKLARACJE_NAG = ?"),
                                {id});
    if (a.failed())
        throw SqlError(a.error());
    if (!a.hasRow())
        return std::nullopt;
    DeclarationRow r;
    // The numbers are positions in the SELECT above; a column put in the middle of it shifts all
    // that follow.
    r.id = a.integer(0);
    r.templateId = int(a.integer(1));
    r.firm = int(a.integer(2));
    r.period = int(a.integer(3));
    r.lp = int(a.integer(4));
    r.type = a.text(5).trimmed();
    r.kind = a.text(6).trimmed();
    r.correction = a.integer(7) == 1;
    r.created = int(a.integer(8));
    r.sent = a.integer(9) == 1;
    r.locked = a.integer(10) == 1;
    r.stored = a.integer(11) != 0;
    r.documentMayBeDeleted = a.integer(12) != 0;
    r.documentId = a.integer(13);
    r.creator = a.text(14).trimmed();
    r.documentMayBeChanged = a.integer(15) != 0;
    return r;
}

// Describes the rows that share one LP numbering. VAT-UE returns and corrections of a firm's
// period are numbered together, while in the VAT-7 family each kind has its own sequence. The
// values come in the order of the placeholders, so a caller adding a condition after the group
// appends its value at the end.
QString DeclarationRegister::groupCondition(const DeclarationRow &row, QVariantList &values) const
{
    values = {row.firm, row.period};
    if (m_family == Family::VatUe) {
        values << kVatUe;
        return QStringLiteral("ID_FIRMY = ? AND DATA_OKRESU = ? AND ID_DEKLARACJE_WZORZEC IN "
                              "(SELECT ID_DEKLARACJE_WZORZEC FROM DEKLARACJE_WZORZEC WHERE TYP = ?)");
    }
    values << row.kind;
    return QStringLiteral("ID_FIRMY = ? AND DATA_OKRESU = ? AND INFO_2 = ?");
}

bool holdsLockRight(const QString &templateType)
{
    // Each family has its own right; any type other than VAT-UE is checked against the VAT-7 one.
    const QString right = templateType.trimmed() == kVatUe ? QStringLiteral("5_3_3") : QStringLiteral("5_2_3");
    // Zero is the answer that grants the right.
    if (ormit::SPR_UPRAWNIENIA(right) == 0)
        return true;
    ui::information(QStringLiteral("Brak uprawnienia %1 do blokowania i odblokowania deklaracji.").arg(right));
    return false;
}

bool DeclarationRegister::remove(qint64 id)
{
    // Asked before the transaction begins, so none stays open while the user decides.
    if (ui::question(QStringLiteral("Czy chcesz usunąć wybraną deklarację?"), ui::kButtonsYesNo, 2) != 1)
        return false;
    return guarded([&] {
        Transaction transaction(m_db);
        // The state is read again here: another user may have locked it meanwhile.
        const std::optional<DeclarationRow> r = row(id);
        if (!r)
            return false;
        // Two separate locks: a declaration without a stored e-document obeys its own lock mark,
        // while one with a document obeys what the view says about deleting that document.
        if (!r->stored && r->locked) {
            ui::information(QStringLiteral("Nie można usunąć wybranej deklaracji ponieważ posiada ustawiony znacznik blokady."));
            return false;
        }
        if (r->stored && !r->documentMayBeDeleted) {
            ui::information(
                QStringLiteral("Nie można usunąć wybranej deklaracji ponieważ posiada ustawiony znacznik blokady (e-deklaracja)."));
            return false;
        }
        // The declaration goes with its boxes, annex rows and stored e-declaration, or not at all.
        m_db.exec(QStringLiteral("DELETE FROM DEKLARACJE_POZ WHERE ID_DEKLARACJE_NAG = ?"), {id});
        m_db.exec(QStringLiteral("DELETE FROM DEKLARACJE_ZALACZNIK WHERE ID_DEKLARACJE_NAG = ?"), {id});
        m_db.exec(QStringLiteral("DELETE FROM DEKLARACJE_NAG WHERE ID_DEKLARACJE_NAG = ?"), {id});
        // The document's id comes from the row read at the start, as the declaration itself is
        // already deleted here.
        if (r->stored)
            m_db.exec(QStringLiteral("DELETE FROM EDEKLARACJE_DOKUMENT WHERE ID_DOKUMENTU = ?"), {r->documentId});
        // Part of the same transaction: if the entry cannot be written, the throw skips the commit
        // and the deletions are not kept.
        writeLog(m_logNumber, QStringLiteral("U"),
                 QStringLiteral("Usunięcie deklaracji %1 utworzonej dnia:%2, id:%3")
                     .arg(r->type, r->created > 0 ? ui::formatByPicture(r->created, QStringLiteral("@d6-")) : QString())
                     .arg(id));
        // Numbers stay dense: every later one of the group moves down by one,
        // through negative numbers so that no two rows share one on the way.
        QVariantList values;
        const QString group = groupCondition(*r, values);
        // With numbers 1 to 4 and number 2 deleted, 3 becomes 1 - 3 = -2 and 4 becomes -3; the
        // next statement turns these into 2 and 3. Number 1 is not touched.
        m_db.exec(QStringLiteral("UPDATE DEKLARACJE_NAG SET LP = 1 - LP WHERE %1 AND LP > ?").arg(group), values + QVariantList{r->lp});
        m_db.exec(QStringLiteral("UPDATE DEKLARACJE_NAG SET LP = -LP WHERE %1 AND LP < 0").arg(group), values);
        transaction.commit();
        return true;
    });
}

bool DeclarationRegister::moveUp(qint64 id) { return move(id, -1); }

bool DeclarationRegister::moveDown(qint64 id) { return move(id, 1); }

// Swaps the declaration's number with that of its neighbour in the group, -1 being up and 1 down.
// False means that nothing moved, either for lack of a neighbour or because the database refused.
bool DeclarationRegister::move(qint64 id, int step)
{
    return guarded([&] {
        Transaction transaction(m_db);
        const std::optional<DeclarationRow> r = row(id);
        // The first row cannot go up: 1 - 1 = 0 is below the lowest number.
        if (!r || r->lp + step < 1)
            return false;
        QVariantList values;
        const QString group = groupCondition(*r, values);
        const int other = r->lp + step;
        // Without a row at the target number, as for the last one moving down, the move would
        // leave a gap in the sequence.
        if (m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM DEKLARACJE_NAG WHERE %1 AND LP = ?").arg(group), values + QVariantList{other})
                .toInt()
            == 0)
            return false;
        // The row steps aside first, so that the two never share a number.
        m_db.exec(QStringLiteral("UPDATE DEKLARACJE_NAG SET LP = ? WHERE ID_DEKLARACJE_NAG = ?"), {-r->lp, id});
        // Moving number 3 up: the row itself already stands at -3, here the neighbour goes from 2
        // to 3, and the last update puts the row at 2. The values follow the placeholders: new
        // number, group, old number.
        m_db.exec(QStringLiteral("UPDATE DEKLARACJE_NAG SET LP = ? WHERE %1 AND LP = ?").arg(group),
                  QVariantList{r->lp} + values + QVariantList{other});
        m_db.exec(QStringLiteral("UPDATE DEKLARACJE_NAG SET LP = ? WHERE ID_DEKLARACJE_NAG = ?"), {other, id});
        transaction.commit();
        return true;
    });
}

bool DeclarationRegister::lock(qint64 id)
{
    if (ui::question(QStringLiteral("Czy chcesz zablokować możliwość modyfikacji i usuwania wybranej deklaracji ?"), ui::kButtonsYesNo, 1)
        != 1)
        return false;
    return guarded([&] {
        const std::optional<DeclarationRow> r = row(id);
        if (!r)
            return false;
        // The right is chosen by the type stored with the row, and it is checked before anything
        // is written.
        if (!holdsLockRight(r->type))
            return false;
        // The lock is the user's id, cut to 8 characters, as DeclarationInfo::save() also writes
        // it; a blank field would mean unlocked.
        m_db.exec(QStringLiteral("UPDATE DEKLARACJE_NAG SET BLOKADA = ? WHERE ID_DEKLARACJE_NAG = ?"),
                  {vessa::DANE_ID_UZYT.left(8), id});
        return true;
    });
}

qint64 DeclarationRegister::add(int period, bool quarters)
{
    vat7::ReturnInHand &hand = vat7::returnInHand();
    // Cleared first, because the id left here after the window closes is the result; otherwise an
    // earlier declaration's id could pass for a new one.
    hand.GLO_ID_DEKLARACJE_NAG = 0;
    // Used just to check and tell the user; the window is then called directly, which lets the
    // quarters flag go as a bool.
    if (!available(QStringLiteral("PARAM_VAT7")))
        return 0;
    vat7::PARAM_VAT7(familyText(m_family), QString::number(period), quarters);
    return hand.GLO_ID_DEKLARACJE_NAG;
}

// Reads the row and announces it in the global return in hand, where the loaders and windows find
// which declaration is meant. On nullopt the caller has to stop.
std::optional<DeclarationRow> DeclarationRegister::loadable(qint64 id)
{
    std::optional<DeclarationRow> r;
    if (!guarded([&] {
            r = row(id);
            return r.has_value();
        }))
        return std::nullopt;
    vat7::ReturnInHand &hand = vat7::returnInHand();
    hand.GLO_ID_DEKLARACJE_WZORZEC = r->templateId;
    // Without a template there is no form to load. The id, kind and period in hand are left as
    // they were, though the template is already 0.
    if (r->templateId == 0) {
        if (m_family == Family::VatUe)
            ui::information(QStringLiteral("Brak wzorca deklaracji."));
        else
            ui::warning(QStringLiteral("Brak wzorca deklaracji."));
        return std::nullopt;
    }
    hand.GLO_ID_DEKLARACJE_NAG = r->id;
    hand.kind = kindOfRow(m_family, *r);
    hand.period = r->period;
    return r;
}

namespace {

// Fills the declaration in hand from storage by the route's loader.
bool load(platform::sql::Database &db, const OpenRoute &route)
{
    // The lists have to be filled before the loader runs, since the selection below looks for its
    // names among their entries.
    if (route.rateLists && !fillRateLists(db))
        return false;
    // A loader of the VAT-7 family is called directly because it reports whether the declaration
    // was read. One reached by name gives no result that is checked here.
    if (auto loader = vat7Loader(route.loader)) {
        if (!loader().loaded)
            return false;
    } else if (const platform::runtime::ExportedProcedure *other = available(route.loader)) {
        other->call({});
    } else {
        return false;
    }
    if (route.rateLists) {
        vat7::ReturnInHand &hand = vat7::returnInHand();
        // Boxes 24 and 27 of the return just loaded hold the names of the rates chosen, so this
        // can happen only after loading.
        hand.GLO_STAWKI_Q1.selectByName(hand.text(QStringLiteral("24")).trimmed());
        hand.GLO_STAWKI_Q2.selectByName(hand.text(QStringLiteral("27")).trimmed());
    }
    return true;
}

} // namespace

void DeclarationRegister::open(qint64 id, int period)
{
    const std::optional<DeclarationRow> r = loadable(id);
    if (!r)
        return;
    const std::optional<OpenRoute> route = routeOf(m_family, *r, period);
    if (!route)
        return;
    // Nothing is loaded for a window that is not there to show it.
    const platform::runtime::ExportedProcedure *window = available(route->window);
    if (!window)
        return;
    // The window is opened only over a return that was loaded; after a failure it would show
    // whatever was in hand before.
    if (load(m_db, *route))
        window->call(route->arguments);
}

// Opens the transfer form for the declaration: on its existing transfer if there is one, otherwise
// on a new one with the amount to pay. The result is the form's own, or 2 when there is no
// declaration or a read failed.
int DeclarationRegister::transfer(qint64 id)
{
    if (id == 0)
        return 2;
    qint64 existing = 0;
    if (!guarded([&] {
            // If several transfers belong to the declaration, the one with the lowest id is taken.
            existing = m_db.scalar(QStringLiteral("SELECT ID_PRZELEWU FROM PRZELEW WHERE ID_DEKLARACJE_NAG = ? AND ID_FIRMY = ? "
                                                  "ORDER BY ID_PRZELEWU LIMIT 1"),
                                   {id, m_firm})
                           .toLongLong();
            // guarded() passes on the work's own result, so true here means the query ran, whether
            // or not it found a transfer.
            return true;
        }))
        return 2;
    platform::text::Decimal toPay;
    // The amount is worked out for a new transfer only; for an existing one zero is passed along
    // with its id.
    if (existing == 0 && !guarded([&] {
            toPay = amountToPay(m_db, id);
            return true;
        }))
        return 2;
    // Tells the form what is wanted: 2 for the transfer that exists, 1 for a new one.
    vessa::GLOBALREQUEST = existing != 0 ? 2 : 1;
    return quidel::UP_PRZELEW(1, existing, id, toPay);
}

// Loads the declaration without opening its window, asks for the print parameters and runs the
// print. The result is the print's name, or empty when nothing was printed.
QString DeclarationRegister::print(qint64 id)
{
    const std::optional<DeclarationRow> r = loadable(id);
    if (!r)
        return {};
    const std::optional<OpenRoute> route = routeOf(m_family, *r, r->period);
    if (!route || !load(m_db, *route))
        return {};
    // Any answer but 1 from the parameters ends without printing. Template 1 always asks for them
    // as a VAT-7, whatever kind the row holds.
    if (m_family == Family::Vat7)
        return morlen::PARAM_PRN_DEKLAR(r->templateId == 1 ? vat7::kKindVat7 : r->kind) == 1
                   ? WYDRUK_DEKLARACJI(r->kind, QString::number(r->templateId))
                   : QString();
    if (r->correction) {
        if (morlen::PARAM_PRN_DEKLAR(QStringLiteral("VAT-UEK")) != 1)
            return {};
        // With more than one correction the choice is left to the declaration's own window, so
        // nothing is printed from here.
        if (vatue::USTAL_LICZBE_DEKLARACJI_VATUE() > 1) {
            ui::information(QStringLiteral("Do podglądu wydruku jest więcej niż jedna deklaracja VAT-UEK. Proszę wybrać przycisk "
                                           "\"Deklaracja\"."));
            return {};
        }
        return WYDRUK_DEKLARACJI(QStringLiteral("VAT-UEK"), QString::number(r->templateId));
    }
    // The form prints alone; its annexes print from the form's window. Template
    // 42's services annex counts as much as the other two.
    QStringList parts{QStringLiteral("A"), QStringLiteral("B")};
    if (r->templateId == 42)
        parts << QStringLiteral("C");
    // Stops at the first annex found, as one is enough for the note. The note does not prevent the
    // print: the parameters are asked for next.
    if (std::any_of(parts.cbegin(), parts.cend(), [&](const QString &part) { return vatue::USTAL_LICZBE_ZALACZNIKOW(part, r->templateId) > 0; }))
        ui::information(QStringLiteral("Istnieją załączniki do wybranej deklaracji. W celu wydrukowania załączników proszę wybrać "
                                       "przycisk \"Deklaracja\"."));
    if (morlen::PARAM_PRN_DEKLAR(QStringLiteral("VAT-UE")) != 1)
        return {};
    return WYDRUK_DEKLARACJI(QStringLiteral("VAT-UE"), QString::number(r->templateId));
}

} // namespace kesta4::declarations
