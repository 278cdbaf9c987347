/*
 * Lets the user set up a filter of financial documents and turns the settings into an SQL
 * condition with bound values. The dialog works on its own copy of FF8: takeControls() reads the
 * widgets into the copy, and showSettings() applies the rules between settings and writes them
 * back. save() runs both, builds the condition with financialFilterCondition() and only then
 * stores the copy in FF8. A silent run skips the window and builds the condition straight from
 * FF8.
 */
#include "FinancialFilterDialog.h"

#include "FilterControls.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/SqlGuard.h"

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

#include <algorithm>

namespace lusor1 {

using platform::text::Decimal;

// Shared by each run of the filter: the dialog starts from it and save() replaces it. While it
// holds its defaults, the condition built from it is empty.
FinancialFilterSettings FF8;

namespace {

// These words are both list entries on screen and stored values of the settings, which are
// compared as text. Changing a word therefore also changes which stored settings are recognised.
const QString kAll = QStringLiteral("wszystkie");
const QString kNone = QStringLiteral("brak");
const QString kAmount = QStringLiteral("kwota");

// An empty text counts as blank too, since all_of is true for an empty range. Only the space
// character is accepted, so a tab makes the text non-blank.
bool isBlank(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == QLatin1Char(' '); });
}

// The direction and kind are properties of the document's type, hence the subselect. The where
// text goes into the SQL as it is; user data belongs in values, one for each question mark and in
// the same order.
SqlCondition typesWhere(const QString &where, const QVariantList &values)
{
    return {QStringLiteral("A.ID_TYPU in (select ID_TYPU from TYP_DOKUMENTU_FINANSOWEGO where ") + where + QLatin1Char(')'), values};
}

SqlCondition kindPart(const QString &kind, qint64 account)
{
    // An account of 0 means no limit to one desk or account. The brackets tie the account to its
    // own kind, because the caller joins the kinds with "or": a chosen cash desk must not restrict
    // bank documents.
    SqlCondition part = typesWhere(QStringLiteral("RODZAJ_OPERACJI=?"), {kind});
    if (account > 0)
        part = DODAJKOMPONENTFILTRA(part, SqlCondition{QStringLiteral("A.ID_RACHUNKU_KASY=?"), {account}});
    return {QLatin1Char('(') + part.text + QLatin1Char(')'), part.values};
}

QList<FilterChoice> readChoices(const QString &sql)
{
    // The first entry stands for no limit and has id 0, so looking up id 0 finds index 0. The
    // query must give the id first and the name second, and take the firm as its single parameter.
    QList<FilterChoice> list{{kAll, 0}};
    platform::ui::sqlGuard([&] {
        for (const QVariantList &row : db().select(sql, {vessa::DANE_ID_FIRMY}).rows)
            list << FilterChoice{row.value(1).toString().trimmed(), row.value(0).toLongLong()};
    });
    return list;
}

} // namespace

