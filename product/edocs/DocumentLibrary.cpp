/*
 * Stores e-declaration documents as table rows and hands out the library object through which
 * callers reach them. Changing and deleting first read a permission flag from the document's own
 * row and go on only when it is 1. Both writing operations pass the XML through storedText. The
 * library in use is a global pointer that starts at the built-in store and can be swapped and
 * restored.
 */
#include "DocumentLibrary.h"

#include "platform/text/Date.h"

#include <QRegularExpression>
#include <QTime>

namespace edocs {

namespace {

DatabaseStore g_store;
DocumentLibrary *g_library = &g_store;

// The column name is pasted into the SQL because a name cannot be a bound value, so pass only
// names fixed in the code. An invalid or null result counts as not set.
bool flagSet(platform::sql::Database &db, qint64 document, const char *column)
{
    const QVariant flag = db.scalar(QStringLiteral("SELECT %1 FROM EDEKLARACJE_DOKUMENT WHERE ID_DOKUMENTU = ?")
                                        .arg(QLatin1String(column)),
                                    {document});
    return flag.isValid() && !flag.isNull() && flag.toInt() == 1;
}

// The store keeps the document as the database's Unicode text, whatever
// encoding the writer declared for a file: the declaration says what the
// stored bytes are.
QString storedText(const QString &xml)
{
    // Group 1 runs up to the equals sign and group 2 is the opening quote, which the closing one
    // must match. So encoding='windows-1250' becomes encoding='UTF-8' with its quotes kept, and
    // text without an encoding declaration passes unchanged.
    static const QRegularExpression declaration(QStringLiteral("^(\\s*<\\?xml[^>]*\\bencoding\\s*=\\s*)([\"'])[^\"']*\\2"));
    QString text = xml;
    return text.replace(declaration, QStringLiteral("\\1\\2UTF-8\\2"));
}

} // namespace

bool DatabaseStore::setContext(const Context &context)
{
    // The store is the product's own database: the context only has to name a user.
    return !context.user.trimmed().isEmpty();
}

bool DatabaseStore::deleteDocument(platform::sql::Database &db, qint64 document)
{
    if (!flagSet(db, document, "CZY_MOZNA_USUWAC"))
        return false;
    // The row can disappear after the flag was read; the count is then 0 and the answer false.
    return db.execCount(QStringLiteral("DELETE FROM EDEKLARACJE_DOKUMENT WHERE ID_DOKUMENTU = ?"), {document}) == 1;
}

qint64 DatabaseStore::insertDocument(platform::sql::Database &db, const Document &document)
{
    using platform::text::Date;
    return db.insertReturningId(
        QStringLiteral("INSERT INTO EDEKLARACJE_DOKUMENT (ID_FIRMY, ID_DEKLARACJE_NAG, NAZWA_PLIKU, TRESC_XML, STATUS, DATA, CZAS, "
                       "ID_UZYTKOWNIKA) VALUES (?, ?, ?, ?, 'Przygotowana', ?, ?, ?) RETURNING ID_DOKUMENTU"),
        {document.firm, document.declaration, document.fileName.left(200), storedText(document.xml), Date::today(),
         platform::text::Time::now(), document.user});
}

qint64 DatabaseStore::modifyDocument(platform::sql::Database &db, qint64 id, const Document &document)
{
    if (!flagSet(db, id, "CZY_MOZNA_MODYFIKOWAC"))
        return 0;
    using platform::text::Date;
    // STATUS is not among the columns set, so this statement leaves the status as it was. Only the
    // file name is cut, to 200 characters.
    const int changed = db.execCount(
        QStringLiteral("UPDATE EDEKLARACJE_DOKUMENT SET ID_FIRMY = ?, ID_DEKLARACJE_NAG = ?, NAZWA_PLIKU = ?, TRESC_XML = ?, DATA = ?, "
                       "CZAS = ?, ID_UZYTKOWNIKA = ? WHERE ID_DOKUMENTU = ?"),
        {document.firm, document.declaration, document.fileName.left(200), storedText(document.xml), Date::today(),
         platform::text::Time::now(), document.user, id});
    return changed == 1 ? id : 0;
}

DocumentLibrary *library() { return g_library; }
// Takes no ownership: the object must outlive its time as the library in use.
void setLibrary(DocumentLibrary *library) { g_library = library; }
void restoreLibrary() { g_library = &g_store; }

} // namespace edocs
