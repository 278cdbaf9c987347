/*
 * Keeps stored procedures under upper-cased names and runs them on request. Registrars add the
 * definitions; call() finds one, lays the statement's arguments into parameter slots and runs the
 * body on them in a transaction. A name not found here goes to the fallback callbacks, if they
 * have been set.
 */
#include "Procedures.h"

namespace server {

using platform::sql::CallStatement;
using platform::sql::Database;
using platform::sql::SqlError;

qint64 ProcedureCall::integer(int i) const
{
    // Rounds where a plain integer conversion might cut: 2.7 gives 3.
    return decimal(i).rounded(0).units();
}

ProcedureRegistrar::ProcedureRegistrar(ProcedureDefinition definition)
{
    ProcedureRegistry::instance().add(std::move(definition));
}

ProcedureRegistry &ProcedureRegistry::instance()
{
    static ProcedureRegistry registry;
    return registry;
}

void ProcedureRegistry::add(ProcedureDefinition definition)
{
    // Taken before the move empties the definition. A second definition whose name differs only in
    // case replaces the first.
    const QString key = definition.name.toUpper();
    m_procedures.insert(key, std::move(definition));
}

const ProcedureDefinition *ProcedureRegistry::find(const QString &name) const
{
    auto it = m_procedures.constFind(name.toUpper());
    // Points into the hash, so an add() may invalidate it; a running body must not register
    // procedures.
    return it == m_procedures.constEnd() ? nullptr : &it.value();
}

void ProcedureRegistry::setFallback(FallbackExists exists, Fallback call, SeriesFallback series)
{
    m_fallbackExists = std::move(exists);
    m_fallback = std::move(call);
    m_seriesFallback = std::move(series);
}

platform::sql::SeriesResult ProcedureRegistry::callSeries(Database &db, const QString &name, const QList<QVariantList> &argumentLists)
{
    // The server's own procedures are called one by one.
    return find(name) || !m_seriesFallback ? platform::sql::SeriesResult{} : m_seriesFallback(db, name, argumentLists);
}

bool ProcedureRegistry::hasProcedure(Database &db, const QString &name)
{
    return find(name) || (m_fallbackExists && m_fallbackExists(db, name));
}

Rows ProcedureRegistry::call(Database &db, const CallStatement &statement)
{
    const ProcedureDefinition *definition = find(statement.name);
    if (!definition) {
        if (m_fallback) {
            // An empty optional falls through to the error below. The fallback runs outside the
            // transaction opened further down.
            if (auto rows = m_fallback(db, statement))
                return *rows;
        }
        throw SqlError(QStringLiteral("Could not find stored procedure '%1'.").arg(statement.name));
    }
    // One null slot per declared parameter, so whatever the statement omits reaches the body as
    // NULL.
    QVariantList arguments(definition->parameters.size());
    int position = 0;
    for (int i = 0; i < statement.args.size(); ++i) {
        int slot = position;
        // Gives an empty name past the end of argNames, making that argument positional.
        const QString named = statement.argNames.value(i);
        if (!named.isEmpty()) {
            slot = -1;
            for (int p = 0; p < definition->parameters.size(); ++p)
                if (definition->parameters[p].compare(named, Qt::CaseInsensitive) == 0)
                    slot = p;
            if (slot < 0)
                throw SqlError(QStringLiteral("@%1 is not a parameter for procedure %2.").arg(named, definition->name));
        } else {
            // Only unnamed arguments advance the position. With parameters A, B, C, the arguments
            // 1, @C = 3 fill slots 0 and 2, and B stays NULL.
            ++position;
        }
        // Only a positional argument can fail here: with two parameters, a third unnamed one gets
        // slot 2.
        if (slot >= arguments.size())
            throw SqlError(QStringLiteral("Procedure or function %1 has too many arguments specified.").arg(definition->name));
        arguments[slot] = statement.args[i];
    }
    ProcedureCall call(db, definition->name, arguments);
    // Opened after the arguments are placed, so a bad argument list fails before any transaction
    // starts.
    platform::sql::Transaction transaction(db);
    Rows rows = definition->body(call);
    // Reached only when the body returns; an exception from it skips the commit.
    transaction.commit();
    return rows;
}

Rows singleRow(const QStringList &columns, const QVariantList &values)
{
    Rows rows;
    rows.columns = columns;
    rows.rows << values;
    return rows;
}

} // namespace server
