#pragma once

#include "ImportGlobals.h"

#include "platform/files/LineReader.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace platform::sql {
class Database;
}

namespace lusor1 {

// The two sets of the text-file import: the full set (source kind TX) and
// the opening-balance set of posting lines and settlements (VX).
enum class TextFolderKind { Full, OpeningBalance };

struct TextFolderResult {
    bool refused = false;          // the folder lacks a file of the set: nothing was read
    bool interrupted = false;      // the user stopped at a faulty line: no batch
    bool headerStepFailed = false; // VX: the opening-balance headers could not be built: no batch
    bool failed = false;           // a statement was refused: nothing of the import stays
    bool unknownDocument = false;  // a line of poz_dok.txt or vat.txt names no document the set holds: no batch
    qint64 batch = 0;              // the batch the server made, 0 when none
    int faultyLines = 0;           // lines whose values do not fit their fields, left out (the first few asked about)
    int skippedVatLines = 0;       // vat.txt lines of no register type, left out
    int refusedDocuments = 0;      // documents a line of poz_dok.txt, vat.txt or rozrach.txt was left out of: none of their rows staged
    int withoutHeader = 0;         // lines of prac_adresy.txt naming no employee
    int ofRefusedHeaders = 0;      // lines of poz_dok.txt, vat.txt, rozrach.txt whose document's nag_dok.txt line was left out as faulty
    // What the batch holds.
    qint64 documents = 0;
    qint64 contractors = 0;
    qint64 employees = 0;
    qint64 settlements = 0; // of rozrach.txt, each on its posting line
    // "Zaimportowano 3 dokumenty, 2 kontrahentów i 1 pracownika.", with the settlements after the documents where there are any.
    QString summary() const;
    // The lines of the end message about rows left out (each is named in the import log); empty when none were.
    QString droppedSummary() const;
};

// Reads a folder of ";"-separated Windows-1250 text files into the signed-in
// user's work rows (QJ_TXT_*) and has the server turn them into a staged
// batch (QJ_TXT_DO_QJ; for VX first pr_qj_GenNagBOTxt). Every work table of
// the user is emptied first, also of files absent this time, so rows of an
// earlier import never come back. A line whose value does not fit its field
// asks "&Kontynuuj|&Przerwij" naming the file and line (the first few such
// lines only: the rest are gone past); "Przerwij" ends the import with nothing
// of it kept. Such lines and rows left out for what they name (a
// register type, an employee the set lacks, a document whose nag_dok.txt
// line was left out) are each named in
// the import log (QJ_LOG_IMPORTU) and counted in a warning at the end, below
// what the batch holds. A document is staged whole or not at all: one that a
// line of poz_dok.txt, vat.txt or rozrach.txt was left out of (a faulty line
// passed with "Kontynuuj", a register row of no register type) is refused,
// said in the log and counted with them. A line of poz_dok.txt or vat.txt
// whose document cannot be told (its id is no key: blank, 0, more than
// digits, too large) or is none of nag_dok.txt's, and a settlement of
// rozrach.txt that names no line of poz_dok.txt or an id several of its lines
// give, refuses the folder whole, naming the file and line: any document
// might be the one that lacks it. The whole import is one transaction.
class TextFolderReader {
public:
    explicit TextFolderReader(platform::sql::Database &db);

    // The wizard's check of a folder: empty when every file the set needs is
    // there, else the message ("Podany katalog plików nie zawiera pliku nag_dok.txt").
    static QString checkFolder(const QString &folder, TextFolderKind kind);

    // The batch is named transactionName and dated by the stamp; documents
    // without a date of their own (an opening balance) take the fiscal year
    // of that date.
    TextFolderResult ReadTextFolder(const QString &folder, TextFolderKind kind,
                                    const QString &transactionName = QStringLiteral("Plik tekstowy"), BatchStamp stamp = {});

    // Faulty lines of the last import, by file and line (also those the user went past).
    const platform::files::LineErrors &errors() const { return m_errors; }
    // Told the file and line every few thousand lines, for a progress display.
    void setProgress(std::function<void(const QString &file, int line)> progress) { m_progress = std::move(progress); }

    // The work tables, each cleared for the user before an import.
    static const QStringList &workTables();

private:
    struct FileRun;
    struct DroppedLine {
        int layout = 0;
        int line = 0;
    };
    // A line of poz_dok.txt by the id it gives itself.
    struct PostingLine {
        qint64 document = 0;
        int line = 0;       // its line in the file
        int repeatedAt = 0; // another line giving the same id, 0 when none
        bool stored = false;
    };
    bool readFile(const QString &folder, int layout, TextFolderResult &result);
    void noteDroppedLine(qint64 document, int layout, int line);
    void noteRefusedHeader(const QByteArray &bytes, int line);
    void notePostingLine(qint64 id, qint64 document, int line, bool stored);
    // The posting line a settlement names, its document set; nullptr with the reason when it names none or several.
    const PostingLine *tieToPostingLine(qint64 postingLine, qint64 &document, QString &unreadable) const;
    void refuseDocumentsWithDroppedLines(TextFolderResult &result);
    void callServer(const QString &procedure, const QVariantList &arguments, TextFolderResult &result, bool headerStep);

    platform::sql::Database &m_db;
    TextFolderKind m_kind = TextFolderKind::Full;
    platform::files::LineErrors m_errors;
    std::function<void(const QString &, int)> m_progress;
    QString m_version; // of ver.txt
    QMap<qint64, DroppedLine> m_droppedLines; // the first line left out of each document, by the set's document id
    // Documents whose nag_dok.txt line was left out as faulty, with that line;
    // a document also on a line that was read is not among them.
    QMap<qint64, int> m_refusedHeaders;
    QSet<qint64> m_readHeaders;
    QHash<qint64, PostingLine> m_postingLines;
};

} // namespace lusor1
