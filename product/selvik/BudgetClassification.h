#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace selvik {

struct ClassificationSymbol {
    QString symbol;
    QString name;
};

// The dictionary's symbols of one kind: the type letter ("n", "w", "d") and the
// level digit (1 section … 5 sub-analytic position), e.g. "w2". A symbol
// filter keeps those that start with it. Throws SqlError.
QList<ClassificationSymbol> classificationSymbols(const QString &kind, const QString &startingWith = {});

// The budget classification picker: the chosen symbol (up to 32 characters),
// empty when nothing was chosen. current is shown selected.
QString BT_KLASYFIKACJA(const QString &kind, const QString &current, int mode);
// What the picker answers instead of opening its window (kind, current); an empty function restores the window.
void setClassificationAnswer(std::function<QString(const QString &, const QString &)> answer);

} // namespace selvik
