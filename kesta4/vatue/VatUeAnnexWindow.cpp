/*
 * Shows one annex page of the VAT-UE statement in hand, read-only, and starts its printing. The
 * part letter is first resolved to a set of texts; that lookup decides the titles, which rows are
 * cut from the statement and whether the triangular flag is asked for. The direct calls and the
 * exported procedures meet in one run function, which checks the kind of return before the window
 * is built. Printing does not use the rows on screen: it calls an exported procedure by name with
 * the part and the page number.
 */
#include "VatUeAnnexWindow.h"

#include "VatUeCounts.h"

#include "kesta4/common/Exports.h"
#include "kesta4/vat7/EntryFrame.h"
#include "kesta4/vat7/FormTemplates.h"
#include "product/morlen/DeclarationPrintParameters.h"
#include "product/vessa/Vessa.h"

#include "platform/runtime/ExportTable.h"
#include "platform/ui/Dialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kesta4::vatue {

namespace ui = platform::ui;

namespace {

// The texts are UTF-8 literals, so they go through fromUtf8 before they reach a widget.
struct PartTexts {
    const char *letter;
    Part part;
    // The second text is the lower line of the heading beside the title, the section the caption
    // above the two lists.
    const char *title, *second, *section;
};

// The order counts: template 41 picks entries 0 and 1 by index, so A and B must stay first.
const PartTexts kParts[] = {
    {"A", Part::Deliveries, "VAT-UE/A", "DOSTAWACH TOWARÓW", "B. INFORMACJA O WEWNĄTRZWSPÓLNOTOWYCH DOSTAWACH TOWARÓW"},
    {"B", Part::Acquisitions, "VAT-UE/B", "NABYCIACH TOWARÓW", "B. INFORMACJA O WEWNĄTRZWSPÓLNOTOWYCH NABYCIACH TOWARÓW"},
    {"C", Part::Services, "VAT-UE/C", "ŚWIADCZENIU USŁUG", "B. INFORMACJA O WEWNĄTRZWSPÓLNOTOWYM ŚWIADCZENIU USŁUG"},
};

// Template 41 takes part B for any letter but "A"; template 42 knows its three letters only.
const PartTexts *textsOf(int templateId, const QString &letter)
{
    if (templateId == kTemplate41)
        return letter == QLatin1String("A") ? &kParts[0] : &kParts[1];
    for (const PartTexts &p : kParts)
        if (letter == QLatin1String(p.letter))
            return &p;
    // Callers read null as no such part: no rows, and a window with blank part texts.
    return nullptr;
}

} // namespace

QList<EuStatementRow> annexPageRows(const VatUeDeclaration &declaration, int templateId, const QString &part, int page)
{
    const PartTexts *texts = textsOf(templateId, part);
    if (!texts || page < 1)
        return {};
    const QList<EuStatementRow> &rows = declaration.statement(texts->part);
    // The form itself takes the first rows and every annex page the next 53. If the form held 10,
    // page 1 would start at index 10 and page 2 at index 63. The cast makes the product a
    // qsizetype, so a large page number does not overflow int.
    const qsizetype first = rowsOnForm(templateId, texts->part) + qsizetype(kAnnexRowsPerPage) * (page - 1);
    QList<EuStatementRow> pageRows;
    // Positions past the last row become blank rows, so a partly filled page, or one beyond the
    // data, keeps its full length.
    for (qsizetype i = first; i < first + kAnnexRowsPerPage; ++i)
        pageRows.append(i < rows.size() ? rows[i] : EuStatementRow{});
    return pageRows;
}

