/*
 * Turns passwords into salted PBKDF2 texts and checks passwords against them. Both directions go
 * through derive, so the same password, salt and count give the same bytes. The check takes salt
 * and count from the stored text, so a hash written with another count within the limit can still
 * be verified.
 */
#include "PasswordHash.h"

#include <QRandomGenerator>

#include <openssl/evp.h>

#include <atomic>
#include <stdexcept>

namespace platform::settings {

namespace {
// Part of the stored format: after a change here, verifyPassword would reject existing hashes
// because their length differs.
constexpr int kKeyLength = 32;
std::atomic<qint64> g_computed{0};

// libcrypto's PBKDF2 is several times faster than a loop of Qt's HMAC, and
// every opening of an exchange file pays for one.
QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    // The hash covers the UTF-8 bytes, so another encoding would stop stored hashes of non-ASCII
    // passwords from matching.
    const QByteArray secret = password.toUtf8();
    QByteArray key(kKeyLength, Qt::Uninitialized);
    // Counted before the derivation runs, so a failed one is included. The counter is atomic
    // because threads may derive at the same time.
    g_computed += iterations;
    if (PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), kKeyLength,
                          reinterpret_cast<unsigned char *>(key.data()))
        != 1)
        throw std::runtime_error("PBKDF2 failed");
    return key;
}
} // namespace

QString hashPassword(const QString &password)
{
    QByteArray salt(16, Qt::Uninitialized);
    // fillRange counts 32-bit words, not bytes: 16 / 4 = 4 words fill the salt.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), salt.size() / 4);
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(kHashIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(derive(password, salt, kHashIterations).toBase64()));
}

qint64 hashIterationsComputed() { return g_computed; }

// Reports the count as written, without applying kMaxHashIterations; that limit is enforced in
// verifyPassword.
qint64 hashIterations(const QString &stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256"))
        return 0;
    bool ok = false;
    const qint64 iterations = parts[1].toLongLong(&ok);
    return ok && iterations > 0 ? iterations : 0;
}

bool verifyPassword(const QString &password, const QString &stored)
{
    const qint64 iterations = hashIterations(stored);
    // The upper limit also guarantees that the count fits the int that derive takes.
    if (iterations <= 0 || iterations > kMaxHashIterations)
        return false;
    // A count above 0 means that hashIterations found four parts, so the indexes 2 and 3 exist.
    const QStringList parts = stored.split(QLatin1Char('$'));
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    const QByteArray actual = derive(password, salt, int(iterations));
    // Must precede the loop, which uses one index for both arrays.
    if (actual.size() != expected.size())
        return false;
    unsigned char diff = 0; // compare in constant time
    // A differing byte leaves a bit set that later bytes cannot clear: 0x41 ^ 0x43 = 0x02 makes
    // diff non-zero for good.
    for (qsizetype i = 0; i < actual.size(); ++i)
        diff |= static_cast<unsigned char>(actual[i] ^ expected[i]);
    return diff == 0;
}

} // namespace platform::settings
