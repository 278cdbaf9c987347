#pragma once

#include <QList>
#include <QString>

#include <functional>

// The ledger's cost-centre tree (MPK_DRZEWO_ELEMENT) and its picker.
namespace trabon {

struct CostCentreNode {
    qint64 id = 0;
    qint64 parent = 0;
    QString code;
    QString name;
};

// The nodes of a firm's tree, parents before children. Throws SqlError.
QList<CostCentreNode> costCentreTree(qint64 firm);
// The ids from the root down to the node, joined by ";" (empty for an unknown node). Throws SqlError.
QString costCentrePath(qint64 firm, qint64 node);

// The tree picker of the signed-in user's firm. The answer is the selection
// (the chosen node's path of ids joined by ";"), then "!*!" and the node's
// codes joined by "-"; an empty text when the user closed the picker without
// choosing. The two arguments are kept for callers that pass them ("1", "0").
QString MPK_DRZEWO(const QString &first, const QString &second);
// What the picker answers instead of opening its window (the id of the node
// to choose, 0 = closed); an empty function restores the window.
void setCostTreeAnswer(std::function<qint64()> answer);

} // namespace trabon
