/*
 * Generates the import views of a source with pr_qj_GenWidokiImp and reads them as the rest of the
 * program would, by the names bufferViewName gives. A separate source is read from the buffer
 * tables, a shared one from the modules' own documents through the original ids kept in the
 * buffer. Further tests cover a migration that rebuilds older views, sources that may have no
 * views, and ownership of the views on PostgreSQL. The buffer model is tested without a database.
 * A change of the source shows in the views once they are generated again.
 */
#include "server/ImportRows.h"
#include "support/Fixtures.h"

#include "server/posting/BufferModel.h"
#include "server/schema/Migrations.h"

#include "platform/sql/Database.h"
#include "platform/text/Decimal.h"

#include <QSet>

#include <algorithm>

using platform::sql::SqlError;
using platform::text::Decimal;
using server::posting::BufferView;
using testsupport::DbTest;

// Helpers for making sources and buffered documents and for reading views by kind and source.
// Nothing is kept between calls, so a test holds the ids itself.
class ImportViewsTest : public DbTest {
protected:
    // The kind decides whether views can be made, posted fills CZY_ZADEKRETOWANE and shared fills
    // CZY_WSPOLNA_BAZA. The bound values follow the column list, so the name comes second there
    // although it is the last parameter.
    qint64 addSource(int kind, int posted, int shared, const QString &name)
    {
        return db().insertReturningId(QStringLiteral("INSERT INTO QJ_ZRDANYCH (ID_TYPU_QJ_ZRDANYCH, ID_FIRMY, NAZWA, CZY_ZADEKRETOWANE, "
                                                     "CZY_WSPOLNA_BAZA) VALUES (?, 1, ?, ?, ?) RETURNING ID_QJ_ZRDANYCH"),
                                      {kind, name, posted, shared});
    }
    // Buffers one document with fixed content: as the tests below read it, two lines, one cost
    // line, one VAT entry and the original id 7001.
    qint64 addDocument(qint64 source, const QString &number) { return testsupport::bufferDocument(db(), source, number); }
    // A view name cannot be a bound value, so it is written into the statement.
    int rows(const QString &view) { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(view)).toInt(); }
    QString viewOf(BufferView view, qint64 source) { return server::posting::bufferViewName(view, int(source)); }
};