SqlCondition financialFilterCondition(const FinancialFilterSettings &s, int firm)
{
    // Starts empty and grows by one part for each setting in use; a setting left at its default
    // adds nothing.
    SqlCondition result;
    auto add = [&result](const SqlCondition &part) { result = DODAJKOMPONENTFILTRA(result, part); };
    if (s.TYP == QStringLiteral("wpływ"))
        add(typesWhere(QStringLiteral("KIERUNEK='w'"), {}));
    else if (s.TYP == QStringLiteral("wypływ"))
        add(typesWhere(QStringLiteral("KIERUNEK='y'"), {}));

    // The texts and their values are gathered in step, so the values stay in the order of the
    // question marks. With cash desk 7 and bank documents of any account, the values are 'k', 7,
    // 'b'.
    QStringList kinds;
    QVariantList kindValues;
    auto addKind = [&](const SqlCondition &part) {
        kinds << part.text;
        kindValues << part.values;
    };
    // WSZYSTKIE is not looked at here. The kind texts alone decide, which is why showSettings()
    // has to empty them when all kinds are wanted.
    if (s.KASOWE == QStringLiteral("kasowe"))
        addKind(kindPart(QStringLiteral("k"), s.IDKASY));
    if (s.BANKOWE == QStringLiteral("bankowe"))
        addKind(kindPart(QStringLiteral("b"), s.IDRACHUNKU));
    if (s.KOMPENSATY == QStringLiteral("kompensaty"))
        addKind(kindPart(QStringLiteral("c"), 0));
    if (s.INNE == QStringLiteral("inne"))
        addKind(kindPart(QStringLiteral("i"), 0));
    // The outer brackets keep the alternatives together as one part when further parts are added.
    // With no kind ticked nothing is added, so "wybrane" without a tick does not limit the kind.
    if (!kinds.isEmpty())
        add({QLatin1Char('(') + kinds.join(QStringLiteral(" or ")) + QLatin1Char(')'), kindValues});

    // Documents in PLN may have an empty or null currency, so PLN matches all three forms, while
    // another symbol must match exactly. The choice also decides which amount is compared: with
    // EUR the range applies to A.KWOTA_WAL, with PLN or no currency to A.KWOTA.
    const QString symbol = s.SYM_WAL.trimmed();
    const bool foreign = s.CZY_WALUTA == 1 && symbol != QStringLiteral("PLN");
    if (s.CZY_WALUTA == 1)
        add(symbol == QStringLiteral("PLN") ? SqlCondition{QStringLiteral("COALESCE(A.SYM_WAL,'') in ('','PLN')"), {}}
                                            : SqlCondition{QStringLiteral("COALESCE(A.SYM_WAL,'')=?"), {symbol}});
    // Both bounds are included. They are bound as text and cast to NUMERIC(15,2) in the SQL, so
    // the comparison is made on decimal numbers.
    if (!isBlank(s.TYP_KWOT) && s.TYP_KWOT.trimmed() != kNone)
        add({QStringLiteral("%1 between CAST(? AS NUMERIC(15,2)) and CAST(? AS NUMERIC(15,2))")
                 .arg(foreign ? QStringLiteral("A.KWOTA_WAL") : QStringLiteral("A.KWOTA")),
             {s.KWOTA_OD.toString(2), s.KWOTA_DO.toString(2)}});
    // The entries refer to the settings' texts without copying them, which holds because s
    // outlives the loop. These fields are searched anywhere in the column, whereas the document
    // number below must match from its start.
    const struct {
        const QString &text;
        const char *column;
    } texts[] = {{s.UWAGI, "A.UWAGI"}, {s.TYTULEM, "A.TYTULEM"}, {s.NR_WYCIAGU, "A.NR_WYCIAGU"},
                 {s.NR_KONTA_PLATNIK, "A.NR_RACHUNKU_PLATNIKA"}};
    for (const auto &t : texts)
        if (!isBlank(t.text))
            add(containsText(QString::fromLatin1(t.column), withoutTrailingBlanks(t.text)));
    if (!isBlank(s.NUMER))
        add(startsWithText(QStringLiteral("A.NUMER"), withoutTrailingBlanks(s.NUMER)));
    // Value 1 relies on the flag in the document itself, while 2 and 3 look for a ledger document
    // of the firm that points back to it. The "is not null" test is essential for 3: a single null
    // in the subselect would make "not in" reject every row.
    if (s.ZAKSIEGOWANYXV == 1)
        add({QStringLiteral("A.DOK_ZAKSIEGOWANY=1"), {}});
    else if (s.ZAKSIEGOWANYXV == 2 || s.ZAKSIEGOWANYXV == 3)
        add({QStringLiteral("A.ID_DOKUMENTU_FINANSOWEGO %1 (select k.NOX_ID_DOKUMENTU from NAG_DOK k where k.ID_FIRMY=? and "
                            "k.NOX_TYP_DOKUMENTU='f' and k.NOX_ID_DOKUMENTU is not null)")
                 .arg(s.ZAKSIEGOWANYXV == 2 ? QStringLiteral("in") : QStringLiteral("not in")),
             {firm}});
    return result;
}

