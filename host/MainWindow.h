#pragma once

#include <QMainWindow>

namespace platform::ui {
class ErrorClass;
}

namespace host {

// The host's main window: menus that open every exported procedure by name.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(platform::ui::ErrorClass &errors, QWidget *parent = nullptr);

private:
    void open(const QString &procedure);

    platform::ui::ErrorClass &m_errors;
};

} // namespace host
