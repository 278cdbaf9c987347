/*
 * Loads a firm's cost centres, orders them so that parents precede children, and lets the user
 * pick one. The window and the path lookup both build on that ordered list. The picker's answer
 * joins the path of ids with the matching codes; a replaceable function can supply the node id in
 * place of the window.
 */
#include "CostCentreTree.h"

#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/SqlGuard.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHash>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace trabon {

namespace {

// Shared by the picker, which reads it, and the setter, which replaces it through the returned
// reference.
std::function<qint64()> &treeAnswer()
{
    static std::function<qint64()> answer;
    return answer;
}

qint64 pickInWindow(qint64 firm)
{
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Drzewo MPK"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *tree = new QTreeWidget(&dialog);
    tree->setHeaderLabels({QStringLiteral("Kod"), QStringLiteral("Nazwa")});
    auto *buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("Wybierz"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Zamknij"), QDialogButtonBox::RejectRole);
    layout->addWidget(tree);
    layout->addWidget(buttons);
    platform::ui::sqlGuard([&] {
        QHash<qint64, QTreeWidgetItem *> items;
        for (const CostCentreNode &n : costCentreTree(firm)) {
            // Relies on parents coming first: a parent's item already exists when its child is
            // reached. Top nodes have parent 0, which is not in the hash, so the lookup gives null
            // and they go directly under the tree.
            QTreeWidgetItem *parent = items.value(n.parent);
            auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
            item->setText(0, n.code);
            item->setText(1, n.name);
            // The id travels with the item and is read back from this role after the choice, since
            // the visible code need not be unique.
            item->setData(0, Qt::UserRole, n.id);
            items.insert(n.id, item);
        }
    });
    tree->expandAll();
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    dialog.resize(480, 420);
    if (dialog.exec() != QDialog::Accepted || !tree->currentItem())
        return 0;
    return tree->currentItem()->data(0, Qt::UserRole).toLongLong();
}

} // namespace

// The query order alone does not put parents first, so the rows are placed in repeated passes,
// each taking the nodes whose parent is already placed.
QList<CostCentreNode> costCentreTree(qint64 firm)
{
    const auto rows = platform::sql::Database::current()->select(
        QStringLiteral("SELECT ID_ELEMENTU, COALESCE(ID_NADRZEDNEGO, 0), COALESCE(KOD, ''), COALESCE(NAZWA, '') FROM MPK_DRZEWO_ELEMENT "
                       "WHERE ID_FIRMY = ? ORDER BY ID_NADRZEDNEGO, KOD, ID_ELEMENTU"),
        {firm});
    QList<CostCentreNode> all;
    for (const auto &r : rows.rows)
        all << CostCentreNode{r[0].toLongLong(), r[1].toLongLong(), r[2].toString().trimmed(), r[3].toString().trimmed()};
    // Parents first, so a tree can be built in one pass.
    QList<CostCentreNode> ordered;
    // 0 stands for the root above the top nodes, so they qualify in the first pass.
    QList<qint64> placed{0};
    while (!all.isEmpty()) {
        const qsizetype before = all.size();
        for (qsizetype i = 0; i < all.size();) {
            // With node 5 under 9 and 9 at the top, the first pass skips 5 and places 9, and the
            // second places 5. Taking a node shifts the rest down, so the index stays put.
            if (placed.contains(all[i].parent)) {
                placed << all[i].id;
                ordered << all.takeAt(i);
            } else {
                ++i;
            }
        }
        // A pass without progress means a missing parent or a cycle. Moving one node to the top
        // lets the next pass place it, so the loop ends: if 5 and 6 name each other, 5 becomes a
        // top node and 6 follows it.
        if (all.size() == before) {
            // A node whose parent is missing hangs at the top rather than vanishing.
            all.first().parent = 0;
        }
    }
    return ordered;
}

QString costCentrePath(qint64 firm, qint64 node)
{
    QHash<qint64, CostCentreNode> byId;
    for (const CostCentreNode &n : costCentreTree(firm))
        byId.insert(n.id, n);
    QStringList ids;
    // Climbs from the node to the top, putting each id in front. An unknown node ends the loop at
    // once and gives an empty text; the size check bounds the climb.
    for (qint64 id = node; id != 0 && byId.contains(id) && ids.size() <= byId.size(); id = byId.value(id).parent)
        ids.prepend(QString::number(id));
    return ids.join(QLatin1Char(';'));
}

QString MPK_DRZEWO(const QString &, const QString &)
{
    const qint64 firm = vessa::DANE_ID_FIRMY;
    const qint64 node = treeAnswer() ? treeAnswer()() : pickInWindow(firm);
    if (node == 0)
        return {};
    QString answer;
    platform::ui::sqlGuard([&] {
        QHash<qint64, QString> codes;
        for (const CostCentreNode &n : costCentreTree(firm))
            codes.insert(n.id, n.code);
        // For node 9 under 4 under 1 with codes A, B and C from the top down, the answer is
        // "1;4;9!*!A-B-C".
        const QString path = costCentrePath(firm, node);
        QStringList shown;
        for (const QString &id : path.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            shown << codes.value(id.toLongLong());
        // A node that is not in this firm's tree gives an empty answer, the same as a closed
        // picker.
        if (!path.isEmpty())
            answer = path + QStringLiteral("!*!") + shown.join(QLatin1Char('-'));
    });
    return answer;
}

void setCostTreeAnswer(std::function<qint64()> answer) { treeAnswer() = std::move(answer); }

} // namespace trabon
