/*
 * Turns a set of warehouse-document filter settings into one SQL condition, and runs the dialog in
 * which the settings are edited. warehouseFilterCondition depends on its arguments alone and adds
 * a part for a setting that is not at its neutral value. In the dialog, takeControls copies the
 * controls into m_settings and showSettings copies them back, with the amount rules applied in
 * between. GLOFM carries the settings from one dialog to the next: the constructor starts from it,
 * remember writes to it, and warehouseFilter can build a condition from it directly.
 */
#include "WarehouseFilterDialog.h"

#include "FilterControls.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include "platform/text/Date.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lusor1 {

using platform::text::Decimal;

WarehouseFilterSettings GLOFM;

namespace {

SqlCondition fixed(const QString &text) { return {text, {}}; }

// Documents with a line that matches.
SqlCondition withLine(const SqlCondition &lineTest)
{
    // The test must refer to the line table by the alias pdm. Selecting through "in" keeps a
    // document single in the list however many of its lines match, and the values pass through
    // unchanged because the added text has no marks.
    return {QStringLiteral("A.ID_DOK_MAGAZYNOWEGO in (select pdm.ID_DOK_MAGAZYNOWEGO from POZYCJA_DOKUMENTU_MAGAZYNOWEGO pdm where ")
                + lineTest.text + QLatin1Char(')'),
            lineTest.values};
}

SqlCondition amountRange(const QString &column, const Decimal &from, const Decimal &to)
{
    // Both ends are included. The column name becomes part of the SQL text, so it must come from
    // the code, whereas the amounts are bound as text with two decimals and cast to the numeric
    // type.
    return {QStringLiteral("(%1>=CAST(? AS NUMERIC(15,2)) AND %1<=CAST(? AS NUMERIC(15,2)))").arg(column),
            {from.toString(2), to.toString(2)}};
}

QString amountText(const Decimal &value) { return value.format(2); }

// Rounds to the two decimals that the condition and the display use, so the settings hold the same
// amount as the user sees.
Decimal amountOf(const QLineEdit *edit) { return Decimal::fromText(edit->text().trimmed()).rounded(2); }

} // namespace

void acceptAmountFrom(WarehouseFilterSettings &s)
{
    // A zero upper amount counts as not entered. From 100 with to 0 or 50 gives 100 to 100; the
    // separate zero test matters for a negative start, where -50 with 0 becomes -50 to -50.
    if (s.KWOTADO.isZero() || s.KWOTADO < s.KWOTAOD)
        s.KWOTADO = s.KWOTAOD;
}

void acceptAmountTo(WarehouseFilterSettings &s)
{
    // The amount just entered wins: from 100 with a new upper amount of 50 becomes 50 to 50. Zero
    // has no special meaning here, so entering 0 pulls a positive lower amount down to 0.
    if (s.KWOTADO < s.KWOTAOD)
        s.KWOTAOD = s.KWOTADO;
}

