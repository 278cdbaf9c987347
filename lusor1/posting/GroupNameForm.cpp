/*
 * Asks for the name of a condition group in a small dialog and hands the text back, with the
 * outcome left in the global response. The form stores nothing itself: its save() accepts at once,
 * and the entry is read after the window has closed. A hook may answer in the window's place.
 */
#include "GroupNameForm.h"

#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace lusor1 {

namespace {
std::function<std::optional<QString>()> &answerHook()
{
    static std::function<std::optional<QString>()> answer;
    return answer;
}
} // namespace

GroupNameForm::GroupNameForm(Services services, QWidget *parent) : RecordForm(QStringLiteral("NazwaGrupy_Upd"), services, parent)
{
    setWindowTitle(QStringLiteral("Nazwa grupy warunków"));
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(QStringLiteral("Nazwa grupy warunków"), this);
    layout->addWidget(heading);
    auto *form = new QFormLayout;
    m_name = new QLineEdit(this);
    m_name->setMaxLength(49);
    form->addRow(QStringLiteral("Nazwa:"), m_name);
    layout->addLayout(form);
    addSaveCancel(layout);
}

QString GroupNameForm::name() const { return m_name->text(); }

platform::ui::RecordForm::SaveResult GroupNameForm::save() { return SaveResult::saved(); }

QString NazwaGrupy_Upd()
{
    // Set before anything else, so that an empty hook answer leaves the response at cancelled.
    vessa::GLOBALRESPONSE = vessa::RequestCancelled;
    if (answerHook()) {
        const std::optional<QString> answer = answerHook()();
        if (answer)
            vessa::GLOBALRESPONSE = vessa::RequestCompleted;
        // A hooked answer is cut to the same 49 characters the entry allows.
        return answer.value_or(QString()).left(49);
    }
    GroupNameForm form(windowServices());
    form.run();
    return vessa::GLOBALRESPONSE == vessa::RequestCompleted ? form.name() : QString();
}

void setGroupNameAnswer(std::function<std::optional<QString>()> answer) { answerHook() = std::move(answer); }

} // namespace lusor1
