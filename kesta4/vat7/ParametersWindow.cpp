/*
 * Lets the user choose the kind, period and, for VAT-UEK, the corrected statement of a tax return,
 * computes it and opens the window for it. DeclarationParameters holds the choices and rules
 * without widgets; ParametersWindow passes each change to it and then redraws itself from it. On
 * saving, execute() computes into the return in hand, shared through returnInHand(), and leaves a
 * window name and arguments that openWindow() uses afterwards. HandGuard puts the shared return
 * and taxpayer data back unless the computation ends in a return worth keeping. PARAM_VAT7 ties
 * these together and reports the response.
 */
#include "ParametersWindow.h"

#include "EntryFrame.h"
#include "FormTemplates.h"
#include "ReturnInHand.h"
#include "Vat7Computation.h"

#include "kesta4/common/Exports.h"
#include "kesta4/common/QueryService.h"
#include "kesta4/declarations/DeclarationRegister.h"
#include "kesta4/declarations/TaxpayerData.h"
#include "kesta4/vatue/VatUeComputation.h"
#include "product/ormit/Ormit.h"
#include "product/vessa/Vessa.h"

#include "platform/runtime/ExportTable.h"
#include "platform/text/Date.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Picture.h"
#include "platform/ui/SingleInstance.h"
#include "platform/ui/SqlGuard.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kesta4::vat7 {

using platform::sql::Database;
using platform::text::Date;
namespace ui = platform::ui;

namespace {

const QString &kVatUeKind = kKindVatUe;
const QString &kVatUekKind = kKindVatUek;
// Compared with <=, so the limit itself is still quarterly. The first of December 2009 is 75944 +
// 365 = 76309 and falls under it; the first of January 2010, 76340, does not.
constexpr int kLastQuarterlyVatUe = 76310; // December 2009
constexpr int kProportionFrom = 74269;     // 1 May 2004
constexpr int kVat7dFrom = 75944;          // 1 December 2008

// Kept at file level because each call of PARAM_VAT7 makes its own SingleInstance, and they have
// to share one record of the open window.
qint64 g_openWindow = 0;

// Looks the procedure up by its exported name. When it is not there the user is told and null
// comes back, so callers need only check the pointer and stay silent.
const platform::runtime::ExportedProcedure *available(const QString &name, const QString &what)
{
    const platform::runtime::ExportedProcedure *procedure = exports().find(name);
    if (!procedure)
        ui::information(QStringLiteral("%1 nie jest jeszcze dostępne w tej wersji programu.|(%2)").arg(what, name));
    return procedure;
}

// A template the program neither computes nor shows: nothing is made of it.
void refuseUnknownTemplate(Database &db, int templateId)
{
    const QueryAnswer found =
        query(db, QStringLiteral("SELECT NAZWA FROM DEKLARACJE_WZORZEC WHERE ID_DEKLARACJE_WZORZEC = ?"), {templateId});
    // The name is a help to the reader only: if it cannot be read, the message goes out with the
    // number alone and no second warning.
    const QString name = found.failed() ? QString() : found.text(0).trimmed();
    ormit::MSG_INF(QStringLiteral("Ta wersja programu nie obsługuje wzorca deklaracji nr %1%2. Deklaracji nie utworzono.")
                       .arg(templateId)
                       .arg(name.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(name)));
}

// A database fault stopped the computation; the guard has put the return in hand back.
void computationFailed(const QString &text)
{
    ormit::MSG_OST(QStringLiteral("Nie udało się obliczyć deklaracji; nowej deklaracji nie utworzono.|%1").arg(text));
}

// A stored header box as a whole number in a range; 0 when blank or outside it.
int storedNumber(const QString &text, int last)
{
    // With last = 12, " 7 " gives 7, while "13", "0" and "abc" give 0. A caller that must tell a
    // blank box from a wrong one has to look at the text again.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value >= 1 && value <= last ? value : 0;
}

} // namespace

// An empty result means the correction may go on. A stored statement must have either a valid
// month or a valid quarter with the other box blank, and the correction must use the same kind of
// period. With quarter "4", a blank month and monthlyChosen true the quarterly refusal is
// returned; with monthlyChosen false the result is empty.
QString storedVatUePeriodRefusal(const QString &month, const QString &quarter, const QString &year, bool monthlyChosen)
{
    static const char *const kMonths[] = {"styczeń", "luty",     "marzec",   "kwiecień", "maj",      "czerwiec",
                                          "lipiec",  "sierpień", "wrzesień", "październik", "listopad", "grudzień"};
    const int m = storedNumber(month, 12);
    const int q = storedNumber(quarter, 4);
    // Zero counts as blank, and so does text that is not a number, since toInt() gives 0 for it. A
    // month "13" is neither blank nor valid, so it ends in the last message below.
    const bool monthBlank = month.trimmed().isEmpty() || month.trimmed().toInt() == 0;
    const bool quarterBlank = quarter.trimmed().isEmpty() || quarter.trimmed().toInt() == 0;
    const QString y = year.trimmed();
    if (q > 0 && monthBlank)
        return monthlyChosen ? QStringLiteral("Korygowana deklaracja VAT-UE została zapisana jako kwartalna za %1 kwartał %2.|"
                                              "Korekta musi być kwartalna: odznacz \"Deklaracja za okres miesięczny\".")
                                   .arg(q)
                                   .arg(y)
                             : QString();
    if (m > 0 && quarterBlank)
        return monthlyChosen ? QString()
                             : QStringLiteral("Korygowana deklaracja VAT-UE została zapisana jako miesięczna za %1 %2.|"
                                              "Korekta musi być miesięczna: zaznacz \"Deklaracja za okres miesięczny\".")
                                   .arg(QString::fromUtf8(kMonths[m - 1]), y);
    // Reached when both boxes are filled, when neither is, or when one holds a number out of
    // range. The year is shown but not checked.
    return QStringLiteral("Korygowana deklaracja VAT-UE ma zapisany nieprawidłowy okres: miesiąc \"%1\", kwartał \"%2\", "
                          "rok \"%3\".|Nie można jej skorygować.")
        .arg(month.trimmed(), quarter.trimmed(), y);
}

