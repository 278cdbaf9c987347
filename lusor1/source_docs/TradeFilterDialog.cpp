/*
 * Lets the user narrow the trade-document list and turns the choices into a SQL condition with
 * bound dates. Settings travel in a circle: showSettings puts m_settings into the controls,
 * takeControls reads them back, and choosePeriod does both around a change of period.
 * tradeFilterCondition works on the settings alone, so the dialog and the silent call of
 * tradeFilter share it, the latter with the remembered GLO_FILTR_DOK_HANDL. List indexes and
 * button ids are stored directly as setting codes, so the order of the choices is part of the
 * data.
 */
#include "TradeFilterDialog.h"

#include "FilterControls.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include "platform/text/Date.h"
#include "platform/ui/Dialogs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lusor1 {

using platform::text::Date;

// Before any confirmation the codes are 0 and the period names empty, which tradeFilterCondition
// turns into an empty condition, that is, no restriction.
TradeFilterSettings GLO_FILTR_DOK_HANDL;

namespace {

// These texts are list entries as well as stored values that the code compares, so both uses have
// to go through the constants.
const QString kFullRange = QStringLiteral("pełny zakres");
const QString kOther = QStringLiteral("inny");

SqlCondition fixed(const QString &text) { return {text, {}}; }

// The two date groups of the dialog, sale and receipt, and where the settings keep each.
struct PeriodFields {
    // The member pointers let the same loops serve both groups. Index 0 is sale and 1 is receipt,
    // matching m_periods in the dialog.
    const char *title;
    const char *fromLabel;
    QString TradeFilterSettings::*period;
    int TradeFilterSettings::*from;
    int TradeFilterSettings::*to;
};
const PeriodFields kPeriods[2] = {
    {"Daty sprzedaży", "Daty sprzedaży od", &TradeFilterSettings::ZAKRESOKRES, &TradeFilterSettings::ZAKRESDATAOD,
     &TradeFilterSettings::ZAKRESDATADO},
    {"Daty wpływu", "Daty wpływu od", &TradeFilterSettings::WPLYWOKRES, &TradeFilterSettings::WPLYWDATAOD, &TradeFilterSettings::WPLYWDATADO},
};

// Dates of a period, or nothing for the whole range.
SqlCondition periodCondition(const QString &column, const QString &period, int from, int to)
{
    // An empty name counts as the full range because settings never shown in the dialog have none.
    // Otherwise the stored dates are used as they are, both ends included; the period name is not
    // worked out again.
    if (period.trimmed().isEmpty() || period.trimmed() == kFullRange)
        return {};
    return {column + QStringLiteral(" between ? and ?"), {from, to}};
}

} // namespace

const QStringList &tradeFilterPeriods()
{
    // applyTradePeriod goes by the position in this list, counted from 1, and the dialog by its
    // index. Months must stay together from position 7 on, and a new entry before them means
    // changing the case numbers and the subtraction of 6.
    static const QStringList list{kFullRange,
                                  QStringLiteral("bieżący dzień"),
                                  QStringLiteral("ostatni tydzień"),
                                  QStringLiteral("bieżący miesiąc"),
                                  QStringLiteral("bieżący rok"),
                                  kOther,
                                  QStringLiteral("styczeń"),
                                  QStringLiteral("luty"),
                                  QStringLiteral("marzec"),
                                  QStringLiteral("kwiecień"),
                                  QStringLiteral("maj"),
                                  QStringLiteral("czerwiec"),
                                  QStringLiteral("lipiec"),
                                  QStringLiteral("sierpień"),
                                  QStringLiteral("wrzesień"),
                                  QStringLiteral("październik"),
                                  QStringLiteral("listopad"),
                                  QStringLiteral("grudzień")};
    return list;
}

