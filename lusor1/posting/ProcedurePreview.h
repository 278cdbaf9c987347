#pragma once

#include "platform/ui/Window.h"

namespace lusor1 {

class CodeEditor;

// PODGLADSQLOLD: the whole text of a schema's procedure, read only, with the
// server's syntax check and printing. It writes nothing back.
class ProcedurePreviewWindow : public platform::ui::Window {
    Q_OBJECT
public:
    ProcedurePreviewWindow(const QString &procedure, Services services, QWidget *parent = nullptr);

    void checkClicked();
    CodeEditor *editor() const { return m_editor; }

private:
    CodeEditor *m_editor = nullptr;
};

void PODGLADSQLOLD(const QString &procedure, qint64 schema);

} // namespace lusor1
