/*
 * Hands e-declaration documents to the document library and ties a stored document to its
 * declaration's header row. Inserting and modifying share one routine, while deleting has its own;
 * both begin by opening the library, which also gives it a fresh connection context. The
 * document's name is not a parameter: it is read from the shared export state, which must be
 * filled before a store. Deletion is also registered as an export that takes its argument as text.
 */
#include "EDeclarationDocuments.h"

#include "kesta4/common/Exports.h"
#include "kesta4/common/LibraryFrame.h"
#include "product/edocs/DocumentLibrary.h"
#include "product/ormit/Ormit.h"
#include "product/vessa/Vessa.h"

#include "platform/settings/INIClass.h"
#include "platform/sql/Database.h"
#include "platform/sql/SqlError.h"

namespace kesta4::declarations {

namespace {

enum class Operation { Delete, Modify, Insert };

struct Messages {
    QString notLoaded, noEntry, failed;
};

// Insert leaves the switch and reaches the last return, the one operation whose texts differ by
// cause; Delete and Modify give the same text for each.
Messages messagesOf(Operation operation)
{
    switch (operation) {
    case Operation::Delete: {
        const QString problem = QStringLiteral("Wystąpił problem podczas usuwania deklaracji.");
        return {problem, problem, problem};
    }
    case Operation::Modify: {
        const QString problem = QStringLiteral("Wystąpił błąd podczas modyfikacji dokumentu.");
        return {problem, problem, problem};
    }
    case Operation::Insert:
        break;
    }
    return {QStringLiteral("Wystąpił błąd podczas dodawania dokumentu."), QStringLiteral("Błąd ref. InsertEDeclarationDocumentTxtVer"),
            QStringLiteral("Wystąpił błąd podczas wstawiania dokumentu.")};
}

// The library with its context set, or null after the message.
edocs::DocumentLibrary *openLibrary(Operation operation)
{
    edocs::DocumentLibrary *library = edocs::library();
    if (!library) {
        ormit::MSG_INF(messagesOf(operation).notLoaded);
        return nullptr;
    }
    // Server, database and user come from the session. Password and key stay empty when there is
    // no settings manager, and the texts are cut to 50 or 60 characters before the library gets
    // them.
    edocs::Context context{vessa::GGG_SERWER.left(50), vessa::GGG_BAZA.left(50), {}, {}, QString::number(vessa::DANE_ID_UZYTKOWNIKA_NR)};
    if (IniManager) {
        context.password = IniManager->fetch(kLibrarySection, QStringLiteral("Haslo")).left(50);
        context.key = IniManager->fetch(kLibrarySection, QStringLiteral("Klucz")).left(60);
    }
    if (!library->setContext(context)) {
        ormit::MSG_INF(QStringLiteral("Wystąpił błąd podczas próby ustanowienia połączenia z programem e-Deklaracja."));
        return nullptr;
    }
    return library;
}

// Insert or modify, with the header row's id in the same unit of work.
bool store(Operation operation, qint64 documentId, qint64 declarationId, const QString &xml)
{
    edocs::DocumentLibrary *library = openLibrary(operation);
    if (!library)
        return false;
    platform::sql::Database &db = *platform::sql::Database::current();
    const edocs::Document document{declarationId, vessa::DANE_ID_FIRMY, vessa::DANE_ID_UZYTKOWNIKA_NR,
                                   edeclarationExport().EDEK_PLIK_EXPORT_XML, xml};
    try {
        // The commit is reached only after both the library call and the header update. An id of 0
        // or less, or an SqlError from either step, leaves this block with the work uncommitted.
        platform::sql::Transaction work(db);
        const qint64 id = operation == Operation::Insert ? library->insertDocument(db, document)
                                                         : library->modifyDocument(db, documentId, document);
        if (id <= 0) {
            ormit::MSG_INF(messagesOf(operation).failed);
            return false;
        }
        // The header gets the id the library returned, not the one passed in, so it still points
        // to the right document if a modification answers with another id.
        db.exec(QStringLiteral("UPDATE DEKLARACJE_NAG SET ID_DOKUMENTU_PODSTAWOWEGO = ? WHERE ID_DEKLARACJE_NAG = ?"), {id, declarationId});
        work.commit();
        return true;
    } catch (const platform::sql::SqlError &error) {
        ormit::MSG_OST(error.text());
        return false;
    }
}

} // namespace

void DELETEEDECLARATIONDOCUMENT(qint64 documentId)
{
    edocs::DocumentLibrary *library = openLibrary(Operation::Delete);
    if (!library)
        return;
    try {
        if (!library->deleteDocument(*platform::sql::Database::current(), documentId))
            ormit::MSG_INF(messagesOf(Operation::Delete).failed);
    } catch (const platform::sql::SqlError &error) {
        ormit::MSG_OST(error.text());
    }
}

bool INSERTEDECLARATIONDOCUMENT(qint64 declarationId, const QString &xml) { return store(Operation::Insert, 0, declarationId, xml); }

bool MODIFYEDECLARATIONDOCUMENT(qint64 documentId, qint64 declarationId, const QString &xml)
{
    return store(Operation::Modify, documentId, declarationId, xml);
}

namespace {
// The argument arrives as text; a missing or non-numeric one becomes 0. The result is an empty
// string whether or not the deletion succeeded, so a failure is seen only in the message.
const ExportRegistrar deleteExport(QStringLiteral("DELETEEDECLARATIONDOCUMENT"), {QStringLiteral("Numer dokumentu")},
                                   [](const QStringList &arguments) {
                                       DELETEEDECLARATIONDOCUMENT(arguments.value(0).toLongLong());
                                       return QString();
                                   });
} // namespace

} // namespace kesta4::declarations
