// The four import views of a data source, through which its posting procedure
// reads a buffered document: over the buffer's detail tables for a source on
// its own database, over the modules' documents for one on the shared database.
#include "server/Functions.h"
#include "server/Procedures.h"
#include "server/posting/BufferModel.h"
#include "server/schema/Migrations.h"

#include <QHash>

namespace server {

namespace {

using platform::sql::Database;
using platform::sql::SqlError;
using posting::BufferColumn;
using posting::BufferView;

// The cast fixes the column's SQL type whatever the expression yields, so the same column has one
// type and one name in the separate and the shared views. The three-argument arg() fills all
// places in one pass and does not search the inserted expression for place markers.
QString typed(const QString &expression, const BufferColumn &column)
{
    return QStringLiteral("CAST(%1 AS %2) AS %3").arg(expression, column.sqlType(), column.name);
}

// Keeps a column that the documents cannot fill in its place, with its type, so that readers of
// the view find the full column set.
QString typedNull(const BufferColumn &column) { return typed(QStringLiteral("NULL"), column); }

// Rounds to two decimals; a NULL amount stays NULL and does not become 0.
QString amount(const QString &expression) { return QStringLiteral("ROUND(%1, 2)").arg(expression); }

// A separate database hands its documents over whole: the view only joins the
// summary row with its detail.
QString separateView(BufferView view, const QString &kind, const QString &source)
{
    QStringList select;
    QString from;
    // A header column comes from the summary row N where the model names a summary column for it,
    // otherwise from the detail row D under its own name. The LEFT JOIN keeps a document without a
    // detail row, with NULL in the D columns.
    if (view == BufferView::Header) {
        select << QStringLiteral("N.ID_DOKUMENTU");
        for (const BufferColumn &column : posting::bufferColumns(view, kind))
            select << typed((column.summaryColumn.isEmpty() ? QStringLiteral("D.") + column.name
                                                             : QStringLiteral("N.") + column.summaryColumn),
                            column);
        from = QStringLiteral("IMP_NAG_DOK N LEFT JOIN IMP_NAG_DOK_DANE D ON D.ID_DOKUMENTU = N.ID_DOKUMENTU");
    } else {
        // Detail rows carry no source of their own here; the join with N supplies it for the
        // filter. A detail row without a summary row therefore drops out.
        select << QStringLiteral("X.ID_DOKUMENTU") << QStringLiteral("X.ID_POZYCJI");
        for (const BufferColumn &column : posting::bufferColumns(view, kind))
            select << typed(QStringLiteral("X.") + column.name, column);
        from = QStringLiteral("%1 X JOIN IMP_NAG_DOK N ON N.ID_DOKUMENTU = X.ID_DOKUMENTU").arg(posting::bufferDetailTable(view));
    }
    // The source arrives as text and may be a mark in place of a number, as viewText passes it.
    return QStringLiteral("SELECT %1 FROM %2 WHERE N.ID_QJ_ZRDANYCH = %3").arg(select.join(QStringLiteral(", ")), from).arg(source);
}

// On the shared database the buffer holds only which module document waits;
// its values come from the trade (H), warehouse (M) and financial (F) documents.
const QHash<QString, QString> &sharedHeaderExpressions()
{
    // Keys are buffer column names; the values may use only the aliases that sharedHeaderView
    // joins: H, M, F and K. At most one of H, M and F is present for a document, so COALESCE picks
    // the one that is. Payer and contractor are the same K row. VAT is gross minus net, 123 - 100
    // = 23, and 0 for a financial document, whose single amount is both net and gross.
    static const QHash<QString, QString> expressions{
        {QStringLiteral("D_WYROZNIK"), QStringLiteral("COALESCE(H.WYROZNIK, M.WYROZNIK)")},
        {QStringLiteral("D_DATA_SPRZEDAZY"), QStringLiteral("H.DATA_SPRZEDAZY")},
        {QStringLiteral("D_DATA_WPLYWU"), QStringLiteral("H.DATA_WPLYWU")},
        {QStringLiteral("D_TERMIN_PLAT"), QStringLiteral("H.TERMIN_PLATNOSCI")},
        {QStringLiteral("D_FORMA_PLATNOSCI"), QStringLiteral("H.FORMA_PLATNOSCI")},
        {QStringLiteral("D_SYM_WAL"), QStringLiteral("COALESCE(H.SYM_WAL, F.SYM_WAL)")},
        {QStringLiteral("D_TYP_PLATNIKA"), QStringLiteral("CASE WHEN K.ID_KONTRAHENTA IS NULL THEN NULL ELSE 'k' END")},
        {QStringLiteral("KOD_KONTRAHENTA"), QStringLiteral("K.KOD_KONTRAHENTA")},
        {QStringLiteral("NAZWA1"), QStringLiteral("K.NAZWA")},
        {QStringLiteral("NAZWA"), QStringLiteral("K.NAZWA_PELNA")},
        {QStringLiteral("ADRES"), QStringLiteral("TRIM(COALESCE(K.ULICA_LOKAL,'') || ', ' || COALESCE(K.KOD_POCZTOWY,'') || ' ' || "
                                                 "COALESCE(K.MIEJSCOWOSC,''))")},
        {QStringLiteral("NIP"), QStringLiteral("K.NIP")},
        {QStringLiteral("KOD_PLATNIKA"), QStringLiteral("K.KOD_KONTRAHENTA")},
        {QStringLiteral("NAZWA1_PLATNIK"), QStringLiteral("K.NAZWA")},
        {QStringLiteral("NAZWA_PLATNIK"), QStringLiteral("K.NAZWA_PELNA")},
        {QStringLiteral("ADRES_PLATNIK"), QStringLiteral("TRIM(COALESCE(K.ULICA_LOKAL,'') || ', ' || COALESCE(K.KOD_POCZTOWY,'') || ' ' || "
                                                         "COALESCE(K.MIEJSCOWOSC,''))")},
        {QStringLiteral("NIP_PLATNIK"), QStringLiteral("K.NIP")},
        {QStringLiteral("ID_KASY"), QStringLiteral("CASE WHEN F.RODZAJ_OPERACJI = 'k' THEN F.ID_RACHUNKU_KASY END")},
        {QStringLiteral("ID_RACHUNKU"), QStringLiteral("CASE WHEN F.RODZAJ_OPERACJI = 'b' THEN F.ID_RACHUNKU_KASY END")},
        {QStringLiteral("D_ID_MAGAZYNU"), QStringLiteral("M.ID_MAGAZYNU")},
        {QStringLiteral("D_NETTO"), amount(QStringLiteral("COALESCE(H.WARTOSC_NETTO, M.WARTOSC_NETTO, F.KWOTA)"))},
        {QStringLiteral("D_VAT"), amount(QStringLiteral("COALESCE(H.WARTOSC_BRUTTO - H.WARTOSC_NETTO, "
                                                        "M.WARTOSC_BRUTTO - M.WARTOSC_NETTO, 0)"))},
        {QStringLiteral("D_BRUTTO"), amount(QStringLiteral("COALESCE(H.WARTOSC_BRUTTO, M.WARTOSC_BRUTTO, F.KWOTA)"))},
        {QStringLiteral("D_NETTO_WAL"), amount(QStringLiteral("H.WARTOSC_NETTO_WAL"))},
        {QStringLiteral("D_BRUTTO_WAL"), amount(QStringLiteral("COALESCE(H.WARTOSC_BRUTTO_WAL, F.KWOTA_WAL)"))},
    };
    return expressions;
}

// A financial document names its payer only by name: the firm's one
// contractor of that name is its contractor (none where the name is shared).
const QString kPayerContractor = QStringLiteral("(SELECT MIN(C.ID_KONTRAHENTA) FROM KONTRAHENT C WHERE C.ID_FIRMY = F.ID_FIRMY "
                                                "AND TRIM(C.NAZWA) = TRIM(F.PLATNIK) HAVING COUNT(*) = 1)");

// Builds the header view for a shared source, with one row for each buffered document of that
// source.
QString sharedHeaderView(const QString &kind, const QString &source)
{
    QStringList select{QStringLiteral("N.ID_DOKUMENTU")};
    // The summary row comes first, then the module expressions, and what neither knows becomes a
    // typed NULL. An expression listed for a column that has a summary column is thus never used.
    for (const BufferColumn &column : posting::bufferColumns(BufferView::Header, kind)) {
        if (!column.summaryColumn.isEmpty())
            select << typed(QStringLiteral("N.") + column.summaryColumn, column);
        else if (sharedHeaderExpressions().contains(column.name))
            select << typed(sharedHeaderExpressions().value(column.name), column);
        else
            select << typedNull(column);
    }
    // The document kind is tested inside each join because the modules number their documents
    // separately and the same id may occur in several. In the WHERE clause the tests would drop
    // documents of the other kinds. The contractor is the trade document's own, otherwise the one
    // found by payer name; a warehouse document has neither H nor F, so its contractor columns are
    // NULL. Chained arg() calls fill by marker number, not by position, which is why %3 can stand
    // before %2 in the text.
    return QStringLiteral("SELECT %1 FROM IMP_NAG_DOK N "
                          "LEFT JOIN DOKUMENT_HANDLOWY H ON N.RODZAJ_DOKUMENTU = 'H' AND H.ID_DOKUMENTU_HANDLOWEGO = N.ID_DOKUMENTU_ORYG "
                          "LEFT JOIN DOKUMENT_MAGAZYNOWY M ON N.RODZAJ_DOKUMENTU = 'M' AND M.ID_DOK_MAGAZYNOWEGO = N.ID_DOKUMENTU_ORYG "
                          "LEFT JOIN DOKUMENT_FINANSOWY F ON N.RODZAJ_DOKUMENTU = 'F' "
                          "AND F.ID_DOKUMENTU_FINANSOWEGO = N.ID_DOKUMENTU_ORYG "
                          "LEFT JOIN KONTRAHENT K ON K.ID_KONTRAHENTA = COALESCE(H.ID_KONTRAHENTA, %3) "
                          "WHERE N.ID_QJ_ZRDANYCH = %2")
        .arg(select.join(QStringLiteral(", ")))
        .arg(source)
        .arg(kPayerContractor);
}

// One select of the line view for one kind of module document.
QString sharedLineSelect(const QString &kind, const QString &lineId, const QHash<QString, QString> &values, const QString &from,
                         const QString &source)
{
    // The line id is cast because it is a column in one select and the literal 1 in the others,
    // and the union needs one type for both.
    QStringList select{QStringLiteral("N.ID_DOKUMENTU"), QStringLiteral("CAST(%1 AS BIGINT) AS ID_POZYCJI").arg(lineId)};
    // The columns come from the model and in its order, not from the hash, so the selects of the
    // three document kinds line up in the union. A column without an entry in values becomes a
    // typed NULL.
    for (const BufferColumn &column : posting::bufferColumns(BufferView::Line, kind))
        select << (values.contains(column.name) ? typed(values.value(column.name), column) : typedNull(column));
    return QStringLiteral("SELECT %1 FROM %2 WHERE N.ID_QJ_ZRDANYCH = %3").arg(select.join(QStringLiteral(", ")), from).arg(source);
}

QString sharedLineView(const QString &kind, const QString &source)
{
    // One row for each line of a trade document. P_STAWKA is the rate's name without the percent
    // sign, "23%" giving "23"; the LEFT JOIN keeps a line whose rate is not found, with a NULL
    // there.
    const QString trade = sharedLineSelect(
        kind, QStringLiteral("P.ID_POZYCJI"),
        {{QStringLiteral("P_NETTO"), amount(QStringLiteral("P.WARTOSC_NETTO"))},
         {QStringLiteral("P_VAT"), amount(QStringLiteral("P.WARTOSC_VAT"))},
         {QStringLiteral("P_BRUTTO"), amount(QStringLiteral("P.WARTOSC_BRUTTO"))},
         {QStringLiteral("P_STAWKA"), QStringLiteral("REPLACE(S.NAZWA, '%', '')")},
         {QStringLiteral("ID_STAWKI"), QStringLiteral("P.ID_STAWKI")},
         {QStringLiteral("ID_MAGAZYNU"), QStringLiteral("P.ID_MAGAZYNU")}},
        QStringLiteral("IMP_NAG_DOK N JOIN POZYCJA_DOKUMENTU_HANDLOWEGO P ON N.RODZAJ_DOKUMENTU = 'H' "
                       "AND P.ID_DOKUMENTU_HANDLOWEGO = N.ID_DOKUMENTU_ORYG LEFT JOIN VAT_STAWKI S ON S.ID_STAWKI = P.ID_STAWKI"),
        source);
    // Warehouse and financial documents carry their value as one line.
    const QString warehouse = sharedLineSelect(
        kind, QStringLiteral("1"),
        {{QStringLiteral("P_NETTO"), amount(QStringLiteral("M.WARTOSC_NETTO"))},
         {QStringLiteral("P_VAT"), amount(QStringLiteral("M.WARTOSC_BRUTTO - M.WARTOSC_NETTO"))},
         {QStringLiteral("P_BRUTTO"), amount(QStringLiteral("M.WARTOSC_BRUTTO"))},
         {QStringLiteral("P_WARTOSC_ZAKUPU"), amount(QStringLiteral("M.WARTOSC_NETTO"))},
         {QStringLiteral("ID_MAGAZYNU"), QStringLiteral("M.ID_MAGAZYNU")}},
        QStringLiteral("IMP_NAG_DOK N JOIN DOKUMENT_MAGAZYNOWY M ON N.RODZAJ_DOKUMENTU = 'M' "
                       "AND M.ID_DOK_MAGAZYNOWEGO = N.ID_DOKUMENTU_ORYG"),
        source);
    // The one amount is both net and gross with a VAT of 0: a payment of 500 gives 500, 0 and 500.
    // The title of the document serves as the line's name.
    const QString financial = sharedLineSelect(
        kind, QStringLiteral("1"),
        {{QStringLiteral("P_NAZWA"), QStringLiteral("F.TYTULEM")},
         {QStringLiteral("P_NETTO"), amount(QStringLiteral("F.KWOTA"))},
         {QStringLiteral("P_VAT"), QStringLiteral("0")},
         {QStringLiteral("P_BRUTTO"), amount(QStringLiteral("F.KWOTA"))},
         {QStringLiteral("P_BRUTTO_WAL"), amount(QStringLiteral("F.KWOTA_WAL"))}},
        QStringLiteral("IMP_NAG_DOK N JOIN DOKUMENT_FINANSOWY F ON N.RODZAJ_DOKUMENTU = 'F' "
                       "AND F.ID_DOKUMENTU_FINANSOWEGO = N.ID_DOKUMENTU_ORYG"),
        source);
    // Each branch joins on its own document kind, so a document appears in only one of them and
    // there are no duplicates to remove. The constant id 1 identifies a line only together with
    // ID_DOKUMENTU.
    return trade + QStringLiteral(" UNION ALL ") + warehouse + QStringLiteral(" UNION ALL ") + financial;
}

// The modules keep no cost lines: the view has its columns and no rows.
QString sharedCostLineView(const QString &kind)
{
    // NULL needs the cast so that ID_POZYCJI has the same type as in the other views even though
    // no row is ever returned. The source plays no part in this text, so it is not a parameter.
    QStringList select{QStringLiteral("N.ID_DOKUMENTU"), QStringLiteral("CAST(NULL AS BIGINT) AS ID_POZYCJI")};
    for (const BufferColumn &column : posting::bufferColumns(BufferView::CostLine, kind))
        select << typedNull(column);
    return QStringLiteral("SELECT %1 FROM IMP_NAG_DOK N WHERE 1 = 0").arg(select.join(QStringLiteral(", ")));
}

// One row per VAT rate of a trade document; its register follows the document's kind.
QString sharedVatView(const QString &kind, const QString &source)
{
    // Sums are taken first and rounded afterwards: lines of 10.00 and 20.00 at one rate give one
    // row with 30.00. The expressions must be aggregates or columns of the GROUP BY below.
    const QHash<QString, QString> values{
        {QStringLiteral("ID_STAWKI"), QStringLiteral("P.ID_STAWKI")},
        {QStringLiteral("KW_NETTO"), amount(QStringLiteral("SUM(P.WARTOSC_NETTO)"))},
        {QStringLiteral("KW_PODATKU"), amount(QStringLiteral("SUM(P.WARTOSC_VAT)"))},
        {QStringLiteral("KW_BRUTTO"), amount(QStringLiteral("SUM(P.WARTOSC_BRUTTO)"))},
        {QStringLiteral("TYP_REJESTRU"), QStringLiteral("H.TYP_DOKUMENTU")},
    };
    // The rate id doubles as the row's id, which the grouping makes unique within a document.
    // Lines without a rate fall together into one row whose id is NULL.
    QStringList select{QStringLiteral("N.ID_DOKUMENTU"), QStringLiteral("CAST(P.ID_STAWKI AS BIGINT) AS ID_POZYCJI")};
    for (const BufferColumn &column : posting::bufferColumns(BufferView::Vat, kind))
        select << (values.contains(column.name) ? typed(values.value(column.name), column) : typedNull(column));
    // The inner joins leave out warehouse and financial documents, and trade documents without
    // lines. TYP_DOKUMENTU is in the GROUP BY only because the select uses it; it is the same for
    // all lines of a document and does not split the groups.
    return QStringLiteral("SELECT %1 FROM IMP_NAG_DOK N JOIN DOKUMENT_HANDLOWY H ON N.RODZAJ_DOKUMENTU = 'H' "
                          "AND H.ID_DOKUMENTU_HANDLOWEGO = N.ID_DOKUMENTU_ORYG "
                          "JOIN POZYCJA_DOKUMENTU_HANDLOWEGO P ON P.ID_DOKUMENTU_HANDLOWEGO = H.ID_DOKUMENTU_HANDLOWEGO "
                          "WHERE N.ID_QJ_ZRDANYCH = %2 GROUP BY N.ID_DOKUMENTU, P.ID_STAWKI, H.TYP_DOKUMENTU")
        .arg(select.join(QStringLiteral(", ")))
        .arg(source);
}

// Picks the builder for a view. A new BufferView value needs its own case, or it falls through to
// the empty text at the end.
QString sharedView(BufferView view, const QString &kind, const QString &source)
{
    switch (view) {
    case BufferView::Header:
        return sharedHeaderView(kind, source);
    case BufferView::Line:
        return sharedLineView(kind, source);
    case BufferView::CostLine:
        return sharedCostLineView(kind);
    case BufferView::Vat:
        return sharedVatView(kind, source);
    }
    return {};
}

// Where a view's text names its source: the source's id in its place.
const QString kSourceMark = QStringLiteral("ZQ_ZRODLO_WIDOKU");

// The one place where view texts are made, with the mark standing for the source's id. Both the
// PostgreSQL function and rebuildImportViews use it and replace the mark afterwards, so the two
// ways cannot drift apart in their columns.
QString viewText(BufferView view, const QString &kind, bool shared)
{
    return shared ? sharedView(view, kind, kSourceMark) : separateView(view, kind, kSourceMark);
}

// On PostgreSQL the owner of the program's tables makes the views, whoever
// asks: a role that may make nothing in the program's schema calls this
// function, which runs with the owner's rights and a search path of the
// program's schema alone, and builds each view from its text here with only
// the source's id put in. It brings the views of one source in line with
// the source's row: the four views of a source whose kind has them, none for
// a source that no longer exists.
SqlFunction sourceViewsFunction()
{
    // The name for source 0 ends in that 0; cutting it off leaves the prefix to which the function
    // appends the real id. This holds only while the view names end in the plain source number.
    QStringList names;
    for (BufferView view : posting::kBufferViews)
        names << QStringLiteral("'%1'").arg(posting::bufferViewName(view, 0).chopped(1));
    QString choices;
    // One CASE branch for each kind, once separate and once shared. The texts follow the order of
    // posting::kBufferViews just as the names do, because the function pairs teksty[i] with
    // nazwy[i].
    for (const QString &kind : posting::bufferViewKinds()) {
        for (const bool shared : {false, true}) {
            QStringList texts;
            for (BufferView view : posting::kBufferViews)
                texts << QStringLiteral("$v$%1$v$").arg(viewText(view, kind, shared));
            // The $v$ quoting lets the texts keep their single quotes undoubled; they must contain
            // neither $v$ nor $zq$, the quoting of the function body. The kind is compared with an
            // upper-cased, trimmed value, so a kind in lower case would never match.
            choices += QStringLiteral("WHEN rodzaj = '%1' AND wspolna = %2 THEN ARRAY[%3]\n").arg(kind).arg(shared ? 1 : 0).arg(texts.join(QStringLiteral(", ")));
        }
    }
    SqlFunction f;
    f.name = QStringLiteral("ZQ_WIDOKI_ZRODLA");
    f.argumentCount = 1;
    f.ownersRights = true;
    // A source that is not found leaves rodzaj NULL, so no branch matches, teksty is NULL and the
    // loop only drops the views. The argument is a BIGINT, so what gets concatenated into names
    // and texts is just a number. The result is the number of views made, 0 when they were only
    // dropped. All places are filled by one arg() call, so the percent signs inside the view texts
    // are left alone.
    f.postgres = QStringLiteral(
                     "CREATE OR REPLACE FUNCTION ZQ_WIDOKI_ZRODLA(zrodlo BIGINT) RETURNS INTEGER LANGUAGE plpgsql AS $zq$\n"
                     "DECLARE rodzaj TEXT; wspolna INTEGER; teksty TEXT[]; nazwy TEXT[] := ARRAY[%1];\n"
                     "BEGIN\n"
                     "SELECT UPPER(TRIM(T.SKROT)), CASE WHEN Z.CZY_WSPOLNA_BAZA = 1 THEN 1 ELSE 0 END INTO rodzaj, wspolna FROM QJ_ZRDANYCH Z "
                     "LEFT JOIN QJ_TYP_ZRDANYCH T ON T.ID_TYPU_QJ_ZRDANYCH = Z.ID_TYPU_QJ_ZRDANYCH WHERE Z.ID_QJ_ZRDANYCH = zrodlo;\n"
                     "teksty := CASE %2ELSE NULL END;\n"
                     "FOR i IN 1 .. ARRAY_LENGTH(nazwy, 1) LOOP\n"
                     "EXECUTE 'DROP VIEW IF EXISTS ' || nazwy[i] || CAST(zrodlo AS TEXT);\n"
                     "IF teksty IS NOT NULL THEN\n"
                     "EXECUTE 'CREATE VIEW ' || nazwy[i] || CAST(zrodlo AS TEXT) || ' AS ' || REPLACE(teksty[i], '%3', CAST(zrodlo AS TEXT));\n"
                     "END IF;\n"
                     "END LOOP;\n"
                     "RETURN CASE WHEN teksty IS NULL THEN 0 ELSE ARRAY_LENGTH(nazwy, 1) END;\n"
                     "END $zq$")
                     .arg(names.join(QStringLiteral(", ")), choices, kSourceMark);
    return f;
}

// Built while the program starts, from kSourceMark and kPayerContractor. Both are defined above in
// this file and so are initialised first; moving them below this line would put empty strings into
// the function.
const SqlFunctionRegistrar sourceViews(sourceViewsFunction());

} // namespace

namespace {

// The views of a source made here from their texts, by whoever may make them.
void rebuildImportViews(Database &db, qint64 source)
{
    // The LEFT JOIN still returns a row for a source without a known type; its kind is then empty.
    const auto row = db.select(QStringLiteral("SELECT T.SKROT, Z.CZY_WSPOLNA_BAZA FROM QJ_ZRDANYCH Z "
                                              "LEFT JOIN QJ_TYP_ZRDANYCH T ON T.ID_TYPU_QJ_ZRDANYCH = Z.ID_TYPU_QJ_ZRDANYCH "
                                              "WHERE Z.ID_QJ_ZRDANYCH = ?"),
                               {source});
    const QString kind = row.value(0, 0).toString().trimmed().toUpper();
    // False for a source that is gone or whose kind has no views; the loop then only drops what is
    // left, as the PostgreSQL function does.
    const bool views = !row.isEmpty() && posting::kindHasBufferViews(kind);
    for (BufferView view : posting::kBufferViews) {
        const QString name = posting::bufferViewName(view, int(source));
        // Dropped in either case: before a new view, because its columns may have changed, and
        // without one, because the source may have had views before.
        db.exec(QStringLiteral("DROP VIEW IF EXISTS %1").arg(name));
        // The mark is replaced in the finished text, wherever it occurs; the line view holds it
        // three times, once for each select of the union.
        if (views)
            db.exec(QStringLiteral("CREATE VIEW %1 AS %2")
                        .arg(name, viewText(view, kind, row.value(0, 1).toInt() == 1).replace(kSourceMark, QString::number(source))));
    }
}

// Views of shared sources made by earlier versions find no financial document's contractor.
void rebuildSharedSourceViews(schema::MigrationContext &m)
{
    // Only sources that already have a header view are rebuilt; for the others none are made here,
    // and pr_qj_GenWidokiImp can still do so later.
    const auto sources = m.db().select(QStringLiteral("SELECT ID_QJ_ZRDANYCH FROM QJ_ZRDANYCH WHERE CZY_WSPOLNA_BAZA = 1 ORDER BY ID_QJ_ZRDANYCH"));
    for (const auto &row : sources.rows) {
        const qint64 source = row[0].toLongLong();
        // Calls the direct way on PostgreSQL too, so the migration does not depend on
        // ZQ_WIDOKI_ZRODLA being in the database already.
        if (m.db().tableExists(posting::bufferViewName(BufferView::Header, int(source))))
            rebuildImportViews(m.db(), source);
    }
}

const schema::MigrationRegistrar sharedViews({966, QStringLiteral("Widoki importu wspólnej bazy z kontrahentem dokumentu finansowego"),
                                              rebuildSharedSourceViews});

} // namespace

// Brings the views in line with the source's current row, and can be called after the source was
// deleted to drop them. On PostgreSQL the work is left to the function with the owner's rights;
// elsewhere the statements run from here. An unknown source is no error here, unlike in
// generateImportViews.
void refreshImportViews(Database &db, qint64 source)
{
    if (db.isPostgres())
        db.exec(QStringLiteral("SELECT ZQ_WIDOKI_ZRODLA(?)"), {source});
    else
        rebuildImportViews(db, source);
}

namespace {

// Generates the views on request. It reads the source itself first, because refreshImportViews
// would only drop views for a missing source or an unsuitable kind, and the user would never learn
// why nothing was made.
Rows generateImportViews(ProcedureCall &call)
{
    Database &db = call.db();
    const qint64 source = call.integer(0);
    const auto row = db.select(QStringLiteral("SELECT T.SKROT FROM QJ_ZRDANYCH Z "
                                              "LEFT JOIN QJ_TYP_ZRDANYCH T ON T.ID_TYPU_QJ_ZRDANYCH = Z.ID_TYPU_QJ_ZRDANYCH "
                                              "WHERE Z.ID_QJ_ZRDANYCH = ?"),
                               {source});
    if (row.isEmpty())
        throw SqlError(QStringLiteral("Źródło danych o identyfikatorze %1 nie istnieje.").arg(source));
    const QString kind = row.value(0, 0).toString().trimmed();
    if (!posting::kindHasBufferViews(kind))
        throw SqlError(QStringLiteral("Źródło danych typu %1 dostarcza dokumenty zadekretowane i nie ma widoków importu.").arg(kind));
    // The views come first and the flag second: if making them throws, AKTYWNY_VIEWS is not set
    // for views that do not exist.
    refreshImportViews(db, source);
    db.exec(QStringLiteral("UPDATE QJ_ZRDANYCH SET AKTYWNY_VIEWS = 1 WHERE ID_QJ_ZRDANYCH = ?"), {source});
    return {};
}

const ProcedureRegistrar importViews({QStringLiteral("pr_qj_GenWidokiImp"), {QStringLiteral("id_qj_zrdanych")}, generateImportViews});

// The trade product reads the ledger's exports of a shared database through
// the stand-in's fixed statements; there is nothing to regenerate yet. The
// answer counts the procedures generated, so that a caller reports success
// only when something was done.
const ProcedureRegistrar transferProcedures({QStringLiteral("pr_imp_GenTransferProcTelvo"), {},
                                             [](ProcedureCall &) { return singleRow({QStringLiteral("ILOSC")}, {0}); }});

} // namespace

} // namespace server
