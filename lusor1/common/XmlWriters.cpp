#include "XmlWriters.h"

#include "Exports.h"
#include "TextUtilities.h"

#include "product/ormit/Ormit.h"
#include "product/vessa/Vessa.h"

#include "platform/runtime/Runtime.h"
#include "platform/text/Codepage.h"

#include <QFileInfo>
#include <QSaveFile>

#include <optional>

namespace lusor1 {

namespace {

// The fragment of text of the current XMLTABLE row; none for a kind outside the
// protocol, which is skipped.
std::optional<QString> currentFragment()
{
    platform::sql::ResultView &view = vessa::XMLTABLE();
    const QString kind = clipped(view.text(1)).toLower();
    const QString name = view.text(2);
    if (kind == QLatin1String("start-tag"))
        return QLatin1Char('<') + name + QLatin1Char('>');
    if (kind == QLatin1String("end-tag"))
        return QLatin1String("</") + name + QLatin1Char('>');
    if (kind == QLatin1String("element"))
        return QLatin1Char('<') + name + QLatin1Char('>') + view.text(3) + QLatin1String("</") + name + QLatin1Char('>');
    if (kind == QLatin1String("xml"))
        return view.text(3);
    return std::nullopt;
}

bool callProcedure(const QString &procedure)
{
    EXECXML(QStringLiteral("call ") + procedure);
    if (platform::runtime::errorCode() == platform::runtime::NoError)
        return true;
    ormit::MSG_OST(platform::runtime::fileErrorMessage());
    return false;
}

// One line of the line file: its text without trailing blanks, then CR LF.
QByteArray fileLine(const QString &text) { return platform::text::toWindows1250(clipped(text)) + "\r\n"; }

} // namespace

void EXECXML(const QString &statement)
{
    platform::sql::ResultView &view = vessa::XMLTABLE();
    view.close();
    view.clear();
    view.exec(clipped(statement));
}

int SQL2XMLWRITER(const QString &procedure, const QString &fileName)
{
    // The document goes to a temporary file that replaces the named one only
    // when it is complete; until then an earlier file stays as it was.
    QSaveFile file(fileName);
    if (fileName.trimmed().isEmpty() || QFileInfo(fileName).isDir() || !file.open(QIODevice::WriteOnly)) {
        ormit::MSG_INF(QStringLiteral("Wystąpił błąd otwarcia pliku."));
        return XmlOpenFailed;
    }
    if (!callProcedure(procedure)) {
        file.cancelWriting();
        return XmlCallFailed;
    }

    bool written = file.write(fileLine(kXmlDeclaration)) >= 0;
    platform::sql::ResultView &view = vessa::XMLTABLE();
    while (written && view.next()) {
        if (const std::optional<QString> fragment = currentFragment())
            written = file.write(fileLine(*fragment)) >= 0;
    }
    if (!written || !file.commit()) {
        file.cancelWriting();
        ormit::MSG_INF(QStringLiteral("Wystąpił błąd zapisu do pliku."));
        return XmlWriteFailed;
    }
    return XmlWritten;
}

QString SQLXMLWRITERSTRING(const QString &procedure)
{
    if (!callProcedure(procedure))
        return {};
    QString result = kXmlDeclaration;
    platform::sql::ResultView &view = vessa::XMLTABLE();
    while (result.size() < kXmlTextLimit && view.next()) {
        if (const std::optional<QString> fragment = currentFragment())
            result += *fragment;
    }
    return result.left(kXmlTextLimit);
}

namespace {

const ExportRegistrar exportExecXml(QStringLiteral("EXECXML"), {QStringLiteral("Polecenie")}, [](const QStringList &a) {
    EXECXML(a.value(0));
    return QString();
});
const ExportRegistrar exportSql2Xml(QStringLiteral("SQL2XMLWRITER"), {QStringLiteral("Procedura"), QStringLiteral("Plik")},
                                    [](const QStringList &a) { return QString::number(SQL2XMLWRITER(a.value(0), a.value(1))); });
const ExportRegistrar exportSqlXmlString(QStringLiteral("SQLXMLWRITERSTRING"), {QStringLiteral("Procedura")},
                                         [](const QStringList &a) { return SQLXMLWRITERSTRING(a.value(0)); });

} // namespace

} // namespace lusor1