void applyTradePeriod(const QString &period, int *from, int *to)
{
    const int today = workingDay();
    int year = 0, month = 0;
    Date::split(today, &year, &month, nullptr);
    // A text that is not in the list gives indexOf -1 and so position 0, which reaches the default
    // branch and leaves both dates untouched.
    const int position = int(tradeFilterPeriods().indexOf(period.trimmed())) + 1;
    switch (position) {
    case 1:
        *from = *to = 0;
        break;
    case 2:
        *from = *to = today;
        break;
    // Both ends count, so this spans eight days: with today as day 1000 it runs from 993 to 1000.
    case 3:
        *to = today;
        *from = today - 7;
        break;
    case 4:
        *from = firstDayOfMonth(year, month);
        *to = lastDayOfMonth(year, month);
        break;
    case 5:
        *from = firstDayOfMonth(year, 1);
        *to = lastDayOfMonth(year, 12);
        break;
    case 6:
        // The dates of the previous period stay as a starting point for editing. Only when both
        // are 0, as after the full range, do they start at today.
        if (*from == 0 && *to == 0)
            *from = *to = today;
        break;
    default:
        // "marzec" is at position 9, which gives month 3, taken in the year of the working day.
        if (position >= 7) {
            *from = firstDayOfMonth(year, position - 6);
            *to = lastDayOfMonth(year, position - 6);
        }
        break;
    }
}

SqlCondition tradeFilterCondition(const TradeFilterSettings &s, int firm)
{
    SqlCondition result;
    // Parts are joined with AND, and a setting left at "any" adds none. The values must follow the
    // order of the "?" in the text, so text and values are extended together.
    auto add = [&result](const SqlCondition &part) { result = DODAJKOMPONENTFILTRA(result, part); };
    if (s.TRYB_SUMOWANIA != 0)
        add(fixed(s.TRYB_SUMOWANIA == 1 ? QStringLiteral("A.OBLICZANIE_WG_CEN='Netto'") : QStringLiteral("A.OBLICZANIE_WG_CEN='Brutto'")));
    // The column counts the other way round from the list: settled 1 becomes 2, partly 2 becomes
    // 1, unsettled 3 becomes 0. The range check keeps other codes out of the SQL.
    if (s.STAN_TRANSAKCJI >= 1 && s.STAN_TRANSAKCJI <= 3)
        add(fixed(QStringLiteral("A.ROZLICZONY=%1").arg(3 - s.STAN_TRANSAKCJI)));
    if (s.FISKALNY == 1 || s.FISKALNY == 2)
        add(fixed(s.FISKALNY == 1 ? QStringLiteral("A.FISKALNY_OK=1") : QStringLiteral("A.FISKALNY_OK=0")));
    add(periodCondition(QStringLiteral("A.DATA_SPRZEDAZY"), s.ZAKRESOKRES, s.ZAKRESDATAOD, s.ZAKRESDATADO));
    add(periodCondition(QStringLiteral("A.DATA_WPLYWU"), s.WPLYWOKRES, s.WPLYWDATAOD, s.WPLYWDATADO));
    if (s.TROJSTRONNYUE != 0)
        add(fixed(QStringLiteral("A.TROJSTRONNY_UE=%1").arg(s.TROJSTRONNYUE == 1 ? 1 : 0)));
    if (s.POTWIERDZONYUE != 0)
        add(fixed(QStringLiteral("A.POTWIERDZONY_UE=%1").arg(s.POTWIERDZONYUE == 1 ? 1 : 0)));
    // Code 1 tests a flag on the document itself, while 2 and 3 ask about the ledger through
    // postedInLedger, which needs the document key and the firm; its bool selects posted or not
    // posted.
    if (s.ZAKSIEGOWANYXV == 1)
        add(fixed(QStringLiteral("A.DOK_ZAKSIEGOWANY=1")));
    else if (s.ZAKSIEGOWANYXV == 2 || s.ZAKSIEGOWANYXV == 3)
        add(postedInLedger(QStringLiteral("A.ID_DOKUMENTU_HANDLOWEGO"), QStringLiteral("h"), s.ZAKSIEGOWANYXV == 2, firm));
    return result;
}

