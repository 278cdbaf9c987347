#pragma once

#include "Window.h"

class QBoxLayout;
class QPushButton;

namespace platform::ui {

// The frame of a form that edits one record: "Zapisz" on F10 and "Anuluj" on
// Esc, the caller's response set on either, F1 by the procedure name. A form
// on it holds only its fields, its checks and its data: save() checks and
// writes, and names the field to go back to when a check fails.
//
// A form given a close question never drops an edit unasked: closing it
// (Esc, "Anuluj", the close box) while it holds edits not saved asks the
// question with "Tak", "Nie" and "Anuluj". "Tak" saves as "Zapisz" does and
// the form closes only when the save succeeded; "Nie" drops the edits and
// closes without any field's check; "Anuluj" or Esc goes back to the form.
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

    // The question asked before edits not saved are left; empty: closing never asks.
    void setCloseQuestion(const QString &question) { m_closeQuestion = question; }

protected:
    // Adds the row of "Zapisz" and "Anuluj" at the foot of the layout.
    void addSaveCancel(QBoxLayout *layout, const QString &saveText = QStringLiteral("Zapisz"),
                       const QString &cancelText = QStringLiteral("Anuluj"));
    virtual SaveResult save() = 0;
    // After a refused save, before the focus moves: the form shows its state again.
    virtual void refused() {}
    // True while the form holds edits that save() has not written.
    virtual bool hasUnsavedEdits() const { return false; }
    // "Nie" at the close question: the form lets its edits go.
    virtual void dropEdits() {}
    void done(int result) override;

private:
    // False when the user went back to the form.
    bool mayClose();

    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_viewOnly = false;
    QString m_closeQuestion;
    bool m_leaving = false; // asked, or saved: the close goes through
};

} // namespace platform::ui
