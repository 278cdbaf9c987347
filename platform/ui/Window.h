#pragma once

#include <QDialog>
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QBoxLayout;
class QLabel;

namespace platform::settings {
class INIClass;
}

namespace platform::ui {

class ErrorClass;
class XTooltipClass;

// The runtime's request and response codes, passed between a browse and its forms.
enum Request : int { InsertRequest = 1, ChangeRequest = 2, DeleteRequest = 3, SelectRequest = 4, ViewRequest = 6 };
enum Response : int { Completed = 1, Cancelled = 2 };

class Window;

// The frame of every window procedure: registers its procedure name with the
// error manager, restores and saves its position in the settings file under
// that name, joins the tooltip manager, opens its help topic on F1, runs the
// keys bound to it and attaches the library's keyboard navigation once its
// controls are built.
class Window : public QDialog {
    Q_OBJECT
public:
    struct Services {
        settings::INIClass *settings = nullptr;
        ErrorClass *errors = nullptr;
        XTooltipClass *tooltips = nullptr;
        // The calling thread's response variable, set when the window closes with an answer.
        int *response = nullptr;
        // Makes Enter and the arrows move between the controls; run on the first show.
        std::function<void(Window &)> navigation;
    };

    Window(QString procedureName, Services services, QWidget *parent = nullptr);
    ~Window() override;

    const QString &procedureName() const { return m_procedureName; }
    // Runs the window modally and returns when it closes.
    int run();

    // F1 opens this topic; the procedure name unless set.
    void setHelpTopic(const QString &topic) { m_helpTopic = topic; }
    const QString &helpTopic() const { return m_helpTopic; }
    // The window's place and size are kept under this name; the procedure name
    // unless set, for one procedure that opens windows of different shapes.
    void setGeometryKey(const QString &key) { m_geometryKey = key; }
    const QString &geometryKey() const { return m_geometryKey.isEmpty() ? m_procedureName : m_geometryKey; }

    // A key of the window and what it does. Keys bound here reach the window
    // before a list takes them (it would start a search); an entry field keeps
    // the keys it edits with unless they come with Ctrl or Alt.
    void bindKey(const QKeySequence &key, std::function<void()> action);
    // Controls that keep Enter and the arrows for themselves (the keyboard navigation leaves them).
    void keepOwnKeys(QWidget *control) { m_ownKeys << control; }
    const QList<QPointer<QWidget>> &ownKeyControls() const { return m_ownKeys; }
    void setNavigation(std::unique_ptr<QObject> navigation) { m_navigation = std::move(navigation); }
    QObject *navigation() const { return m_navigation.get(); }

    // Closes the window with the answer in the caller's response variable.
    void closeWith(Response response);
    void setResponse(Response response);

    // Runs the key as the window would; false when no key of the window is bound to it.
    bool runBoundKey(const QKeyEvent *event);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;
    const Services &services() const { return m_services; }

private:
    void leave();
    void watchKeys();

    QString m_procedureName;
    QString m_helpTopic;
    QString m_geometryKey;
    Services m_services;
    bool m_entered = false;
    QHash<QKeyCombination, std::function<void()>> m_keys;
    QList<QPointer<QWidget>> m_ownKeys;
    std::unique_ptr<QObject> m_navigation;
};

// The least width at which a window shows its whole title.
int titleWidth(const QString &title);

// The bold caption at the top of a window, added to its layout.
QLabel *addHeading(QBoxLayout *layout, const QString &text, QWidget *parent);

} // namespace platform::ui
