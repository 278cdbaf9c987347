#include "platform/settings/INIClass.h"
#include "platform/settings/PasswordHash.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using namespace platform::settings;

TEST(SettingsTest, ValuesAndWindowPositionsSurviveInTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zq.ini"));
    {
        INIClass ini;
        ini.init(path);
        ini.update(QStringLiteral("SortHeader_12"), QStringLiteral("Order"), QStringLiteral("+NAZWA,-DATA"));
        QWidget window;
        window.setGeometry(40, 50, 640, 480);
        ini.updateWindow(QStringLiteral("ParamGloFirmy"), &window);
        ini.kill();
    }
    INIClass ini;
    ini.init(path);
    EXPECT_EQ(ini.fetch(QStringLiteral("SortHeader_12"), QStringLiteral("Order")), QStringLiteral("+NAZWA,-DATA"));
    EXPECT_EQ(ini.fetch(QStringLiteral("Brak"), QStringLiteral("Klucz"), QStringLiteral("domyślna")), QStringLiteral("domyślna"));
    QWidget restored;
    ini.fetchWindow(QStringLiteral("ParamGloFirmy"), &restored);
    EXPECT_EQ(restored.size(), QSize(640, 480));
    QWidget untouched;
    untouched.resize(100, 100);
    ini.fetchWindow(QStringLiteral("InneOkno"), &untouched);
    EXPECT_EQ(untouched.size(), QSize(100, 100));
    ini.deleteSection(QStringLiteral("SortHeader_12"));
    EXPECT_FALSE(ini.contains(QStringLiteral("SortHeader_12"), QStringLiteral("Order")));
}

TEST(SettingsTest, PasswordsAreKeptOnlyAsSaltedHashes)
{
    const QString stored = hashPassword(QStringLiteral("Tajne hasło"));
    EXPECT_FALSE(stored.contains(QStringLiteral("Tajne")));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("pbkdf2-sha256$")));
    EXPECT_NE(stored, hashPassword(QStringLiteral("Tajne hasło"))); // a new salt each time
    EXPECT_TRUE(verifyPassword(QStringLiteral("Tajne hasło"), stored));
    EXPECT_FALSE(verifyPassword(QStringLiteral("tajne hasło"), stored));
    EXPECT_FALSE(verifyPassword(QString(), stored));
    EXPECT_FALSE(verifyPassword(QStringLiteral("x"), QStringLiteral("x")));
    // A stored count above the bound is refused unread, not worked through for minutes.
    QString heavy = stored;
    heavy.replace(QStringLiteral("$120000$"), QStringLiteral("$20000000$"));
    qint64 before = hashIterationsComputed();
    EXPECT_TRUE(verifyPassword(QStringLiteral("Tajne hasło"), stored));
    EXPECT_EQ(hashIterationsComputed() - before, kHashIterations);
    before = hashIterationsComputed();
    EXPECT_FALSE(verifyPassword(QStringLiteral("Tajne hasło"), heavy));
    EXPECT_EQ(hashIterationsComputed() - before, 0);
}

// Hashes already kept in settings and exchange files must go on verifying.
TEST(SettingsTest, HashesStoredEarlierStillVerify)
{
    const struct {
        const char *password;
        const char *stored;
    } cases[] = {
        // PBKDF2-HMAC-SHA256 of "passwd" salted "salt", one round (RFC 7914, first 32 bytes)
        {"passwd", "pbkdf2-sha256$1$c2FsdA==$VawEblbjCJ/sFpHCJUS2BflBhSFt3gRl5oudV8INrLw="},
        {"Tajne hasło", "pbkdf2-sha256$120000$MDEyMzQ1Njc4OWFiY2RlZg==$LBXIct2FXVRiJwngiXp6ghP2QwlgWWnp7ejp0tL5Mqc="},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(verifyPassword(QString::fromUtf8(c.password), QString::fromLatin1(c.stored))) << c.password;
        EXPECT_FALSE(verifyPassword(QString::fromUtf8(c.password) + QLatin1Char('!'), QString::fromLatin1(c.stored)));
    }
}