DeclarationParameters::DeclarationParameters(Database &db, QString family, int period, std::optional<bool> quarterly)
    : m_db(db), m_family(std::move(family).trimmed()), m_passedPeriod(period)
{
    // The year and the period last passed in are the starting point; fillPeriods() looks for that
    // period each time it rebuilds the list.
    m_year = yearOfPeriod(period);
    const ReturnInHand &hand = returnInHand();
    m_proportion = hand.GLO_PROPORCJA_NALICZONEGO;
    if (isVatUe()) {
        m_kind = kVatUeKind;
        // An explicit choice by the caller comes before the firm's option 193, which is read only
        // when nothing was passed.
        m_monthly = quarterly ? !*quarterly : option(193) == QStringLiteral("miesięczna");
    } else if (quarterly.value_or(hand.GLO_KWARTALNY)) {
        // A quarterly VAT-7 is proposed as VAT-7K when GLO_MALY_PODATNIK is set and as VAT-7D
        // otherwise. Without a choice by the caller, GLO_KWARTALNY decided that it is quarterly.
        m_kind = hand.GLO_MALY_PODATNIK ? kKindVat7K : kKindVat7D;
    } else {
        m_kind = kKindVat7;
    }
    // The order matters: setUpKind() derives m_monthly from a VAT-7 kind, and fillPeriods() needs
    // it to list months or quarters.
    setUpKind();
    fillPeriods();
}

bool DeclarationParameters::isVatUe() const { return m_family == kFamilyVatUe; }

// The same list decides which radio buttons are made and which kinds setKind() accepts.
QStringList DeclarationParameters::kinds() const
{
    if (isVatUe())
        return {kVatUeKind, kVatUekKind};
    return {kKindVat7, kKindVat7D, kKindVat7K};
}

QString DeclarationParameters::option(int option)
{
    // Options are stored per firm and business year. A failed read is shown as a warning but does
    // not stop the caller.
    const QueryAnswer answer = query(m_db,
                                     QStringLiteral("SELECT NAZWA_WARTOSCI FROM OPCJE_SYSTEMOWE WHERE ID_FIRMY = ? AND "
                                                    "ID_LATA_OBROT = ? AND ID_OPCJE = ?"),
                                     {vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE, option});
    if (answer.failed())
        ui::warning(answer.error());
    return answer.text(0).trimmed();
}

void DeclarationParameters::setKind(const QString &kind)
{
    // A kind of the other family is ignored, leaving kind, title and periods as they were.
    if (!kinds().contains(kind))
        return;
    m_kind = kind;
    setUpKind();
    fillPeriods();
}

void DeclarationParameters::setMonthly(bool monthly)
{
    // This has a lasting effect for VAT-UE only. For VAT-7 setUpKind() derives the value from the
    // kind again, and for VAT-UE fillPeriods() may still turn it back to quarterly in an early
    // period.
    m_monthly = monthly;
    setUpKind();
    fillPeriods();
}

void DeclarationParameters::setYear(int year)
{
    // The list is rebuilt from the passed period, so a period picked by hand in the previous year
    // is not carried over.
    m_year = year;
    fillPeriods();
}

void DeclarationParameters::setUpKind()
{
    // For VAT-UE the kind says nothing about the length of the period, so m_monthly is left alone
    // here.
    if (isVatUe()) {
        m_title = m_kind == kVatUekKind ? QStringLiteral("Deklaracja VAT-UEK") : QStringLiteral("Deklaracja VAT-UE");
        return;
    }
    // In the VAT-7 family the kind alone settles the period: VAT-7K and VAT-7D are quarterly, the
    // plain VAT-7 monthly.
    m_monthly = m_kind != kKindVat7K && m_kind != kKindVat7D;
    m_title = QStringLiteral("Deklaracja %1").arg(m_monthly ? kKindVat7 : m_kind);
}

QString DeclarationParameters::periodPrompt() const { return m_monthly ? QStringLiteral("Miesiąc") : QStringLiteral("Kwartał"); }

