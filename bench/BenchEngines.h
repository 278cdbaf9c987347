#pragma once

#include "platform/sql/ConnectionInfo.h"
#include "platform/sql/Database.h"

#include <QCoreApplication>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace bench {

// Runs a benchmark on a new SQLite file, then on a new database of the
// PostgreSQL server that ZQ_TEST_PG names (dropped afterwards), when it names one.
inline void onBothEngines(const QString &name, const std::function<void(const QString &location)> &run)
{
    QTemporaryDir dir;
    run(dir.filePath(QStringLiteral("bench.sqlite")));
    const QString pg = QString::fromLocal8Bit(qgetenv("ZQ_TEST_PG"));
    if (pg.isEmpty()) {
        std::printf("PostgreSQL: not run (ZQ_TEST_PG names no server)\n");
        return;
    }
    const QString database = QStringLiteral("zq_bench_%1_%2").arg(name).arg(QCoreApplication::applicationPid());
    {
        auto admin = platform::sql::Database::connect(pg);
        admin->exec(QStringLiteral("CREATE DATABASE %1").arg(database));
    }
    run(platform::sql::ConnectionInfo::parse(pg)->withDatabase(database).toUrl());
    auto admin = platform::sql::Database::connect(pg);
    admin->exec(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(database));
}

} // namespace bench
