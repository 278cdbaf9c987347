/*
 * Lists the rows of RAPORT_KAS_BANK for one cash desk or one bank account. A fixed column and sort
 * setup goes to the base class, and the constructor then adds the kind buttons and two lists
 * filled for the current firm. A choice is first stored in m_kind, m_cashDesk or m_account and
 * then followed by UstawFiltr, because ownCondition builds the SQL condition from those members.
 */
#include "CashBankReportBrowser.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/BrowseList.h"
#include "platform/ui/SqlGuard.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

namespace lusor1 {

namespace {

SourceBrowserSetup reportSetup()
{
    const QString date = QStringLiteral("@d6-");
    SourceBrowserSetup s(CashBankBrowser, QStringLiteral("RapKasBank_Brw"), QStringLiteral("Raporty finansowe"), QString(),
                         QStringLiteral("RAPORT_KAS_BANK A"), QStringLiteral("A.ID_RAP"));
    s.columns = {{QStringLiteral("Numer"), QStringLiteral("A.NUMER"), 20, QStringLiteral("@s30")},
                 {QStringLiteral("Data"), QStringLiteral("A.DATA"), 12, date},
                 {QStringLiteral("Data od"), QStringLiteral("A.DATA_OD"), 12, date},
                 {QStringLiteral("Data do"), QStringLiteral("A.DATA_DO"), 12, date}};
    s.sortCaptions = {QStringLiteral("Numer"), QStringLiteral("Data")};
    // The sort lists run in parallel, and sortColumns counts columns from 0: the second order,
    // captioned "Data", sorts by A.DATA_OD, which is column 2.
    s.sortOrders = {QStringLiteral("A.NUMER"), QStringLiteral("A.DATA_OD")};
    s.sortColumns = {0, 2};
    s.dateColumn = QStringLiteral("A.DATA");
    s.tree = false;
    s.extraFilter = false;
    s.markedOnly = false;
    return s;
}

// The query must take the firm id as its single parameter and return the id first and the caption
// second. The id becomes the item data that itemData and findData work with later.
void fill(QComboBox *list, const QString &sql)
{
    platform::ui::sqlGuard([&] {
        for (const QVariantList &row : db().select(sql, {vessa::DANE_ID_FIRMY}).rows)
            list->addItem(row.value(1).toString().trimmed(), row.value(0));
    });
    // Qt selects the first item added to an empty list, so the selection is cleared to keep the
    // list from showing a choice nobody made.
    list->setCurrentIndex(-1);
}

} // namespace

CashBankReportBrowser::CashBankReportBrowser(Services services, QWidget *parent)
    : SourceDocumentBrowser(reportSetup(), std::move(services), parent)
{
    auto *cash = new QRadioButton(QStringLiteral("&kasowy"), this);
    auto *bank = new QRadioButton(QStringLiteral("&bankowy"), this);
    m_kinds = new QButtonGroup(this);
    // The button ids are the character codes of the kinds, so a clicked id converts straight to a
    // QChar and showKind finds the button from m_kind.
    m_kinds->addButton(cash, 'k');
    m_kinds->addButton(bank, 'b');
    m_prompt = new QLabel(this);
    m_cashDesks = new QComboBox(this);
    m_cashDesks->setMinimumWidth(200);
    m_accounts = new QComboBox(this);
    m_accounts->setMinimumWidth(300);
    m_group = new QLabel(this);
    fill(m_cashDesks, QStringLiteral("SELECT ID_KASY, NAZWA FROM KASY_FIRMY WHERE ID_FIRMY=? ORDER BY ID_FIRMY, NAZWA"));
    fill(m_accounts, QStringLiteral("SELECT ID_RACHUNKU, NUMER_RACHUNKU FROM RACHUNEK_FIRMY WHERE ID_FIRMY=? ORDER BY ID_FIRMY, NUMER_RACHUNKU"));
    int column = 0;
    for (QWidget *w : std::initializer_list<QWidget *>{new QLabel(QStringLiteral("Wybierz rodzaj raportu"), this), cash, bank, m_prompt,
                                                       m_cashDesks, m_accounts, m_group})
        toolRow()->insertWidget(column++, w);

    // idClicked and activated fire on user action only, so the setChecked and setCurrentIndex
    // calls in the methods below don't come back here.
    connect(m_kinds, &QButtonGroup::idClicked, this, [this](int id) { chooseKind(QChar(id)); });
    connect(m_cashDesks, &QComboBox::activated, this, [this](int index) { chooseCashDesk(m_cashDesks->itemData(index).toLongLong()); });
    connect(m_accounts, &QComboBox::activated, this, [this](int index) { chooseAccount(m_accounts->itemData(index).toLongLong()); });

    // The firm's first cash desk by id.
    platform::ui::sqlGuard([this] {
        // A firm without cash desks leaves the id at 0, and findData then returns -1, so nothing
        // is selected. The account has no such default and stays 0 until one is chosen.
        m_cashDesk = db().scalar(QStringLiteral("SELECT MIN(ID_KASY) FROM KASY_FIRMY WHERE ID_FIRMY=?"), {vessa::DANE_ID_FIRMY}).toLongLong();
    });
    m_cashDesks->setCurrentIndex(m_cashDesks->findData(m_cashDesk));
    showKind();
}

SqlCondition CashBankReportBrowser::ownCondition() const
{
    // Desks and accounts share the column ID_RACH_KAS, so RODZAJ must be tested too: desk 5 and
    // account 5 differ only by 'k' and 'b'. The values follow the order of the placeholders.
    const qint64 id = m_kind == QLatin1Char('k') ? m_cashDesk : m_account;
    return {QStringLiteral("A.ID_RACH_KAS=? and A.RODZAJ=?"), {id, QString(m_kind)}};
}

void CashBankReportBrowser::showKind()
{
    const bool cash = m_kind == QLatin1Char('k');
    if (auto *button = m_kinds->button(m_kind.unicode()))
        button->setChecked(true);
    m_cashDesks->setVisible(cash);
    m_accounts->setVisible(!cash);
    m_prompt->setText(cash ? QStringLiteral("&Wybierz kasę") : QStringLiteral("Wybierz rachunek"));
    m_prompt->setBuddy(cash ? static_cast<QWidget *>(m_cashDesks) : m_accounts);
    m_group->setText(cash ? QStringLiteral("Lista raportów kasowych") : QStringLiteral("Lista raportów bankowych"));
}

void CashBankReportBrowser::chooseKind(QChar kind)
{
    // Any kind other than 'b' counts as cash. The ids of both kinds are left alone, so switching
    // back finds the earlier desk or account again.
    m_kind = kind == QLatin1Char('b') ? QLatin1Char('b') : QLatin1Char('k');
    showKind();
    UstawFiltr();
}

void CashBankReportBrowser::chooseCashDesk(qint64 id)
{
    m_cashDesk = id;
    // An id that is not in the list clears the visible selection, yet it still goes into the
    // filter.
    m_cashDesks->setCurrentIndex(m_cashDesks->findData(id));
    UstawFiltr();
}

void CashBankReportBrowser::chooseAccount(qint64 id)
{
    m_account = id;
    m_accounts->setCurrentIndex(m_accounts->findData(id));
    UstawFiltr();
}

void RAPKASBANK_BRW() { openSourceBrowser<CashBankReportBrowser>(windowServices()); }

namespace {
const ExportRegistrar reportBrowserExport(QStringLiteral("RAPKASBANK_BRW"), [] { RAPKASBANK_BRW(); });
} // namespace

} // namespace lusor1
