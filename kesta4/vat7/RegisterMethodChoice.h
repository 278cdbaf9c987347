#pragma once

#include "platform/ui/Window.h"

#include <QString>

class QPlainTextEdit;
class QPushButton;

namespace kesta4::vat7 {

// What the register-method question says: the register it names, its two
// answers and the last updates of the register for the months of the return.
class RegisterMethodQuestion {
public:
    RegisterMethodQuestion(int period, const QString &kind, const QString &registerType);

    // False for a register other than sales ("S") or purchases ("Z").
    bool valid() const { return m_valid; }
    const QString &information() const { return m_information; }
    const QString &cashMethodText() const { return m_cashMethod; }
    const QString &ordinaryText() const { return m_ordinary; }

private:
    bool m_valid = false;
    QString m_information;
    QString m_cashMethod;
    QString m_ordinary;
};

// The modal question: 1 the cash-method register (Ctrl+K), 2 the ordinary one
// (Ctrl+R), 0 closed otherwise.
class RegisterMethodWindow : public platform::ui::Window {
    Q_OBJECT
public:
    RegisterMethodWindow(const RegisterMethodQuestion &question, Services services, QWidget *parent = nullptr);

    void choose(int answer);
    int answer() const { return m_answer; }
    QPushButton *cashMethodButton() const { return m_cashMethod; }
    QPushButton *ordinaryButton() const { return m_ordinary; }
    QPlainTextEdit *informationText() const { return m_information; }

private:
    QPlainTextEdit *m_information = nullptr;
    QPushButton *m_cashMethod = nullptr;
    QPushButton *m_ordinary = nullptr;
    int m_answer = 0;
};

// Asks which register a return of the kind ("VAT-7", "VAT-7K", "VAT-7D") is
// computed from for the register "S" or "Z".
int Deklaracja_wybor_metody(int period, const QString &kind, const QString &registerType);

} // namespace kesta4::vat7
