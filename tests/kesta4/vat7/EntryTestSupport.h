#pragma once

#include "kesta4/declarations/AnnexSupport.h"

#include "kesta4/common/Exports.h"
#include "kesta4/vat7/EntryFrame.h"
#include "kesta4/vat7/FormTemplates.h"
#include "kesta4/vat7/ParametersWindow.h"
#include "kesta4/vat7/RegisterMethodChoice.h"

#include "support/ScriptedDialogs.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace entrytest {

// Answers the register-method question of a computation with the ordinary register.
class OrdinaryRegisters {
public:
    OrdinaryRegisters()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            if (auto *question = qobject_cast<kesta4::vat7::RegisterMethodWindow *>(QApplication::activeModalWidget()))
                question->choose(2);
        });
        m_timer.start(20);
    }

private:
    QTimer m_timer;
};

// While it lives, a modal window that opens is hidden at once and the test
// fails: the entry should have refused to open it.
class NoWindowExpected {
public:
    NoWindowExpected()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            if (QWidget *window = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "a window opened: " << window->windowTitle().toStdString();
                window->hide();
            }
        });
        m_timer.start(20);
    }

private:
    QTimer m_timer;
};

// Runs the script on the modal window of the type once it is up; a window the
// script leaves open is hidden, and the test fails, so that the test goes on.
template<typename Window>
std::unique_ptr<QTimer> whenOpen(std::function<void(Window &)> script)
{
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(5);
    QObject::connect(timer.get(), &QTimer::timeout, [timer = timer.get(), script] {
        auto *window = qobject_cast<Window *>(QApplication::activeModalWidget());
        if (!window)
            return;
        timer->stop();
        script(*window);
        if (window->isVisible()) {
            ADD_FAILURE() << "the window stayed open: " << window->windowTitle().toStdString();
            window->hide();
        }
    });
    timer->start();
    return timer;
}

// Types over a box of the window's second page as the user does (the box
// focused, its text selected, the keys, then Tab) and checks that the focus left it.
inline void typeOverAndLeave(kesta4::vat7::DeclarationEntryWindow &window, const QString &field, const QString &keys)
{
    QApplication::setActiveWindow(&window);
    window.setPage(1);
    auto *edit = qobject_cast<QLineEdit *>(window.control(field));
    ASSERT_TRUE(edit) << field.toStdString();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, keys);
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), edit);
}

// A VAT-7, VAT-7K or VAT-7D as the user makes it: "Wykonaj" in the parameters
// window for the period, then "Zapisz" in the entry window it opens by name.
// The return stays in hand, stored.
inline void makeAndSaveVat7(platform::sql::Database &db, int period, const QString &kind = kesta4::vat7::kKindVat7)
{
    kesta4::vat7::DeclarationParameters parameters(db, kesta4::vat7::kFamilyVat7, period);
    parameters.setKind(kind);
    ASSERT_TRUE(parameters.execute());
    const auto save = whenOpen<kesta4::vat7::DeclarationEntryWindow>([](kesta4::vat7::DeclarationEntryWindow &window) {
        window.saveClicked();
    });
    const platform::runtime::ExportedProcedure *window = kesta4::exports().find(parameters.window());
    ASSERT_TRUE(window) << parameters.window().toStdString();
    window->call(parameters.windowArguments());
    ASSERT_NE(kesta4::vat7::returnInHand().GLO_ID_DEKLARACJE_NAG, 0);
}

// The last message shown is of the kind and caption, its first line is
// `first` and it lists each of `lines` on a line of its own.
inline void expectLastMessage(platform::ui::MessageKind kind, const QString &caption, const QString &first,
                              const QStringList &lines, const QStringList &buttons = {})
{
    ASSERT_FALSE(testsupport::dialogs().shown().isEmpty());
    const platform::ui::MessageRequest &shown = testsupport::dialogs().shown().last().message;
    EXPECT_EQ(shown.kind, kind);
    EXPECT_EQ(shown.caption, caption);
    EXPECT_EQ(shown.buttons, buttons);
    const QStringList text = shown.text.split(QLatin1Char('|'));
    EXPECT_EQ(text.value(0), first);
    for (const QString &line : lines)
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << " in " << shown.text.toStdString();
}

// The question a save asks before it stores a box otherwise than the window shows it.
inline const QString kSettlementQuestion = QStringLiteral("Rozliczenie zmienia kwoty widoczne w oknie (w oknie → po rozliczeniu):");