void DeclarationParameters::fillPeriods()
{
    // Runs at most twice: the second round starts with m_monthly false, so the condition that asks
    // for another cannot hold again.
    for (;;) {
        m_periods.clear();
        for (const declarations::PeriodRow &row : declarations::periodRows(m_year, !m_monthly))
            m_periods.append({row.name, row.id});
        // The first row stands unless the passed period is found. In monthly mode that happens
        // when another year is chosen, since the comparison is with the full day number.
        m_current = 0;
        if (m_monthly) {
            for (int i = 0; i < m_periods.size(); ++i)
                if (m_periods[i].day == m_passedPeriod)
                    m_current = i;
        } else {
            // Only the month of the passed period counts here, whatever the year: May gives (5 -
            // 1) / 3 = 1, the second row, and December gives 3, the fourth.
            m_current = (monthOfPeriod(m_passedPeriod) - 1) / 3;
        }
        // A VAT-UE up to December 2009 was always quarterly.
        if (m_monthly && isVatUe() && chosenPeriod() <= kLastQuarterlyVatUe) {
            // The list just built holds months, so after the switch it has to be built again with
            // quarters before a row can be chosen.
            m_monthly = false;
            continue;
        }
        break;
    }
    // Called once the list and the current row are final, because the proportion and the
    // corrections both depend on the chosen period.
    periodChosen();
}

void DeclarationParameters::choosePeriod(int index)
{
    // An index outside the list, such as the -1 of a list without a selection, changes nothing.
    if (index < 0 || index >= m_periods.size())
        return;
    m_current = index;
    periodChosen();
}

// Without a valid row the result is 0, which lies below the date limits used here: no proportion
// is shown and VAT-7D is refused.
int DeclarationParameters::chosenPeriod() const { return m_current >= 0 && m_current < m_periods.size() ? m_periods[m_current].day : 0; }

void DeclarationParameters::periodChosen()
{
    // The proportion belongs to the VAT-7 family from 1 May 2004 on. For an earlier period
    // m_proportion keeps the value it had, and it still goes into the return.
    m_proportionShown = !isVatUe() && chosenPeriod() >= kProportionFrom;
    // Every choice of period puts the firm's proportion back.
    if (m_proportionShown)
        setProportion(option(226).toInt());
    if (isVatUe())
        readCorrections();
}

int DeclarationParameters::proportion() const { return m_proportion; }

// Option 226 is free text turned into a number, so values outside 0 to 100 are brought to the
// nearer end: 120 becomes 100.
void DeclarationParameters::setProportion(int percent) { m_proportion = std::clamp(percent, 0, 100); }

void DeclarationParameters::readCorrections()
{
    // Cleared before the query, so the statements of the previously chosen period cannot stay
    // selectable.
    m_corrections.clear();
    m_currentCorrection = -1;
    // Statements of the same family, period and firm whose STATUS_2 is 0 or null, highest LP
    // first. The column order is fixed by the indexes used below: id 0, LP 1, date 2, user 3 and
    // 4, template 5.
    const QueryAnswer rows = query(m_db,
                                   QStringLiteral("SELECT ID_DEKLARACJE_NAG, LP, DATA_SYSTEMOWA, ID_UZYT, INFO_1, ID_DEKLARACJE_WZORZEC "
                                                  "FROM DEKLARACJE_NAG_VIEW WHERE TYP = ? AND DATA_OKRESU = ? AND ID_FIRMY = ? "
                                                  "AND COALESCE(STATUS_2, 0) = 0 ORDER BY LP DESC"),
                                   {m_family, chosenPeriod(), vessa::DANE_ID_FIRMY});
    if (rows.failed())
        ui::warning(rows.error());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const int templateId = int(rows.integer(5, i));
        // Only a statement of template 42 can be corrected monthly.
        if (m_monthly && templateId < 42)
            continue;
        // A date of zero or less is left out of the description instead of being formatted.
        const int created = int(rows.integer(2, i));
        m_corrections.append({QStringLiteral("VAT-UE nr:%1 utworzona %2 przez %3 %4")
                                  .arg(rows.text(1, i).trimmed(),
                                       created > 0 ? ui::formatByPicture(created, QStringLiteral("@d6-")) : QString(),
                                       rows.text(3, i).trimmed(), rows.text(4, i).trimmed())
                                  .left(200),
                              rows.integer(0, i), templateId});
    }
    // The first row kept, the one with the highest LP, is proposed. With no rows the index stays
    // -1, on which executeVatUe() refuses a VAT-UEK.
    if (!m_corrections.isEmpty())
        m_currentCorrection = 0;
}

void DeclarationParameters::chooseCorrection(int index)
{
    if (index >= 0 && index < m_corrections.size())
        m_currentCorrection = index;
}

// The list is read for VAT-UE as well, but can be used only once VAT-UEK is chosen.
bool DeclarationParameters::correctionsEnabled() const { return m_kind == kVatUekKind; }

bool DeclarationParameters::monthlyEnabled() const
{
    if (!isVatUe())
        return false;
    // A new statement may be monthly once its period is past the quarterly limit. A correction
    // follows the statement it corrects: the choice is open only for one of a template above 41,
    // and closed when none is selected.
    if (m_kind == kVatUeKind)
        return chosenPeriod() > kLastQuarterlyVatUe;
    return m_currentCorrection >= 0 && m_corrections[m_currentCorrection].templateId > 41;
}

bool DeclarationParameters::execute(const std::function<void(int)> &progress)
{
    // Cleared first, so that after a refusal openWindow() finds no name and cannot open the window
    // of an earlier computation.
    m_window.clear();
    m_arguments.clear();
    // The progress callback may be empty; the wrapper lets the two computations report without
    // checking.
    const auto step = [&](int percent) {
        if (progress)
            progress(percent);
    };
    // The refusals inside have shown their own messages. A database fault is reported through
    // computationFailed instead.
    return ui::sqlGuard([&] { return isVatUe() ? executeVatUe(step) : executeVat7(step); }, computationFailed);
}

