#pragma once

#include "PgFunction.h"
#include "ProcedureLanguage.h"

#include "platform/sql/Database.h"

#include <QSqlQuery>

namespace server::posting {

class KeptStatement;

// A parsed procedure as one connection runs it: each statement is prepared on
// its first run and kept, and what its result columns assign is worked out then.
struct PreparedProcedure {
    explicit PreparedProcedure(std::shared_ptr<const Procedure> parsed);
    ~PreparedProcedure();
    PreparedProcedure(PreparedProcedure &&) noexcept;
    PreparedProcedure &operator=(PreparedProcedure &&) noexcept;
    std::shared_ptr<const Procedure> procedure;
    std::vector<std::optional<QVector<int>>> columnVariables; // per statement index: variable per column, -1 none
    std::vector<std::unique_ptr<KeptStatement>> queries;       // per statement index, once prepared
    std::unique_ptr<PgFunctionCall> pgFunction;                // PostgreSQL: the procedure's function, when it has one
    enum class Use : char { Unread, BoundOnly, Read };
    std::vector<Use> uses;                                     // per variable: how the statements read it
    QStringList heldRoles; // on a server, those its check held it to besides the runner: a procedure it calls is held to them too
};

class ProcedureRunner {
public:
    static constexpr int kMaxNesting = 32;

    // Runs the procedure with the arguments by position (or by "@name" where
    // names are given) under a savepoint of its own: a failing statement
    // leaves nothing behind. Answers the rows of the last SELECT that assigned
    // no variable and returned rows. Throws SqlError with the driver's text.
    static platform::sql::Rows run(platform::sql::Database &db, PreparedProcedure &procedure, const QVariantList &arguments,
                                   const QStringList &argumentNames = {});

    // On SQLite, inside a unit of work: a series of calls under one savepoint
    // instead of one each, since a savepoint costs a copy of every page a call
    // first writes under it. Where a call fails or takes its changes back, the
    // series goes back to its start, the calls before it run again each under
    // its own savepoint, and the series stops there (Database::callSeries):
    // a caller keeps its series short where calls may be refused. Elsewhere
    // no series (done -1).
    static platform::sql::SeriesResult runSeries(platform::sql::Database &db, PreparedProcedure &procedure,
                                                 const QList<QVariantList> &argumentLists);

    // Prepares every statement and runs none; throws ProcedureError with the
    // line of the first that does not prepare and the driver's text. Calls must
    // name procedures that exist (or the procedure itself).
    static void prepareAll(platform::sql::Database &db, const Procedure &procedure);
};

} // namespace server::posting
