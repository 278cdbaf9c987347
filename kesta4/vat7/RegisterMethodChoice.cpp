/*
 * Asks whether a VAT return is to be computed from the cash-method register or the ordinary one,
 * and hands the choice back as a number. The wording is worked out first in an object without
 * widgets, which marks itself invalid for an unknown register before a window exists. The window
 * lays out those finished texts, and its buttons and shortcuts end in one step that records the
 * answer and closes. The entry function at the end runs the two in that order and reads the answer
 * after the modal run.
 */
#include "RegisterMethodChoice.h"

#include "FormTemplates.h"

#include "kesta4/common/LibraryFrame.h"
#include "product/ormit/Ormit.h"

#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace kesta4::vat7 {

namespace {

QString monthLine(const QString &registerType, int period)
{
    return ormit::NAZWA_MIESIACA(monthOfPeriod(period), yearOfPeriod(period)) + QStringLiteral(": ") +
           ormit::INFO_AKTUALIZACJA_VAT(registerType, period) + QStringLiteral(".\n");
}

} // namespace

// All texts stay empty when the register is unknown, so valid() has to be asked before they are
// shown. Register and kind are both trimmed, so "S " still counts as sales.
RegisterMethodQuestion::RegisterMethodQuestion(int period, const QString &kind, const QString &registerType)
{
    const QString reg = registerType.trimmed();
    const bool sales = reg == QLatin1String("S");
    m_valid = sales || reg == QLatin1String("Z");
    if (!m_valid)
        return;
    m_cashMethod = sales ? QStringLiteral("Rejestr VAT sprzedaży wg metody kasowej") : QStringLiteral("Rejestr VAT zakupu wg metody kasowej");
    m_ordinary = sales ? QStringLiteral("Zwykły rejestr VAT sprzedaży") : QStringLiteral("Zwykły rejestr VAT zakupu");

    // A kind other than the three tested below gets just this opening sentence, with no update
    // lines.
    const QString k = kind.trimmed();
    m_information = QStringLiteral("Proszę wybrać sposób obliczenia deklaracji ") + k + QStringLiteral(". \n");
    if (k == kKindVat7D || k == kKindVat7K) {
        m_information += (sales ? QStringLiteral("Ostatnie aktualizacje rejestru sprzedaży: ")
                                : QStringLiteral("Ostatnie aktualizacje rejestru zakupu: ")) +
                         QLatin1Char('\n');
        // shiftPeriod gets -2, -1 and 0 in turn, so the line of the period passed in comes last.
        for (int back = 2; back >= 0; --back)
            m_information += monthLine(reg, shiftPeriod(period, -back));
    } else if (k == kKindVat7) {
        m_information += (sales ? QStringLiteral("Ostatnia aktualizacja rejestru sprzedaży: ")
                                : QStringLiteral("Ostatnia aktualizacja rejestru zakupu: ")) +
                         QLatin1Char('\n') + monthLine(reg, period);
    }
    m_information.truncate(3000);
}

RegisterMethodWindow::RegisterMethodWindow(const RegisterMethodQuestion &question, Services services, QWidget *parent)
    : platform::ui::Window(QStringLiteral("Deklaracja_wybor_metody"), std::move(services), parent)
{
    setWindowTitle(platform::ui::kCaptionQuestion);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    top->addWidget(icon, 0, Qt::AlignTop);
    auto *heading = new QLabel(platform::ui::kCaptionQuestion, this);
    heading->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));
    top->addWidget(heading, 1);
    layout->addLayout(top);

    m_information = new QPlainTextEdit(question.information(), this);
    m_information->setObjectName(QStringLiteral("INFORMACJA"));
    m_information->setReadOnly(true);
    layout->addWidget(m_information, 1);

    auto *buttons = new QGridLayout;
    m_cashMethod = new QPushButton(question.cashMethodText(), this);
    m_ordinary = new QPushButton(question.ordinaryText(), this);
    buttons->addWidget(m_cashMethod, 0, 0);
    buttons->addWidget(new QLabel(QStringLiteral("Ctrl+K"), this), 0, 1);
    buttons->addWidget(m_ordinary, 1, 0);
    buttons->addWidget(new QLabel(QStringLiteral("Ctrl+R"), this), 1, 1);
    layout->addLayout(buttons);

    connect(m_cashMethod, &QPushButton::clicked, this, [this] { choose(1); });
    connect(m_ordinary, &QPushButton::clicked, this, [this] { choose(2); });
    bindKey(QKeySequence(Qt::CTRL | Qt::Key_K), [this] { choose(1); });
    bindKey(QKeySequence(Qt::CTRL | Qt::Key_R), [this] { choose(2); });
    resize(520, 300);
}

// The answer is set before closing, because Deklaracja_wybor_metody reads it as soon as run()
// returns. A window closed by another route keeps the initial 0.
void RegisterMethodWindow::choose(int answer)
{
    m_answer = answer;
    closeWith(platform::ui::Completed);
}

// A result of 0 covers two cases: the register was unknown and a message was shown, or the window
// was closed without a choice.
int Deklaracja_wybor_metody(int period, const QString &kind, const QString &registerType)
{
    const RegisterMethodQuestion question(period, kind, registerType);
    if (!question.valid()) {
        ormit::MSG_INF(QStringLiteral("Wystąpił błąd określenia typu rejestru VAT."));
        return 0;
    }
    RegisterMethodWindow window(question, windowServices());
    window.run();
    return window.answer();
}

} // namespace kesta4::vat7
