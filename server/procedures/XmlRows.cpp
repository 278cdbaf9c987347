/*
 * Builds three-column rows, folding a tag with attributes into one string that goes through
 * markup() as a single row.
 */
#include "XmlRows.h"

namespace server {

QString escapedXml(QString text)
{
    // The ampersand goes first; replaced later, it would hit the entities just written and turn
    // "<" into "&amp;lt;".
    text.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    text.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    text.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    text.replace(QLatin1Char('\''), QLatin1String("&apos;"));
    return text;
}

XmlRowsDocument::XmlRowsDocument()
{
    // Same order as add() fills each row.
    m_rows.columns = {QStringLiteral("RODZAJ"), QStringLiteral("NAZWA"), QStringLiteral("WARTOSC")};
}

void XmlRowsDocument::element(const QString &name, const QList<std::pair<QString, QString>> &attributes, const QString &value)
{
    markup(tag(name, attributes) + escapedXml(value) + QStringLiteral("</") + name + QLatin1Char('>'));
}

void XmlRowsDocument::open(const QString &name, const QList<std::pair<QString, QString>> &attributes)
{
    // Leaves the element open, so the caller must pair it with close(name).
    markup(tag(name, attributes));
}

QString XmlRowsDocument::tag(const QString &name, const QList<std::pair<QString, QString>> &attributes)
{
    // Only attribute values are escaped: P with a = 1<2 gives <P a="1&lt;2">.
    QString text = QLatin1Char('<') + name;
    for (const auto &[key, value] : attributes)
        text += QLatin1Char(' ') + key + QStringLiteral("=\"") + escapedXml(value) + QLatin1Char('"');
    return text + QLatin1Char('>');
}

} // namespace server