// The "poz.N: shown → stored" lines of the last message, in its order.
inline QStringList listedChanges()
{
    QStringList lines;
    if (testsupport::dialogs().shown().isEmpty())
        return lines;
    for (const QString &line : testsupport::dialogs().shown().last().message.text.split(QLatin1Char('|')))
        if (line.startsWith(QLatin1String("poz.")))
            lines << line;
    return lines;
}

// "Zapisz" answered twice at the question listing exactly `lines`: "Nie",
// after which `declined` looks at the return, then "Tak", which saves and closes.
inline void saveAnsweringNoThenYes(kesta4::vat7::DeclarationEntryWindow &window, const QStringList &lines,
                                   const std::function<void()> &declined)
{
    testsupport::dialogs().expectMessage(kSettlementQuestion, 2);
    window.saveClicked();
    expectLastMessage(platform::ui::MessageKind::Question, platform::ui::kCaptionQuestion, kSettlementQuestion, lines,
                      {QStringLiteral("&Tak"), QStringLiteral("&Nie")});
    EXPECT_EQ(listedChanges().join(QStringLiteral(" | ")).toStdString(), lines.join(QStringLiteral(" | ")).toStdString());
    declined();
    testsupport::dialogs().expectMessage(kSettlementQuestion, 1);
    window.saveClicked();
    ASSERT_EQ(window.result(), QDialog::Accepted);
}

// The stored return holds every box of the form as `shown` held it, but for
// the boxes the question's lines name ("poz.58: 6 305 → 0", the form's
// number being the box's), which hold the figure after the arrow: a save
// stored what the window showed and what its question named, nothing else.
inline void expectStoredAsNamed(const kesta4::vat7::EntryTemplate &form, const kesta4::vat7::ReturnInHand &stored,
                                const kesta4::vat7::ReturnInHand &shown, const QStringList &lines)
{
    QHash<QString, platform::text::Decimal> named;
    for (const QString &line : lines) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        QString figure = line.mid(line.indexOf(QStringLiteral("→")) + 1);
        figure.remove(QRegularExpression(QStringLiteral("\\s"))).replace(QLatin1Char(','), QLatin1Char('.'));
        const std::optional<platform::text::Decimal> value = platform::text::Decimal::parse(figure);
        ASSERT_TRUE(colon > 4 && value) << line.toStdString();
        named.insert(line.mid(4, colon - 4), *value);
    }
    for (const kesta4::vat7::FormPage &page : form.pages)
        for (const kesta4::vat7::FormRow &row : page)
            for (const kesta4::vat7::FormBox &box : row.boxes) {
                const QString &field = box.field;
                if (named.contains(field))
                    EXPECT_EQ(stored.amount(field), named.value(field)) << field.toStdString();
                else if (box.control == kesta4::vat7::BoxControl::Amount)
                    EXPECT_EQ(stored.amount(field), shown.amount(field)) << field.toStdString();
                else
                    EXPECT_EQ(stored.text(field).trimmed(), shown.text(field).trimmed()) << field.toStdString();
            }
}

// The tests of an entry window: pickers that choose nothing, typing into and
// choosing in its controls.
class EntryTest : public annextest::AnnexTest {
protected:
    OrdinaryRegisters ordinary;

    static void type(QWidget *control, const QString &text)
    {
        auto *edit = qobject_cast<QLineEdit *>(control);
        ASSERT_TRUE(edit);
        edit->setText(text);
    }

    static void choose(kesta4::vat7::DeclarationEntryWindow &window, const char *field, int value)
    {
        auto *radio = qobject_cast<QRadioButton *>(window.control(QString::fromLatin1(field)));
        ASSERT_TRUE(radio);
        radio->group()->button(value)->click();
    }

    static QStringList fieldsOf(const kesta4::vat7::EntryTemplate &t)
    {
        QStringList fields;
        for (const kesta4::vat7::FormPage &page : t.pages)
            for (const kesta4::vat7::FormRow &row : page)
                for (const kesta4::vat7::FormBox &box : row.boxes)
                    fields << box.field;
        return fields;
    }

    kesta4::vat7::EntryPickers pickers = [] {
        kesta4::vat7::EntryPickers p;
        p.office = [] { return 0; };
        p.officeName = [](int) { return QString(); };
        p.firmAddress = [] { return 0; };
        p.ownerAddress = [](qint64) { return 0; };
        p.annexPage = [](int) { return 0; };
        return p;
    }();
};

} // namespace entrytest
