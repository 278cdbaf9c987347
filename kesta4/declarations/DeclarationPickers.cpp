/*
 * Lets the user pick one of a firm's seat addresses or tax offices and hands back the id of the
 * chosen row. Both exported procedures go through pick(), which runs one window class whose Kind
 * decides the title, the source and the columns. The window keeps the id in m_chosen, and it stays
 * 0 unless choose() accepts a row, so 0 means no choice all the way out to the exports, which turn
 * it into an empty text.
 */
#include "DeclarationPickers.h"

#include "kesta4/common/Exports.h"
#include "kesta4/common/LibraryFrame.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/BrowseList.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace kesta4::declarations {

namespace ui = platform::ui;

// Fills the list while the window is being built, so the first row can be selected and the button
// set before run(). The source, the default order and the firm condition have to be in place
// before refresh().
DeclarationPicker::DeclarationPicker(Kind kind, int firm, Services services, QWidget *parent)
    : ui::BrowseWindow(kind == SeatAddress ? QStringLiteral("Wybierz_Adres_Deklar") : QStringLiteral("Wybierz_Urzad_Deklar"),
                       std::move(services), parent)
{
    const QString title = kind == SeatAddress ? QStringLiteral("Adresy siedziby firmy") : QStringLiteral("Urzędy skarbowe firmy");
    setWindowTitle(title);
    setMinimumSize(400, 200);
    resize(700, 360);
    auto *layout = new QVBoxLayout(this);
    ui::addHeading(layout, title, this);
    m_list = new ui::BrowseList(this);
    m_list->setObjectName(QStringLiteral("LIST"));
    if (kind == SeatAddress) {
        // The firm is an int, so placing it straight into the condition can add nothing but a
        // number.
        m_list->setSource(QStringLiteral("ADRESY_FIRMY"), QStringLiteral("ID_ADRESY_FIRMY"),
                          {{QStringLiteral("Data"), QStringLiteral("DATA_OD"), 10, QStringLiteral("@d6-"), Qt::AlignRight},
                           {QStringLiteral("Ulica"), QStringLiteral("ULICA"), 18, QStringLiteral("@s40")},
                           {QStringLiteral("Nr domu"), QStringLiteral("NR_DOMU"), 8, QStringLiteral("@s10")},
                           {QStringLiteral("Kod"), QStringLiteral("KOD_POCZTOWY"), 10, QStringLiteral("@s10")},
                           {QStringLiteral("Poczta"), QStringLiteral("POCZTA"), 18, QStringLiteral("@s40")},
                           {QStringLiteral("Miejscowość"), QStringLiteral("MIEJSCOWOSC"), 30, QStringLiteral("@s40")}},
                          QStringLiteral("ID_FIRMY = %1 AND TYP_ADRESU = 'S'").arg(firm));
        m_list->setDefaultOrder(QStringLiteral("ID_FIRMY, TYP_ADRESU, DATA_OD"));
    } else {
        // The key is that of the firm's own URZEDY_FIRMY row, not of the joined office. The
        // columns carry the F or U prefix because two tables are read.
        m_list->setSource(QStringLiteral("URZEDY_FIRMY F JOIN URZEDY U ON U.ID_URZEDU = F.ID_URZEDU"),
                          QStringLiteral("F.ID_URZEDY_FIRMY"),
                          {{QStringLiteral("Data"), QStringLiteral("F.DATA_OD"), 11, QStringLiteral("@d6-"), Qt::AlignRight},
                           {QStringLiteral("Nazwa"), QStringLiteral("U.NAZWA"), 40, QStringLiteral("@s40")},
                           {QStringLiteral("Kod pocztowy"), QStringLiteral("U.KOD_POCZTOWY"), 10, QStringLiteral("@s10"), Qt::AlignRight},
                           {QStringLiteral("Miejscowość"), QStringLiteral("U.MIEJSCOWOSC"), 24, QStringLiteral("@s30"), Qt::AlignRight}},
                          QStringLiteral("F.ID_FIRMY = %1 AND F.TYP_URZEDU = 'US'").arg(firm));
        m_list->setDefaultOrder(QStringLiteral("F.TYP_URZEDU, F.ID_FIRMY, F.DATA_OD"));
    }
    setList(m_list);
    layout->addWidget(m_list, 1);
    m_choose = chooseButton();
    addButtonRow(layout, {m_choose});
    m_list->refresh();
    // An empty list gets row -1, no selection, and a disabled button; otherwise the first row is
    // ready to be chosen.
    m_list->setCurrentRowNumber(m_list->browseModel()->rowCount() > 0 ? 0 : -1);
    m_choose->setEnabled(m_list->browseModel()->rowCount() > 0);
}

void DeclarationPicker::choose()
{
    // The button's state is tested here as well, so a call that does not come from the button
    // cannot choose from an empty list.
    if (!m_choose->isEnabled() || m_list->currentId() == 0)
        return;
    m_chosen = m_list->currentId();
    closeWith(ui::Completed);
}

namespace {

int pick(DeclarationPicker::Kind kind)
{
    // Set before the database check, so the response reads as cancelled when no window could be
    // opened.
    vessa::GLOBALRESPONSE = vessa::RequestCancelled;
    if (!platform::sql::Database::current())
        return 0;
    DeclarationPicker window(kind, vessa::DANE_ID_FIRMY, windowServices());
    window.run();
    return int(window.chosen());
}

// The chosen id for the caller; nothing when the window was closed without a choice.
QString chosenId(int id) { return id != 0 ? QString::number(id) : QString(); }

// The lambdas may name the two procedures before their definitions below, because the header
// declares them.
const ExportRegistrar addressExport(QStringLiteral("WYBIERZ_ADRES_DEKLAR"), {},
                                    [](const QStringList &) { return chosenId(WYBIERZ_ADRES_DEKLAR()); });
const ExportRegistrar officeExport(QStringLiteral("WYBIERZ_URZAD_DEKLAR"), {},
                                   [](const QStringList &) { return chosenId(WYBIERZ_URZAD_DEKLAR()); });

} // namespace

int WYBIERZ_ADRES_DEKLAR() { return pick(DeclarationPicker::SeatAddress); }
int WYBIERZ_URZAD_DEKLAR() { return pick(DeclarationPicker::TaxOffice); }

} // namespace kesta4::declarations
