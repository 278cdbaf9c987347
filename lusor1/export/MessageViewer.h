#pragma once

#include "platform/ui/Window.h"

#include <QList>
#include <QString>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace lusor1 {

// The server's messages to the signed-in user (KOMUNIKAT rows of one
// context) in one window design with three uses: the document check of a
// transaction, the posting-schema check, and the validation of a budget
// report before its XML export.
enum class MessageViewerKind { Diagnostics, SchemaCheck, BudgetExport };

struct ServerMessageRow {
    qint64 id = 0;
    QString severity; // TEKST6
    QString text1;
    QString text2;
};

// What the viewer reads and decides, without widgets.
class MessageViewerLogic {
public:
    enum Severity { Error, Warning, Information };

    MessageViewerLogic(MessageViewerKind kind, const QString &context);

    MessageViewerKind kind() const { return m_kind; }
    const QString &context() const { return m_context; }

    // Counts the user's messages of the context per severity, once: a count
    // that fails shows the driver's text as a warning and stays 0.
    void countMessages();
    int count(Severity severity) const { return m_counts[severity]; }
    // "Błędy 2", "Ostrzeżenia 0", "Informacje 1".
    QString caption(Severity severity) const;

    // The rows of the severities shown, in the viewer's order; none when every
    // severity is hidden, and never a row of another user, context or
    // severity text. Throws SqlError.
    QList<ServerMessageRow> rows(bool errors, bool warnings, bool information) const;

    // "Wykonaj eksport": 1 goes on with the export at once when the check
    // found no error, else the user's answer to the question.
    int exportAnswer() const;

    // 1 error, 3 warning, 2 information, 0 any other text.
    static int iconOf(const QString &severity);
    static QString severityText(Severity severity);

private:
    MessageViewerKind m_kind;
    QString m_context;
    int m_counts[3] = {0, 0, 0};
};

class MessageViewer : public platform::ui::Window {
    Q_OBJECT
public:
    MessageViewer(MessageViewerLogic &logic, Services services, QWidget *parent = nullptr);

    MessageViewerLogic &logic() { return m_logic; }
    QCheckBox *severityBox(MessageViewerLogic::Severity severity) const { return m_boxes[severity]; }
    QTableWidget *list() const { return m_list; }
    QPushButton *actionButton() const { return m_action; }
    QPushButton *closeButton() const { return m_close; }
    // 1 when the budget export is to go on; 0 from the start and after "Zamknij".
    int result() const { return m_result; }

    void reload();
    void actionClicked();
    void closeClicked();

private:
    MessageViewerLogic &m_logic;
    QCheckBox *m_boxes[3] = {};
    QTableWidget *m_list = nullptr;
    QPushButton *m_action = nullptr;
    QPushButton *m_close = nullptr;
    int m_result = 0;
};

// Opens the viewer of that kind on the context and returns when it closes;
// the answer is the budget export's go-on result (0 for the other kinds).
int showServerMessages(MessageViewerKind kind, const QString &context);

// Tests see the opening instead of a window; an empty handler restores the window.
using ServerMessagesHandler = std::function<int(MessageViewerKind kind, const QString &context)>;
void setServerMessagesHandler(ServerMessagesHandler handler);

// The document check's messages ("LUSOR" from the import window); "Drukuj" prints them.
void LOGDIAGNOSTYKI(const QString &context);
// The schema check's messages ("LUSOR_SCHEMAT"); no print.
void LOGSPRSCHEMAT(const QString &context);
// The budget report's validation ("SprBtXML"): 1 when the XML export is to go on.
int WALEKSPORTXMLSPRBUDZET();

} // namespace lusor1