// Writes the boxes that identify the return and the taxpayer. It reads the taxpayer block and
// writes into the return in hand, so both must already be set up for the new return.
void fillVat7Header(int templateId, const QString &kind, int period)
{
    ReturnInHand &hand = returnInHand();
    const TaxpayerBlock &t = taxpayer();
    const bool later = templateId >= 12 && templateId <= 17;
    // The order is the order of the boxes on the form. The post office must stay last, because the
    // older forms take the list without its last element.
    const QList<QString> address = {t.GLO_PODATNIK_KRAJ,      t.GLO_PODATNIK_WOJEWODZTWO, t.GLO_PODATNIK_POWIAT,
                                    t.GLO_PODATNIK_GMINA,     t.GLO_PODATNIK_ULICA,       t.GLO_PODATNIK_NR_DOMU,
                                    t.GLO_PODATNIK_NR_LOKALU, t.GLO_PODATNIK_MIEJSCOWOSC, t.GLO_PODATNIK_KOD_POCZTOWY,
                                    t.GLO_PODATNIK_POCZTA};
    hand.setText(QStringLiteral("1"), t.GLO_PODATNIK_NIP);
    hand.setText(QStringLiteral("4"), box4Text(templateId, kind, period));
    hand.setText(QStringLiteral("5"), box5Text(period));
    hand.setText(QStringLiteral("6"), t.GLO_PODATNIK_URZAD);
    const QString rodzaj = QString::number(t.GLO_PODATNIK_RODZAJ);
    if (later) {
        // Templates 12 to 17 have the purpose in box 7, which moves the rest one box on: the ten
        // address parts fill boxes 10 to 19.
        hand.setText(QStringLiteral("7"), QStringLiteral("1"));
        hand.setText(QStringLiteral("8"), rodzaj);
        hand.setText(QStringLiteral("9"), t.GLO_PODATNIK_OPIS);
        for (int i = 0; i < address.size(); ++i)
            hand.setText(QString::number(10 + i), address[i]);
    } else {
        // The older forms have no purpose box and no post office.
        hand.setText(QStringLiteral("7"), rodzaj);
        // Without a purpose box the kind of taxpayer is in 7, the description in 8, and the nine
        // address parts fill boxes 9 to 17.
        hand.setText(QStringLiteral("8"), t.GLO_PODATNIK_OPIS);
        for (int i = 0; i < address.size() - 1; ++i)
            hand.setText(QString::number(9 + i), address[i]);
    }
}

namespace {

// Puts the return in hand (its boxes, ids and statement rows) and the
// taxpayer block back as they were when it was made, unless the new return
// is kept: a refusal after the computation leaves them whole.
class HandGuard {
public:
    // Both are copied in full at this moment, so the guard has to be made before startNew() or
    // anything else changes them.
    HandGuard() : m_return(vatue::declarationInHand()), m_taxpayer(taxpayer()) {}
    // A copy would restore the same state a second time, possibly over a return that had been
    // kept.
    HandGuard(const HandGuard &) = delete;
    HandGuard &operator=(const HandGuard &) = delete;
    // Runs on each way out of the computing method, an early return as well as an exception, and
    // does nothing once keep() was called.
    ~HandGuard()
    {
        if (m_kept)
            return;
        vatue::keepInHand(m_return);
        taxpayer() = m_taxpayer;
    }
    void keep() { m_kept = true; }

private:
    const vatue::VatUeDeclaration m_return;
    const TaxpayerBlock m_taxpayer;
    bool m_kept = false;
};

// The identification of the taxpayer in the annexes VAT-ZT, VAT-ZZ and ORD-ZU
// (their other fields start empty with the new return).
void fillAnnexIdentity(ReturnInHand &hand)
{
    const TaxpayerBlock &t = taxpayer();
    // A person needs both the kind 2 and a surname; with a blank surname the full and short names
    // are used instead.
    const bool person = t.GLO_PODATNIK_RODZAJ == 2 && !t.GLO_PODATNIK_NAZWISKO.trimmed().isEmpty();
    // Both lists have four places that go into four consecutive boxes. The empty third place of
    // the second list keeps REGON in the box that holds PESEL for a person.
    const QStringList identity = person ? QStringList{t.GLO_PODATNIK_NAZWISKO, t.GLO_PODATNIK_IMIE, t.GLO_PODATNIK_DATA_UR,
                                                      t.GLO_PODATNIK_PESEL}
                                        : QStringList{t.GLO_PODATNIK_NAZWA_PELNA, t.GLO_PODATNIK_NAZWA_SKROCONA, QString(),
                                                      t.GLO_PODATNIK_REGON};
    // The identity starts at box 4 in kAnnexZZ and kAnnexZT, filling 4 to 7, and at box 5 in
    // kAnnexZU, filling 5 to 8. NIP is in box 1 of all three.
    const struct {
        const QString &annex;
        int nip;
        int first;
    } annexes[] = {{kAnnexZZ, 1, 4}, {kAnnexZT, 1, 4}, {kAnnexZU, 1, 5}};
    for (const auto &a : annexes) {
        hand.setAnnex(a.annex, a.nip, t.GLO_PODATNIK_NIP);
        for (int i = 0; i < identity.size(); ++i)
            hand.setAnnex(a.annex, a.first + i, identity[i]);
    }
}

} // namespace

