// What the functions of posting formulas look up besides the chart of
// accounts (exchange rates, the accounts of a source's rounding deviations),
// and what the generated posting procedures are found and searched by.
#include "Migrations.h"

namespace server::schema {

namespace {

void createPostingLookups(MigrationContext &m)
{
    // One bank's rates of one currency per day; a rate holds until the next one.
    m.create({"QJ_KURSY_WALUT",
              {integer("NR_BANKU").notNull(), varchar("SYM_WALUTY", 3).notNull(), day("DATA").notNull(),
               numeric("KURS_ZAKUPU", 15, 8), numeric("KURS_SPRZEDAZY", 15, 8), numeric("KURS_SREDNI", 15, 8)},
              {"NR_BANKU", "SYM_WALUTY", "DATA"}});
    // KOD: "netto(+); konto wn", "netto(-); konto wn", "netto(+); konto ma", "netto(-); konto ma".
    m.create({"QJ_KONTA_ODCHYLEK",
              {integer("ID_QJ_ZRDANYCH").notNull(), varchar("KOD", 30).notNull(), varchar("KONTO", 50)},
              {"ID_QJ_ZRDANYCH", "KOD"},
              {},
              {{{"ID_QJ_ZRDANYCH"}, "QJ_ZRDANYCH", {"ID_QJ_ZRDANYCH"}}}});
}

// A procedure's text is read again only when its stamp changed.
void stampProcedures(MigrationContext &m) { m.addColumn(QStringLiteral("ZQ_PROCEDURA"), bigint(QStringLiteral("WERSJA"))); }

// A document's cost-centre shares are found by its header when its procedure splits them.
void indexStagedShares(MigrationContext &m) { m.exec(QStringLiteral("CREATE INDEX IX_QJ_MPK_DANE_NAG ON QJ_MPK_DANE (ID_NAG_DOK)")); }

} // namespace

const MigrationRegistrar postingLookups({221, QStringLiteral("Kursy walut i konta odchyłek formuł księgowania"), createPostingLookups});
const MigrationRegistrar procedureStamps({222, QStringLiteral("Znacznik wersji tekstów procedur"), stampProcedures});
const MigrationRegistrar stagedSharesIndex({340, QStringLiteral("Indeks podziałów MPK dokumentów pośrednich"), indexStagedShares});

} // namespace server::schema