// Settings at their neutral values add nothing, so default settings give an empty condition.
// Within a part, the values must stand in the order of the question marks in its text.
SqlCondition warehouseFilterCondition(const WarehouseFilterSettings &s, int firm, int today)
{
    SqlCondition result;
    auto add = [&result](const SqlCondition &part) { result = DODAJKOMPONENTFILTRA(result, part); };
    if (s.WYCENA > 0)
        add({QStringLiteral("A.WYCENA=?"), {s.WYCENA == 1 ? QStringLiteral("Z") : QStringLiteral("S")}});
    // A document counts as invoiced through either of its two links. Choice 2 asks for more than
    // the opposite: both links are empty and no document naming this one as its original has a
    // trade document. A document whose own links are empty but whose dependent document is
    // invoiced therefore appears under neither choice.
    if (s.FAKTUROWANE == 1)
        add(fixed(QStringLiteral("(A.ID_DOKUMENTU_HANDLOWEGO is not null or A.ID_FZAL_ORG is not null)")));
    else if (s.FAKTUROWANE == 2)
        add(fixed(QStringLiteral("A.ID_DOKUMENTU_HANDLOWEGO is null and A.ID_FZAL_ORG is null and 0=(select count(*) from "
                                 "DOKUMENT_MAGAZYNOWY o where o.ID_DOK_ORYGINALNEGO=A.ID_DOK_MAGAZYNOWEGO and "
                                 "o.ID_DOKUMENTU_HANDLOWEGO is not null)")));
    if (s.FLAGAKWOTA > 0)
        add(amountRange(s.BRUTTO == 1 ? QStringLiteral("A.WARTOSC_BRUTTO") : QStringLiteral("A.WARTOSC_NETTO"), s.KWOTAOD, s.KWOTADO));
    // Item text and serial number are tested in separate subqueries, so with both filled in, a
    // document passes even if the two matches are on different lines.
    if (!s.UWAGI_POZYCJI.isEmpty())
        add(withLine(containsText(QStringLiteral("pdm.OPIS"), s.UWAGI_POZYCJI)));
    if (!s.NR_SERII.isEmpty())
        add(withLine(containsText(QStringLiteral("pdm.NR_SERII"), s.NR_SERII)));
    if (!s.NUMER_DOK_HAN.isEmpty()) {
        const SqlCondition number = containsText(QStringLiteral("h.NUMER"), s.NUMER_DOK_HAN);
        const QString trade = QStringLiteral("(select h.ID_DOKUMENTU_HANDLOWEGO from DOKUMENT_HANDLOWY h where ") + number.text
            + QLatin1Char(')');
        // The subquery text is inserted twice, so its values are doubled as well; a single bound
        // number would otherwise leave the second mark without a value.
        add({QStringLiteral("(A.ID_DOKUMENTU_HANDLOWEGO in %1 or A.ID_FZAL_ORG in %1)").arg(trade), number.values + number.values});
    }
    if (!s.NUMER_DOK.isEmpty())
        add(containsText(QStringLiteral("A.NUMER"), s.NUMER_DOK));
    if (!s.NUMER_ZAM.isEmpty()) {
        // The order is reached through the lines: a document line points to an order item, which
        // points to the order. The alias z is local to this subquery, so the next block can use it
        // for another table.
        const SqlCondition number = containsText(QStringLiteral("z.NUMER"), s.NUMER_ZAM);
        add({QStringLiteral("A.ID_DOK_MAGAZYNOWEGO in (select pdm.ID_DOK_MAGAZYNOWEGO from POZYCJA_DOKUMENTU_MAGAZYNOWEGO pdm, "
                            "ZAMOWIENIE z, POZYCJA_ZAMOWIENIA pz where pdm.ID_POZ_ZAM=pz.ID_POZYCJI_ZAMOWIENIA and "
                            "pz.ID_ZAMOWIENIA=z.ID_ZAMOWIENIA and ")
                 + number.text + QLatin1Char(')'),
             number.values});
    }
    // The production order is linked from the document itself, so the lines are not involved.
    if (!s.NUMER_ZLE.isEmpty()) {
        const SqlCondition number = containsText(QStringLiteral("z.NUMER"), s.NUMER_ZLE);
        add({QStringLiteral("A.ID_ZLECENIA in (select z.ID_ZLECENIA from ZLECENIE_PRODUKCYJNE z where ") + number.text + QLatin1Char(')'),
             number.values});
    }
    if (!s.KOD_EGZEMPLARZOWY.isEmpty()) {
        // Unlike the other text entries, the copy code is matched from its beginning.
        const SqlCondition code = startsWithText(QStringLiteral("e.KOD_EGZEMPLARZA"), s.KOD_EGZEMPLARZOWY);
        add({QStringLiteral("A.ID_DOK_MAGAZYNOWEGO in (select pdm.ID_DOK_MAGAZYNOWEGO from POZYCJA_DOKUMENTU_MAGAZYNOWEGO pdm, "
                            "KOD_EGZEMPLARZA e where pdm.ID_POZ_DOK_MAG=e.ID_POZYCJI_DOK_MAG and ")
                 + code.text + QLatin1Char(')'),
             code.values});
    }
    // Looks at the direct trade document link alone, not at ID_FZAL_ORG as FAKTUROWANE does.
    // Choice 3 is choice 2 with a strict date test: if today is day 1000, a required date of 999
    // is overdue and 1000 is not. Documents without a positive required date are left out of both.
    if (s.DO_ZAFAKTUROWANIA == 1)
        add(fixed(QStringLiteral("A.ID_DOKUMENTU_HANDLOWEGO is not null")));
    else if (s.DO_ZAFAKTUROWANIA == 2)
        add(fixed(QStringLiteral("A.ID_DOKUMENTU_HANDLOWEGO is null and A.DATA_DH_WYMAGANA>0")));
    else if (s.DO_ZAFAKTUROWANIA == 3)
        add({QStringLiteral("A.ID_DOKUMENTU_HANDLOWEGO is null and A.DATA_DH_WYMAGANA>0 and A.DATA_DH_WYMAGANA<?"), {today}});
    // Choice 1 reads a flag on the document, while 2 and 3 ask the ledger, passing true for posted
    // and false for not posted.
    if (s.ZAKSIEGOWANYXV == 1)
        add(fixed(QStringLiteral("A.DOK_ZAKSIEGOWANY=1")));
    else if (s.ZAKSIEGOWANYXV == 2 || s.ZAKSIEGOWANYXV == 3)
        add(postedInLedger(QStringLiteral("A.ID_DOK_MAGAZYNOWEGO"), QStringLiteral("M"), s.ZAKSIEGOWANYXV == 2, firm));
    return result;
}

