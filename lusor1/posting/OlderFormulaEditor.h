#pragma once

#include "FormulaEditor.h"

namespace lusor1 {

// The tree of EDYTORFORMUL, from the meta layer of one document type: the
// variable and amount groups that the mode ("POZ", "NAG", "POZ_MPK",
// "NAG_MPK") allows, the functions and the operators. A query that fails
// shows the driver's text and ends the tree there.
QList<ObjectTreeNode> documentTypeTree(platform::sql::Database &db, const QString &mode, int documentType);
QString olderFormulaEditorTitle(const QString &mode);

// The older formula editor; returns the saved text, or an empty text when cancelled.
QString EDYTORFORMUL(const QString &mode, int documentType, const QString &formula);

} // namespace lusor1
