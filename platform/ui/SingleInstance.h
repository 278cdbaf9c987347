#pragma once

#include <QtGlobal>

class QWidget;

namespace platform::ui {

// A window of which only one may be open. The procedure keeps the number of
// its open instance in a variable of its library (0 when none) and builds one
// of these first: when another instance is open, that window is restored if
// minimised, raised and made active, and the procedure returns at once.
//
// The number stands where the runtime kept the thread of the open window:
// windows share the GUI thread here, so each opening gets a number of its own.
class SingleInstance {
public:
    // alwaysOpen: this opening does not hand over (a selection request); it
    // takes the variable only when no other instance holds it.
    explicit SingleInstance(qint64 &openInstance, bool alwaysOpen = false);
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // True when another instance was open and has been brought to the front.
    bool handedOver() const { return m_handedOver; }
    // This opening's number (0 after a hand-over).
    qint64 number() const { return m_number; }
    // The window that later openings bring to the front.
    void setWindow(QWidget *window);

    // Restores a minimised window, raises it and makes it the active window;
    // queued to the window's thread when called from another one.
    static void bringToFront(QWidget *window);

private:
    qint64 &m_openInstance;
    qint64 m_number = 0;
    bool m_handedOver = false;
};

} // namespace platform::ui