TradeFilterDialog::TradeFilterDialog(Services services, QWidget *parent)
    : SourceFilterDialog(QStringLiteral("FiltrDokHandl"), QStringLiteral("Filtr dokumentów handlowych"), GLO_FILTR_DOK_HANDL,
                         std::move(services), parent)
{
    QWidget *page = this->page();
    QGridLayout *grid = this->grid();
    auto *lists = new QFormLayout;
    auto combo = [page](const QStringList &items) {
        auto *box = new QComboBox(page);
        box->addItems(items);
        return box;
    };
    // The index of an entry is the stored code, so these three lists have to keep the order given
    // in TradeFilterSettings.
    m_fiscal = combo({QStringLiteral("dowolny"), QStringLiteral("tylko fiskalny"), QStringLiteral("tylko niefiskalny")});
    m_settlement = combo({QStringLiteral("dowolny"), QStringLiteral("rozliczone"), QStringLiteral("rozliczone częściowo"),
                          QStringLiteral("nierozliczone")});
    m_summing = combo({QStringLiteral("dowolny"), QStringLiteral("netto"), QStringLiteral("brutto")});
    lists->addRow(QStringLiteral("Typ fiskalny"), m_fiscal);
    lists->addRow(QStringLiteral("Stan transakcji"), m_settlement);
    lists->addRow(QStringLiteral("Tryb sumowania"), m_summing);
    grid->addLayout(lists, 0, 0);

    for (int i = 0; i < 2; ++i) {
        PeriodControls &controls = m_periods[i];
        auto *box = new QGroupBox(QString::fromUtf8(kPeriods[i].title), page);
        auto *form = new QFormLayout(box);
        controls.list = combo(tradeFilterPeriods());
        controls.from = newDayEdit(box);
        controls.to = newDayEdit(box);
        form->addRow(QStringLiteral("Okres"), controls.list);
        form->addRow(QString::fromUtf8(kPeriods[i].fromLabel), controls.from);
        form->addRow(QStringLiteral("do"), controls.to);
        grid->addWidget(box, 1 + i, 0);
    }
    grid->addWidget(newOptionGroup(QStringLiteral("Trójstronny UE"),
                                   {QStringLiteral("wszystkie"), QStringLiteral("trójstronny"), QStringLiteral("nie trójstronny")},
                                   {0, 1, 2}, &m_triangular, page),
                    0, 1);
    grid->addWidget(newOptionGroup(QStringLiteral("Potwierdzony UE"),
                                   {QStringLiteral("wszystkie"), QStringLiteral("potwierdzony"), QStringLiteral("nie potwierdzony")},
                                   {0, 1, 2}, &m_confirmed, page),
                    1, 1);
    grid->addWidget(postedGroup(QStringLiteral("zaksięgowane w ZQ-Telvo")), 2, 1);

    for (int i = 0; i < 2; ++i) {
        // QComboBox::activated fires only on a choice by the user. The setCurrentText in
        // showSettings therefore does not call choosePeriod again.
        connect(m_periods[i].list, &QComboBox::activated, this, [this, i](int index) { choosePeriod(i == 0, index); });
        QString &period = m_settings.*kPeriods[i].period;
        // An empty name matches no list entry, so it is replaced through the reference in
        // m_settings. finish() follows once the controls exist and both names are filled.
        if (period.trimmed().isEmpty())
            period = kFullRange;
    }
    finish();
}