TEST_F(ImportViewsTest, ASeparateSourceReadsItsOwnBufferedDocumentsWhole)
{
    const qint64 source = addSource(1, 0, 0, QStringLiteral("Nox"));
    const qint64 other = addSource(1, 0, 0, QStringLiteral("Inny"));
    const qint64 document = addDocument(source, QStringLiteral("FV/12/2024"));
    // A second source with a document of its own: a view that failed to filter by source would
    // return two headers.
    addDocument(other, QStringLiteral("FV/1/2024"));
    db().select(QStringLiteral("call pr_qj_GenWidokiImp(%1)").arg(source));

    const auto header = db().select(QStringLiteral("SELECT ID_DOKUMENTU, TYP_DOKUMENTU, RODZAJ_DOKUMENTU, D_NUMER, D_DATA_WYSTAWIENIA, "
                                                   "D_ID_DOKUMENTU_ORYG, D_OPIS, KOD_KONTRAHENTA, D_TERMIN_PLAT, D_BRUTTO, NAZWA FROM %1")
                                        .arg(viewOf(BufferView::Header, source)));
    ASSERT_EQ(header.size(), 1);
    EXPECT_EQ(header.value(0, 0).toLongLong(), document);
    EXPECT_EQ(header.value(0, 1).toString(), QStringLiteral("FV"));
    EXPECT_EQ(header.value(0, 2).toString(), QStringLiteral("H"));
    EXPECT_EQ(header.value(0, 3).toString(), QStringLiteral("FV/12/2024"));
    EXPECT_EQ(header.value(0, 4).toInt(), 81527);
    EXPECT_EQ(header.value(0, 5).toLongLong(), 7001);
    EXPECT_EQ(header.value(0, 6).toString(), QStringLiteral("uwagi"));
    EXPECT_EQ(header.value(0, 7).toInt(), 17);
    EXPECT_EQ(header.value(0, 8).toInt(), 81541);
    // Both sides are decimals, one read from the database and one from text, so no binary fraction
    // takes part in comparing amounts.
    EXPECT_EQ(Decimal::fromVariant(header.value(0, 9)), Decimal::fromText(u"2061"));
    EXPECT_EQ(header.value(0, 10).toString(), QStringLiteral("Odbiorca"));
    EXPECT_EQ(rows(viewOf(BufferView::Line, source)), 2);
    EXPECT_EQ(rows(viewOf(BufferView::CostLine, source)), 1);
    EXPECT_EQ(rows(viewOf(BufferView::Vat, source)), 1);
    // Generating the views also marks the source as having them. The test of posted sources shows
    // the mark staying 0 when generating fails.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT AKTYWNY_VIEWS FROM QJ_ZRDANYCH WHERE ID_QJ_ZRDANYCH = ?"), {source}).toInt(), 1);

    // The buffered document leaves with its detail.
    db().exec(QStringLiteral("DELETE FROM IMP_NAG_DOK WHERE ID_DOKUMENTU = ?"), {document});
    // Empty views alone would not prove that the details are gone, since a line without a header
    // could merely be hidden. The count of the table below settles it: two lines per document made
    // four, and two remain.
    for (BufferView view : {BufferView::Header, BufferView::Line, BufferView::CostLine, BufferView::Vat})
        EXPECT_EQ(rows(viewOf(view, source)), 0);
    EXPECT_EQ(rows(QStringLiteral("IMP_POZ_DOK")), 2) << "the other source's lines stay";
}

