#include "ConnectionInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace platform::sql {

namespace {

// Which part of a server address that QUrl refused is wrong, in the user's
// words (QUrl says it in English, with the whole address and its password).
QString addressFault(const QString &text)
{
    static const QRegularExpression parts(QStringLiteral("^[A-Za-z]+://(?:([^@/?#]*)@)?([^/?#]*)"));
    const QRegularExpressionMatch match = parts.match(text);
    if (match.hasMatch()) {
        QString host = match.captured(2);
        const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
        if (colon >= 0 && !host.mid(colon).contains(QLatin1Char(']'))) {
            const QString port = host.mid(colon + 1);
            static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
            if (!port.isEmpty() && (!digits.match(port).hasMatch() || port.toInt() > 65535))
                return QCoreApplication::translate("sql", "numer portu „%1” nie jest liczbą od 1 do 65535").arg(port);
            host.truncate(colon);
        }
        QUrl probe;
        probe.setHost(host, QUrl::StrictMode);
        if (!host.isEmpty() && !probe.isValid())
            return QCoreApplication::translate("sql", "nazwa serwera „%1” jest niepoprawna").arg(host);
        probe = QUrl();
        probe.setUserInfo(match.captured(1), QUrl::StrictMode);
        if (!probe.isValid())
            return QCoreApplication::translate("sql", "nazwa użytkownika albo hasło ma znaki, które w adresie trzeba zapisać kodem %XX");
    }
    return QCoreApplication::translate("sql", "adres ma mieć postać postgresql://użytkownik:hasło@serwer:port/baza");
}

} // namespace

std::optional<ConnectionInfo> ConnectionInfo::parse(const QString &location, QString *error)
{
    ConnectionInfo info;
    const QString text = location.trimmed();
    if (text.startsWith(QLatin1String("postgresql://")) || text.startsWith(QLatin1String("postgres://"))) {
        const QUrl url(text, QUrl::StrictMode);
        if (!url.isValid()) {
            if (error)
                *error = QCoreApplication::translate("sql", "Nie można odczytać adresu serwera PostgreSQL: %1.").arg(addressFault(text));
            return std::nullopt;
        }
        info.engine = Engine::PostgreSQL;
        info.host = url.host();
        info.port = url.port(-1);
        info.user = url.userName();
        info.password = url.password();
        info.database = url.path().mid(1);
        const QUrlQuery query(url);
        if (query.hasQueryItem(QStringLiteral("host")))
            info.host = query.queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded);
        if (query.hasQueryItem(QStringLiteral("user")))
            info.user = query.queryItemValue(QStringLiteral("user"), QUrl::FullyDecoded);
        if (info.database.isEmpty())
            info.database = info.user.isEmpty() ? QStringLiteral("postgres") : info.user;
        return info;
    }
    if (text.isEmpty()) {
        if (error)
            *error = QCoreApplication::translate("sql", "Nie podano bazy danych.");
        return std::nullopt;
    }
    QString path = text;
    if (path.startsWith(QLatin1String("sqlite://")))
        path = path.mid(9);
    info.engine = Engine::SQLite;
    info.sqlitePath = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    return info;
}

QString ConnectionInfo::displayText() const
{
    if (engine == Engine::SQLite)
        return sqlitePath;
    QString text = QStringLiteral("postgresql://");
    if (!user.isEmpty())
        text += user + QLatin1Char('@');
    text += host.startsWith(QLatin1Char('/')) ? QString() : host;
    if (port > 0)
        text += QLatin1Char(':') + QString::number(port);
    text += QLatin1Char('/') + database;
    if (host.startsWith(QLatin1Char('/')))
        text += QStringLiteral("?host=") + host;
    return text;
}

ConnectionInfo ConnectionInfo::withDatabase(const QString &name) const
{
    ConnectionInfo copy = *this;
    copy.database = name;
    return copy;
}

QString ConnectionInfo::toUrl() const
{
    if (engine == Engine::SQLite)
        return sqlitePath;
    QUrl url;
    url.setScheme(QStringLiteral("postgresql"));
    url.setUserName(user);
    url.setPassword(password);
    url.setPath(QLatin1Char('/') + database);
    if (host.startsWith(QLatin1Char('/'))) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("host"), host);
        url.setQuery(query);
        url.setHost(QStringLiteral("localhost"));
    } else {
        url.setHost(host);
    }
    if (port > 0)
        url.setPort(port);
    return url.toString();
}

} // namespace platform::sql
