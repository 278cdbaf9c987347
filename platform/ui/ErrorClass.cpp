/*
 * Keeps the names of running procedures as a stack and turns numbered messages into text, which
 * throwMessage() records and shows.
 */
#include "ErrorClass.h"

#include "Dialogs.h"

namespace platform::ui {

void ErrorClass::setProcedureName(const QString &name) { m_procedures << name; }

void ErrorClass::popProcedureName()
{
    // A pop without a matching name is ignored.
    if (!m_procedures.isEmpty())
        m_procedures.removeLast();
}

QString ErrorClass::messageText(int id, const QString &parameter) const
{
    switch (id) {
    case ProcedureNotDefined:
        return QStringLiteral("Procedura %1 nie została zdefiniowana.").arg(parameter);
    case FileAccessError:
        return QStringLiteral("Błąd dostępu do danych: %1").arg(parameter);
    default:
        return QStringLiteral("Błąd nr %1: %2").arg(id).arg(parameter);
    }
}

void ErrorClass::throwMessage(int id, const QString &parameter)
{
    const QString text = messageText(id, parameter);
    // Recorded first, because the warning may wait for the user's answer; without a status object
    // it is still shown.
    if (m_status)
        m_status->record(id, text);
    warning(text);
}

void ErrorClass::recordFileError(const QString &object, const QString &driverText)
{
    if (m_status)
        m_status->record(FileAccessError, object + QStringLiteral(": ") + driverText);
}

} // namespace platform::ui
