#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace platform::ui {

// The fuzzy matcher of the class library; the options are kept for those who set them.
class FuzzyClass {
public:
    void init() { m_initialised = true; }
    void kill() { m_initialised = false; }
    void setOption(int option, int value)
    {
        if (option == 1)
            m_option1 = value;
        else if (option == 2)
            m_option2 = value;
    }
    bool isInitialised() const { return m_initialised; }
    int option(int n) const { return n == 1 ? m_option1 : m_option2; }

private:
    bool m_initialised = false;
    int m_option1 = 0;
    int m_option2 = 0;
};

// The tooltip manager every window joins while it is open; Qt shows the tooltips.
class XTooltipClass {
public:
    void init(int mode, const QString &helpText, int option)
    {
        m_mode = mode;
        m_helpText = helpText;
        m_option = option;
        m_initialised = true;
    }
    void kill()
    {
        m_windows.clear();
        m_initialised = false;
    }
    void addWindow(QWidget *window) { m_windows << window; }
    void removeWindow(QWidget *window) { m_windows.removeAll(window); }
    bool isInitialised() const { return m_initialised; }
    int mode() const { return m_mode; }
    const QString &helpText() const { return m_helpText; }
    int option() const { return m_option; }
    qsizetype windowCount() const { return m_windows.size(); }

private:
    bool m_initialised = false;
    int m_mode = 0;
    QString m_helpText;
    int m_option = 0;
    QList<QPointer<QWidget>> m_windows;
};

} // namespace platform::ui
