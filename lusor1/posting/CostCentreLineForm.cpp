/*
 * Lets the user edit one own line of a cost-centre schema, and carries out the insert, change or
 * delete asked for in GLOBALREQUEST. The window keeps no rules of its own: takeFields copies the
 * percentage and the indicators into the editor's record before a tree or clear button acts and
 * before saving, and the editor checks and writes them. QJSDefinicjaMPK_Update creates the editor
 * first and shows the form only if it opened. The registrars at the end make the form and
 * GETMPKKODDRZEWA callable by name with text arguments.
 */
#include "CostCentreLineForm.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/SqlGuard.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lusor1 {

namespace ui = platform::ui;

CostCentreLineForm::CostCentreLineForm(CostCentreLineEditor &editor, Services services, QWidget *parent)
    : RecordForm(QStringLiteral("QJSDefinicjaMPK_Update"), services, parent), m_editor(editor)
{
    setWindowTitle(QStringLiteral("Lusor 2 - definicja pozycji MPK"));
    setHelpTopic(QStringLiteral("QJSDefinicjaMPK_Update"));
    const CostCentreLineRecord &l = m_editor.record();
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Wskaźnik kwoty w %"), this), 0, 0);
    // A loaded record has a decimal point and the field shows a comma, so "12.50" appears as
    // "12,50". replace works in place, hence the copy of the record's text. Eight characters leave
    // room for "-999,99", the lowest value the editor accepts.
    m_percent = new QLineEdit(QString(l.percent).replace(QLatin1Char('.'), QLatin1Char(',')), this);
    m_percent->setMaxLength(8);
    m_percent->setAlignment(Qt::AlignRight);
    grid->addWidget(m_percent, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Drzewo wskaźników"), this), 1, 0);
    m_tree = new QLineEdit(m_editor.treeCode(), this);
    m_tree->setReadOnly(true);
    grid->addWidget(m_tree, 1, 1);
    m_treeButton = new QPushButton(QStringLiteral("…"), this);
    m_treeButton->setToolTip(QStringLiteral("Drzewo MPK"));
    m_treeClear = new QPushButton(QStringLiteral("×"), this);
    m_treeClear->setToolTip(QStringLiteral("Wyczyść"));
    grid->addWidget(m_treeButton, 1, 2);
    grid->addWidget(m_treeClear, 1, 3);
    connect(m_treeButton, &QPushButton::clicked, this, &CostCentreLineForm::pickTree);
    connect(m_treeClear, &QPushButton::clicked, this, &CostCentreLineForm::clearTree);
    for (int n = 1; n <= 5; ++n) {
        grid->addWidget(new QLabel(QStringLiteral("Wskaźnik %1").arg(n), this), 1 + n, 0);
        auto *list = new QComboBox(this);
        ui::sqlGuard([&] {
            for (const IndicatorEntry &e : m_editor.indicators(n))
                list->addItem(QStringLiteral("%1 - %2").arg(e.code, e.name), e.id);
        });
        // findData gives -1 for an id the list does not hold, such as the 0 of an unset indicator,
        // and the box then stays empty.
        list->setCurrentIndex(list->findData(l.indicator[n - 1]));
        m_indicators[n - 1] = list;
        grid->addWidget(list, 1 + n, 1);
        auto *clear = new QPushButton(QStringLiteral("×"), this);
        clear->setToolTip(QStringLiteral("Wyczyść"));
        m_indicatorClear[n - 1] = clear;
        grid->addWidget(clear, 1 + n, 3);
        connect(clear, &QPushButton::clicked, this, [this, n] { clearIndicator(n); });
    }
    layout->addLayout(grid);
    addSaveCancel(layout);
}

// The tree is left out on purpose: its field shows codes, while the record holds the selection
// they are derived from. A box without a choice gives 0, which the editor counts as no indicator.
void CostCentreLineForm::takeFields()
{
    CostCentreLineRecord &l = m_editor.record();
    l.percent = m_percent->text();
    for (int i = 0; i < 5; ++i)
        l.indicator[i] = m_indicators[i]->currentIndex() >= 0 ? m_indicators[i]->currentData().toLongLong() : 0;
}

void CostCentreLineForm::pickTree()
{
    takeFields();
    if (m_editor.pickTree())
        m_tree->setText(m_editor.treeCode());
}

void CostCentreLineForm::clearTree()
{
    takeFields();
    m_editor.clearTree();
    m_tree->clear();
}

// Record and box must be cleared together: if the box kept its entry, the next takeFields would
// put the id back. number runs from 1 to 5, so indicator 3 is m_indicators[2].
void CostCentreLineForm::clearIndicator(int number)
{
    takeFields();
    m_editor.clearIndicator(number);
    m_indicators[number - 1]->setCurrentIndex(-1);
}

platform::ui::RecordForm::SaveResult CostCentreLineForm::save()
{
    takeFields();
    CostCentreLineEditor::Focus focus = CostCentreLineEditor::Focus::None;
    if (m_editor.save(&focus))
        return SaveResult::saved();
    if (focus == CostCentreLineEditor::Focus::Percent)
        return SaveResult::refused(m_percent);
    // Also the answer when neither a tree nor an indicator is given. The button gets the focus
    // because the tree field is read-only.
    if (focus == CostCentreLineEditor::Focus::Tree)
        return SaveResult::refused(m_treeButton);
    return SaveResult::refused();
}

void QJSDefinicjaMPK_Update(qint64 schema, qint64 line)
{
    // The request is taken once and reset, so a later call can't act on it again; cancelled stands
    // as the answer until something completes.
    const int request = vessa::GLOBALREQUEST;
    vessa::GLOBALREQUEST = 0;
    vessa::GLOBALRESPONSE = vessa::RequestCancelled;
    if (request == vessa::DeleteRecord) {
        // No question is asked here, so the caller has to ask. The schema is part of the
        // condition, which keeps a line id from another schema from being deleted.
        if (line > 0 && ui::sqlGuard([&] {
                db().exec(QStringLiteral("DELETE FROM QJS_DEFINICJA_MPK WHERE ID_DEFINICJI = ? AND ID_SCHEMATU = ?"), {line, schema});
            }))
            vessa::GLOBALRESPONSE = vessa::RequestCompleted;
        return;
    }
    if (request != vessa::InsertRecord && request != vessa::ChangeRecord)
        return;
    CostCentreLineEditor editor(request, schema, request == vessa::InsertRecord ? 0 : line);
    if (!editor.isOpen())
        return;
    CostCentreLineForm form(editor, windowServices());
    form.run();
}

namespace {
const ExportRegistrar lineExport(QStringLiteral("QJSDefinicjaMPK_Update"),
                                 {QStringLiteral("Identyfikator schematu MPK"), QStringLiteral("Identyfikator definicji MPK")},
                                 [](const QStringList &arguments) {
                                     // A missing or non-numeric argument becomes 0. The request
                                     // itself is no argument: GLOBALREQUEST must be set before the
                                     // call.
                                     QJSDefinicjaMPK_Update(arguments.value(0).trimmed().toLongLong(), arguments.value(1).trimmed().toLongLong());
                                     return QString();
                                 });
const ExportRegistrar treeCodeExport(QStringLiteral("GETMPKKODDRZEWA"), {QStringLiteral("Zbiór drzewa MPK")},
                                     [](const QStringList &arguments) { return GETMPKKODDRZEWA(arguments.value(0)); });
} // namespace

} // namespace lusor1
