/*
 * Shows an application-modal window and the wait cursor for as long as the object lives, painting
 * by hand because the caller's blocking work keeps the event loop from running.
 */
#include "BusyNote.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace lusor1 {

BusyNote::BusyNote(const QString &text, QWidget *parent, const QString &title)
    : m_window(std::make_unique<QWidget>(parent, title.isEmpty() ? Qt::Dialog | Qt::FramelessWindowHint : Qt::Dialog))
{
    m_window->setWindowTitle(title);
    m_window->setObjectName(QStringLiteral("BusyNote"));
    auto *layout = new QVBoxLayout(m_window.get());
    m_label = new QLabel(text, m_window.get());
    m_label->setMargin(16);
    layout->addWidget(m_label);
    m_window->setWindowModality(Qt::ApplicationModal);
    m_window->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Paints the note now; key presses and clicks stay queued, so they cannot start another action
    // here.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void BusyNote::setText(const QString &title, const QString &text)
{
    m_window->setWindowTitle(title);
    m_label->setText(text);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

BusyNote::~BusyNote()
{
    // Pairs with setOverrideCursor in the constructor, as Qt keeps these cursors on a stack.
    QApplication::restoreOverrideCursor();
    m_window->hide();
}

} // namespace lusor1