bool DeclarationParameters::executeVat7(const std::function<void(int)> &progress)
{
    // Every refusal known beforehand comes before the return in hand is touched; any other way out is undone by the guard.
    const int period = chosenPeriod();
    const QueryAnswer found = templateInForce(m_db, kFamilyVat7, period);
    if (found.failed())
        ui::warning(found.error());
    // The template in force for the period decides nearly everything below: which computation
    // runs, how the header is laid out and which window opens.
    const int templateId = int(found.integer(0));
    if (templateId == 0) {
        ormit::MSG_INF(QStringLiteral("Brak wzorca deklaracji."));
        return false;
    }
    // The period is compared with the first day allowed, which itself passes.
    if (m_kind == kKindVat7D && period < kVat7dFrom) {
        ormit::MSG_INF(QStringLiteral("Deklaracja VAT-7D nie jest dostępna dla wybranego okresu."));
        return false;
    }
    // Later steps rely on this check. Above all, the table of VAT-7D computations is indexed by
    // templateId - 14 with no bounds check of its own.
    const QList<int> known = {1, 11, 12, 13, 14, 15, 16, 17};
    if (!known.contains(templateId)) {
        refuseUnknownTemplate(m_db, templateId);
        return false;
    }
    const QString periodText = QString::number(period);
    const bool vat7d = m_kind == kKindVat7D;
    // The older templates are computed by an exported procedure, which has to be there.
    const platform::runtime::ExportedProcedure *olderComputation = nullptr;
    if (templateId < 14) {
        // Template 12 with VAT-7K gives OBLICZ_VAT7K_12 and template 13 with VAT-7 gives
        // OBLICZ_VAT7_13. Template 11 with VAT-7K gives OBLICZ_VAT7K_11, and what remains of
        // templates 1 and 11 uses OBLICZ_VAT7.
        const QString computation =
            templateId >= 12 ? QStringLiteral("OBLICZ_VAT7%1_%2").arg(m_kind == kKindVat7K ? QStringLiteral("K") : QString()).arg(templateId)
            : m_kind == kKindVat7K ? QStringLiteral("OBLICZ_VAT7K_11")
                                   : QStringLiteral("OBLICZ_VAT7");
        olderComputation = available(computation, QStringLiteral("Obliczenie deklaracji"));
        if (!olderComputation)
            return false;
    }
    // A computation that fails half-way leaves nothing of the new return.
    HandGuard guard;
    ReturnInHand &hand = returnInHand();
    progress(10);
    // A new return starts from empty boxes, so that the signer comes from the previous one.
    hand.startNew(templateId, m_kind, period);
    // The percentage chosen in the window enters the return only here, after the refusals above
    // and before the computation.
    hand.GLO_PROPORCJA_NALICZONEGO = m_proportion;
    // For templates 1 and 11 the rate lists are filled and each is placed on a fixed entry, ID 5
    // in the first and ID 6 in the second. If the ID is not found, the current position stays as
    // it was.
    if (templateId == 1 || templateId == 11) {
        declarations::fillRateLists(m_db);
        for (VatRateQueue *queue : {&hand.GLO_STAWKI_Q1, &hand.GLO_STAWKI_Q2})
            for (int i = 0; i < queue->entries.size(); ++i)
                if (queue->entries[i].ID == (queue == &hand.GLO_STAWKI_Q1 ? 5 : 6))
                    queue->current = i;
    }
    progress(20);
    // The annexes and the header both read the taxpayer block, so it is settled for this period
    // before either is filled.
    declarations::USTAL_DANE_PODATNIKA(period, kFamilyVat7);
    fillAnnexIdentity(hand);
    progress(40);
    fillVat7Header(templateId, m_kind, period);

    if (templateId >= 14 && vat7d) {
        // The VAT-7D computations are the library's own, not exported.
        void (*const computations[])(int) = {OBLICZ_VAT7D_14, OBLICZ_VAT7D_15, OBLICZ_VAT7D_16, OBLICZ_VAT7D_17};
        // Template 14 is at index 0 and template 17 at index 3. A further template needs an entry
        // here as well as in the list of known ones.
        computations[templateId - 14](period);
    } else if (templateId >= 14) {
        // If the computation does not take the template, the method leaves without keep(), and the
        // guard undoes the new return with its header.
        if (!computeVat7(m_db, hand, templateId, period, m_kind)) {
            refuseUnknownTemplate(m_db, templateId);
            return false;
        }
    } else {
        // The pointer is not null here: for a template below 14 the method has already returned if
        // the procedure was missing. Exported procedures take text, hence the period as a string.
        olderComputation->call({periodText});
    }
    progress(100);
    // Placed after the last step that can refuse or fail; called earlier, it would leave a
    // half-computed return in hand.
    guard.keep();

    const QString stored = QStringLiteral("0");
    // The windows differ in name and arguments. Template 1 opens VAT_7 with the period, 12 opens
    // VAT_7_12 with period and kind, VAT-7D on template 15 opens VAT_7D_15 with period and "0",
    // and VAT-7 on template 16 opens VAT_7_16 with all three. Template 13 takes the last branch
    // for each kind.
    if (templateId == 1) {
        m_window = QStringLiteral("VAT_7");
        m_arguments = {periodText};
    } else if (templateId == 11 || templateId == 12) {
        m_window = QStringLiteral("VAT_7_%1").arg(templateId);
        m_arguments = {periodText, m_kind};
    } else if (vat7d && templateId >= 14) {
        m_window = QStringLiteral("VAT_7D_%1").arg(templateId);
        m_arguments = {periodText, stored};
    } else {
        m_window = QStringLiteral("VAT_7_%1").arg(templateId);
        m_arguments = {periodText, m_kind, stored};
    }
    return true;
}