// The buffer holds little more than type, kind, number and original id here, so the names, amounts
// and dates that the views return have to come from the module tables.
TEST_F(ImportViewsTest, ASharedSourceReadsTheModulesDocuments)
{
    useDemoFirm();
    const qint64 source = db().scalar(QStringLiteral("SELECT MIN(ID_QJ_ZRDANYCH) FROM QJ_ZRDANYCH WHERE ID_TYPU_QJ_ZRDANYCH = 1 "
                                                     "AND CZY_WSPOLNA_BAZA = 1")).toLongLong();
    // Without such a source the id would be 0 and the steps below would work on nothing.
    ASSERT_NE(source, 0);
    // The demonstration buffer aside: these four documents alone.
    db().exec(QStringLiteral("DELETE FROM IMP_NAG_DOK WHERE ID_QJ_ZRDANYCH = ?"), {source});
    const qint64 batch = db().insertReturningId(QStringLiteral("INSERT INTO IMP_TRANSAKCJA (ID_QJ_ZRDANYCH) VALUES (?) RETURNING ID_TRANSAKCJI"),
                                                {source});
    // %1 is the id column and %2 the module's table, written in because identifiers cannot be
    // bound. The casts give the parameters a type, which a bare parameter in a select list lacks.
    // A number the module does not have inserts no row.
    const QString buffer = QStringLiteral("INSERT INTO IMP_NAG_DOK (ID_TRANSAKCJI, ID_QJ_ZRDANYCH, TYP_DOKUMENTU, RODZAJ_DOKUMENTU, "
                                          "NUMER_DOKUMENTU, ID_DOKUMENTU_ORYG) SELECT CAST(? AS INTEGER), CAST(? AS INTEGER), CAST(? AS VARCHAR(5)), "
                                          "CAST(? AS VARCHAR(1)), NUMER, %1 FROM %2 WHERE NUMER = ?");
    // Buffers one module document and returns its buffer id. The id is looked up by number alone,
    // so a number must occur only once in the buffer.
    auto bufferOf = [&](const char *type, const char *kind, const char *id, const char *table, const char *number) {
        db().exec(buffer.arg(QLatin1String(id), QLatin1String(table)),
                  {batch, source, QString::fromLatin1(type), QString::fromLatin1(kind), QString::fromLatin1(number)});
        return db().scalar(QStringLiteral("SELECT ID_DOKUMENTU FROM IMP_NAG_DOK WHERE NUMER_DOKUMENTU = ?"),
                           {QString::fromLatin1(number)}).toLongLong();
    };
    // The order of these four calls fixes the row numbers used below, as the queries sort by
    // ID_DOKUMENTU: 0 is the sale, 1 the purchase, 2 the receipt and 3 the payment.
    const qint64 sale = bufferOf("FV", "H", "ID_DOKUMENTU_HANDLOWEGO", "DOKUMENT_HANDLOWY", "FV/1/03/2013");
    const qint64 purchase = bufferOf("FZ", "H", "ID_DOKUMENTU_HANDLOWEGO", "DOKUMENT_HANDLOWY", "FZ/1/03/2013");
    const qint64 receipt = bufferOf("PZ", "M", "ID_DOK_MAGAZYNOWEGO", "DOKUMENT_MAGAZYNOWY", "PZ/1/03/2013");
    const qint64 payment = bufferOf("BP", "F", "ID_DOKUMENTU_FINANSOWEGO", "DOKUMENT_FINANSOWY", "BP/25/3/2013");
    db().select(QStringLiteral("call pr_qj_GenWidokiImp(%1)").arg(source));

    const auto header = db().select(QStringLiteral("SELECT ID_DOKUMENTU, KOD_KONTRAHENTA, NAZWA1, D_NETTO, D_VAT, D_BRUTTO, "
                                                   "D_TERMIN_PLAT - D_DATA_SPRZEDAZY, D_ID_MAGAZYNU FROM %1 ORDER BY ID_DOKUMENTU")
                                        .arg(viewOf(BufferView::Header, source)));
    ASSERT_EQ(header.size(), 4);
    // FV/1 of March: 1030.00 at 23% and 200.00 at 8%.
    EXPECT_EQ(header.value(0, 1).toInt(), 1);
    EXPECT_EQ(header.value(0, 2).toString(), QStringLiteral("Hurtownia Wisła"));
    EXPECT_EQ(Decimal::fromVariant(header.value(0, 3)), Decimal::fromText(u"1230"));
    // 23% of 1030.00 is 236.90 and 8% of 200.00 is 16.00, together 252.90. With the net 1230.00
    // that makes the gross 1482.90.
    EXPECT_EQ(Decimal::fromVariant(header.value(0, 4)), Decimal::fromText(u"252.90"));
    EXPECT_EQ(Decimal::fromVariant(header.value(0, 5)), Decimal::fromText(u"1482.90"));
    EXPECT_EQ(header.value(0, 6).toInt(), 14);
    EXPECT_FALSE(header.value(2, 7).isNull()) << "the warehouse document names its warehouse";
    EXPECT_EQ(Decimal::fromVariant(header.value(3, 5)), Decimal::fromText(u"1482.90")) << "the payment of FV/1";

    const auto lines = db().select(QStringLiteral("SELECT ID_DOKUMENTU, P_NETTO, P_STAWKA FROM %1 ORDER BY ID_DOKUMENTU, P_NETTO")
                                       .arg(viewOf(BufferView::Line, source)));
    // Sorting by P_NETTO puts the sale's smaller line at 8% before the one at 23%. Rows 3 and 4
    // show that the receipt and the payment have one line each.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines.value(0, 2).toString(), QStringLiteral("8"));
    EXPECT_EQ(lines.value(1, 2).toString(), QStringLiteral("23"));
    EXPECT_EQ(lines.value(3, 0).toLongLong(), receipt);
    EXPECT_EQ(lines.value(4, 0).toLongLong(), payment);

    const auto vat = db().select(QStringLiteral("SELECT ID_DOKUMENTU, ID_STAWKI, KW_NETTO, KW_PODATKU, TYP_REJESTRU FROM %1 "
                                                "ORDER BY ID_DOKUMENTU, ID_STAWKI")
                                     .arg(viewOf(BufferView::Vat, source)));
    // Sale and purchase alone have VAT entries: the purchase is the last row although the receipt
    // and the payment have higher ids.
    ASSERT_EQ(vat.size(), 3);
    EXPECT_EQ(vat.value(0, 0).toLongLong(), sale);
    EXPECT_EQ(vat.value(0, 1).toInt(), 11);
    // The sale's entry at 23%: 1030.00 gives 236.90.
    EXPECT_EQ(Decimal::fromVariant(vat.value(0, 3)), Decimal::fromText(u"236.90"));
    EXPECT_EQ(vat.value(0, 4).toString(), QStringLiteral("S"));
    EXPECT_EQ(vat.value(2, 0).toLongLong(), purchase);
    EXPECT_EQ(vat.value(2, 4).toString(), QStringLiteral("Z"));
    // The view has to exist and be readable even when none of the four documents has cost lines.
    EXPECT_EQ(rows(viewOf(BufferView::CostLine, source)), 0);
}

