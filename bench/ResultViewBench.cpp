// Reading 1,000,000 rows through the VAX_XV result view against plain Qt SQL
// on the same SQLite file.
#include "product/vessa/Vessa.h"
#include "server/Server.h"

#include "platform/sql/Database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 1000000;
    QTemporaryDir dir;
    auto db = server::openDatabase(dir.filePath(QStringLiteral("bench.sqlite")));
    platform::sql::Database::setCurrent(db.get());

    db->exec(QStringLiteral("CREATE TABLE BENCH_WIERSZE (ID INTEGER PRIMARY KEY, NAZWA VARCHAR(50), KWOTA NUMERIC(15,2), DATA INTEGER)"));
    {
        platform::sql::Transaction transaction(*db);
        QSqlQuery &insert = db->prepared(QStringLiteral("INSERT INTO BENCH_WIERSZE (ID, NAZWA, KWOTA, DATA) VALUES (?,?,?,?)"));
        for (int i = 1; i <= rows; ++i) {
            insert.bindValue(0, i);
            insert.bindValue(1, QStringLiteral("Kontrahent %1").arg(i % 1000));
            insert.bindValue(2, QStringLiteral("%1.%2").arg(i % 100000).arg(i % 100, 2, 10, QLatin1Char('0')));
            insert.bindValue(3, 77436 + i % 365);
            platform::sql::execPrepared(insert);
        }
        transaction.commit();
    }
    const QString sql = QStringLiteral("SELECT ID, NAZWA, KWOTA, DATA FROM BENCH_WIERSZE");

    QElapsedTimer timer;
    timer.start();
    qint64 plainChars = 0;
    {
        QSqlQuery query(db->connection());
        query.setForwardOnly(true);
        query.exec(sql);
        while (query.next())
            for (int c = 0; c < 4; ++c)
                plainChars += query.value(c).toString().size();
    }
    const double plainSeconds = timer.nsecsElapsed() / 1e9;

    timer.restart();
    qint64 viewChars = 0;
    auto &view = vessa::VAX_XV();
    view.exec(sql);
    while (view.next())
        for (int c = 1; c <= 4; ++c)
            viewChars += view.text(c).size();
    view.close();
    const double viewSeconds = timer.nsecsElapsed() / 1e9;

    std::printf("rows: %d\n", rows);
    std::printf("plain Qt SQL: %.3f s, %.0f rows/s (%lld characters)\n", plainSeconds, rows / plainSeconds, plainChars);
    std::printf("VAX_XV:       %.3f s, %.0f rows/s (%lld characters)\n", viewSeconds, rows / viewSeconds, viewChars);
    std::printf("VAX_XV / plain time ratio: %.2f\n", viewSeconds / plainSeconds);
    platform::sql::Database::setCurrent(nullptr);
    return 0;
}
