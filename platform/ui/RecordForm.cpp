/*
 * Drives the closing of a one-record form. Buttons and keys share saveClicked() and
 * cancelClicked(), and done() lets a close through only when mayClose() agrees. The flag m_leaving
 * links them: it marks edits as already saved or dropped, so the question is not asked again.
 */
#include "RecordForm.h"

#include "Dialogs.h"

#include <QBoxLayout>
#include <QPushButton>

namespace platform::ui {

RecordForm::RecordForm(QString procedureName, Services services, QWidget *parent)
    : Window(std::move(procedureName), std::move(services), parent)
{
    bindKey(QKeySequence(Qt::Key_F10), [this] { saveClicked(); });
    bindKey(QKeySequence(Qt::Key_Escape), [this] { cancelClicked(); });
}

void RecordForm::addSaveCancel(QBoxLayout *layout, const QString &saveText, const QString &cancelText)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    m_save = new QPushButton(saveText, this);
    m_save->setToolTip(QStringLiteral("F10"));
    m_cancel = new QPushButton(cancelText, this);
    m_cancel->setToolTip(QStringLiteral("Esc"));
    // Enter moves between the fields; no button takes it over.
    for (QPushButton *button : {m_save, m_cancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        row->addWidget(button);
    }
    layout->addLayout(row);
    connect(m_save, &QPushButton::clicked, this, &RecordForm::saveClicked);
    connect(m_cancel, &QPushButton::clicked, this, &RecordForm::cancelClicked);
}

void RecordForm::saveClicked()
{
    if (m_viewOnly) {
        cancelClicked();
        return;
    }
    const SaveResult result = save();
    if (result.isSaved()) {
        // Must be set before closeWith(), or a close that reaches mayClose() could ask about edits
        // just saved.
        m_leaving = true;
        closeWith(Completed);
        return;
    }
    refused();
    if (QWidget *focus = result.focus())
        focus->setFocus(Qt::OtherFocusReason);
}

void RecordForm::cancelClicked() { closeWith(Cancelled); }

bool RecordForm::mayClose()
{
    // The question needs all of these: not already leaving, not view only, a question text and
    // unsaved edits.
    if (m_leaving || m_viewOnly || m_closeQuestion.isEmpty() || !hasUnsavedEdits())
        return true;
    MessageRequest question{MessageKind::Question, kCaptionQuestion, m_closeQuestion,
                            splitButtons(QStringLiteral("&Tak|&Nie|&Anuluj")), 1};
    switch (Dialogs::instance().message(question)) {
    case 1:
        // The form closes through the save, and only when it succeeded.
        saveClicked();
        // This close attempt ends here in either case: a successful save has already started its
        // own through closeWith(), and a refused one leaves the form open.
        return false;
    case 2:
        dropEdits();
        m_leaving = true;
        return true;
    default: return false;
    }
}

void RecordForm::done(int result)
{
    if (!mayClose())
        return;
    // Cleared so that a form shown again asks about its new edits.
    m_leaving = false;
    Window::done(result);
}

} // namespace platform::ui
