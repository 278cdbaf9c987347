/*
 * Caps the message boxes a run of faults can raise and answers the later ones without asking.
 */
#include "LineFaultBoxes.h"

namespace platform::ui {

int tellLineFault(qsizetype fault, MessageRequest box, const QString &further)
{
    if (fault > kLineFaultBoxes)
        return box.defaultButton;
    if (fault == kLineFaultBoxes)
        box.text += QLatin1Char('|') + further;
    return Dialogs::instance().message(box);
}

} // namespace platform::ui