FinancialFilterDialog::FinancialFilterDialog(Services services, QWidget *parent)
    : platform::ui::RecordForm(QStringLiteral("FiltrDokFin"), std::move(services), parent), m_settings(FF8)
{
    setWindowTitle(QStringLiteral("Filtr dokumentów finansowych"));
    // Both lists must be read before the checks that follow, which look the remembered ids up in
    // them.
    m_cashChoices = readChoices(QStringLiteral("SELECT ID_KASY, NAZWA FROM KASY_FIRMY WHERE ID_FIRMY=? ORDER BY NAZWA, ID_KASY"));
    m_accountChoices =
        readChoices(QStringLiteral("SELECT ID_RACHUNKU, NAZWA FROM RACHUNEK_FIRMY WHERE ID_FIRMY=? ORDER BY NAZWA, ID_RACHUNKU"));
    // A desk or account that is gone is no longer offered, nor filtered by.
    if (entryOf(m_cashChoices, m_settings.IDKASY) < 0)
        m_settings.IDKASY = 0;
    if (entryOf(m_accountChoices, m_settings.IDRACHUNKU) < 0)
        m_settings.IDRACHUNKU = 0;

    auto *layout = new QVBoxLayout(this);
    auto *tabs = new QTabWidget(this);
    auto *page = new QWidget(tabs);
    auto *grid = new QGridLayout(page);
    auto *top = new QFormLayout;
    m_direction = new QComboBox(page);
    m_direction->addItems({kAll, QStringLiteral("wpływ"), QStringLiteral("wypływ")});
    m_number = new QLineEdit(page);
    m_number->setMaxLength(30);
    top->addRow(QStringLiteral("Kierunek operacji"), m_direction);
    top->addRow(QStringLiteral("Numer dokumentu"), m_number);
    grid->addLayout(top, 0, 0);

    // newOptionGroup() also creates the button group in m_allKinds. The cast of its layout on the
    // next line is unchecked, so that function has to keep using a QVBoxLayout.
    auto *kinds = newOptionGroup(QStringLiteral("Typ dokumentu"), {kAll, QStringLiteral("wybrane")}, {0, 1}, &m_allKinds, page);
    auto *kindsLayout = static_cast<QVBoxLayout *>(kinds->layout());
    m_cash = new QCheckBox(QStringLiteral("kasowe"), kinds);
    m_bank = new QCheckBox(QStringLiteral("bankowe"), kinds);
    m_compensation = new QCheckBox(QStringLiteral("kompensaty"), kinds);
    m_other = new QCheckBox(QStringLiteral("inne"), kinds);
    for (QCheckBox *box : {m_cash, m_bank, m_compensation, m_other})
        kindsLayout->addWidget(box);
    auto *lists = new QFormLayout;
    m_cashDesks = new QComboBox(kinds);
    // Entries are added in the order of m_cashChoices, so an index in the combo box is also an
    // index in that list; takeControls() depends on this, for the accounts as well.
    for (const FilterChoice &c : std::as_const(m_cashChoices))
        m_cashDesks->addItem(c.name);
    m_accounts = new QComboBox(kinds);
    for (const FilterChoice &c : std::as_const(m_accountChoices))
        m_accounts->addItem(c.name);
    lists->addRow(QStringLiteral("Kasa"), m_cashDesks);
    lists->addRow(QStringLiteral("Konto"), m_accounts);
    kindsLayout->addLayout(lists);
    grid->addWidget(kinds, 1, 0, 2, 1);

    auto *bank = new QGroupBox(QStringLiteral("Dane bankowe przelewów"), page);
    auto *bankForm = new QFormLayout(bank);
    m_title = new QLineEdit(bank);
    m_title->setMaxLength(200);
    m_statement = new QLineEdit(bank);
    m_statement->setMaxLength(50);
    m_payerAccount = new QLineEdit(bank);
    m_payerAccount->setMaxLength(100);
    bankForm->addRow(QStringLiteral("Tytuł"), m_title);
    bankForm->addRow(QStringLiteral("Nr wyciągu"), m_statement);
    bankForm->addRow(QStringLiteral("Nr konta płatnika/odbiorcy"), m_payerAccount);
    grid->addWidget(bank, 0, 1);

    auto *amounts = new QGroupBox(QStringLiteral("Kwoty"), page);
    auto *amountsLayout = new QGridLayout(amounts);
    m_amountKind = new QComboBox(amounts);
    m_amountKind->addItems({kNone, kAmount});
    m_from = new QLineEdit(amounts);
    m_to = new QLineEdit(amounts);
    m_currency = new QCheckBox(QStringLiteral("Waluta"), amounts);
    m_currencySymbol = new QLineEdit(amounts);
    m_currencySymbol->setMaxLength(3);
    amountsLayout->addWidget(m_amountKind, 0, 0);
    amountsLayout->addWidget(new QLabel(QStringLiteral("Zakres kwot"), amounts), 0, 1);
    amountsLayout->addWidget(new QLabel(QStringLiteral("od"), amounts), 1, 0);
    amountsLayout->addWidget(m_from, 1, 1);
    amountsLayout->addWidget(new QLabel(QStringLiteral("do"), amounts), 2, 0);
    amountsLayout->addWidget(m_to, 2, 1);
    amountsLayout->addWidget(m_currency, 3, 0);
    amountsLayout->addWidget(m_currencySymbol, 3, 1);
    grid->addWidget(amounts, 1, 1);

    auto *remarks = new QGroupBox(QStringLiteral("Uwagi"), page);
    auto *remarksLayout = new QVBoxLayout(remarks);
    m_remarks = new QLineEdit(remarks);
    m_remarks->setMaxLength(199);
    remarksLayout->addWidget(m_remarks);
    grid->addWidget(remarks, 2, 1);
    // The ids follow the meaning of ZAKSIEGOWANYXV and not the order on screen: the third button
    // has id 3 and the fourth id 2.
    grid->addWidget(newOptionGroup(QStringLiteral("Stan zaksięgowania dokumentów"),
                                   {kAll, QStringLiteral("wysłane z ZQ-Nox"), QStringLiteral("nie zaksięgowane w ZQ-Telvo"),
                                    QStringLiteral("zaksięgowane w ZQ-Telvo")},
                                   {0, 1, 3, 2}, &m_posted, page),
                    3, 0, 1, 2);
    tabs->addTab(page, QStringLiteral("&1) Dane podstawowe"));
    layout->addWidget(tabs);

    addClearButton(this, layout, [this] { clearClicked(); });
    addSaveCancel(layout, QStringLiteral("Zatwierdź"), QStringLiteral("Zamknij"));

    // Reading the controls and showing them again applies the rules between fields at once, such
    // as enabling the amounts. The guard is needed because setChecked() in showSettings() emits
    // toggled, which would otherwise read half-filled controls back into the settings.
    auto refresh = [this] {
        if (m_showing)
            return;
        takeControls();
        showSettings();
    };
    connect(m_allKinds, &QButtonGroup::idClicked, this, refresh);
    for (QCheckBox *box : {m_cash, m_bank, m_compensation, m_other, m_currency})
        connect(box, &QCheckBox::toggled, this, refresh);
    connect(m_amountKind, &QComboBox::activated, this, refresh);
    connect(m_cashDesks, &QComboBox::activated, this, refresh);
    connect(m_accounts, &QComboBox::activated, this, refresh);

    // Untouched settings hold empty texts, which match no entry of the two lists, so they get
    // their neutral words before the first display.
    if (m_settings.TYP.trimmed().isEmpty())
        m_settings.TYP = kAll;
    if (isBlank(m_settings.TYP_KWOT))
        m_settings.TYP_KWOT = kNone;
    showSettings();
}

