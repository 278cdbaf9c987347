/*
 * Collects exported procedures in one table per library and finds them by name. Registrar
 * constructors pass their arguments to exportTableOf, which creates a table on first request, and
 * then to one of the add overloads. Each overload ends in the same call signature, so whoever uses
 * find can invoke all procedures alike.
 */
#include "ExportTable.h"

namespace platform::runtime {

void ExportTable::add(const QString &name, std::function<void()> procedure)
{
    // Adapts a procedure without arguments or result: whatever is passed is ignored and the answer
    // is a null string.
    add(name, {}, [procedure = std::move(procedure)](const QStringList &) {
        procedure();
        return QString();
    });
}

void ExportTable::add(const QString &name, QStringList parameters, std::function<QString(const QStringList &)> call)
{
    m_procedures.append({name, std::move(parameters), std::move(call)});
}

void ExportTable::add(const QString &name, QStringList parameters, std::function<UserMessage(const QStringList &)> call)
{
    // Unwraps the message to plain text; the trailing true sets tellsTheUser, which keeps the
    // distinction that the return type made until here.
    m_procedures.append({name, std::move(parameters), [call = std::move(call)](const QStringList &arguments) { return call(arguments).text; }, true});
}

// The pointer leads into the list, so a later add can invalidate it. With duplicate names the one
// added first is found.
const ExportedProcedure *ExportTable::find(const QString &name) const
{
    for (const ExportedProcedure &procedure : m_procedures)
        if (procedure.name.compare(name, Qt::CaseInsensitive) == 0)
            return &procedure;
    return nullptr;
}

QStringList ExportTable::names() const
{
    QStringList list;
    for (const ExportedProcedure &procedure : m_procedures)
        list << procedure.name;
    return list;
}

ExportTable &exportTableOf(const QString &library)
{
    // Being local, the list is constructed on the first call, whichever source file's static
    // objects run first. It holds pointers so that references already handed out stay valid when
    // it grows.
    static QList<ExportTable *> tables;
    for (ExportTable *table : tables)
        if (table->library() == library)
            return *table;
    tables.append(new ExportTable(library)); // lives as long as the program
    return *tables.last();
}

ExportRegistrar::ExportRegistrar(const QString &library, const QString &name, std::function<void()> procedure)
{
    exportTableOf(library).add(name, std::move(procedure));
}

ExportRegistrar::ExportRegistrar(const QString &library, const QString &name, QStringList parameters,
                                 std::function<QString(const QStringList &)> call)
{
    exportTableOf(library).add(name, std::move(parameters), std::move(call));
}

ExportRegistrar::ExportRegistrar(const QString &library, const QString &name, QStringList parameters,
                                 std::function<UserMessage(const QStringList &)> call)
{
    exportTableOf(library).add(name, std::move(parameters), std::move(call));
}

} // namespace platform::runtime