WarehouseFilterDialog::WarehouseFilterDialog(Services services, QWidget *parent)
    : SourceFilterDialog(QStringLiteral("FiltrDokMag"), QStringLiteral("Filtr dokumentów magazynowych"), GLOFM, std::move(services), parent)
{
    // The dialog opens with an empty order number whatever the starting settings hold; remember
    // clears it again on the way back.
    m_settings.NUMER_ZAM.clear();
    QWidget *page = this->page();
    QGridLayout *grid = this->grid();

    auto *amounts = new QGroupBox(QStringLiteral("Zakres kwot na dokumencie"), page);
    auto *amountsLayout = new QVBoxLayout(amounts);
    m_amount = new QCheckBox(QStringLiteral(" Wartość"), amounts);
    m_amountFrame = new QGroupBox(amounts);
    auto *range = new QHBoxLayout(m_amountFrame);
    m_from = new QLineEdit(m_amountFrame);
    m_to = new QLineEdit(m_amountFrame);
    m_gross = new QCheckBox(QStringLiteral(" brutto"), m_amountFrame);
    range->addWidget(new QLabel(QStringLiteral(" od"), m_amountFrame));
    range->addWidget(m_from);
    range->addWidget(new QLabel(QStringLiteral("do"), m_amountFrame));
    range->addWidget(m_to);
    range->addWidget(m_gross);
    amountsLayout->addWidget(m_amount);
    amountsLayout->addWidget(m_amountFrame);
    grid->addWidget(amounts, 0, 0, 1, 2);

    auto *lists = new QFormLayout;
    m_valuation = new QComboBox(page);
    // The position in the list is the stored setting, so the texts here and in the next box must
    // keep their order: index 1 becomes WYCENA 1, which the condition turns into "Z".
    m_valuation->addItems({QStringLiteral("dowolne"), QStringLiteral("wg cen zakupu"), QStringLiteral("wg cen sprzedaży")});
    m_invoiced = new QComboBox(page);
    m_invoiced->addItems({QStringLiteral("dowolne"), QStringLiteral("tylko fakturowane"), QStringLiteral("tylko niefakturowane")});
    lists->addRow(QStringLiteral("Dokumenty wyceniane"), m_valuation);
    lists->addRow(QStringLiteral("Dokumenty"), m_invoiced);
    grid->addLayout(lists, 1, 0);

    // Builds a titled frame with one entry and hands the entry back through the pointer, so that
    // the member is set in the same call that places the frame.
    auto entryFrame = [page](const QString &title, int length, QLineEdit **edit) {
        auto *box = new QGroupBox(title, page);
        auto *l = new QVBoxLayout(box);
        *edit = new QLineEdit(box);
        (*edit)->setMaxLength(length);
        l->addWidget(*edit);
        return box;
    };
    grid->addWidget(entryFrame(QStringLiteral("Nr serii"), 30, &m_serial), 2, 0);
    grid->addWidget(entryFrame(QStringLiteral("Kod egzemplarza"), 100, &m_copyCode), 3, 0);
    grid->addWidget(entryFrame(QStringLiteral("Opis pozycji"), 200, &m_itemText), 4, 0);

    auto *numbers = new QGroupBox(QStringLiteral("Numery dokumentów powiązanych"), page);
    auto *numbersForm = new QFormLayout(numbers);
    auto numberEdit = [numbers] {
        auto *e = new QLineEdit(numbers);
        e->setMaxLength(30);
        return e;
    };
    m_number = numberEdit();
    m_tradeNumber = numberEdit();
    m_productionNumber = numberEdit();
    m_order = numberEdit();
    numbersForm->addRow(QStringLiteral("Magazynowego"), m_number);
    numbersForm->addRow(QStringLiteral("Handlowego"), m_tradeNumber);
    numbersForm->addRow(QStringLiteral("Zlecenia prod."), m_productionNumber);
    numbersForm->addRow(QStringLiteral("Zamówienia"), m_order);
    grid->addWidget(numbers, 1, 1, 2, 1);
    // The numbers given for the buttons are the values stored in DO_ZAFAKTUROWANIA and tested by
    // warehouseFilterCondition.
    grid->addWidget(newOptionGroup(QStringLiteral("Dokumenty fakturowane"),
                                   {QStringLiteral("wszystkie"), QStringLiteral("zafakturowane"), QStringLiteral("do zafakturowania"),
                                    QStringLiteral("przeterminowane")},
                                   {0, 1, 2, 3}, &m_toInvoice, page),
                    3, 1);
    grid->addWidget(postedGroup(QStringLiteral("zaksiegowane w ZQ-Telvo")), 4, 1);

    // The controls are read first because showSettings rewrites them from m_settings, and text
    // typed elsewhere in the dialog would otherwise be lost.
    connect(m_amount, &QCheckBox::toggled, this, [this] {
        takeControls();
        showSettings();
    });
    // The order matters: read the entries, adjust the other amount, then show the result. The rule
    // works on m_settings and would see old amounts without the first step.
    connect(m_from, &QLineEdit::editingFinished, this, [this] {
        takeControls();
        acceptAmountFrom(m_settings);
        showSettings();
    });
    connect(m_to, &QLineEdit::editingFinished, this, [this] {
        takeControls();
        acceptAmountTo(m_settings);
        showSettings();
    });
    finish();
}

