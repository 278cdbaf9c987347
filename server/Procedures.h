#pragma once

#include "platform/sql/Database.h"
#include "platform/text/Decimal.h"

#include <functional>

namespace server {

using platform::sql::Rows;

// One call of a stored procedure: its arguments by position (named ones placed
// by their parameter name), read as the procedure needs them.
class ProcedureCall {
public:
    ProcedureCall(platform::sql::Database &db, QString name, QVariantList arguments)
        : m_db(db), m_name(std::move(name)), m_arguments(std::move(arguments))
    {
    }
    platform::sql::Database &db() { return m_db; }
    const QString &name() const { return m_name; }
    int argumentCount() const { return int(m_arguments.size()); }
    QVariant value(int i) const { return m_arguments.value(i); }
    bool isNull(int i) const { return value(i).isNull(); }
    qint64 integer(int i) const;
    QString text(int i) const { return value(i).toString(); }
    platform::text::Decimal decimal(int i) const { return platform::text::Decimal::fromVariant(value(i)); }

private:
    platform::sql::Database &m_db;
    QString m_name;
    QVariantList m_arguments;
};

struct ProcedureDefinition {
    QString name;
    QStringList parameters; // names without "@"; missing trailing arguments are NULL
    std::function<Rows(ProcedureCall &)> body;
};

struct ProcedureRegistrar {
    explicit ProcedureRegistrar(ProcedureDefinition definition);
};

// The server's stored procedures by name (any case). A call runs in its own
// transaction, a savepoint inside an open one: a failure leaves nothing behind.
class ProcedureRegistry : public platform::sql::ProcedureResolver {
public:
    static ProcedureRegistry &instance();

    void add(ProcedureDefinition definition);
    const ProcedureDefinition *find(const QString &name) const;

    // Procedures not known by name here, such as generated ones, are looked up through this.
    using Fallback = std::function<std::optional<Rows>(platform::sql::Database &, const platform::sql::CallStatement &)>;
    using FallbackExists = std::function<bool(platform::sql::Database &, const QString &)>;
    using SeriesFallback = std::function<platform::sql::SeriesResult(platform::sql::Database &, const QString &, const QList<QVariantList> &)>;
    void setFallback(FallbackExists exists, Fallback call, SeriesFallback series = {});

    bool hasProcedure(platform::sql::Database &db, const QString &name) override;
    Rows call(platform::sql::Database &db, const platform::sql::CallStatement &call) override;
    platform::sql::SeriesResult callSeries(platform::sql::Database &db, const QString &name, const QList<QVariantList> &argumentLists) override;

private:
    QHash<QString, ProcedureDefinition> m_procedures;
    FallbackExists m_fallbackExists;
    Fallback m_fallback;
    SeriesFallback m_seriesFallback;
};

// Rows with the given columns, for procedures that answer with one row.
Rows singleRow(const QStringList &columns, const QVariantList &values);

// The four import views of a data source made anew as its row stands: for a
// source whose kind has them; none for a source that no longer exists. On
// PostgreSQL the owner of the program's tables makes them.
void refreshImportViews(platform::sql::Database &db, qint64 source);

} // namespace server
