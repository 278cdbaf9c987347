#pragma once

#include <QString>

namespace platform::settings {

// Passwords are kept only as salted, stretched hashes (PBKDF2-SHA256):
// "pbkdf2-sha256$<iterations>$<salt>$<hash>", salt and hash in base64.
QString hashPassword(const QString &password);
// False also for a hash asking for more than kMaxHashIterations: a stored hash
// may come from a file, and its count sets how long the check works.
bool verifyPassword(const QString &password, const QString &stored);

// What hashPassword writes, and the most a check computes (a margin for hashes
// written with a higher count later).
inline constexpr int kHashIterations = 120000;
inline constexpr int kMaxHashIterations = 1000000;
// The iteration count a stored hash asks for; 0 when it is no hash of ours.
qint64 hashIterations(const QString &stored);
// The iterations this process has computed so far: what a check cost.
qint64 hashIterationsComputed();

} // namespace platform::settings
