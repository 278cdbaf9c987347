#pragma once

#include "platform/sql/Database.h"

#include <QString>

// The e-declaration document library: the store where the product's
// e-declaration module picks the documents up. The original is an outside
// library; in its place stands a store in the product's database with the
// same four operations, and tests may put another in place, or none.
namespace edocs {

// The connection context: where the documents live and who asks. The
// password and the key are settings of the installation; nothing here shows
// or logs them.
struct Context {
    QString server;
    QString database;
    QString password;
    QString key;
    QString user;
};

struct Document {
    qint64 declaration = 0;
    int firm = 0;
    int user = 0;
    QString fileName; // the document's name
    QString xml;      // whole: a document is never stored cut
};

class DocumentLibrary {
public:
    virtual ~DocumentLibrary() = default;
    virtual bool setContext(const Context &context) = 0;
    virtual bool deleteDocument(platform::sql::Database &db, qint64 document) = 0;
    // The new document's id; 0 when it was not stored.
    virtual qint64 insertDocument(platform::sql::Database &db, const Document &document) = 0;
    // The document's id after the change (the library may give another); 0 when it was not changed.
    virtual qint64 modifyDocument(platform::sql::Database &db, qint64 id, const Document &document) = 0;
};

// The store in EDEKLARACJE_DOKUMENT. A document whose lock flags say so can be
// neither changed nor deleted. The text is kept as the database's Unicode
// text, so its XML declaration is made to say UTF-8.
class DatabaseStore : public DocumentLibrary {
public:
    bool setContext(const Context &context) override;
    bool deleteDocument(platform::sql::Database &db, qint64 document) override;
    qint64 insertDocument(platform::sql::Database &db, const Document &document) override;
    qint64 modifyDocument(platform::sql::Database &db, qint64 id, const Document &document) override;
};

// The library in use (the database store by default); null when none is installed.
DocumentLibrary *library();
// Puts another in place (nullptr: none installed); restoreLibrary() brings back the default.
void setLibrary(DocumentLibrary *library);
void restoreLibrary();

} // namespace edocs