bool DeclarationParameters::executeVatUe(const std::function<void(int)> &progress)
{
    const int period = chosenPeriod();
    const bool correction = m_kind == kVatUekKind;
    // Checked first, because the code below uses m_currentCorrection as an index whenever a
    // correction is asked for.
    if (correction && m_currentCorrection < 0) {
        ormit::MSG_INF(QStringLiteral("Korekta deklaracji VAT-UEK wymaga wskazania korygowanej deklaracji VAT-UE."));
        return false;
    }
    int templateId = 0;
    if (correction) {
        // A correction keeps the template of the statement it corrects, even if another is in
        // force for the period now.
        templateId = m_corrections[m_currentCorrection].templateId;
    } else {
        const QueryAnswer found = templateInForce(m_db, kFamilyVatUe, period);
        if (found.failed())
            ui::warning(found.error());
        templateId = int(found.integer(0));
    }
    if (templateId == 0) {
        ormit::MSG_INF(QStringLiteral("Brak wzorca deklaracji."));
        return false;
    }
    const qint64 corrected = correction ? m_corrections[m_currentCorrection].id : 0;
    if (templateId == 42 && correction) {
        // Month, quarter and year as the statement was stored.
        QString stored[3];
        // Boxes 4, 5 and 6 of the main form, annex number 0, in the order
        // storedVatUePeriodRefusal() expects them.
        for (int i = 0; i < 3; ++i) {
            const QueryAnswer box = query(m_db,
                                          QStringLiteral("SELECT WARTOSC_POLA FROM DEKLARACJE_POZ WHERE NR_POLA = ? AND "
                                                         "ID_DEKLARACJE_NAG = ? AND NR_ZALACZNIKA = 0"),
                                          {QString::number(4 + i), corrected});
            if (box.failed())
                ui::warning(box.error());
            stored[i] = box.text(0);
        }
        // The comparison is with the choice in the window, and it comes before the guard is made,
        // so a refusal here has nothing to undo.
        if (const QString refusal = storedVatUePeriodRefusal(stored[0], stored[1], stored[2], m_monthly); !refusal.isEmpty()) {
            ormit::MSG_INF(refusal);
            return false;
        }
    }
    if (templateId != 41 && templateId != 42) {
        refuseUnknownTemplate(m_db, templateId);
        return false;
    }
    // A correction is known to change nothing only once computed: the guard puts the return in hand back then.
    HandGuard guard;
    ReturnInHand &hand = returnInHand();
    progress(10);
    hand.startNew(templateId, m_kind, period);
    progress(20);
    declarations::USTAL_DANE_PODATNIKA(period, kFamilyVatUe);
    progress(40);
    const TaxpayerBlock &t = taxpayer();
    // The monthly flag counts for template 42 only; for 41 false is passed whatever m_monthly
    // says.
    const VatUePeriodBoxes periodBoxes = vatUePeriodBoxes(templateId, templateId == 42 && m_monthly, period);
    hand.setText(QStringLiteral("1"), t.GLO_PODATNIK_NIP);
    hand.setText(QStringLiteral("4"), periodBoxes.V4);
    hand.setText(QStringLiteral("5"), periodBoxes.V5);
    // Template 42 has the year in box 6 and everything after it one box further on.
    const int shift = templateId == 42 ? 1 : 0;
    if (shift)
        hand.setText(QStringLiteral("6"), box5Text(period));
    const QStringList rest = {t.GLO_PODATNIK_URZAD,       QString::number(t.GLO_PODATNIK_RODZAJ), t.GLO_PODATNIK_OPIS,
                              t.GLO_PODATNIK_KRAJ,        t.GLO_PODATNIK_WOJEWODZTWO,             t.GLO_PODATNIK_POWIAT,
                              t.GLO_PODATNIK_GMINA,       t.GLO_PODATNIK_ULICA,                   t.GLO_PODATNIK_NR_DOMU,
                              t.GLO_PODATNIK_NR_LOKALU,   t.GLO_PODATNIK_MIEJSCOWOSC,             t.GLO_PODATNIK_KOD_POCZTOWY,
                              t.GLO_PODATNIK_POCZTA};
    // Thirteen values in the order of the form: boxes 6 to 18 on template 41, and 7 to 19 on
    // template 42.
    for (int i = 0; i < rest.size(); ++i)
        hand.setText(QString::number(6 + shift + i), rest[i]);
    if (templateId == 42)
        for (const char *box : {"23", "24", "25"})
            hand.setText(QString::fromLatin1(box), QString());
    const bool monthly = templateId == 42 && m_monthly;
    // Four computations, by template and by new statement or correction. Those of template 41 take
    // no monthly flag, and a correction also gets the id of the corrected statement.
    if (templateId == 42)
        correction ? vatue::OBLICZ_VATUEK_42(period, corrected, monthly) : vatue::OBLICZ_VATUE_42(period, monthly);
    else
        correction ? vatue::OBLICZ_VATUEK_41(period, corrected) : vatue::OBLICZ_VATUE_41(period);
    progress(100);
    if (correction) {
        const vatue::VatUeDeclaration computed = vatue::declarationInHand();
        bool changed = false;
        // One part with at least one correction row is enough. The parts are those of the
        // template, so the same check serves both.
        for (vatue::Part part : vatue::partsOf(templateId))
            changed = changed || !computed.correction(part).isEmpty();
        if (!changed) {
            ormit::MSG_INF(QStringLiteral("Brak danych do deklaracji VAT-UEK. Nie nastąpiły zmiany we wskazanym okresie w stosunku do "
                                          "wybranej deklaracji VAT-UE."));
            return false;
        }
    }
    // Kept only after the check for changes, because an empty correction must not replace the
    // return that was in hand.
    guard.keep();
    // The four names are VAT_UE, VAT_UEK, VAT_UE_42 and VAT_UEK_42.
    m_window = QStringLiteral("VAT_UE%1%2").arg(correction ? QStringLiteral("K") : QString(),
                                                 templateId == 42 ? QStringLiteral("_42") : QString());
    m_arguments = {QString::number(period), QStringLiteral("0")};
    return true;
}

