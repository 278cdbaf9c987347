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

// Why the current XMLTABLE row does not fit the row protocol (a name of at
// most 100 characters, a value of at most 3,000: the view's column widths);
// empty when it fits. A cut would hand on a document that differs from the
// one the server built.
QString overlongPiece()
{
    platform::sql::ResultView &view = vessa::XMLTABLE();
    const int nameLimit = view.widthOf(2);
    const int valueLimit = view.widthOf(3);
    const QString name = platform::sql::valueText(view.value(2), false);
    const QString value = platform::sql::valueText(view.value(3), false);
    const QString shownName = name.left(40) + (name.size() > 40 ? QStringLiteral("…") : QString());
    if (name.size() > nameLimit)
        return QStringLiteral("Nazwa elementu „%1” ma %2 znaków, a może mieć najwyżej %3.")
            .arg(shownName, QString::number(name.size()), QString::number(nameLimit));
    if (value.size() > valueLimit) {
        const QString what = name.isEmpty() ? QStringLiteral("Fragment dokumentu XML")
                                            : QStringLiteral("Wartość elementu „%1”").arg(shownName);
        return QStringLiteral("%1 ma %2 znaków, a może mieć najwyżej %3.")
            .arg(what, QString::number(value.size()), QString::number(valueLimit));
    }
    return {};
}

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
        if (const QString fault = overlongPiece(); !fault.isEmpty()) {
            file.cancelWriting();
            ormit::MSG_OST(fault + QStringLiteral(" Plik nie został zapisany."));
            return XmlTooLong;
        }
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
    while (view.next()) {
        QString fault = overlongPiece();
        if (fault.isEmpty()) {
            if (const std::optional<QString> fragment = currentFragment())
                result += *fragment;
            if (result.size() > kXmlTextLimit)
                fault = QStringLiteral("Dokument XML ma ponad %1 znaków, a może mieć najwyżej %1.").arg(kXmlTextLimit);
        }
        if (!fault.isEmpty()) {
            ormit::MSG_OST(fault + QStringLiteral(" Dokument nie został przygotowany."));
            return {};
        }
    }
    return result;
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
