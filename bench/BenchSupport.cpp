#include "BenchSupport.h"

#include "platform/sql/Database.h"
#include "platform/sql/SqlError.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace bench {

PrintedDialogs::PrintedDialogs(int answer) : m_answer(answer) { platform::ui::Dialogs::setInstance(this); }

PrintedDialogs::~PrintedDialogs() { platform::ui::Dialogs::setInstance(nullptr); }

int PrintedDialogs::message(const platform::ui::MessageRequest &request)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(request.caption), qPrintable(request.text));
    return m_answer;
}

bool onPrivateDatabase(const QString &prefix, const std::function<void(const QString &location)> &run)
{
    QString server = qEnvironmentVariable("ZQ_BENCH_PG");
    if (server.isEmpty())
        server = qEnvironmentVariable("ZQ_TEST_PG");
    if (server.isEmpty())
        return false;
    const QString name = QStringLiteral("%1_%2").arg(prefix).arg(QCoreApplication::applicationPid());
    auto admin = platform::sql::Database::connect(server);
    admin->exec(QStringLiteral("CREATE DATABASE %1").arg(name));
    try {
        run(admin->info().withDatabase(name).toUrl());
    } catch (const platform::sql::SqlError &e) {
        std::printf("PostgreSQL: %s\n", qPrintable(e.text()));
    }
    admin->exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    return true;
}

void onBothEngines(const QString &name, const std::function<void(const QString &location)> &run)
{
    {
        QTemporaryDir dir;
        run(dir.filePath(QStringLiteral("bench.sqlite")));
    }
    if (!onPrivateDatabase(QStringLiteral("zq_bench_") + name, run))
        std::printf("PostgreSQL: not run (ZQ_TEST_PG names no server)\n");
}

void RateLine::print(const char *what, double seconds, qint64 count, double floor) const
{
    if (seconds < 0) {
        std::printf("%-*s failed\n", labelWidth, what);
        return;
    }
    std::printf("%-*s %7.2f s  %*.0f %s/s", labelWidth, what, seconds, rateWidth, count / seconds, unit);
    if (floor > 0)
        std::printf("  (%.1f x the %s)", seconds / floor, floorName);
    std::printf("\n");
}

} // namespace bench