// Answers -1 for an id not in the list; showSettings() turns that into index 0, the entry without
// a limit.
int FinancialFilterDialog::entryOf(const QList<FilterChoice> &list, qint64 id)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].id == id)
            return int(i);
    return -1;
}

void FinancialFilterDialog::showSettings()
{
    FinancialFilterSettings &s = m_settings;
    // The rules of the kinds: "wszystkie" clears them, a cleared kind its list.
    if (s.WSZYSTKIE == 0)
        s.KASOWE = s.BANKOWE = s.KOMPENSATY = s.INNE = QString();
    // The order of these rules matters, since clearing the kinds above triggers them. With cash
    // desk 7 chosen, a click on "wszystkie" empties KASOWE, which sets IDKASY to 0, and the list
    // returns to its first entry and is disabled.
    if (s.KASOWE.isEmpty())
        s.IDKASY = 0;
    if (s.BANKOWE.isEmpty())
        s.IDRACHUNKU = 0;
    m_showing = true;
    m_direction->setCurrentText(s.TYP);
    m_number->setText(s.NUMER);
    // button() answers null for an id the group does not have; the selection then stays as it was.
    if (auto *b = m_allKinds->button(s.WSZYSTKIE))
        b->setChecked(true);
    const bool chosen = s.WSZYSTKIE == 1;
    const struct {
        QCheckBox *box;
        const QString &value;
    } kinds[] = {{m_cash, s.KASOWE}, {m_bank, s.BANKOWE}, {m_compensation, s.KOMPENSATY}, {m_other, s.INNE}};
    for (const auto &k : kinds) {
        k.box->setChecked(!k.value.isEmpty());
        k.box->setEnabled(chosen);
    }
    m_cashDesks->setCurrentIndex(std::max(0, entryOf(m_cashChoices, s.IDKASY)));
    m_cashDesks->setEnabled(!s.KASOWE.isEmpty());
    m_accounts->setCurrentIndex(std::max(0, entryOf(m_accountChoices, s.IDRACHUNKU)));
    m_accounts->setEnabled(!s.BANKOWE.isEmpty());
    m_title->setText(s.TYTULEM);
    m_statement->setText(s.NR_WYCIAGU);
    m_payerAccount->setText(s.NR_KONTA_PLATNIK);
    m_amountKind->setCurrentText(s.TYP_KWOT);
    const bool amounts = s.TYP_KWOT == kAmount;
    m_from->setEnabled(amounts);
    m_to->setEnabled(amounts);
    m_from->setText(s.KWOTA_OD.format(2));
    m_to->setText(s.KWOTA_DO.format(2));
    m_currency->setChecked(s.CZY_WALUTA == 1);
    m_currencySymbol->setText(s.SYM_WAL);
    m_remarks->setText(s.UWAGI);
    if (auto *b = m_posted->button(s.ZAKSIEGOWANYXV))
        b->setChecked(true);
    // Must come after the last control is set, so that signals raised while filling are ignored.
    m_showing = false;
}