// Takes a copy of the declaration in hand and fills the boxes and both lists once, so later
// changes to the declaration do not show. An unknown part leaves the texts blank and hands empty
// rows to both lists. The kind of return is not checked here; runVatUeAnnexWindow does that before
// it builds the window.
VatUeAnnexWindow::VatUeAnnexWindow(int templateId, const QString &part, int page, Services services, QWidget *parent)
    : Window(templateId == kTemplate42 ? QStringLiteral("VAT_UE_ABC_42") : QStringLiteral("VAT_UE_A_B"), std::move(services), parent),
      m_templateId(templateId), m_part(part), m_page(page)
{
    setHelpTopic(QStringLiteral("10_04_deklaracja_vat7.htm"));
    const PartTexts *texts = textsOf(templateId, part);
    const VatUeDeclaration declaration = declarationInHand();
    // The part and the statement it belongs to, as the statement's form and period name it.
    if (texts)
        setWindowTitle(vat7::documentName(QStringLiteral("Załącznik %1").arg(QString::fromUtf8(texts->title)), declaration.form));
    auto *outer = new QHBoxLayout(this);
    auto *form = new QVBoxLayout;
    outer->addLayout(form, 1);
    auto *head = new QHBoxLayout;
    auto *title = new QLabel(texts ? QString::fromUtf8(texts->title) : QString(), this);
    QFont big = title->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.6);
    title->setFont(big);
    head->addWidget(title);
    // Part C names a single service, so its heading needs the singular adjective; the plural fits
    // the other two.
    const bool servicesPart = texts && texts->part == Part::Services;
    auto *heading = new QLabel(QStringLiteral("%1|%2")
                                   .arg(servicesPart ? QStringLiteral("INFORMACJA O WEWNĄTRZWSPÓLNOTOWYM")
                                                 : QStringLiteral("INFORMACJA O WEWNĄTRZWSPÓLNOTOWYCH"),
                                        texts ? QString::fromUtf8(texts->second) : QString())
                                   .replace(QLatin1Char('|'), QLatin1Char('\n')),
                               this);
    head->addWidget(heading, 1);
    form->addLayout(head);

    // The header boxes, shown as the statement in hand holds them.
    const bool t42 = templateId == kTemplate42;
    // Template 42 has a month in box 4, which moves the later boxes up by one: the quarter is box
    // 4 on template 41 and box 5 on 42, the name box 8 and box 9.
    auto *boxes = new QFormLayout;
    auto shownBox = [&](const QString &caption, const QString &value) {
        auto *edit = new QLineEdit(value.trimmed(), this);
        edit->setReadOnly(true);
        boxes->addRow(caption, edit);
    };
    shownBox(QStringLiteral("1. Numer Identyfikacji Podatkowej podatnika"), declaration.box(1));
    if (t42)
        shownBox(QStringLiteral("4. Miesiąc"), declaration.box(4));
    shownBox(t42 ? QStringLiteral("5. Kwartał") : QStringLiteral("4. Kwartał"), declaration.box(t42 ? 5 : 4));
    shownBox(t42 ? QStringLiteral("6. Rok") : QStringLiteral("5. Rok"), declaration.box(t42 ? 6 : 5));
    // The annex number is the page asked for, not a box of the declaration.
    shownBox(t42 ? QStringLiteral("7. Numer załącznika") : QStringLiteral("6. Numer załącznika"), QString::number(page));
    // A value other than 1 or 2 shows as blank.
    const QString kind = declaration.box(t42 ? 8 : 7).trimmed();
    shownBox(t42 ? QStringLiteral("8. Rodzaj podatnika") : QStringLiteral("7. Rodzaj podatnika"),
             kind == QLatin1String("2") ? QStringLiteral("2. osoba fizyczna")
             : kind == QLatin1String("1") ? QStringLiteral("1. podatnik nie będący osobą fizyczną")
                                          : QString());
    shownBox(t42 ? QStringLiteral("9. Nazwa pełna * / Nazwisko, pierwsze imię, data urodzenia **")
                 : QStringLiteral("8. Nazwa pełna * / Nazwisko, pierwsze imię, data urodzenia **"),
             declaration.box(t42 ? 9 : 8));
    form->addLayout(boxes);
    form->addWidget(new QLabel(QStringLiteral("* - dotyczy podmiotów niebędących osobami fizycznymi      "
                                              "** - dotyczy podmiotów będących osobami fizycznymi"),
                               this));
    form->addWidget(new QLabel(texts ? QString::fromUtf8(texts->section) : QString(), this));

    m_pages = new QTabWidget(this);
    m_first = new QTableWidget(this);
    m_second = new QTableWidget(this);
    m_pages->addTab(m_first, QStringLiteral("1 strona"));
    m_pages->addTab(m_second, QStringLiteral("2 strona"));
    form->addWidget(m_pages, 1);
    const QList<EuStatementRow> rows = annexPageRows(declaration, templateId, part, page);
    // The part is looked at only when the texts were found; an unknown letter has no flag.
    const bool withFlag = texts && hasTriangularFlag(texts->part);
    // Indexes 0 to 20 go to the first list and 21 to 52 to the second, which is therefore given 22
    // as its start. The start is 1 again on every annex page.
    vat7::showContractorRows(m_first, rows.mid(0, kAnnexFirstList), withFlag, 1);
    vat7::showContractorRows(m_second, rows.mid(kAnnexFirstList), withFlag, kAnnexFirstList + 1);

    auto *panel = new QVBoxLayout;
    outer->addLayout(panel);
    QPushButton *print = vat7::addSideButton(this, panel, QStringLiteral("F3"), QStringLiteral("Drukuj"));
    panel->addStretch(1);
    QPushButton *close = vat7::addSideButton(this, panel, QStringLiteral("Esc"), QStringLiteral("Zamknij"));
    connect(print, &QPushButton::clicked, this, &VatUeAnnexWindow::printClicked);
    // Button and Esc key both close with Completed, as there is no edit to cancel.
    connect(close, &QPushButton::clicked, this, [this] { closeWith(ui::Completed); });
    bindKey(QKeySequence(Qt::Key_F3), [this] { printClicked(); });
    bindKey(QKeySequence(Qt::Key_Escape), [this] { closeWith(ui::Completed); });
    bindKey(QKeySequence(Qt::CTRL | Qt::Key_1), [this] { m_pages->setCurrentIndex(0); });
    bindKey(QKeySequence(Qt::CTRL | Qt::Key_2), [this] { m_pages->setCurrentIndex(1); });
    resize(900, 760);
}

