#pragma once

// How the tests wait for what another program, a thread of theirs or the
// server does: for the event itself, with a watchdog instead of a time limit.

#include <QDeadlineTimer>
#include <QThread>

#include <functional>

namespace testsupport {

// How long a test waits for another program, a thread or the server before
// it takes it for stuck: far past what a sound one takes on a machine shared
// many times over (seconds where it is alone), so that only one that stopped
// going on meets it, never one that is merely slow.
constexpr int kStuckAfterMs = 240000;

// Until done() answers true, asked every pollMs; false when the watchdog ran out first.
inline bool waitUntil(const std::function<bool()> &done, int pollMs = 5)
{
    const QDeadlineTimer deadline(kStuckAfterMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(pollMs);
    }
    return true;
}

} // namespace testsupport
