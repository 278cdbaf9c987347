// Another program claiming one piece of work on a database, as another
// window or user of the program would: prints "held" when it has the claim,
// "refused" when another run holds it, and keeps it until its input ends.
#include "platform/sql/Database.h"
#include "platform/sql/WorkLock.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s DATABASE TRANSACTION exclusive|shared\n", argv[0]);
        return 2;
    }
    using platform::sql::WorkLock;
    try {
        const auto db = platform::sql::Database::connect(QString::fromLocal8Bit(argv[1]));
        WorkLock claim(*db, platform::sql::WorkSubject::Transaction, std::atoll(argv[2]),
                       std::strcmp(argv[3], "shared") == 0 ? WorkLock::Mode::Shared : WorkLock::Mode::Exclusive);
        std::printf("%s\n", claim.held() ? "held" : "refused");
        std::fflush(stdout);
        if (claim.held())
            while (std::fgetc(stdin) != EOF) {
            }
    } catch (const platform::sql::SqlError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
