#pragma once

#include "platform/sql/Cursor.h"

#include <QList>
#include <QString>

#include <utility>

// Documents in the XML row protocol (kind, name, value) as the server's XML
// procedures build them. The writers paste names and values as they come, so
// every text is escaped here; tags with attributes go as "xml" rows, whose
// value may be longer than a name.
namespace server {

QString escapedXml(QString text);

class XmlRowsDocument {
public:
    XmlRowsDocument();
    void open(const QString &name) { add(QStringLiteral("start-tag"), name, {}); }
    void close(const QString &name) { add(QStringLiteral("end-tag"), name, {}); }
    void element(const QString &name, const QString &value) { add(QStringLiteral("element"), name, escapedXml(value)); }
    void markup(const QString &text) { add(QStringLiteral("xml"), {}, text); }
    // An element with attributes: attribute values are escaped, the content too.
    void element(const QString &name, const QList<std::pair<QString, QString>> &attributes, const QString &value);
    void open(const QString &name, const QList<std::pair<QString, QString>> &attributes);
    platform::sql::Rows take() { return std::move(m_rows); }

private:
    static QString tag(const QString &name, const QList<std::pair<QString, QString>> &attributes);
    void add(const QString &kind, const QString &name, const QString &value) { m_rows.rows << QVariantList{kind, name, value}; }
    platform::sql::Rows m_rows;
};

} // namespace server