// A financial document names its payer by name alone: the shared views give
// it the firm's contractor of that name, and an upgrade rebuilds the views
// an earlier version made without it.
TEST_F(ImportViewsTest, AnUpgradeGivesAPaymentThePayersContractor)
{
    useDemoFirm();
    const qint64 source = db().scalar(QStringLiteral("SELECT MIN(ID_QJ_ZRDANYCH) FROM QJ_ZRDANYCH WHERE ID_TYPU_QJ_ZRDANYCH = 1 "
                                                     "AND CZY_WSPOLNA_BAZA = 1")).toLongLong();
    ASSERT_NE(source, 0);
    const QString header = viewOf(BufferView::Header, source);
    // Puts the code given by the view beside the code of the contractor found by the payer's name
    // within the firm. Both columns have the same name, so they are read by position. The left
    // join keeps a payment whose payer is unknown, so that it is noticed.
    const QString payments = QStringLiteral("SELECT V.KOD_KONTRAHENTA, K.KOD_KONTRAHENTA FROM %1 V JOIN IMP_NAG_DOK N ON N.ID_DOKUMENTU = V.ID_DOKUMENTU "
                                            "JOIN DOKUMENT_FINANSOWY F ON F.ID_DOKUMENTU_FINANSOWEGO = N.ID_DOKUMENTU_ORYG "
                                            "LEFT JOIN KONTRAHENT K ON K.ID_FIRMY = F.ID_FIRMY AND K.NAZWA = F.PLATNIK "
                                            "WHERE N.RODZAJ_DOKUMENTU = 'F' ORDER BY N.ID_DOKUMENTU")
                                 .arg(header);
    // Used before and after the upgrade. A fatal failure in here leaves only the lambda, not the
    // test.
    const auto expectPayersCodes = [&] {
        const auto rows = db().select(payments);
        // With no payments the loop would pass without comparing anything.
        ASSERT_FALSE(rows.isEmpty());
        for (const auto &row : rows.rows) {
            // Two missing codes would both read as 0 and look equal, so the expected one must be
            // present first.
            EXPECT_FALSE(row[1].isNull());
            EXPECT_EQ(row[0].toInt(), row[1].toInt());
        }
    };
    // Shows that newly generated views already give the contractor, so the second call tests the
    // migration alone.
    expectPayersCodes();

    // As an earlier version left the view: no contractor for a payment.
    db().exec(QStringLiteral("CREATE TABLE ZQ_T_WIDOK AS SELECT * FROM %1").arg(header));
    // The table holds a copy of the view's rows with the codes emptied, and the view is then made
    // again over that table. The codes can return only if the migration replaces the view.
    db().exec(QStringLiteral("UPDATE ZQ_T_WIDOK SET KOD_KONTRAHENTA = NULL"));
    db().exec(QStringLiteral("DROP VIEW %1").arg(header));
    db().exec(QStringLiteral("CREATE VIEW %1 AS SELECT * FROM ZQ_T_WIDOK").arg(header));
    const auto &steps = server::schema::migrations();
    // Found by its version and not by its position, which moves when steps are added.
    const auto step = std::find_if(steps.cbegin(), steps.cend(), [](const server::schema::Migration &m) { return m.version == 966; });
    ASSERT_NE(step, steps.cend());
    server::schema::MigrationContext context(db());
    // Only this step is applied, on a database whose schema is already complete, so it has to work
    // when run again.
    step->apply(context);
    expectPayersCodes();
}