void DeclarationParameters::openWindow() const
{
    // An empty name means that no computation has succeeded since the last execute(). If the
    // window itself is not exported, the user is told and the computed return stays in hand.
    if (m_window.isEmpty())
        return;
    if (const platform::runtime::ExportedProcedure *window = available(m_window, QStringLiteral("Okno deklaracji")))
        window->call(m_arguments);
}

// ---------------------------------------------------------------------------

ParametersWindow::ParametersWindow(DeclarationParameters &logic, Services services, QWidget *parent)
    : RecordForm(QStringLiteral("Param_VAT7"), std::move(services), parent), m_logic(logic)
{
    setHelpTopic(QStringLiteral("10_04_deklaracja_vat7.htm"));
    auto *layout = new QVBoxLayout(this);
    auto *kindRow = new QHBoxLayout;
    auto *kinds = new QButtonGroup(this);
    for (const QString &kind : logic.kinds()) {
        auto *radio = new QRadioButton(kind, this);
        kinds->addButton(radio);
        kindRow->addWidget(radio);
        m_kinds << radio;
        // Changing the choice toggles two buttons, one off and one on, and only the one switched
        // on acts. While redisplay() sets the buttons, m_showing holds the handler back.
        connect(radio, &QRadioButton::toggled, this, [this, radio](bool on) {
            if (!on || m_showing)
                return;
            // The button's text is the kind itself and is compared as such in kindButton() too, so
            // it cannot be reworded or translated alone.
            m_logic.setKind(radio->text());
            redisplay();
        });
    }
    kindRow->addStretch(1);
    layout->addLayout(kindRow);
    m_monthly = new QCheckBox(QStringLiteral("Deklaracja za okres miesięczny"), this);
    layout->addWidget(m_monthly);
    connect(m_monthly, &QCheckBox::toggled, this, [this](bool on) {
        if (m_showing)
            return;
        m_logic.setMonthly(on);
        redisplay();
    });

    auto *form = new QFormLayout;
    m_year = new QSpinBox(this);
    m_year->setRange(1993, 2099);
    form->addRow(QStringLiteral("Rok"), m_year);
    connect(m_year, &QSpinBox::valueChanged, this, [this](int year) {
        if (m_showing)
            return;
        m_logic.setYear(year);
        redisplay();
    });
    m_periodPrompt = new QLabel(this);
    m_periods = new QListWidget(this);
    m_periods->setMinimumHeight(150);
    keepOwnKeys(m_periods);
    form->addRow(m_periodPrompt, m_periods);
    // Clearing the list during redisplay() changes the current row as well; such changes, and a
    // row of -1, must not reach the logic as a choice.
    connect(m_periods, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_showing || row < 0)
            return;
        m_logic.choosePeriod(row);
        redisplay();
    });
    m_proportionPrompt = new QLabel(QStringLiteral("Proporcja (%)"), this);
    // No handler is connected: the value is read in takeValues() on saving, and a redisplay()
    // before that puts the logic's value back into the box.
    m_proportion = new QSpinBox(this);
    m_proportion->setRange(0, 100);
    form->addRow(m_proportionPrompt, m_proportion);
    m_correctionPrompt = new QLabel(QStringLiteral("Korekta do..."), this);
    m_corrections = new QListWidget(this);
    m_corrections->setMinimumWidth(420);
    keepOwnKeys(m_corrections);
    form->addRow(m_correctionPrompt, m_corrections);
    // The redraw is needed although the list stays the same, because the template of the chosen
    // statement decides whether the monthly box is enabled.
    connect(m_corrections, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_showing || row < 0)
            return;
        m_logic.chooseCorrection(row);
        redisplay();
    });
    layout->addLayout(form);
    m_wait = new QLabel(QStringLiteral("Proszę czekać..."), this);
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    layout->addWidget(m_wait);
    layout->addWidget(m_progress);
    m_wait->hide();
    m_progress->hide();
    addSaveCancel(layout, QStringLiteral("Wykonaj"), QStringLiteral("Anuluj"));
    // Comes last, since it touches the widgets made above and gives the labels, lists and title
    // their first content.
    redisplay();
}

QRadioButton *ParametersWindow::kindButton(const QString &kind) const
{
    for (QRadioButton *radio : m_kinds)
        if (radio->text() == kind)
            return radio;
    return nullptr;
}

