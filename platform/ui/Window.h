#pragma once

#include <QDialog>
#include <QString>

class QBoxLayout;
class QLabel;

namespace platform::settings {
class INIClass;
}

namespace platform::ui {

class ErrorClass;
class XTooltipClass;

// The frame of every window procedure: registers its procedure name with the
// error manager, restores and saves its position in the settings file under
// that name, joins the tooltip manager and opens its help topic on F1.
class Window : public QDialog {
    Q_OBJECT
public:
    struct Services {
        settings::INIClass *settings = nullptr;
        ErrorClass *errors = nullptr;
        XTooltipClass *tooltips = nullptr;
    };

    Window(QString procedureName, Services services, QWidget *parent = nullptr);
    ~Window() override;

    const QString &procedureName() const { return m_procedureName; }
    // Runs the window modally and returns when it closes.
    int run();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void done(int result) override;

private:
    void leave();

    QString m_procedureName;
    Services m_services;
    bool m_entered = false;
};

// The bold caption at the top of a window, added to its layout.
QLabel *addHeading(QBoxLayout *layout, const QString &text, QWidget *parent);

} // namespace platform::ui
