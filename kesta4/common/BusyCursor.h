#pragma once

#include <QCoreApplication>
#include <QGuiApplication>

namespace kesta4 {

// The wait cursor while the object lives; nothing without a GUI application.
class BusyCursor {
public:
    BusyCursor() : m_set(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
    {
        if (m_set)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyCursor()
    {
        if (m_set)
            QGuiApplication::restoreOverrideCursor();
    }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    bool m_set;
};

} // namespace kesta4
