#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

// The pickers of the sibling libraries that answer by marks: the user chooses
// one row, which becomes the only mark of the signed-in user in the browser's
// ZAZNACZENIE rows. The first column of the statement is the row's id.
namespace product {

struct MarkingPickerSpec {
    QString title;
    QStringList headings; // the columns after the id
    QString sql;          // bound values only
    QVariantList values;
    int browser = 0;
    qint64 current = 0;   // shown selected
    // Each column's display picture as the lists have it (platform/ui/Picture.h:
    // "@n-15.2" shows an amount "1 234,56" on either engine); a column without
    // one shows its value as it stands.
    QStringList pictures;
};

// The chosen id (marked), 0 when the user chose nothing (the marks left as they were).
qint64 pickAndMark(const MarkingPickerSpec &picker);

// What a picker answers instead of opening its window: the id to mark, 0 for none.
using MarkingAnswer = std::function<qint64(const MarkingPickerSpec &)>;
void setMarkingAnswer(MarkingAnswer answer);

} // namespace product
