#pragma once

#include <QString>

namespace lusor1 {

// The posting schema in hand (QJS_SCHEMAT_KSIEGOWANIA), as the browser loads
// it before it opens the form or asks for a generation.
struct PostingSchemaRecord {
    qint64 id = 0;
    qint64 source = 0;
    qint64 firm = 0;
    qint64 year = 0;
    QString name;
    QString description;
    QString procedureName;
    int status = 2;
    bool isDefault = false;

    // The row of that id; false when there is none. Throws SqlError.
    bool load(qint64 schema);
};
extern PostingSchemaRecord QJSSK;

// Has the server generate the posting procedure of the schema in hand:
// incomplete action rows of this schema removed, a question for a type with
// definitions but no journal or ledger type, the server's check (its errors
// shown in the schema-check viewer), then the generator of the source's kind.
// mode 1 a new or imported schema, 2 a changed one (only the failure's
// wording differs). Answers 0 when the procedure was generated, else 1.
int GENERUJPROCEDURE(int mode, qint64 source);

// The generator of a source kind ("NW", "TW", "XML"); empty for other kinds.
QString generatorOfKind(const QString &kindCode);

} // namespace lusor1