void TradeFilterDialog::showSettings()
{
    m_fiscal->setCurrentIndex(m_settings.FISKALNY);
    m_settlement->setCurrentIndex(m_settings.STAN_TRANSAKCJI);
    m_summing->setCurrentIndex(m_settings.TRYB_SUMOWANIA);
    for (int i = 0; i < 2; ++i) {
        const PeriodControls &controls = m_periods[i];
        const QString &period = m_settings.*kPeriods[i].period;
        // Selects by text, not by index, because the settings keep the period's name.
        controls.list->setCurrentText(period);
        setDay(controls.from, m_settings.*kPeriods[i].from);
        setDay(controls.to, m_settings.*kPeriods[i].to);
        // Only "inny" leaves the dates to the user.
        controls.from->setEnabled(period == kOther);
        controls.to->setEnabled(period == kOther);
    }
    // button() answers null for an id the group does not have; the selection then stays as it was.
    if (auto *b = m_triangular->button(m_settings.TROJSTRONNYUE))
        b->setChecked(true);
    if (auto *b = m_confirmed->button(m_settings.POTWIERDZONYUE))
        b->setChecked(true);
    if (auto *b = m_posted->button(m_settings.ZAKSIEGOWANYXV))
        b->setChecked(true);
}

void TradeFilterDialog::takeControls()
{
    m_settings.FISKALNY = m_fiscal->currentIndex();
    m_settings.STAN_TRANSAKCJI = m_settlement->currentIndex();
    m_settings.TRYB_SUMOWANIA = m_summing->currentIndex();
    for (int i = 0; i < 2; ++i) {
        m_settings.*kPeriods[i].period = m_periods[i].list->currentText();
        m_settings.*kPeriods[i].from = dayOf(m_periods[i].from);
        m_settings.*kPeriods[i].to = dayOf(m_periods[i].to);
    }
    // checkedId() is -1 when nothing is checked, and std::max turns that into 0, "all".
    m_settings.TROJSTRONNYUE = std::max(0, m_triangular->checkedId());
    m_settings.POTWIERDZONYUE = std::max(0, m_confirmed->checkedId());
    m_settings.ZAKSIEGOWANYXV = std::max(0, m_posted->checkedId());
}

void TradeFilterDialog::choosePeriod(bool sale, int index)
{
    // Controls are read first, because showSettings rewrites them all and would drop edits not yet
    // in m_settings. Reading them after applyTradePeriod would instead overwrite the new dates
    // with the old ones on screen.
    takeControls();
    const QString period = tradeFilterPeriods().value(index);
    const PeriodFields &fields = kPeriods[sale ? 0 : 1];
    m_settings.*fields.period = period;
    applyTradePeriod(period, &(m_settings.*fields.from), &(m_settings.*fields.to));
    showSettings();
}

TradeFilterSettings TradeFilterDialog::cleared() const
{
    TradeFilterSettings s;
    // A default-constructed filter has empty period names, while the lists need an existing entry
    // to show.
    for (const PeriodFields &fields : kPeriods)
        s.*fields.period = kFullRange;
    return s;
}

QWidget *TradeFilterDialog::refusal()
{
    for (int i = 0; i < 2; ++i) {
        const PeriodFields &fields = kPeriods[i];
        // Only "inny" has dates typed by the user; the other periods get theirs from
        // applyTradePeriod. Equal dates pass as a single day. The check reads m_settings, so
        // takeControls has to run before it.
        if (m_settings.*fields.period == kOther && m_settings.*fields.from > m_settings.*fields.to) {
            platform::ui::warning(QStringLiteral("Data od nie może być większa od daty do!"));
            return m_periods[i].from;
        }
    }
    return nullptr;
}

SqlCondition TradeFilterDialog::condition() const { return tradeFilterCondition(m_settings, vessa::DANE_ID_FIRMY); }

SqlCondition tradeFilter(int silent, bool *confirmed)
{
    // The lambda builds the condition from the remembered settings without a dialog object, and
    // reads the firm when it is called, so a change of firm is followed.
    return runFilterDialog<TradeFilterDialog>(silent, confirmed, [] { return tradeFilterCondition(GLO_FILTR_DOK_HANDL, vessa::DANE_ID_FIRMY); }, windowServices());
}

namespace {
// Constructing this object at load time registers the filter, which is why nothing refers to it by
// name.
const ExportRegistrar exportTradeFilter = filterExport(QStringLiteral("FILTRDOKHANDL"), tradeFilter);
} // namespace

} // namespace lusor1
