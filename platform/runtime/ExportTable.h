#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace platform::runtime {

// What a procedure hands the person who opened it (a summary of what it
// found, a message), as against what it answers the program that called it
// (a status code, an id, a condition, a computed text). A procedure says
// which by what it returns; the host shows only this.
struct UserMessage {
    QString text;
};

// An exported procedure as the host sees it: its name, the texts it asks for
// (none for a window or report) and how to call it. The call answers the
// procedure's value, or the text of its UserMessage where tellsTheUser.
struct ExportedProcedure {
    QString name;
    QStringList parameters;
    std::function<QString(const QStringList &arguments)> call;
    bool tellsTheUser = false;
};

// The exports of one library, by their names; the host's menus open them by name.
class ExportTable {
public:
    explicit ExportTable(QString library) : m_library(std::move(library)) {}

    const QString &library() const { return m_library; }
    void add(const QString &name, std::function<void()> procedure);
    void add(const QString &name, QStringList parameters, std::function<QString(const QStringList &)> call);
    void add(const QString &name, QStringList parameters, std::function<UserMessage(const QStringList &)> call);
    const ExportedProcedure *find(const QString &name) const;
    QStringList names() const;

private:
    QString m_library;
    QList<ExportedProcedure> m_procedures;
};

// The export table of a library, by the library's name; filled as the library loads.
ExportTable &exportTableOf(const QString &library);

// Enters a procedure in its library's export table when the library loads:
// one static object beside each exported procedure.
struct ExportRegistrar {
    ExportRegistrar(const QString &library, const QString &name, std::function<void()> procedure);
    ExportRegistrar(const QString &library, const QString &name, QStringList parameters,
                    std::function<QString(const QStringList &)> call);
    ExportRegistrar(const QString &library, const QString &name, QStringList parameters,
                    std::function<UserMessage(const QStringList &)> call);
};

} // namespace platform::runtime
