#pragma once

#include "ProcedureMenu.h"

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

    // The status bar's text: the kind of database and where it is.
    static QString databaseText();

private:
    void open(const MenuEntry &entry);

    platform::ui::ErrorClass &m_errors;
};

} // namespace host
