// The payroll product's document kinds, the journal and document type each
// kind is booked under per firm and fiscal year (the row of firm 0 and year 0
// is a kind's template), and the posting lines of each header.
#include "Migrations.h"

namespace server::schema {

namespace {

// Creates the three tables and gives each kind its template header, the row of firm 0 and year 0.
// The posting lines of contracts follow in step 341.
void createPayrollConfiguration(MigrationContext &m)
{
    // Ids are given by hand because other code relies on them: step 341 looks for kind 6. Each
    // index ends with the id, so a search by symbol or name can read it from the index.
    m.create({"G_TYPY_DOK",
              {integer("ID_G_TYPY_DOK").notNull(), varchar("SYMBOL", 20), varchar("NAZWA", 100)},
              {"ID_G_TYPY_DOK"},
              {{{"SYMBOL", "ID_G_TYPY_DOK"}}, {{"NAZWA", "ID_G_TYPY_DOK"}}}});
    // Firm and year default to 0, the values that mark a template, so a firm's own configuration
    // has to set both or it will be taken for one.
    m.create({"G_NAG_DOK",
              {id("ID_G_NAG_DOK"), integer("ID_G_TYPY_DOK").notNull(), integer("ID_PACZKA").defaultTo("0"),
               integer("ID_TYP_DOK").defaultTo("0"), integer("ID_FIRMY").defaultTo("0"),
               integer("ID_LATA_OBROT").defaultTo("0")},
              {},
              {{{"ID_FIRMY", "ID_LATA_OBROT", "ID_G_TYPY_DOK"}}}});
    m.create({"G_POZ_DOK",
              {id("ID_G_POZ_DOK"), integer("ID_G_NAG_DOK").notNull(), varchar("KONTO_WN", 60), varchar("KONTO_MA", 60),
               varchar("AGREGAT", 20), varchar("OPIS_PELT", 50), varchar("OPIS_TELVO", 50)},
              {},
              {},
              {{{"ID_G_NAG_DOK"}, "G_NAG_DOK", {"ID_G_NAG_DOK"}}}});

    const struct {
        int id;
        const char *symbol;
        const char *name;
    } kinds[] = {{1, "LP", "Lista płac"}, {6, "UM", "Umowy"}};
    for (const auto &kind : kinds) {
        // The name is read as UTF-8 because "Lista płac" holds a letter outside Latin-1; the
        // symbols are plain ASCII. The kind goes in before its header, which refers to it by id.
        m.db().exec(QStringLiteral("INSERT INTO G_TYPY_DOK (ID_G_TYPY_DOK, SYMBOL, NAZWA) VALUES (?, ?, ?)"),
                    {kind.id, QString::fromLatin1(kind.symbol), QString::fromUtf8(kind.name)});
        m.db().exec(QStringLiteral("INSERT INTO G_NAG_DOK (ID_G_TYPY_DOK, ID_PACZKA, ID_TYP_DOK, ID_FIRMY, ID_LATA_OBROT) "
                                   "VALUES (?, 0, 0, 0, 0)"),
                    {kind.id});
    }
}

const MigrationRegistrar payrollConfiguration({311, QStringLiteral("Konfiguracja importu z programu ZQ-PELT"),
                                               createPayrollConfiguration});

// The template of contracts gets the payroll product's posting kinds, with no
// accounts: each firm fills them in its own configuration.
void seedContractTemplateLines(MigrationContext &m)
{
    // MIN() returns one row even when nothing matches, with null in it, which is what the test
    // below relies on. If there are several templates for kind 6, the one with the lowest id gets
    // the lines.
    const QVariant pattern = m.db().scalar(QStringLiteral("SELECT MIN(ID_G_NAG_DOK) FROM G_NAG_DOK "
                                                          "WHERE ID_FIRMY = 0 AND ID_LATA_OBROT = 0 AND ID_G_TYPY_DOK = 6"));
    // Without a template there is nothing to attach lines to. The step still counts as applied, so
    // a template added later does not get them.
    if (pattern.isNull())
        return;
    const struct {
        const char *kind;
        const char *description;
    } lines[] = {{"Wynagrodzenie brutto", "Wynagrodzenie z umowy"},
                 {"Składki ZUS pracownika", "Składki ZUS od umowy"},
                 {"Zaliczka na podatek", "Podatek dochodowy od umowy"},
                 {"Do wypłaty", "Wypłata z umowy"}};
    // Adds four lines without looking for existing ones; they are not doubled because migrate()
    // runs a recorded step no more.
    for (const auto &line : lines)
        m.db().exec(QStringLiteral("INSERT INTO G_POZ_DOK (ID_G_NAG_DOK, KONTO_WN, KONTO_MA, AGREGAT, OPIS_PELT, OPIS_TELVO) "
                                   "VALUES (?, '', '', '', ?, ?)"),
                    {pattern, QString::fromUtf8(line.kind), QString::fromUtf8(line.description)});
}

// A separate step, since databases that already have step 311 would not run an extended version of
// it. The higher number ensures that the template exists in a new database before its lines are
// added.
const MigrationRegistrar contractTemplateLines({341, QStringLiteral("Pozycje wzorca księgowania umów z programu ZQ-PELT"),
                                                seedContractTemplateLines});

} // namespace

} // namespace server::schema
