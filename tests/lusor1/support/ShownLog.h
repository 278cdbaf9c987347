#pragma once

#include "lusor1/import/ImportLog.h"

#include "platform/ui/BrowseList.h"

#include <QAbstractItemModel>
#include <QStringList>

namespace testsupport {

// The rows the window of the import log shows, as "number: message".
inline QStringList shownLog(lusor1::ImportLogWindow &window)
{
    QStringList rows;
    QAbstractItemModel *model = window.logList()->model();
    while (model->canFetchMore({}))
        model->fetchMore({});
    for (int row = 0; row < model->rowCount(); ++row)
        rows << model->index(row, 0).data().toString().trimmed() + QStringLiteral(": ") + model->index(row, 1).data().toString();
    return rows;
}

} // namespace testsupport
