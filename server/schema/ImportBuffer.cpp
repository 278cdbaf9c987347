// The import buffer: batches of raw documents of a data source and their
// headers, waiting for a posting schema.
#include "Migrations.h"

namespace server::schema {

namespace {

void createImportBuffer(MigrationContext &m)
{
    m.create({"IMP_TRANSAKCJA",
              {id("ID_TRANSAKCJI"), integer("ID_QJ_ZRDANYCH"), flag("ZAIMPORTOWANY")},
              {},
              {{{"ID_QJ_ZRDANYCH", "ZAIMPORTOWANY"}}}});

    // A batch's documents go with it.
    m.create({"IMP_NAG_DOK",
              {id("ID_DOKUMENTU"), integer("ID_TRANSAKCJI").notNull(), integer("ID_QJ_ZRDANYCH"),
               varchar("TYP_DOKUMENTU", 5), varchar("RODZAJ_DOKUMENTU", 1), varchar("NUMER_DOKUMENTU", 30),
               day("DATA_WYSTAWIENIA"), varchar("UWAGI", 500), bigint("ID_DOKUMENTU_ORYG"),
               integer("ID_DOKUMENTU_ZBIOR")},
              {},
              {{{"ID_QJ_ZRDANYCH", "TYP_DOKUMENTU"}},
               {{"NUMER_DOKUMENTU"}},
               {{"DATA_WYSTAWIENIA"}},
               {{"ID_DOKUMENTU_ORYG"}},
               {{"ID_DOKUMENTU_ZBIOR"}}},
              {{{"ID_TRANSAKCJI"}, "IMP_TRANSAKCJA", {"ID_TRANSAKCJI"}}}});
}

const MigrationRegistrar importBuffer({100, QStringLiteral("Bufor importu: paczki i nagłówki dokumentów"),
                                       createImportBuffer});

// The buffer list's orders end in the document's key. SQLite's indexes hold
// the key already; on PostgreSQL the number and date indexes take it in, so
// one index serves each whole order and counts near a row read no table rows.
void orderIndexes(MigrationContext &m)
{
    for (const char *index : {"2 ON IMP_NAG_DOK (NUMER_DOKUMENTU, ID_DOKUMENTU)", "3 ON IMP_NAG_DOK (DATA_WYSTAWIENIA, ID_DOKUMENTU)"}) {
        const QString text = QString::fromLatin1(index);
        m.postgresOnly(QStringLiteral("DROP INDEX IX_IMP_NAG_DOK_") + text.left(1));
        m.postgresOnly(QStringLiteral("CREATE INDEX IX_IMP_NAG_DOK_") + text);
    }
}

const MigrationRegistrar importBufferOrders({900, QStringLiteral("Indeksy porządków listy bufora importu"), orderIndexes});

} // namespace

} // namespace server::schema
