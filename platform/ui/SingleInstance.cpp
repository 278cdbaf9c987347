/*
 * Keeps a process-wide table of open instances by number, guarded by one lock, so that a second
 * opening can find the first one's window and raise it instead of building its own. The
 * constructor either hands over or registers a fresh number; setWindow gives that number its
 * window, and the destructor takes the number out and clears the caller's variable if it still
 * holds it.
 */
#include "SingleInstance.h"

#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <atomic>

namespace platform::ui {

namespace {

// The open instances by number; an entry without a window is still being built.
QMutex g_lock;
QHash<qint64, QPointer<QWidget>> &openInstances()
{
    static QHash<qint64, QPointer<QWidget>> instances;
    return instances;
}

std::atomic<qint64> g_nextNumber{1};

} // namespace

SingleInstance::SingleInstance(qint64 &openInstance, bool alwaysOpen) : m_openInstance(openInstance)
{
    QPointer<QWidget> openWindow;
    {
        QMutexLocker locker(&g_lock);
        // A number no instance answers to any more (its window is gone) holds nothing.
        const bool held = m_openInstance != 0 && openInstances().contains(m_openInstance);
        if (held && !alwaysOpen) {
            // An instance still without a window is handed over to as well; openWindow is then
            // null and nothing is raised.
            m_handedOver = true;
            openWindow = openInstances().value(m_openInstance);
        } else {
            m_number = g_nextNumber++;
            openInstances().insert(m_number, nullptr);
            if (!held)
                m_openInstance = m_number;
        }
    }
    if (openWindow)
        bringToFront(openWindow);
}

SingleInstance::~SingleInstance()
{
    if (m_handedOver)
        return;
    QMutexLocker locker(&g_lock);
    openInstances().remove(m_number);
    // An alwaysOpen instance built while another held the variable has a different number and
    // leaves it alone.
    if (m_openInstance == m_number)
        m_openInstance = 0;
}

void SingleInstance::setWindow(QWidget *window)
{
    if (m_handedOver)
        return;
    QMutexLocker locker(&g_lock);
    openInstances().insert(m_number, window);
}

void SingleInstance::bringToFront(QWidget *window)
{
    if (!window)
        return;
    QPointer<QWidget> target(window);
    auto raise = [target] {
        if (!target)
            return;
        if (target->isMinimized())
            target->setWindowState((target->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        target->show();
        target->raise();
        target->activateWindow();
    };
    if (QThread::currentThread() == window->thread())
        raise();
    else
        QMetaObject::invokeMethod(window, raise, Qt::QueuedConnection);
}

} // namespace platform::ui
