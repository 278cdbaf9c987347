/*
 * Turns Enter and the arrow keys pressed in a window's controls into focus moves. Init walks the
 * widget tree, picks the keys to take from each control by its kind and installs this object as
 * event filter. A key then runs from eventFilter through TakeEvent to takeKey, which moves the
 * focus itself or through PressKey. m_alerts holds the keys taken per control, and m_owner leads
 * from an inner widget to its control. Tab stops have to be listed before Init, which reads them
 * to decide where Tab itself is taken.
 */
#include "TabNavigator.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>

#include <algorithm>

namespace platform::ui {

namespace {

// The controls of a window in the order of their creation; the inner widgets
// of a control (a spin box's editor, a list's viewport) are not controls of
// their own, and child windows have their own navigators.
void collectControls(QWidget *parent, QList<QWidget *> &controls)
{
    for (QObject *child : parent->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget || widget->isWindow())
            continue;
        controls << widget;
        // A container such as a group box counts as OtherControl, so the walk goes on inside it;
        // it is listed too, but alertType gives it no keys. Stopping at real controls keeps a spin
        // box's line edit from being treated as an EntryControl that loses Up and Down.
        if (TabNavigatorClass::controlType(widget) == TabNavigatorClass::OtherControl)
            collectControls(widget, controls);
    }
}

struct QtKey {
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    QString text;
};

QtKey qtKeyOf(int code)
{
    switch (code) {
    case TabNavigatorClass::EnterKey:
        return {Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")};
    case TabNavigatorClass::ShiftEnterKey:
        return {Qt::Key_Return, Qt::ShiftModifier, QStringLiteral("\r")};
    case TabNavigatorClass::ShiftShiftKey:
        return {Qt::Key_Shift, Qt::ShiftModifier, {}};
    case TabNavigatorClass::LeftKey:
        return {Qt::Key_Left, Qt::NoModifier, {}};
    case TabNavigatorClass::UpKey:
        return {Qt::Key_Up, Qt::NoModifier, {}};
    case TabNavigatorClass::RightKey:
        return {Qt::Key_Right, Qt::NoModifier, {}};
    case TabNavigatorClass::DownKey:
        return {Qt::Key_Down, Qt::NoModifier, {}};
    default:
        // Key 0 tells PressKey to send nothing. The Tab codes need no entry, since PressKey turns
        // them into focus moves before it asks here.
        return {};
    }
}

} // namespace

TabNavigatorClass::TabNavigatorClass(QWidget *window) : m_window(window) {}

TabNavigatorClass::~TabNavigatorClass()
{
    for (const QPointer<QWidget> &widget : std::as_const(m_watched))
        if (widget)
            widget->removeEventFilter(this);
}

TabNavigatorClass::ControlType TabNavigatorClass::controlType(const QWidget *widget)
{
    if (qobject_cast<const QPlainTextEdit *>(widget))
        return TextControl;
    if (qobject_cast<const QTextEdit *>(widget))
        return SecondTextControl;
    if (qobject_cast<const QAbstractSpinBox *>(widget))
        return SpinControl;
    if (qobject_cast<const QLineEdit *>(widget))
        return EntryControl;
    if (auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->isEditable() ? ComboControl : DropListControl;
    if (qobject_cast<const QAbstractItemView *>(widget))
        return ListControl;
    // Radio buttons and check boxes derive from QAbstractButton, so they must be tested before it
    // or they would come out as ButtonControl.
    if (qobject_cast<const QRadioButton *>(widget))
        return RadioControl;
    if (qobject_cast<const QCheckBox *>(widget))
        return CheckControl;
    if (qobject_cast<const QAbstractButton *>(widget))
        return ButtonControl;
    return OtherControl;
}

int TabNavigatorClass::keyCode(const QEvent *event)
{
    if (!event || event->type() != QEvent::KeyPress)
        return 0;
    const auto *key = static_cast<const QKeyEvent *>(event);
    // The keypad's Enter carries KeypadModifier, which would otherwise make it neither plain nor
    // shift. Other modifiers stay in, so Ctrl+Enter gives 0.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool plain = modifiers == Qt::NoModifier;
    const bool shift = modifiers == Qt::ShiftModifier;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return plain ? EnterKey : shift ? ShiftEnterKey : 0;
    case Qt::Key_Tab:
        return plain ? TabKey : shift ? ShiftTabKey : 0;
    case Qt::Key_Backtab:
        return plain || shift ? ShiftTabKey : 0;
    case Qt::Key_Left:
        return plain ? LeftKey : 0;
    case Qt::Key_Up:
        return plain ? UpKey : 0;
    case Qt::Key_Right:
        return plain ? RightKey : 0;
    case Qt::Key_Down:
        return plain ? DownKey : 0;
    case Qt::Key_Shift:
        return shift ? ShiftShiftKey : 0;
    default:
        return 0;
    }
}

void TabNavigatorClass::ExcludeControl(QWidget *control)
{
    if (!control)
        return;
    // Inserting at the lower bound keeps the list sorted by pointer, which the binary search in
    // isExcluded relies on; a control excluded twice is stored once.
    const auto at = std::lower_bound(EXCLUDEDCONTROL.begin(), EXCLUDEDCONTROL.end(), control);
    if (at == EXCLUDEDCONTROL.end() || *at != control)
        EXCLUDEDCONTROL.insert(at, control);
}

bool TabNavigatorClass::isExcluded(QWidget *control) const
{
    return std::binary_search(EXCLUDEDCONTROL.begin(), EXCLUDEDCONTROL.end(), control);
}

void TabNavigatorClass::Init(int flag)
{
    if (m_window) {
        QList<QWidget *> controls;
        collectControls(m_window, controls);
        for (QWidget *control : std::as_const(controls))
            if (!isExcluded(control))
                alertType(control, controlType(control), flag);
        // Tab and Shift+Tab are taken only where a stop names the control: for a stop from A to B,
        // A gets TabKey and B gets ShiftTabKey.
        for (const TabStop &stop : std::as_const(NEXTTABSTOPCONTROLQ)) {
            if (stop.CT)
                alert(stop.CT, TabKey);
            if (stop.NEXTCT)
                alert(stop.NEXTCT, ShiftTabKey);
        }
    }
    INITED = true;
}

// Keys left out here still reach the control: an entry keeps Left and Right for its cursor, a list
// Up and Down for its rows, a text control its arrows, and a button Enter. With flag 0 a list
// gives up Enter, Left and Right; with flag 1 it gives up Enter alone.
void TabNavigatorClass::alertType(QWidget *control, ControlType type, int flag)
{
    QList<int> keys;
    switch (type) {
    case TextControl:
    case SecondTextControl:
    case SpinControl:
    case ComboControl:
    case DropComboControl:
    case RadioControl:
        keys = {EnterKey};
        break;
    case EntryControl:
        keys = {DownKey, EnterKey, UpKey};
        break;
    case ListControl:
    case DropListControl:
        keys = {EnterKey};
        if (!flag)
            keys << RightKey << LeftKey;
        break;
    case ButtonControl:
        keys = {UpKey, DownKey, RightKey, LeftKey};
        break;
    case CheckControl:
        keys = {EnterKey, UpKey, DownKey, RightKey, LeftKey};
        break;
    case OtherControl:
        break;
    }
    for (int key : std::as_const(keys))
        alert(control, key);
}

void TabNavigatorClass::alert(QWidget *control, int key)
{
    QList<int> &keys = m_alerts[control];
    if (!keys.contains(key))
        keys << key;
    watch(control);
}

void TabNavigatorClass::watch(QWidget *control)
{
    // alert calls this once per key, so a control that already owns itself is done.
    if (m_owner.value(control) == control)
        return;
    // Keys of a compound control may arrive at one of its inner widgets.
    QList<QWidget *> widgets{control};
    widgets += control->findChildren<QWidget *>();
    for (QWidget *widget : std::as_const(widgets)) {
        // An inner widget that already has an owner keeps it. The control itself is exempt, so it
        // becomes its own owner even when an enclosing control registered it earlier.
        if (widget != control && (widget->isWindow() || m_owner.contains(widget)))
            continue;
        m_owner.insert(widget, control);
        widget->installEventFilter(this);
        m_watched << widget;
    }
}

QWidget *TabNavigatorClass::controlOf(QObject *object) const
{
    // Climbing the parents lets an inner widget created after watch ran still lead to its control.
    for (QObject *o = object; o; o = o->parent())
        if (QWidget *control = m_owner.value(o))
            return control;
    return nullptr;
}

bool TabNavigatorClass::eventFilter(QObject *watched, QEvent *event)
{
    return TakeEvent(watched, event) != 0;
}

int TabNavigatorClass::TakeEvent(QObject *watched, QEvent *event)
{
    if (!INITED)
        return 0;
    QWidget *control = m_owner.value(watched);
    const int key = keyCode(event);
    if (!control || !key || !m_alerts.value(control).contains(key))
        return 0;
    return takeKey(control, key);
}

int TabNavigatorClass::takeKey(QWidget *control, int key)
{
    // Tested here as well as in Init, so that a control excluded later, or named in a tab stop,
    // keeps its keys.
    if (isExcluded(control))
        return 0;
    switch (key) {
    case EnterKey: {
        const ControlType type = controlType(control);
        if (type == TextControl || type == SecondTextControl) {
            // Enter is replaced by Shift+Enter, which is not among the alerted keys, so the filter
            // lets it through to the editor. Plain Enter would be taken again and come back here
            // without end.
            PressKey(ShiftEnterKey);
            PressKey(ShiftShiftKey);
        } else {
            // With a tab stop from entry A to B, Enter in A makes PressKey find TabKey alerted on
            // A and call takeKey(A, TabKey), which focuses B. Without the stop, PressKey goes on
            // to moveFocus.
            PressKey(TabKey);
        }
        return 1;
    }
    case DownKey:
    case RightKey:
        PressKey(TabKey);
        return 1;
    case UpKey:
    case LeftKey:
        PressKey(ShiftTabKey);
        return 1;
    case TabKey:
        for (const TabStop &stop : std::as_const(NEXTTABSTOPCONTROLQ))
            if (stop.CT == control && stop.NEXTCT) {
                stop.NEXTCT->setFocus(Qt::TabFocusReason);
                return 1;
            }
        moveFocus(true);
        return 1;
    case ShiftTabKey:
        for (const TabStop &stop : std::as_const(NEXTTABSTOPCONTROLQ))
            if (stop.NEXTCT == control && stop.CT) {
                stop.CT->setFocus(Qt::BacktabFocusReason);
                return 1;
            }
        moveFocus(false);
        return 1;
    default:
        return 0;
    }
}

QWidget *TabNavigatorClass::focusWidget() const
{
    return m_window ? m_window->window()->focusWidget() : nullptr;
}

void TabNavigatorClass::PressKey(int key)
{
    // Handling the press may delete the widget; the QPointer is then null and no release is sent.
    QPointer<QWidget> focus = focusWidget();
    if (key == TabKey || key == ShiftTabKey) {
        // Tab goes the way the focused control's own alert sends it, else
        // along the window's focus chain: the control's own Tab handling (a
        // table moving between its cells) must not see it.
        QWidget *control = controlOf(focus);
        if (INITED && control && m_alerts.value(control).contains(key) && takeKey(control, key))
            return;
        moveFocus(key == TabKey);
        return;
    }
    const QtKey qtKey = qtKeyOf(key);
    if (!qtKey.key || !focus)
        return;
    QKeyEvent press(QEvent::KeyPress, qtKey.key, qtKey.modifiers, qtKey.text);
    QCoreApplication::sendEvent(focus.data(), &press);
    if (focus) {
        QKeyEvent release(QEvent::KeyRelease, qtKey.key, qtKey.modifiers, qtKey.text);
        QCoreApplication::sendEvent(focus.data(), &release);
    }
}

void TabNavigatorClass::moveFocus(bool forward)
{
    if (!m_window)
        return;
    // The window itself moves the focus along its chain as Tab on it does.
    QKeyEvent tab(QEvent::KeyPress, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                  forward ? Qt::NoModifier : Qt::ShiftModifier);
    // Sent to the top-level window and not to the focused control, so the filters on the controls
    // do not see this Tab and cannot take it again.
    QCoreApplication::sendEvent(m_window->window(), &tab);
}

} // namespace platform::ui