// Brings all widgets into line with the logic, which may have changed more than the user touched:
// a new year, for instance, rebuilds the periods and can turn a monthly VAT-UE quarterly.
void ParametersWindow::redisplay()
{
    // Setting values below emits the same signals as the user's actions. Without the flag the
    // handlers would write back to the logic and call this method again.
    m_showing = true;
    setWindowTitle(m_logic.title());
    if (QRadioButton *radio = kindButton(m_logic.kind()))
        radio->setChecked(true);
    m_monthly->setVisible(m_logic.monthlyShown());
    m_monthly->setChecked(m_logic.monthly());
    m_monthly->setEnabled(m_logic.monthlyEnabled());
    m_year->setValue(m_logic.year());
    m_periodPrompt->setText(m_logic.periodPrompt());
    m_periods->clear();
    for (const PeriodChoice &p : m_logic.periods())
        m_periods->addItem(p.name);
    m_periods->setCurrentRow(m_logic.currentPeriod());
    m_proportionPrompt->setVisible(m_logic.proportionShown());
    m_proportion->setVisible(m_logic.proportionShown());
    m_proportion->setValue(m_logic.proportion());
    m_correctionPrompt->setVisible(m_logic.correctionsShown());
    m_corrections->setVisible(m_logic.correctionsShown());
    m_correctionPrompt->setEnabled(m_logic.correctionsEnabled());
    m_corrections->setEnabled(m_logic.correctionsEnabled());
    m_corrections->clear();
    for (const CorrectionChoice &c : m_logic.corrections())
        m_corrections->addItem(c.name);
    // An index of -1 leaves no row selected, as when the period has no statement to correct.
    m_corrections->setCurrentRow(m_logic.currentCorrection());
    m_showing = false;
}

void ParametersWindow::takeValues()
{
    // For VAT-UE and for periods before 1 May 2004 the box is hidden, and the logic keeps its own
    // value.
    if (m_logic.proportionShown())
        m_logic.setProportion(m_proportion->value());
}

platform::ui::RecordForm::SaveResult ParametersWindow::save()
{
    takeValues();
    m_wait->show();
    m_progress->show();
    // The computation runs inside this call, and its steps move the progress bar directly.
    const bool done = m_logic.execute([this](int percent) { m_progress->setValue(percent); });
    m_wait->hide();
    m_progress->hide();
    // The reason has already been shown, so the window just stays open for another choice. The
    // waiting label and bar are hidden by then on either outcome.
    if (!done)
        return SaveResult::refused();
    // The entry window runs in front of this one; this one closes after it.
    m_logic.openWindow();
    return SaveResult::saved();
}

// Passes no choice of quarter, which leaves it to GLO_KWARTALNY for VAT-7 and to option 193 for
// VAT-UE.
void PARAM_VAT7(const QString &family, const QString &period) { PARAM_VAT7(family, period, std::nullopt); }

void PARAM_VAT7(const QString &family, const QString &period, std::optional<bool> quarterly)
{
    // Set at the start, so that both early returns below report a cancelled request.
    vessa::GLOBALRESPONSE = vessa::RequestCancelled;
    ui::SingleInstance instance(g_openWindow);
    if (instance.handedOver())
        return;
    Database *db = Database::current();
    if (!db) {
        ormit::MSG_OST(QStringLiteral("Brak połączenia z bazą danych."));
        return;
    }
    // A kind of the VAT-7 family ("VAT-7D", "VAT-7K") names the family and the kind proposed.
    const QString named = family.trimmed();
    // "VAT-7K" becomes the family VAT-7 with quarterly set to true. A blank family also means
    // VAT-7, but leaves the caller's choice of quarter in force.
    const bool kindNamed = named == kKindVat7D || named == kKindVat7K;
    DeclarationParameters logic(*db, named.isEmpty() || kindNamed ? kFamilyVat7 : named, period.trimmed().toInt(),
                                kindNamed ? std::optional<bool>(true) : quarterly);
    // The constructor picks between VAT-7K and VAT-7D by the taxpayer's status, so the kind that
    // was named has to be set afterwards.
    if (kindNamed)
        logic.setKind(named);
    // The window answers into this local variable. GLOBALRESPONSE is written from it after the
    // window is gone, over whatever the entry window opened on saving may have left there.
    int response = vessa::RequestCancelled;
    {
        platform::ui::Window::Services services = windowServices();
        services.response = &response;
        ParametersWindow window(logic, services);
        instance.setWindow(&window);
        window.run();
    }
    vessa::GLOBALRESPONSE = response;
}

namespace {
const ExportRegistrar parametersExport(QStringLiteral("PARAM_VAT7"), {QStringLiteral("Rodzina"), QStringLiteral("Okres")},
                                       [](const QStringList &arguments) {
                                           // Missing arguments read as empty text. A blank or "0"
                                           // period is replaced by the one for the year and month
                                           // of DANE_DATA_OKRESU; other text is passed on as
                                           // given.
                                           const QString period = arguments.value(1).trimmed();
                                           PARAM_VAT7(arguments.value(0),
                                                      period.isEmpty() || period == QLatin1String("0")
                                                          ? QString::number(periodOf(yearOfPeriod(vessa::DANE_DATA_OKRESU),
                                                                                     monthOfPeriod(vessa::DANE_DATA_OKRESU)))
                                                          : period);
                                           return QString();
                                       });
} // namespace

} // namespace kesta4::vat7
