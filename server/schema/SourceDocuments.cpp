// What the source-document browsers and their filters read besides the
// module documents: the lines, copy codes, orders and production orders that
// the warehouse filter searches, and the keys the browsers sort by, so that a
// list of a million documents opens on its first page at once.
#include "Migrations.h"

namespace server::schema {

namespace {

void createSourceDocumentTables(MigrationContext &m)
{
    m.create({"POZYCJA_DOKUMENTU_MAGAZYNOWEGO",
              {bigId("ID_POZ_DOK_MAG"), bigint("ID_DOK_MAGAZYNOWEGO").notNull(), varchar("OPIS", 200), varchar("NR_SERII", 30),
               bigint("ID_POZ_ZAM")},
              {},
              {{{"ID_DOK_MAGAZYNOWEGO"}}}});
    m.create({"KOD_EGZEMPLARZA", {bigint("ID_POZYCJI_DOK_MAG").notNull(), varchar("KOD_EGZEMPLARZA", 100)}, {}, {{{"ID_POZYCJI_DOK_MAG"}}}});
    m.create({"ZAMOWIENIE", {bigId("ID_ZAMOWIENIA"), varchar("NUMER", 30)}});
    m.create({"POZYCJA_ZAMOWIENIA", {bigId("ID_POZYCJI_ZAMOWIENIA"), bigint("ID_ZAMOWIENIA").notNull()}, {}, {{{"ID_ZAMOWIENIA"}}}});
    m.create({"ZLECENIE_PRODUKCYJNE", {bigId("ID_ZLECENIA"), varchar("NUMER", 30)}});

    // The browsers' sort orders within a firm or a warehouse.
    const char *const indexes[] = {
        "CREATE INDEX IX_DOKH_NUMER ON DOKUMENT_HANDLOWY (ID_FIRMY, NUMER)",
        "CREATE INDEX IX_DOKH_KONTRAHENT ON DOKUMENT_HANDLOWY (ID_FIRMY, KONTRAHENT)",
        "CREATE INDEX IX_DOKH_NETTO ON DOKUMENT_HANDLOWY (ID_FIRMY, WARTOSC_NETTO)",
        "CREATE INDEX IX_DOKM_NUMER ON DOKUMENT_MAGAZYNOWY (ID_MAGAZYNU, NUMER)",
        "CREATE INDEX IX_DOKM_DATA ON DOKUMENT_MAGAZYNOWY (ID_MAGAZYNU, DATA)",
        "CREATE INDEX IX_DOKF_NUMER ON DOKUMENT_FINANSOWY (ID_FIRMY, NUMER)",
        "CREATE INDEX IX_DOKF_PLATNIK ON DOKUMENT_FINANSOWY (ID_FIRMY, PLATNIK)",
        "CREATE INDEX IX_RAP_NUMER ON RAPORT_KAS_BANK (ID_RACH_KAS, RODZAJ, NUMER)",
    };
    for (const char *sql : indexes)
        m.exec(QString::fromLatin1(sql));
}

const MigrationRegistrar sourceDocumentTables({800, QStringLiteral("Tabele filtrów dokumentów źródłowych i klucze przeglądarek"),
                                               createSourceDocumentTables});

} // namespace

} // namespace server::schema