// Checks that the print exists, asks for the print parameters, then calls the plain or the
// overprint procedure with part and page.
void VatUeAnnexWindow::printClicked()
{
    // Folds every letter but A into B on template 41, as textsOf does, so the parameters are asked
    // for the part on screen.
    const QString letter = m_templateId == kTemplate41 ? (m_part == QLatin1String("A") ? QStringLiteral("A") : QStringLiteral("B"))
                                                       : m_part;
    const QString plain = m_templateId == kTemplate42 ? QStringLiteral("PRN_VATUE_A_B_C_42") : QStringLiteral("PRN_VATUE_A_B_41");
    // The plain procedure is looked for even if the overprint one will run, so nobody is asked for
    // parameters of a print that is absent.
    if (!exports().find(plain)) {
        ui::information(QStringLiteral("Wydruk deklaracji nie jest jeszcze dostępny w tej wersji programu.|(%1)").arg(plain));
        return;
    }
    // Any answer but 1 ends the print without a message.
    if (morlen::PARAM_PRN_DEKLAR(QStringLiteral("VAT-UE/") + letter) != 1)
        return;
    // The overprint setting is read only after the parameters were confirmed, so a change made
    // meanwhile counts.
    const QString name = vessa::DEKLARACJE_NADRUK == 0
                             ? plain
                             : (m_templateId == kTemplate42 ? QStringLiteral("PRN_VATUE_A_B_C_NADRUK_42")
                                                            : QStringLiteral("PRN_VATUE_A_B_NADRUK_41"));
    // Looked up once more, because the overprint name can be missing although the plain one was
    // found.
    if (const platform::runtime::ExportedProcedure *procedure = exports().find(name))
        procedure->call({m_part, QString::number(m_page)});
    else
        ui::information(QStringLiteral("Wydruk deklaracji nie jest jeszcze dostępny w tej wersji programu.|(%1)").arg(name));
}

void runVatUeAnnexWindow(int templateId, const QString &part, int page)
{
    // Set before the check, so that a refused return leaves the request cancelled.
    vessa::GLOBALRESPONSE = vessa::RequestCancelled;
    if (!vat7::kindForEntry(vat7::returnInHand(), {QStringLiteral("okno załączników VAT-UE"), {templateId}, {vat7::kKindVatUe}}))
        return;
    // Written only once the kind is accepted; a refusal keeps the earlier annex number.
    annexNumberInHand() = QString::number(page);
    VatUeAnnexWindow window(templateId, part, page, windowServices());
    window.run();
}

void VAT_UE_A_B(const QString &part, int page) { runVatUeAnnexWindow(kTemplate41, part.trimmed(), page); }
void VAT_UE_ABC_42(const QString &part, int page) { runVatUeAnnexWindow(kTemplate42, part.trimmed(), page); }

namespace {
ExportRegistrar annexExport(const QString &name, int templateId)
{
    return ExportRegistrar(name, {QStringLiteral("Część"), QStringLiteral("Numer załącznika")},
                           [templateId](const QStringList &arguments) {
                               // Upper case matters because textsOf compares exactly: a small "a"
                               // would be taken for part B on template 41. A missing or unreadable
                               // page becomes 0 and is raised to 1, the lowest page that has rows.
                               runVatUeAnnexWindow(templateId, arguments.value(0).trimmed().toUpper(),
                                                   std::max(1, arguments.value(1).trimmed().toInt()));
                               return QString();
                           });
}
const ExportRegistrar annexExports[] = {annexExport(QStringLiteral("VAT_UE_A_B"), kTemplate41),
                                        annexExport(QStringLiteral("VAT_UE_ABC_42"), kTemplate42)};
} // namespace

} // namespace kesta4::vatue
