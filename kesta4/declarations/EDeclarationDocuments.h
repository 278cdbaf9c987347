#pragma once

#include <QString>

// The bridge to the e-declaration document library: each operation sets the
// library's context, makes one document call and, for a document added or
// replaced, records its id in the declaration's header, all in one unit of
// work. Every failure is shown where it happens.
namespace kesta4::declarations {

void DELETEEDECLARATIONDOCUMENT(qint64 documentId);
// True when the document was stored and its id recorded.
bool INSERTEDECLARATIONDOCUMENT(qint64 declarationId, const QString &xml);
bool MODIFYEDECLARATIONDOCUMENT(qint64 documentId, qint64 declarationId, const QString &xml);

// Where the access password and key of the library are kept in the settings file.
inline const QString kLibrarySection = QStringLiteral("e-Deklaracje");

} // namespace kesta4::declarations
