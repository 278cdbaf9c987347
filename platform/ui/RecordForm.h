#pragma once

#include "Window.h"

class QBoxLayout;
class QPushButton;

namespace platform::ui {

// The frame of a form that edits one record: "Zapisz" on F10 and "Anuluj" on
// Esc, the caller's response set on either, F1 by the procedure name. A form
// on it holds only its fields, its checks and its data: save() checks and
// writes, and names the field to go back to when a check fails.
class RecordForm : public Window {
    Q_OBJECT
public:
    // What save() reports: saved (the form closes, completed) or refused, with
    // the field that takes the focus (none when the form itself shows why).
    class SaveResult {
    public:
        static SaveResult saved() { return SaveResult(true, nullptr); }
        static SaveResult refused(QWidget *focus = nullptr) { return SaveResult(false, focus); }
        bool isSaved() const { return m_saved; }
        QWidget *focus() const { return m_focus; }

    private:
        SaveResult(bool saved, QWidget *focus) : m_saved(saved), m_focus(focus) {}
        bool m_saved;
        QWidget *m_focus;
    };

    RecordForm(QString procedureName, Services services, QWidget *parent = nullptr);

    // The buttons as the user presses them (F10 and Esc run them too).
    void saveClicked();
    void cancelClicked();

    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

    // A form that only shows its record: "Zapisz" closes it as "Anuluj" does.
    void setViewOnly(bool viewOnly) { m_viewOnly = viewOnly; }
    bool isViewOnly() const { return m_viewOnly; }

protected:
    // Adds the row of "Zapisz" and "Anuluj" at the foot of the layout.
    void addSaveCancel(QBoxLayout *layout, const QString &saveText = QStringLiteral("Zapisz"),
                       const QString &cancelText = QStringLiteral("Anuluj"));
    virtual SaveResult save() = 0;
    // After a refused save, before the focus moves: the form shows its state again.
    virtual void refused() {}

private:
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_viewOnly = false;
};

} // namespace platform::ui
