#include "Window.h"

#include "ClassLibrary.h"
#include "ErrorClass.h"
#include "Help.h"

#include "platform/settings/INIClass.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>

namespace platform::ui {

Window::Window(QString procedureName, Services services, QWidget *parent)
    : QDialog(parent), m_procedureName(std::move(procedureName)), m_services(services)
{
    setObjectName(m_procedureName);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

Window::~Window() { leave(); }

int Window::run() { return exec(); }

void Window::showEvent(QShowEvent *event)
{
    if (!m_entered) {
        m_entered = true;
        if (m_services.errors)
            m_services.errors->setProcedureName(m_procedureName);
        if (m_services.settings)
            m_services.settings->fetchWindow(m_procedureName, this);
        if (m_services.tooltips)
            m_services.tooltips->addWindow(this);
    }
    QDialog::showEvent(event);
}

void Window::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        Help::open(m_procedureName);
        return;
    }
    QDialog::keyPressEvent(event);
}

void Window::done(int result)
{
    leave();
    QDialog::done(result);
}

void Window::leave()
{
    if (!m_entered)
        return;
    m_entered = false;
    if (m_services.settings)
        m_services.settings->updateWindow(m_procedureName, this);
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
    font.setPointSizeF(font.pointSizeF() * 1.2);
    heading->setFont(font);
    layout->addWidget(heading);
    return heading;
}

} // namespace platform::ui