TEST_F(ImportViewsTest, ASourceOfPostedDocumentsHasNoViewsAndTheViewsFollowTheSource)
{
    const qint64 payroll = addSource(3, 1, 0, QStringLiteral("Płace"));
    // The refusal has to leave nothing behind: the source is not marked as having views and its
    // header view does not exist.
    EXPECT_THROW(db().select(QStringLiteral("call pr_qj_GenWidokiImp(%1)").arg(payroll)), SqlError);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT AKTYWNY_VIEWS FROM QJ_ZRDANYCH WHERE ID_QJ_ZRDANYCH = ?"), {payroll}).toInt(), 0);
    EXPECT_FALSE(db().tableExists(viewOf(BufferView::Header, payroll)));
    // A source that does not exist is an error as well, not a call without effect.
    EXPECT_THROW(db().select(QStringLiteral("call pr_qj_GenWidokiImp(999)")), SqlError);

    // Generated again after the source moved to the shared database, the views read the modules.
    const qint64 source = addSource(1, 0, 0, QStringLiteral("Nox"));
    addDocument(source, QStringLiteral("FV/1"));
    db().select(QStringLiteral("call pr_qj_GenWidokiImp(%1)").arg(source));
    // Two lines from the buffer first, so the 0 after the move shows that the view was really
    // replaced.
    EXPECT_EQ(rows(viewOf(BufferView::Line, source)), 2);
    db().exec(QStringLiteral("UPDATE QJ_ZRDANYCH SET CZY_WSPOLNA_BAZA = 1 WHERE ID_QJ_ZRDANYCH = ?"), {source});
    db().select(QStringLiteral("call pr_qj_GenWidokiImp(%1)").arg(source));
    EXPECT_EQ(rows(viewOf(BufferView::Line, source)), 0) << "no trade document 7001 in this database";
    // The header stays because the document is still in the buffer; only what has to come from the
    // module is missing.
    EXPECT_EQ(rows(viewOf(BufferView::Header, source)), 1);
}

// The export procedures of a shared database need no generating yet: the
// answer says none was made, so no window can report them regenerated.
TEST_F(ImportViewsTest, TheTransferProcedureGeneratorSaysHowManyItMade)
{
    const auto answer = db().call(QStringLiteral("pr_imp_GenTransferProcTelvo"));
    ASSERT_EQ(answer.size(), 1);
    // The whole list of columns is compared, so an extra or renamed column fails here.
    EXPECT_EQ(answer.columns, QStringList{QStringLiteral("ILOSC")});
    EXPECT_EQ(answer.value(0, 0).toInt(), 0);
}

