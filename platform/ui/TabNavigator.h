#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

class QEvent;

namespace platform::ui {

// Lets the user move between the controls of an entry window with Enter and
// the arrow keys as with Tab and Shift+Tab. A window constructs one with
// itself, excludes the controls that keep their own keys, and calls Init(0)
// once its controls are built; from then on the object filters the key events
// of those controls itself.
class TabNavigatorClass : public QObject {
public:
    // The runtime's control kinds; each gets its own set of keys.
    enum ControlType {
        OtherControl = 0,
        EntryControl = 8,
        ButtonControl = 9,
        CheckControl = 12,
        ListControl = 14,
        ComboControl = 15,
        SpinControl = 16,
        TextControl = 17,
        RadioControl = 21,
        DropListControl = 33,
        DropComboControl = 34,
        SecondTextControl = 40,
    };

    // The runtime's key codes.
    enum KeyCode {
        TabKey = 9,
        EnterKey = 13,
        LeftKey = 37,
        UpKey = 38,
        RightKey = 39,
        DownKey = 40,
        ShiftTabKey = 265,
        ShiftEnterKey = 269,
        ShiftShiftKey = 272,
    };

    struct TabStop {
        QWidget *CT = nullptr;     // from this control Tab goes to NEXTCT
        QWidget *NEXTCT = nullptr; // and from this one Shift+Tab goes back to CT
    };

    explicit TabNavigatorClass(QWidget *window);
    ~TabNavigatorClass() override;
    TabNavigatorClass(const TabNavigatorClass &) = delete;
    TabNavigatorClass &operator=(const TabNavigatorClass &) = delete;

    void ExcludeControl(QWidget *control);
    // flag set: lists and drop lists keep Left and Right for themselves.
    virtual void Init(int flag);
    // 1 when the event was a key this object turned into a focus move (the
    // event then goes no further), else 0.
    virtual int TakeEvent(QObject *watched, QEvent *event);
    void PressKey(int key);

    static ControlType controlType(const QWidget *widget);
    // The runtime's code of a key event; 0 for a key the runtime has no code for here.
    static int keyCode(const QEvent *event);

    QList<QWidget *> EXCLUDEDCONTROL;        // kept sorted
    QList<TabStop> NEXTTABSTOPCONTROLQ;      // filled by the window before Init
    bool INITED = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isExcluded(QWidget *control) const;
    void alert(QWidget *control, int key);
    void alertType(QWidget *control, ControlType type, int flag);
    void watch(QWidget *control);
    QWidget *controlOf(QObject *object) const;
    int takeKey(QWidget *control, int key);
    void moveFocus(bool forward);
    QWidget *focusWidget() const;

    QPointer<QWidget> m_window;
    QHash<QWidget *, QList<int>> m_alerts;     // the keys alerted on each control
    QHash<QObject *, QWidget *> m_owner;       // a watched widget and the control it belongs to
    QList<QPointer<QWidget>> m_watched;
};

} // namespace platform::ui
