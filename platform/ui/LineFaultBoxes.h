#pragma once

#include "Dialogs.h"

#include <QString>

namespace platform::ui {

// Faulty lines of a file read shown one by one: the first few only, so that a
// damaged file of many lines cannot hold the window. The reader keeps every
// faulty line with its number in the list it points to at its end.
inline constexpr int kLineFaultBoxes = 3;

// The box of the read's faulty line number `fault` (counted from 1): shown
// while fault is at most kLineFaultBoxes, the last of them ending with the
// line `further` (where the later faulty lines are listed), and the button
// chosen is returned; later faults show nothing and answer the box's default
// button (going on past the line).
int tellLineFault(qsizetype fault, MessageRequest box, const QString &further);

} // namespace platform::ui
