#include "ConnectionInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QUrl>
#include <QUrlQuery>

namespace platform::sql {

std::optional<ConnectionInfo> ConnectionInfo::parse(const QString &location, QString *error)
{
    ConnectionInfo info;
    const QString text = location.trimmed();
    if (text.startsWith(QLatin1String("postgresql://")) || text.startsWith(QLatin1String("postgres://"))) {
        const QUrl url(text, QUrl::StrictMode);
        if (!url.isValid()) {
            if (error)
                *error = QCoreApplication::translate("sql", "Niepoprawny adres serwera PostgreSQL: %1").arg(url.errorString());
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
