#pragma once

#include <QByteArray>
#include <QList>

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

// Whether the test command (scripts/test.sh) found that this machine offers
// every need named, blank-separated, as it lists them in ZQ_TEST_OFFERS:
// "tmpfs" (the tests may mount a small tmpfs), "own-server" (the PostgreSQL
// server is the command's own, on this machine, its connection a
// superuser's), "pl_PL.UTF-8" (the locale the command makes), "xmllint",
// "python3-dbf". Run otherwise, nothing is offered.
inline bool offered(const char *needs)
{
    const QList<QByteArray> offers = qgetenv("ZQ_TEST_OFFERS").split(' ');
    for (const QByteArray &need : QByteArray(needs).split(' '))
        if (!need.isEmpty() && !offers.contains(need))
            return false;
    return true;
}

} // namespace testsupport

// Ends a test that cannot run for want of what `needs` names (as offered()
// takes them): skipped with the reason, or failed where the test command
// found that this machine offers it, so that no run hides a test it could
// have run.
#define ZQ_SKIP_FOR_WANT_OF(needs, reason)                                                           \
    do {                                                                                             \
        const std::string zqWhy = (reason);                                                          \
        if (::testsupport::offered(needs))                                                           \
            FAIL() << "not run, though this machine offers " << (needs) << ": " << zqWhy;            \
        GTEST_SKIP() << zqWhy;                                                                       \
    } while (false)
