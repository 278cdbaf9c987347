/*
 * A dialog base class that ties shared services to the time a window is open and runs actions
 * bound to keys. The first show enters the window: it registers with the services, hooks its
 * children's key events and sets up navigation. leave ends the registration when the dialog is
 * done or destroyed, and m_entered pairs the two. Bound keys are looked up in eventFilter before a
 * child handles them, and in keyPressEvent for those that reach the window.
 */
#include "Window.h"

#include "ClassLibrary.h"
#include "ErrorClass.h"
#include "Help.h"

#include "platform/settings/INIClass.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFontMetrics>
#include <QBoxLayout>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace platform::ui {

namespace {

QKeyCombination combinationOf(const QKeyEvent *event)
{
    // Dropping other modifiers, such as the keypad's, lets a key match its binding wherever it is
    // pressed. Enter must be bound as Key_Return, since Key_Enter is never looked up.
    const auto modifiers = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    int key = event->key();
    if (key == Qt::Key_Enter)
        key = Qt::Key_Return; // the keypad's Enter is Enter too
    return QKeyCombination(modifiers, Qt::Key(key));
}

bool isTextEntry(const QWidget *widget)
{
    // The key may arrive at an inner widget, such as a spin box's line edit, so the parents are
    // searched up to the window.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w)
            || qobject_cast<const QAbstractSpinBox *>(w))
            return true;
        if (w->isWindow())
            break;
    }
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->isEditable();
    return false;
}

// Keys that an entry field needs for its own text: a bound key of that kind
// stays with the field unless it comes with Ctrl or Alt.
bool editsText(QKeyCombination key)
{
    if (key.keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    const int k = key.key();
    // A bound F5 therefore runs inside a field, while a bound Delete goes to the field first.
    return !(k == Qt::Key_Escape || (k >= Qt::Key_F1 && k <= Qt::Key_F35));
}

} // namespace

int titleWidth(const QString &title)
{
    // Title bars draw in bold; the room beside the text holds the icon and the buttons.
    constexpr int kTitleBarRoom = 160;
    QFont bold = QApplication::font();
    bold.setBold(true);
    // A title 240 pixels wide in bold gives 400.
    return QFontMetrics(bold).horizontalAdvance(title) + kTitleBarRoom;
}

// m_helpTopic copies the member because the parameter has been moved from by then, so
// m_procedureName must be declared before it.
Window::Window(QString procedureName, Services services, QWidget *parent)
    : QDialog(parent), m_procedureName(std::move(procedureName)), m_helpTopic(m_procedureName), m_services(std::move(services))
{
    setObjectName(m_procedureName);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    bindKey(QKeySequence(Qt::Key_F1), [this] { Help::open(m_helpTopic); });
}

Window::~Window()
{
    leave();
    m_navigation.reset();
}

int Window::run() { return exec(); }

void Window::bindKey(const QKeySequence &key, std::function<void()> action)
{
    if (!key.isEmpty())
        m_keys.insert(key[0], std::move(action));
}

bool Window::runBoundKey(const QKeyEvent *event)
{
    const auto it = m_keys.constFind(combinationOf(event));
    if (it == m_keys.constEnd())
        return false;
    const auto action = it.value(); // the action may rebind keys
    action();
    return true;
}

void Window::setResponse(Response response)
{
    if (m_services.response)
        *m_services.response = response;
}

void Window::closeWith(Response response)
{
    // The response is written first, because accept and reject end the dialog and let run return
    // to its caller.
    setResponse(response);
    if (response == Completed)
        accept();
    else
        reject();
}

void Window::showEvent(QShowEvent *event)
{
    if (!m_entered) {
        m_entered = true;
        if (m_services.errors)
            m_services.errors->setProcedureName(m_procedureName);
        // A window narrower than its title has the title cut by the window manager.
        setMinimumWidth(qMax(minimumWidth(), titleWidth(windowTitle())));
        if (m_services.settings)
            m_services.settings->fetchWindow(geometryKey(), this);
        if (m_services.tooltips)
            m_services.tooltips->addWindow(this);
        watchKeys();
        // Qt asks the filter installed last first, so filters that navigation adds to the children
        // here see a key before this window's own.
        if (m_services.navigation && !m_navigation)
            m_services.navigation(*this);
    }
    QDialog::showEvent(event);
}

void Window::watchKeys()
{
    for (QWidget *child : findChildren<QWidget *>())
        if (child->window() == this)
            child->installEventFilter(this);
}

bool Window::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        const auto *key = static_cast<QKeyEvent *>(event);
        const QKeyCombination combination = combinationOf(key);
        // A key left to a text field can still run its binding: if the field ignores it, Qt passes
        // it up to keyPressEvent, which does not ask isTextEntry.
        if (widget->window() == this && m_keys.contains(combination) && !(isTextEntry(widget) && editsText(combination)))
            return runBoundKey(key);
    }
    return QDialog::eventFilter(watched, event);
}

void Window::keyPressEvent(QKeyEvent *event)
{
    if (runBoundKey(event))
        return;
    QDialog::keyPressEvent(event);
}

void Window::done(int result)
{
    // Comes before QDialog::done hides the window, so the settings are updated from a window still
    // shown.
    leave();
    QDialog::done(result);
}

void Window::leave()
{
    if (!m_entered)
        return;
    // Clearing the flag makes the destructor's call after done return at once, so the procedure
    // name is popped once per entry.
    m_entered = false;
    if (m_services.settings)
        m_services.settings->updateWindow(geometryKey(), this);
    if (m_services.tooltips)
        m_services.tooltips->removeWindow(this);
    if (m_services.errors)
        m_services.errors->popProcedureName();
}

QLabel *addHeading(QBoxLayout *layout, const QString &text, QWidget *parent)
{
    auto *heading = new QLabel(text, parent);
    QFont font = heading->font();
    font.setBold(true);
    // A 10 point font becomes 12 points.
    font.setPointSizeF(font.pointSizeF() * 1.2);
    heading->setFont(font);
    layout->addWidget(heading);
    return heading;
}

} // namespace platform::ui