void WarehouseFilterDialog::showSettings()
{
    // Showing also tidies the settings: with the amount box unticked, both amounts and the gross
    // choice return to zero, so ticking it again starts afresh.
    if (m_settings.FLAGAKWOTA != 1) {
        m_settings.KWOTAOD = m_settings.KWOTADO = Decimal();
        m_settings.BRUTTO = 0;
    }
    // Without the block, setChecked could fire the toggled handler, which would read the controls
    // not yet filled below and overwrite m_settings with their old contents.
    const QSignalBlocker block(m_amount);
    m_valuation->setCurrentIndex(m_settings.WYCENA);
    m_invoiced->setCurrentIndex(m_settings.FAKTUROWANE);
    m_amount->setChecked(m_settings.FLAGAKWOTA == 1);
    m_amountFrame->setEnabled(m_settings.FLAGAKWOTA == 1);
    m_from->setText(amountText(m_settings.KWOTAOD));
    m_to->setText(amountText(m_settings.KWOTADO));
    m_gross->setChecked(m_settings.BRUTTO == 1);
    m_itemText->setText(m_settings.UWAGI_POZYCJI);
    m_serial->setText(m_settings.NR_SERII);
    m_copyCode->setText(m_settings.KOD_EGZEMPLARZOWY);
    m_number->setText(m_settings.NUMER_DOK);
    m_tradeNumber->setText(m_settings.NUMER_DOK_HAN);
    m_productionNumber->setText(m_settings.NUMER_ZLE);
    m_order->setText(m_settings.NUMER_ZAM);
    // button() returns null when no button has that number, and the group then stays as it is.
    if (auto *b = m_toInvoice->button(m_settings.DO_ZAFAKTUROWANIA))
        b->setChecked(true);
    if (auto *b = m_posted->button(m_settings.ZAKSIEGOWANYXV))
        b->setChecked(true);
}

void WarehouseFilterDialog::takeControls()
{
    m_settings.WYCENA = m_valuation->currentIndex();
    m_settings.FAKTUROWANE = m_invoiced->currentIndex();
    m_settings.FLAGAKWOTA = m_amount->isChecked() ? 1 : 0;
    m_settings.KWOTAOD = amountOf(m_from);
    m_settings.KWOTADO = amountOf(m_to);
    m_settings.BRUTTO = m_gross->isChecked() ? 1 : 0;
    m_settings.UWAGI_POZYCJI = m_itemText->text();
    m_settings.NR_SERII = m_serial->text();
    m_settings.KOD_EGZEMPLARZOWY = m_copyCode->text();
    m_settings.NUMER_DOK = m_number->text();
    m_settings.NUMER_DOK_HAN = m_tradeNumber->text();
    m_settings.NUMER_ZLE = m_productionNumber->text();
    m_settings.NUMER_ZAM = m_order->text();
    // checkedId() is -1 when nothing is selected; the lower bound turns that into 0, the choice
    // that adds no condition.
    m_settings.DO_ZAFAKTUROWANIA = std::max(0, m_toInvoice->checkedId());
    m_settings.ZAKSIEGOWANYXV = std::max(0, m_posted->checkedId());
}

SqlCondition WarehouseFilterDialog::condition() const
{
    // Works from m_settings and not from the controls, so takeControls has to run first for fresh
    // entries to count.
    return warehouseFilterCondition(m_settings, vessa::DANE_ID_FIRMY, platform::text::Date::today());
}

void WarehouseFilterDialog::remember()
{
    // Only the remembered copy loses the order number. m_settings keeps it, so condition() can
    // still use it for the present filter.
    GLOFM = m_settings;
    GLOFM.NUMER_ZAM.clear();
}

SqlCondition warehouseFilter(int silent, bool *confirmed)
{
    // The callback reads GLOFM and the date at the moment it is called, so a remembered overdue
    // choice is measured against the current day.
    return runFilterDialog<WarehouseFilterDialog>(silent, confirmed, [] { return warehouseFilterCondition(GLOFM, vessa::DANE_ID_FIRMY, platform::text::Date::today()); }, windowServices());
}

namespace {
const ExportRegistrar exportWarehouseFilter = filterExport(QStringLiteral("FILTRDOKMAG"), warehouseFilter);
} // namespace

} // namespace lusor1
