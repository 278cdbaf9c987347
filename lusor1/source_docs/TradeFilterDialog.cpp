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

TradeFilterSettings GLO_FILTR_DOK_HANDL;

namespace {

const QString kFullRange = QStringLiteral("pełny zakres");
const QString kOther = QStringLiteral("inny");

SqlCondition fixed(const QString &text) { return {text, {}}; }

// Dates of a period, or nothing for the whole range.
SqlCondition periodCondition(const QString &column, const QString &period, int from, int to)
{
    if (period.trimmed().isEmpty() || period.trimmed() == kFullRange)
        return {};
    return {column + QStringLiteral(" between ? and ?"), {from, to}};
}

// Ledger documents of the firm that came from trade documents; the ids are
// never NULL, so "not in" keeps its meaning.
SqlCondition postedInLedger(const QString &key, const QString &kind, bool posted, int firm)
{
    return {key + (posted ? QStringLiteral(" in ") : QStringLiteral(" not in "))
                + QStringLiteral("(select k.NOX_ID_DOKUMENTU from NAG_DOK k where k.ID_FIRMY=? and k.NOX_TYP_DOKUMENTU=? "
                                 "and k.NOX_ID_DOKUMENTU is not null)"),
            {firm, kind}};
}

} // namespace

const QStringList &tradeFilterPeriods()
{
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
    const int today = Date::today();
    int year = 0, month = 0;
    Date::split(today, &year, &month, nullptr);
    const int position = int(tradeFilterPeriods().indexOf(period.trimmed())) + 1;
    switch (position) {
    case 1:
        *from = *to = 0;
        break;
    case 2:
        *from = *to = today;
        break;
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
        if (*from == 0 && *to == 0)
            *from = *to = today;
        break;
    default:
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
    auto add = [&result](const SqlCondition &part) { result = DODAJKOMPONENTFILTRA(result, part); };
    if (s.TRYB_SUMOWANIA != 0)
        add(fixed(s.TRYB_SUMOWANIA == 1 ? QStringLiteral("A.OBLICZANIE_WG_CEN='Netto'") : QStringLiteral("A.OBLICZANIE_WG_CEN='Brutto'")));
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
    if (s.ZAKSIEGOWANYXV == 1)
        add(fixed(QStringLiteral("A.DOK_ZAKSIEGOWANY=1")));
    else if (s.ZAKSIEGOWANYXV == 2 || s.ZAKSIEGOWANYXV == 3)
        add(postedInLedger(QStringLiteral("A.ID_DOKUMENTU_HANDLOWEGO"), QStringLiteral("h"), s.ZAKSIEGOWANYXV == 2, firm));
    return result;
}

TradeFilterDialog::TradeFilterDialog(Services services, QWidget *parent)
    : platform::ui::RecordForm(QStringLiteral("FiltrDokHandl"), std::move(services), parent), m_settings(GLO_FILTR_DOK_HANDL)
{
    setWindowTitle(QStringLiteral("Filtr dokumentów handlowych"));
    auto *layout = new QVBoxLayout(this);
    auto *tabs = new QTabWidget(this);
    auto *page = new QWidget(tabs);
    auto *grid = new QGridLayout(page);
    auto *lists = new QFormLayout;
    auto combo = [page](const QStringList &items) {
        auto *box = new QComboBox(page);
        box->addItems(items);
        return box;
    };
    m_fiscal = combo({QStringLiteral("dowolny"), QStringLiteral("tylko fiskalny"), QStringLiteral("tylko niefiskalny")});
    m_settlement = combo({QStringLiteral("dowolny"), QStringLiteral("rozliczone"), QStringLiteral("rozliczone częściowo"),
                          QStringLiteral("nierozliczone")});
    m_summing = combo({QStringLiteral("dowolny"), QStringLiteral("netto"), QStringLiteral("brutto")});
    lists->addRow(QStringLiteral("Typ fiskalny"), m_fiscal);
    lists->addRow(QStringLiteral("Stan transakcji"), m_settlement);
    lists->addRow(QStringLiteral("Tryb sumowania"), m_summing);
    grid->addLayout(lists, 0, 0);

    auto periodGroup = [&](const QString &title, const QString &fromLabel, QComboBox **period, QDateEdit **from, QDateEdit **to) {
        auto *box = new QGroupBox(title, page);
        auto *form = new QFormLayout(box);
        *period = combo(tradeFilterPeriods());
        *from = newDayEdit(box);
        *to = newDayEdit(box);
        form->addRow(QStringLiteral("Okres"), *period);
        form->addRow(fromLabel, *from);
        form->addRow(QStringLiteral("do"), *to);
        return box;
    };
    grid->addWidget(periodGroup(QStringLiteral("Daty sprzedaży"), QStringLiteral("Daty sprzedaży od"), &m_salePeriod, &m_saleFrom, &m_saleTo), 1, 0);
    grid->addWidget(periodGroup(QStringLiteral("Daty wpływu"), QStringLiteral("Daty wpływu od"), &m_receiptPeriod, &m_receiptFrom, &m_receiptTo), 2, 0);
    grid->addWidget(newOptionGroup(QStringLiteral("Trójstronny UE"),
                                   {QStringLiteral("wszystkie"), QStringLiteral("trójstronny"), QStringLiteral("nie trójstronny")},
                                   {0, 1, 2}, &m_triangular, page),
                    0, 1);
    grid->addWidget(newOptionGroup(QStringLiteral("Potwierdzony UE"),
                                   {QStringLiteral("wszystkie"), QStringLiteral("potwierdzony"), QStringLiteral("nie potwierdzony")},
                                   {0, 1, 2}, &m_confirmed, page),
                    1, 1);
    grid->addWidget(newOptionGroup(QStringLiteral("Stan zaksięgowania dokumentów"),
                                   {QStringLiteral("wszystkie"), QStringLiteral("wysłane z ZQ-Nox"), QStringLiteral("zaksięgowane w ZQ-Telvo"),
                                    QStringLiteral("nie zaksięgowane w ZQ-Telvo")},
                                   {0, 1, 2, 3}, &m_posted, page),
                    2, 1);
    tabs->addTab(page, QStringLiteral("&1) Dane podstawowe"));
    layout->addWidget(tabs);

    addClearButton(this, layout, [this] { clearClicked(); });
    addSaveCancel(layout, QStringLiteral("Zatwierdź"), QStringLiteral("Anuluj"));

    connect(m_salePeriod, &QComboBox::activated, this, [this](int index) { choosePeriod(true, index); });
    connect(m_receiptPeriod, &QComboBox::activated, this, [this](int index) { choosePeriod(false, index); });

    if (m_settings.ZAKRESOKRES.trimmed().isEmpty())
        m_settings.ZAKRESOKRES = kFullRange;
    if (m_settings.WPLYWOKRES.trimmed().isEmpty())
        m_settings.WPLYWOKRES = kFullRange;
    showSettings();
}

void TradeFilterDialog::showSettings()
{
    m_fiscal->setCurrentIndex(m_settings.FISKALNY);
    m_settlement->setCurrentIndex(m_settings.STAN_TRANSAKCJI);
    m_summing->setCurrentIndex(m_settings.TRYB_SUMOWANIA);
    m_salePeriod->setCurrentText(m_settings.ZAKRESOKRES);
    m_receiptPeriod->setCurrentText(m_settings.WPLYWOKRES);
    setDay(m_saleFrom, m_settings.ZAKRESDATAOD);
    setDay(m_saleTo, m_settings.ZAKRESDATADO);
    setDay(m_receiptFrom, m_settings.WPLYWDATAOD);
    setDay(m_receiptTo, m_settings.WPLYWDATADO);
    const bool saleOwn = m_settings.ZAKRESOKRES == kOther;
    const bool receiptOwn = m_settings.WPLYWOKRES == kOther;
    m_saleFrom->setEnabled(saleOwn);
    m_saleTo->setEnabled(saleOwn);
    m_receiptFrom->setEnabled(receiptOwn);
    m_receiptTo->setEnabled(receiptOwn);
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
    m_settings.ZAKRESOKRES = m_salePeriod->currentText();
    m_settings.WPLYWOKRES = m_receiptPeriod->currentText();
    m_settings.ZAKRESDATAOD = dayOf(m_saleFrom);
    m_settings.ZAKRESDATADO = dayOf(m_saleTo);
    m_settings.WPLYWDATAOD = dayOf(m_receiptFrom);
    m_settings.WPLYWDATADO = dayOf(m_receiptTo);
    m_settings.TROJSTRONNYUE = std::max(0, m_triangular->checkedId());
    m_settings.POTWIERDZONYUE = std::max(0, m_confirmed->checkedId());
    m_settings.ZAKSIEGOWANYXV = std::max(0, m_posted->checkedId());
}

void TradeFilterDialog::choosePeriod(bool sale, int index)
{
    takeControls();
    const QString period = tradeFilterPeriods().value(index);
    if (sale) {
        m_settings.ZAKRESOKRES = period;
        applyTradePeriod(period, &m_settings.ZAKRESDATAOD, &m_settings.ZAKRESDATADO);
    } else {
        m_settings.WPLYWOKRES = period;
        applyTradePeriod(period, &m_settings.WPLYWDATAOD, &m_settings.WPLYWDATADO);
    }
    showSettings();
}

void TradeFilterDialog::clearClicked()
{
    m_settings = TradeFilterSettings{};
    m_settings.ZAKRESOKRES = kFullRange;
    m_settings.WPLYWOKRES = kFullRange;
    showSettings();
}

platform::ui::RecordForm::SaveResult TradeFilterDialog::save()
{
    takeControls();
    const bool saleBad = m_settings.ZAKRESOKRES == kOther && m_settings.ZAKRESDATAOD > m_settings.ZAKRESDATADO;
    const bool receiptBad = m_settings.WPLYWOKRES == kOther && m_settings.WPLYWDATAOD > m_settings.WPLYWDATADO;
    if (saleBad || receiptBad) {
        platform::ui::warning(QStringLiteral("Data od nie może być większa od daty do!"));
        return SaveResult::refused(saleBad ? m_saleFrom : m_receiptFrom);
    }
    m_result = tradeFilterCondition(m_settings, vessa::DANE_ID_FIRMY);
    GLO_FILTR_DOK_HANDL = m_settings;
    return SaveResult::saved();
}

SqlCondition tradeFilter(int silent, bool *confirmed)
{
    return runFilterDialog<TradeFilterDialog>(silent, confirmed, [] { return tradeFilterCondition(GLO_FILTR_DOK_HANDL, vessa::DANE_ID_FIRMY); }, windowServices());
}

QString FILTRDOKHANDL(int silent) { return tradeFilter(silent).literalText(); }

namespace {
const ExportRegistrar exportTradeFilter(QStringLiteral("FILTRDOKHANDL"), {QStringLiteral("Cicho")}, [](const QStringList &a) {
    return FILTRDOKHANDL(a.value(0).trimmed().toInt());
});
} // namespace

} // namespace lusor1
