// The export definitions offered in the exports window and the history of the
// exports that wrote their file.
#include "Migrations.h"

namespace server::schema {

namespace {

void createExportTables(MigrationContext &m)
{
    // CZY_KOD_WLASNY 1: the library carries the definition out itself; else a
    // server procedure "pr_" + code writes an XML export, and a text one does nothing.
    m.create({"XV_DEFINICJA_EKSPORTU",
              {varchar("KOD_DEFINICJI", 50).notNull(), varchar("WERSJA", 10), varchar("KOD_TYPU", 10), varchar("NAZWA", 50),
               smallint("PRGKOD").defaultTo("1"), varchar("NAZWA_PLIKU", 100), smallint("CZY_KOD_WLASNY").defaultTo("0")},
              {"KOD_DEFINICJI"}});
    m.create({"XV_LOG_EKSPORTU",
              {id("ID_LOG"), integer("ID_FIRMY").notNull(), varchar("KOD_DEFINICJI", 50).notNull(), varchar("UZYTKOWNIK", 30),
               timestamp("DATA_EKSPORTU").notNull(), varchar("PLIK", 300)},
              {},
              {{{"ID_FIRMY", "KOD_DEFINICJI", "DATA_EKSPORTU"}}}});
}

// The exports the library carries out itself come with every database.
void addOwnExports(MigrationContext &m)
{
    const struct {
        const char *code, *kind, *name, *file;
    } definitions[] = {
        {"txt_ExpKontrah_1_0", "TXT", "Kontrahenci", "kontrahenci.txt"},
        {"txt_ExpPrac_1_0", "TXT", "Pracownicy", "pracownicy.txt"},
        {"txt_ExpMajatek_1_0", "TXT", "Środki trwałe", "srodki_trwale.txt"},
        {"txt_ExpPlanKont_1_0", "TXT", "Plan kont", "plan_kont.txt"},
        {"txt_ExpDokumentyXV_1_0", "TXT", "Dokumenty księgowe", ""},
        {"xml_PaczkaSprBudzet_1_0", "XML", "Paczka sprawozdań budżetowych", "sprawozdania_budzetowe.xml"},
    };
    for (const auto &d : definitions)
        m.db().exec(QStringLiteral("INSERT INTO XV_DEFINICJA_EKSPORTU (KOD_DEFINICJI, WERSJA, KOD_TYPU, NAZWA, PRGKOD, NAZWA_PLIKU, "
                                   "CZY_KOD_WLASNY) VALUES (?, '1.0', ?, ?, 1, ?, 1)"),
                    {QString::fromLatin1(d.code), QString::fromLatin1(d.kind), QString::fromUtf8(d.name), QString::fromLatin1(d.file)});
}

const MigrationRegistrar exportTables({381, QStringLiteral("Definicje eksportów do plików i historia eksportów"), createExportTables});
const MigrationRegistrar ownExports({382, QStringLiteral("Eksporty wykonywane przez program"), addOwnExports});

} // namespace

} // namespace server::schema
