#pragma once

#include "platform/ui/RecordForm.h"

#include <functional>
#include <optional>

class QLineEdit;

namespace lusor1 {

// "Nazwa grupy warunków": asks for the name of a new condition group.
class GroupNameForm : public platform::ui::RecordForm {
    Q_OBJECT
public:
    explicit GroupNameForm(Services services, QWidget *parent = nullptr);
    QLineEdit *nameEntry() const { return m_name; }
    QString name() const;

protected:
    SaveResult save() override;

private:
    QLineEdit *m_name = nullptr;
};

// The entered name (up to 49 characters) with RequestCompleted in GLOBALRESPONSE,
// or RequestCancelled there; the callers use the name only when completed.
QString NazwaGrupy_Upd();
// What the form answers instead of opening (nullopt = cancelled); an empty function restores the window.
void setGroupNameAnswer(std::function<std::optional<QString>()> answer);

} // namespace lusor1