void FinancialFilterDialog::takeControls()
{
    FinancialFilterSettings &s = m_settings;
    s.TYP = m_direction->currentText();
    s.NUMER = m_number->text();
    // checkedId() is -1 when no button is checked, which is taken as 0, all kinds.
    s.WSZYSTKIE = std::max(0, m_allKinds->checkedId());
    s.KASOWE = m_cash->isChecked() ? QStringLiteral("kasowe") : QString();
    s.BANKOWE = m_bank->isChecked() ? QStringLiteral("bankowe") : QString();
    s.KOMPENSATY = m_compensation->isChecked() ? QStringLiteral("kompensaty") : QString();
    s.INNE = m_other->isChecked() ? QStringLiteral("inne") : QString();
    // Without a current entry the index is -1, and value() then gives a default choice with id 0.
    s.IDKASY = m_cashChoices.value(m_cashDesks->currentIndex()).id;
    s.IDRACHUNKU = m_accountChoices.value(m_accounts->currentIndex()).id;
    s.TYTULEM = m_title->text();
    s.NR_WYCIAGU = m_statement->text();
    s.NR_KONTA_PLATNIK = m_payerAccount->text();
    s.TYP_KWOT = m_amountKind->currentText();
    s.KWOTA_OD = Decimal::fromText(m_from->text().trimmed()).rounded(2);
    s.KWOTA_DO = Decimal::fromText(m_to->text().trimmed()).rounded(2);
    s.CZY_WALUTA = m_currency->isChecked() ? 1 : 0;
    // Upper case matters because the condition compares with "PLN" exactly: " pln" typed here
    // becomes "PLN".
    s.SYM_WAL = m_currencySymbol->text().trimmed().toUpper();
    s.UWAGI = m_remarks->text();
    s.ZAKSIEGOWANYXV = std::max(0, m_posted->checkedId());
}

void FinancialFilterDialog::clearClicked()
{
    // Resets the working copy and the controls but leaves the window open and FF8 untouched. The
    // cleared settings are remembered only once save() runs.
    m_settings = FinancialFilterSettings{};
    m_settings.TYP = kAll;
    m_settings.TYP_KWOT = kNone;
    m_result = {};
    showSettings();
}

platform::ui::RecordForm::SaveResult FinancialFilterDialog::save()
{
    // Showing the settings again is not just for display: it empties kinds and ids that no longer
    // apply, and the condition is built from the result.
    takeControls();
    showSettings();
    m_result = financialFilterCondition(m_settings, vessa::DANE_ID_FIRMY);
    FF8 = m_settings;
    return SaveResult::saved();
}

SqlCondition financialFilter(int silent, bool *confirmed)
{
    // FF8 and the firm are read when the lambda is called, so a silent run uses the settings
    // confirmed last and the firm current at that moment.
    return runFilterDialog<FinancialFilterDialog>(silent, confirmed, [] { return financialFilterCondition(FF8, vessa::DANE_ID_FIRMY); }, windowServices());
}

namespace {
const ExportRegistrar exportFinancialFilter = filterExport(QStringLiteral("FILTRDOKFIN"), financialFilter);
} // namespace

} // namespace lusor1
