#include "BusyNote.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace lusor1 {

BusyNote::BusyNote(const QString &text, QWidget *parent) : m_window(std::make_unique<QWidget>(parent, Qt::Dialog | Qt::FramelessWindowHint))
{
    m_window->setObjectName(QStringLiteral("BusyNote"));
    auto *layout = new QVBoxLayout(m_window.get());
    auto *label = new QLabel(text, m_window.get());
    label->setMargin(16);
    layout->addWidget(label);
    m_window->setWindowModality(Qt::ApplicationModal);
    m_window->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

BusyNote::~BusyNote()
{
    QApplication::restoreOverrideCursor();
    m_window->hide();
}

} // namespace lusor1
