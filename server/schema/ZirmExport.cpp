// The rows of an import batch in the columns of the DBF exchange file of the
// other accounting program: one row per staged posting line. The VAT turnover
// of a document goes on its first line only, so the receiver does not count it
// once per line. Dates are day numbers, amounts decimals, the rest text.
// A line's contractor is the one its transaction brings under the document's
// code, else the firm's of that code; BRAK_KONTRAHENTA holds the code of one
// found in neither, so the export can tell which lines went without.
#include "Migrations.h"

namespace server::schema {

namespace {

// Net and tax of one rate bucket of a document's VAT rows.
QString bucket(const QString &name, const QString &condition)
{
    return QStringLiteral("SUM(CASE WHEN %2 THEN Q.KW_NETTO ELSE 0 END) AS OBROT_%1, "
                          "SUM(CASE WHEN %2 THEN Q.KW_PODATKU ELSE 0 END) AS PODATEK_%1")
        .arg(name, condition);
}

// A contractor's column: the staged contractor's (B) where the transaction
// brings one, else the firm's (KF), which is joined only then.
QString contractor(const char *column)
{
    return QStringLiteral("COALESCE(B.%1, KF.%1)").arg(QLatin1String(column));
}

void createZirmView(MigrationContext &m)
{
    const QString named = QStringLiteral("UPPER(COALESCE(S.NAZWA,''))");
    const QString plain = QStringLiteral("%1 NOT IN ('ZW','NP','--')").arg(named);
    const QString listed = QStringLiteral("S.WARTOSC IN (22,7,23,8,5,4,0)");
    const QStringList vat{
        bucket(QStringLiteral("22"), QStringLiteral("S.WARTOSC = 22")),
        bucket(QStringLiteral("7"), QStringLiteral("S.WARTOSC = 7")),
        bucket(QStringLiteral("23"), QStringLiteral("S.WARTOSC = 23")),
        bucket(QStringLiteral("8"), QStringLiteral("S.WARTOSC = 8")),
        bucket(QStringLiteral("5"), QStringLiteral("S.WARTOSC = 5")),
        bucket(QStringLiteral("4"), QStringLiteral("S.WARTOSC = 4")),
        bucket(QStringLiteral("D1"), QStringLiteral("S.WARTOSC IS NOT NULL AND NOT %1").arg(listed)),
        QStringLiteral("MAX(CASE WHEN S.WARTOSC IS NOT NULL AND NOT %1 THEN S.WARTOSC END) AS STAWKA_D1").arg(listed),
        QStringLiteral("SUM(CASE WHEN S.WARTOSC = 0 AND %1 AND %2 LIKE '%EKS%' THEN Q.KW_NETTO ELSE 0 END) AS OBROT_0EKS")
            .arg(plain, named),
        QStringLiteral("SUM(CASE WHEN S.WARTOSC = 0 AND %1 AND %2 NOT LIKE '%EKS%' THEN Q.KW_NETTO ELSE 0 END) AS OBROT_0KR")
            .arg(plain, named),
        QStringLiteral("SUM(CASE WHEN %1 = 'ZW' THEN Q.KW_NETTO ELSE 0 END) AS OBROT_ZW").arg(named),
    };
    // Columns of the VAT sums, in the file's order; those the firm's rates never
    // fill (7R and the second other rate) stay 0.
    const QStringList sums{QStringLiteral("OBROT_22"),   QStringLiteral("PODATEK_22"), QStringLiteral("OBROT_7"),
                           QStringLiteral("PODATEK_7"),  QStringLiteral("OBROT_0EKS"), QStringLiteral("OBROT_0KR"),
                           QStringLiteral("OBROT_ZW"),   QStringLiteral("OBROT_D1"),   QStringLiteral("STAWKA_D1"),
                           QStringLiteral("PODATEK_D1")};
    QStringList sumColumns;
    for (const QString &c : sums)
        sumColumns << QStringLiteral("CASE WHEN P.ID_POZ_DOK = F.PIERWSZA THEN COALESCE(V.%1, 0) ELSE 0 END AS %1").arg(c);
    sumColumns << QStringLiteral("0 AS OBROT_D2") << QStringLiteral("0 AS STAWKA_D2") << QStringLiteral("0 AS PODATEK_D2");
    QStringList laterSums;
    for (const char *c : {"OBROT_23", "PODATEK_23", "OBROT_8", "PODATEK_8"})
        laterSums << QStringLiteral("CASE WHEN P.ID_POZ_DOK = F.PIERWSZA THEN COALESCE(V.%1, 0) ELSE 0 END AS %1").arg(QLatin1String(c));
    laterSums << QStringLiteral("0 AS OBROT_7R") << QStringLiteral("0 AS PODATEK_7R");
    for (const char *c : {"OBROT_5", "PODATEK_5", "OBROT_4", "PODATEK_4"})
        laterSums << QStringLiteral("CASE WHEN P.ID_POZ_DOK = F.PIERWSZA THEN COALESCE(V.%1, 0) ELSE 0 END AS %1").arg(QLatin1String(c));

    m.exec(QStringLiteral(
               "CREATE VIEW VLUSOREKSPORTZIRM AS SELECT N.ID_TRANSAKCJI, "
               "N.KOD_TYPU_DOK AS KOD_DEKRETU, N.NR_DOK_ORG AS NR_DOWODU, CAST(N.ID_NAG_DOK AS VARCHAR(20)) AS NR_DOKUM, "
               "P.KONTO_WN, P.KONTO_MA, N.DATA_BIEZACA AS DATA_WPROW, N.DATA_OPER_GOSP AS DATA_TRANS, "
               "COALESCE(P.TRESC_POZ_DOK, N.OPIS) AS OPIS_TRANS, "
               "CASE WHEN P.KWOTA_WN <> 0 THEN P.KWOTA_WN ELSE P.KWOTA_MA END AS KWOTA, N.DATA_DOK_ORG AS DATA_DOW, "
               "CASE WHEN P.KWOTA_WN_W <> 0 THEN P.KWOTA_WN_W ELSE P.KWOTA_MA_W END AS KWOTA_WAL, N.SYM_WALUTY AS KOD_WAL, "
               "N.KOD_PACZKI AS DZIENNIK, N.TERMIN_PLATNOSCI AS DATA_PLATN, "
               "CASE WHEN P.ID_ROZRACHUNKU_NOX IS NOT NULL AND P.KWOTA_WN <> 0 THEN 'T' ELSE 'N' END AS ROZL_WN, "
               "CASE WHEN P.ID_ROZRACHUNKU_NOX IS NOT NULL AND P.KWOTA_MA <> 0 THEN 'T' ELSE 'N' END AS ROZL_MA, "
               "N.NR_DOK_KORYG AS NR_PIERW, N.DATA_OKRESU AS DATA_PODAT, %4 AS NR_NIP, N.TYP_DOKUMENTU AS TYP_TRANS, "
               "CASE WHEN N.TROJSTRONNY_UE = 1 THEN '2' WHEN N.CZY_KOREKTA = 1 THEN '1' ELSE '0' END AS RODZ_TRANS, "
               "%1, %5 AS NAZWA_SKR, %6 AS NAZWA_FULL, "
               "TRIM(COALESCE(%7,'') || ' ' || COALESCE(%8,'')) AS KOD_MIASTO, "
               "%9 AS ULICA_DOM, %10 AS REGON, '' AS BANK, '' AS NR_RACH, '' AS TEL_FAX, '' AS REPREZENT, "
               "%11 AS UWAGI, %12 AS KOD_KRAJU, '' AS NAZWA_OPER, %2, "
               "CASE WHEN COALESCE(N.KOD_KONTRAHENTA, 0) <> 0 AND B.ID_KONTRAHENTA IS NULL AND KF.ID_KONTRAHENTA IS NULL "
               "THEN N.KOD_KONTRAHENTA END AS BRAK_KONTRAHENTA "
               "FROM QJ_POZ_DOK P JOIN QJ_NAG_DOK N ON N.ID_NAG_DOK = P.ID_NAG_DOK "
               "JOIN (SELECT ID_NAG_DOK, MIN(ID_POZ_DOK) AS PIERWSZA FROM QJ_POZ_DOK GROUP BY ID_NAG_DOK) F "
               "ON F.ID_NAG_DOK = N.ID_NAG_DOK "
               "LEFT JOIN (SELECT Q.ID_NAG_DOK, %3 FROM QJ_VAT Q LEFT JOIN VAT_STAWKI S ON S.ID_STAWKI = Q.ID_STAWKI "
               "GROUP BY Q.ID_NAG_DOK) V ON V.ID_NAG_DOK = N.ID_NAG_DOK "
               "LEFT JOIN QJ_KONTRAHENT B ON B.ID_KONTRAHENTA = (SELECT MIN(C.ID_KONTRAHENTA) FROM QJ_KONTRAHENT C "
               "WHERE C.ID_TRANSAKCJI = N.ID_TRANSAKCJI AND C.KOD_KONTRAHENTA = N.KOD_KONTRAHENTA) "
               "LEFT JOIN KONTRAHENT KF ON B.ID_KONTRAHENTA IS NULL AND KF.ID_FIRMY = N.ID_FIRMY AND KF.KOD_KONTRAHENTA = N.KOD_KONTRAHENTA")
               .arg(sumColumns.join(QStringLiteral(", ")), laterSums.join(QStringLiteral(", ")), vat.join(QStringLiteral(", ")),
                    contractor("NIP"), contractor("NAZWA"), contractor("NAZWA_PELNA"), contractor("KOD_POCZTOWY"),
                    contractor("MIEJSCOWOSC"), contractor("ULICA_LOKAL"))
               .arg(contractor("REGON"), contractor("UWAGI"), contractor("SYM_KRAJU")));
}

void recreateZirmView(MigrationContext &m)
{
    m.exec(QStringLiteral("DROP VIEW IF EXISTS VLUSOREKSPORTZIRM"));
    createZirmView(m);
}

const MigrationRegistrar zirmView({380, QStringLiteral("Widok wierszy transakcji importu dla pliku wymiany DBF"), createZirmView});
const MigrationRegistrar zirmContractors({952, QStringLiteral("Plik wymiany DBF: kontrahent wiersza także spośród kontrahentów firmy"),
                                         recreateZirmView});

} // namespace

} // namespace server::schema
