/*
 * Turns rows of kind, name and value from a stored procedure into an XML document, as a file or as
 * one string. A PieceSource puts off the server call and hides which of two routes brings the
 * rows: the shared XMLTABLE view with a pasted call text, or a bound call on db(). writeXmlFile
 * and xmlText run the source, check each row's lengths before turning it into a fragment, and give
 * up at the first row that does not fit. EXECXML resets and refills the shared view, so what an
 * earlier statement left there is gone.
 */
#include "XmlWriters.h"

#include "CountTexts.h"
#include "Exports.h"
#include "TextUtilities.h"
#include "WindowServices.h"

#include "product/ormit/Ormit.h"
#include "product/vessa/Vessa.h"

#include "platform/files/SavedFile.h"
#include "platform/runtime/Runtime.h"
#include "platform/sql/Database.h"
#include "platform/sql/SqlError.h"
#include "platform/text/Codepage.h"

#include <QDir>
#include <QFileInfo>

#include <functional>
#include <optional>

namespace lusor1 {

namespace {

// One row of the protocol: kind, name and value as the writer pastes them, and
// the lengths the server sent, which the protocol limits.
struct Piece {
    QString kind, name, value;
    // Kept apart from the texts because on the XMLTABLE route they are measured on the raw values,
    // not on the view's column text.
    qsizetype nameLength = 0, valueLength = 0;
};
struct Pieces {
    QList<Piece> list;
    // These defaults serve the bound calls; viewSource replaces both with the view's own column
    // widths.
    int nameLimit = 100; // the widths of XMLTABLE's columns
    int valueLimit = 3000;
};

// Why the row does not fit the row protocol; empty when it fits. A cut would
// hand on a document that differs from the one the server built.
QString overlongPiece(const Piece &piece, const Pieces &pieces)
{
    // Messages quote at most 40 characters of the name: one of 120 shows its first 40 and an
    // ellipsis, one of exactly 40 stays whole.
    const QString shownName = piece.name.left(40) + (piece.name.size() > 40 ? QStringLiteral("…") : QString());
    // The limit itself still fits: with 100, a name of 100 characters passes and one of 101 fails.
    if (piece.nameLength > pieces.nameLimit)
        return QStringLiteral("Nazwa elementu „%1” ma %2 znaków, a może mieć najwyżej %3.")
            .arg(shownName, QString::number(piece.nameLength), QString::number(pieces.nameLimit));
    if (piece.valueLength > pieces.valueLimit) {
        const QString what = piece.name.isEmpty() ? QStringLiteral("Fragment dokumentu XML")
                                                  : QStringLiteral("Wartość elementu „%1”").arg(shownName);
        return QStringLiteral("%1 ma %2 znaków, a może mieć najwyżej %3.")
            .arg(what, QString::number(piece.valueLength), QString::number(pieces.valueLimit));
    }
    return {};
}

// The fragment of text of a row; none for a kind outside the protocol, which is skipped.
std::optional<QString> fragmentOf(const Piece &piece)
{
    // Case and trailing blanks of the kind do not matter. Name and value are pasted as received,
    // with no escaping at this point.
    const QString kind = clipped(piece.kind).toLower();
    if (kind == QLatin1String("start-tag"))
        return QLatin1Char('<') + piece.name + QLatin1Char('>');
    if (kind == QLatin1String("end-tag"))
        return QLatin1String("</") + piece.name + QLatin1Char('>');
    if (kind == QLatin1String("element"))
        return QLatin1Char('<') + piece.name + QLatin1Char('>') + piece.value + QLatin1String("</") + piece.name + QLatin1Char('>');
    if (kind == QLatin1String("xml"))
        return piece.value;
    return std::nullopt;
}

using PieceSource = std::function<std::optional<Pieces>()>;

// The rows of "call " + procedure through XMLTABLE; nullopt after the user was told of the failure.
PieceSource viewSource(const QString &procedure)
{
    return [procedure]() -> std::optional<Pieces> {
        // The procedure name is captured by value because this runs later, from inside the writer.
        EXECXML(QStringLiteral("call ") + procedure);
        // A failure arrives here as runtime state, not as an exception, so it is read straight
        // after the call.
        if (platform::runtime::errorCode() != platform::runtime::NoError) {
            ormit::MSG_OST(platform::runtime::fileErrorMessage());
            return std::nullopt;
        }
        platform::sql::ResultView &view = vessa::XMLTABLE();
        Pieces pieces;
        // The view counts its columns from 1: kind, name, value.
        pieces.nameLimit = view.widthOf(2);
        pieces.valueLimit = view.widthOf(3);
        while (view.next())
            pieces.list.append({view.text(1), view.text(2), view.text(3), platform::sql::valueText(view.value(2), false).size(),
                                platform::sql::valueText(view.value(3), false).size()});
        return pieces;
    };
}

// The rows of a server procedure called with bound arguments.
PieceSource callSource(const QString &procedure, const QVariantList &arguments)
{
    return [procedure, arguments]() -> std::optional<Pieces> {
        Pieces pieces;
        // This route fails by throwing; the handler turns that into the message and nullopt, so
        // the writers treat both sources alike.
        try {
            for (const QVariantList &row : db().call(procedure, arguments).rows) {
                // Cells count from 0 here, unlike the view's columns, and a missing cell reads as
                // empty text.
                const QString name = row.value(1).toString(), value = row.value(2).toString();
                pieces.list.append({row.value(0).toString(), name, value, name.size(), value.size()});
            }
        } catch (const platform::sql::SqlError &error) {
            ormit::MSG_OST(error.text());
            return std::nullopt;
        }
        return pieces;
    };
}

// One line of the line file: its text without trailing blanks, then CR LF.
QByteArray fileLine(const QString &text) { return platform::text::toWindows1250(clipped(text)) + "\r\n"; }

// Counts while it writes. For the rows start-tag Lista, start-tag Kontrahent, element Nazwa,
// end-tag Kontrahent, end-tag Lista it writes the declaration and five lines, and counts 3
// elements and 1 record named Kontrahent.
int writeXmlFile(const PieceSource &source, const QString &fileName, XmlFileCount *count)
{
    // The document goes to a temporary file that replaces the named one only
    // when it is complete; until then an earlier file stays as it was. A
    // failure is a warning: the user's file was not written.
    platform::files::SavedFile file(fileName);
    // Opened before the server is asked, so a path that cannot be written costs no procedure call.
    if (!file.open()) {
        ormit::MSG_OST(QStringLiteral("Wystąpił błąd otwarcia pliku.|") + file.error());
        return XmlOpenFailed;
    }
    const std::optional<Pieces> pieces = source();
    if (!pieces) {
        file.cancel();
        return XmlCallFailed;
    }
    bool written = file.write(fileLine(kXmlDeclaration));
    XmlFileCount counted;
    // Start tags still open: 0 outside the root, 1 directly under it.
    int depth = 0;
    bool oneRecordName = true;
    for (const Piece &piece : pieces->list) {
        if (!written)
            break;
        // Checked before the kind is looked at, so an overlong row fails the document even if its
        // kind would have been skipped.
        if (const QString fault = overlongPiece(piece, *pieces); !fault.isEmpty()) {
            file.cancel();
            ormit::MSG_OST(fault + QStringLiteral(" Plik nie został zapisany."));
            return XmlTooLong;
        }
        if (const std::optional<QString> fragment = fragmentOf(piece)) {
            written = file.write(fileLine(*fragment));
            const QString kind = clipped(piece.kind).toLower();
            const bool starts = kind == QLatin1String("start-tag") || kind == QLatin1String("element");
            if (starts) {
                ++counted.elements;
                // Records hold fields: a plain value right under the root is none.
                if (depth == 1) {
                    // The first record lends its name, and the later ones are compared with it.
                    if (counted.records++ == 0)
                        counted.recordName = piece.name;
                    if (piece.name != counted.recordName || kind == QLatin1String("element"))
                        oneRecordName = false;
                }
            }
            // Changed after the counting, so a start tag is judged by the depth it stands at. A
            // whole element opens and closes at once and leaves the depth alone.
            if (kind == QLatin1String("start-tag"))
                ++depth;
            else if (kind == QLatin1String("end-tag"))
                --depth;
        }
    }
    // Without a common name xmlFileWritten falls back to the number of elements.
    if (!oneRecordName)
        counted.recordName.clear();
    // A failed write also ends up here, and then commit is not tried.
    if (!written || !file.commit()) {
        ormit::MSG_OST(QStringLiteral("Wystąpił błąd zapisu do pliku.|") + file.error());
        return XmlWriteFailed;
    }
    // Filled on success alone; after a failure the caller's struct keeps its old values.
    if (count)
        *count = counted;
    return XmlWritten;
}

// Joins the fragments without line ends and keeps their trailing blanks, unlike the file. A
// procedure that returns no rows gives the bare declaration, so an empty result means a failure.
QString xmlText(const PieceSource &source)
{
    const std::optional<Pieces> pieces = source();
    if (!pieces)
        return {};
    QString result = kXmlDeclaration;
    for (const Piece &piece : pieces->list) {
        QString fault = overlongPiece(piece, *pieces);
        if (fault.isEmpty()) {
            if (const std::optional<QString> fragment = fragmentOf(piece))
                result += *fragment;
            // The declaration counts towards the limit, and exactly 100,000 characters still pass.
            // The single arg fills both %1 places.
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

} // namespace

void EXECXML(const QString &statement)
{
    platform::sql::ResultView &view = vessa::XMLTABLE();
    // The view is shared, so it is closed and cleared of the previous statement before the next
    // one runs.
    view.close();
    view.clear();
    view.exec(clipped(statement));
}

// No count is wanted on this route; writeXmlFile accepts null for it.
int SQL2XMLWRITER(const QString &procedure, const QString &fileName) { return writeXmlFile(viewSource(procedure), fileName, nullptr); }

QString SQLXMLWRITERSTRING(const QString &procedure) { return xmlText(viewSource(procedure)); }

int SQL2XMLWRITER(const QString &procedure, const QVariantList &arguments, const QString &fileName, XmlFileCount *count)
{
    return writeXmlFile(callSource(procedure, arguments), fileName, count);
}

QString xmlFileWritten(const XmlFileCount &count, const QString &fileName)
{
    // The three forms are the Polish noun for one, few and many; countedNoun chooses by the
    // number.
    const QString what = count.recordName.isEmpty()
        ? countedNoun(count.elements, QStringLiteral("element XML"), QStringLiteral("elementy XML"), QStringLiteral("elementów XML"))
        : countedNoun(count.records, QStringLiteral("element „%1”").arg(count.recordName),
                      QStringLiteral("elementy „%1”").arg(count.recordName), QStringLiteral("elementów „%1”").arg(count.recordName));
    return QStringLiteral("Zapisano %1 do pliku „%2”.").arg(what, QDir::toNativeSeparators(fileName));
}

QString SQLXMLWRITERSTRING(const QString &procedure, const QVariantList &arguments)
{
    return xmlText(callSource(procedure, arguments));
}

namespace {

// These objects register their functions while namespace-level objects are initialised. value(i)
// gives an empty string for an argument left out, so a short list is no index error.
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
