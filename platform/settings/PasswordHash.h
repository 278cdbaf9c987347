#pragma once

#include <QString>

namespace platform::settings {

// Passwords are kept only as salted, stretched hashes (PBKDF2-SHA256):
// "pbkdf2-sha256$<iterations>$<salt>$<hash>", salt and hash in base64.
QString hashPassword(const QString &password);
bool verifyPassword(const QString &password, const QString &stored);

} // namespace platform::settings
