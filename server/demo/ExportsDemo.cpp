// Export definitions beside the ones the program carries out, and the budget
// classification of the demonstration firm's purchases, stock issues and sales.
#include "Demo.h"

namespace server::demo {

namespace {

using platform::sql::Database;

// A server XML export, a text export the program does not carry out, and one
// of another program, which the exports window never lists.
void fillExportDefinitions(Database &db)
{
    const struct {
        const char *code, *kind, *name, *file;
        int program;
    } definitions[] = {
        {"xml_Kontrahenci_1_0", "XML", "Kontrahenci (XML)", "kontrahenci.xml", 1},
        {"txt_ZestawienieObrotow_1_0", "TXT", "Zestawienie obrotów", "obroty.txt", 1},
        {"xml_Deklaracje_1_0", "XML", "Deklaracje (inny program)", "deklaracje.xml", 2},
    };
    for (const auto &d : definitions)
        db.exec(QStringLiteral("INSERT INTO XV_DEFINICJA_EKSPORTU (KOD_DEFINICJI, WERSJA, KOD_TYPU, NAZWA, PRGKOD, NAZWA_PLIKU, "
                               "CZY_KOD_WLASNY) VALUES (?, '1.0', ?, ?, ?, ?, 0)"),
                {QString::fromLatin1(d.code), QString::fromLatin1(d.kind), QString::fromUtf8(d.name), d.program,
                 QString::fromLatin1(d.file)});
}

// Purchases (300) and stock issues (730) as expenses, sales (700) as revenue.
// Every third line is committed or due but not yet paid or received, so the
// liabilities and receivables reports have something to show.
void fillBudgetData(Database &db)
{
    db.exec(QStringLiteral(
                "INSERT INTO BT_DANE (ID_POZ_DOK, BT_KLASYFIKACJA, KWOTA, TYP, RODZAJ_WY, RODZAJ_K, RODZAJ_Z, RODZAJ_D, RODZAJ_WP, RODZAJ_X) "
                "SELECT P.ID_POZ_DOK, "
                "CASE WHEN P.KONTO_WN = '300' THEN '750-75023-4210' WHEN P.KONTO_WN = '730' THEN '750-75023-4300-01' "
                "ELSE '700-70005-0830' END, "
                "CASE WHEN COALESCE(P.KONTO_MA, '') = '700' THEN P.KWOTA_MA ELSE P.KWOTA_WN END, "
                "CASE WHEN COALESCE(P.KONTO_MA, '') = '700' THEN 'd' ELSE 'w' END, "
                "CASE WHEN COALESCE(P.KONTO_MA, '') <> '700' AND P.ID_POZ_DOK % 3 <> 0 THEN 1 ELSE 0 END, "
                "CASE WHEN COALESCE(P.KONTO_WN, '') = '730' THEN 1 ELSE 0 END, "
                "CASE WHEN COALESCE(P.KONTO_MA, '') = '700' THEN 0 ELSE 1 END, "
                "CASE WHEN COALESCE(P.KONTO_MA, '') = '700' THEN 1 ELSE 0 END, "
                "CASE WHEN COALESCE(P.KONTO_MA, '') = '700' AND P.ID_POZ_DOK % 3 <> 0 THEN 1 ELSE 0 END, "
                "CASE WHEN P.ID_POZ_DOK % 3 <> 0 THEN 1 ELSE 0 END "
                "FROM POZ_DOK P JOIN NAG_DOK N ON N.ID_NAG_DOK = P.ID_NAG_DOK "
                "WHERE N.ID_FIRMY = ? AND N.ID_LATA_OBROT = ? AND (P.KONTO_WN IN ('300', '730') OR P.KONTO_MA = '700') "
                "ORDER BY P.ID_POZ_DOK"),
            {kDemoFirm, kDemoYear});
}

const DemoStepRegistrar definitionsStep({720, QStringLiteral("Definicje eksportów do plików"), fillExportDefinitions});
const DemoStepRegistrar budgetStep({721, QStringLiteral("Klasyfikacja budżetowa zakupów, rozchodów i sprzedaży"), fillBudgetData});

} // namespace

} // namespace server::demo
