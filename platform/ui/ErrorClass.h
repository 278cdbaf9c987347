#pragma once

#include <QString>
#include <QStringList>

namespace platform::ui {

// What the last error of a thread was.
class ErrorStatusClass {
public:
    int lastMessageId() const { return m_lastId; }
    const QString &lastText() const { return m_lastText; }
    void record(int id, const QString &text)
    {
        m_lastId = id;
        m_lastText = text;
    }

private:
    int m_lastId = 0;
    QString m_lastText;
};

// The error manager: knows which procedure is running and shows the class
// library's numbered messages.
class ErrorClass {
public:
    enum Message : int {
        ProcedureNotDefined = 27,
        FileAccessError = 90,
    };

    virtual ~ErrorClass() = default;

    void init(ErrorStatusClass *status) { m_status = status; }
    ErrorStatusClass *status() const { return m_status; }

    // A window registers its name when it opens and drops it when it closes.
    void setProcedureName(const QString &name);
    void popProcedureName();
    QString procedureName() const { return m_procedures.isEmpty() ? QString() : m_procedures.last(); }

    QString messageText(int id, const QString &parameter) const;
    // Shows the message (a warning) and records it in the status object.
    virtual void throwMessage(int id, const QString &parameter);
    // A file-access object reporting a failed operation; recorded, not shown.
    void recordFileError(const QString &object, const QString &driverText);

private:
    ErrorStatusClass *m_status = nullptr;
    QStringList m_procedures;
};

} // namespace platform::ui