// Every column of a source's views is one variable of the source: names never repeat.
TEST(BufferModelTest, EveryVariableNamesOneColumnOfOneView)
{
    using namespace server::posting;
    for (const char *kind : {"NW", "TW", "XML"}) {
        // Variables are gathered over the four views of a kind, since a variable must lead to one
        // view only. Names are gathered per view, so two views may share a column name.
        QSet<QString> variables;
        for (BufferView view : {BufferView::Header, BufferView::Line, BufferView::CostLine, BufferView::Vat}) {
            const QStringList keys = bufferKeyColumns(view);
            // Starting with the key columns keeps an ordinary column from repeating the name of a
            // key.
            QSet<QString> names(keys.begin(), keys.end());
            // An empty list would let the inner loop pass without testing anything.
            ASSERT_FALSE(bufferColumns(view, QString::fromLatin1(kind)).isEmpty());
            for (const BufferColumn &column : bufferColumns(view, QString::fromLatin1(kind))) {
                EXPECT_FALSE(names.contains(column.name)) << kind << " " << column.name.toStdString();
                EXPECT_FALSE(variables.contains(column.variable)) << kind << " " << column.variable.toStdString();
                EXPECT_TRUE(column.variable.startsWith(QLatin1Char('@')));
                names.insert(column.name);
                variables.insert(column.variable);
                // Looked up in upper case, so the search has to find a variable however its
                // letters are written, and in the view it was listed under.
                const auto found = findBufferVariable(QString::fromLatin1(kind), column.variable.toUpper());
                ASSERT_TRUE(found.has_value());
                EXPECT_EQ(found->view, view);
            }
        }
    }
    // A kind without buffer columns gives an empty list, not an error.
    EXPECT_TRUE(bufferColumns(BufferView::Header, QStringLiteral("PW")).isEmpty());
    ASSERT_EQ(systemVariables().size(), 39);
    for (const SystemVariable &variable : systemVariables()) {
        // Only variables taken from the header have a buffer column behind them; the others have
        // nothing to look up.
        if (variable.source != SystemVariable::Header)
            continue;
        const auto found = findBufferVariable(QStringLiteral("NW"), variable.variable);
        ASSERT_TRUE(found.has_value()) << variable.variable.toStdString();
        EXPECT_EQ(found->view, BufferView::Header);
        // The column named by the system variable must be the very one the buffer model finds, or
        // the two lists would read different data.
        EXPECT_EQ(found->column.name, variable.headerColumn);
    }
}

// Only the owner of the program's tables makes objects in its schema: the
// views another user's source asks for are made by the owner's function, for
// the owner, readable by that user as the README's lines let it, and go with
// their source.
TEST_F(ImportViewsTest, AnotherUsersSourceGetsItsViewsFromTheOwner)
{
    if (!onPostgres())
        GTEST_SKIP() << "roles are PostgreSQL's";
    // Read before the change of user, as the views are expected to belong to this role afterwards.
    const QString owner = db().scalar(QStringLiteral("SELECT CURRENT_USER")).toString();
    const qint64 source = addSource(1, 0, 0, QStringLiteral("Nox"));
    addDocument(source, QStringLiteral("FV/12/2024"));
    // From here on the statements run as the other user, including the reads of the views, which
    // thereby prove that this user may read them.
    useSecondUser();
    db().call(QStringLiteral("pr_qj_GenWidokiImp"), {source});
    // The owner's name from PostgreSQL's catalogue, or an empty string when there is no such view.
    // LOWER is needed because PostgreSQL stores unquoted names in lower case.
    const auto ownerOf = [&](BufferView view) {
        return db().scalar(QStringLiteral("SELECT PG_GET_USERBYID(C.RELOWNER) FROM PG_CLASS C JOIN PG_NAMESPACE N ON N.OID = C.RELNAMESPACE "
                                          "WHERE N.NSPNAME = CURRENT_SCHEMA() AND C.RELNAME = LOWER(?)"),
                           {viewOf(view, source)})
            .toString();
    };
    for (BufferView view : {BufferView::Header, BufferView::Line, BufferView::CostLine, BufferView::Vat})
        EXPECT_EQ(ownerOf(view), owner);
    EXPECT_EQ(rows(viewOf(BufferView::Header, source)), 1);
    EXPECT_EQ(rows(viewOf(BufferView::Line, source)), 2);

    db().call(QStringLiteral("pr_qj_UsunZrodloDanych"), {source});
    // An empty owner means that the view is gone. It is asked of the catalogue because selecting
    // from a missing view would raise an error.
    for (BufferView view : {BufferView::Header, BufferView::Line, BufferView::CostLine, BufferView::Vat})
        EXPECT_EQ(ownerOf(view), QString()) << viewOf(view, source).toStdString();
}
