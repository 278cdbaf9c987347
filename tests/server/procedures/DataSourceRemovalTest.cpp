/*
 * Builds data sources with all that depends on them, removes a source or just its posting rules,
 * and compares the row counts of every table before and after. Where the first count is taken
 * decides what is expected to vanish: ahead of the source for a full removal, after its import
 * data when only the rules should go. Views hold no rows of their own in that comparison and are
 * counted separately.
 */
#include "server/ImportRows.h"
#include "server/posting/PostingFixture.h"

#include "server/demo/Demo.h"
#include "server/posting/BufferModel.h"

#include <QMap>
#include <QSqlDatabase>

using platform::sql::SqlError;
using server::demo::kDemoUser;
using server::demo::kDemoYear;
using server::posting::KindNW;

namespace {
constexpr int kImportBufferBrowser = 1001;
}

// Sources with everything that may hang on one: the meta layer, a schema with
// every kind of definition, a buffered document marked in the buffer browser,
// a staged batch and the import views. The demonstration firm's own source
// has all of it too and must come through untouched.
class DataSourceRemovalTest : public testsupport::PostingTest {
protected:
    // Gives the demonstration source import data too, so a deletion that forgets to filter by
    // source changes the counts of rows that should have stayed.
    void SetUp() override
    {
        PostingTest::SetUp();
        addImportData(source());
    }

    qint64 addSource()
    {
        return db().insertReturningId(QStringLiteral("INSERT INTO QJ_ZRDANYCH (ID_TYPU_QJ_ZRDANYCH, ID_FIRMY, NAZWA, CZY_ZADEKRETOWANE, "
                                                     "CZY_WSPOLNA_BAZA) VALUES (?, 1, 'Drugie', 0, 0) RETURNING ID_QJ_ZRDANYCH"),
                                      {int(KindNW)});
    }

    // Covers the import side: a buffered document, its mark in the browser for the demonstration
    // user, a staged batch and the generated views. The document comes first because the mark
    // needs its id.
    void addImportData(qint64 source)
    {
        const qint64 document = testsupport::bufferDocument(db(), source, QStringLiteral("FV/1"));
        db().call(QStringLiteral("KB_TlvZaznacz"), {kDemoUser, kImportBufferBrowser, document});
        testsupport::stageBatch(db(), QStringLiteral("Import"), source);
        db().call(QStringLiteral("pr_qj_GenWidokiImp"), {source});
    }

    // Covers the definition side for one source: document types, analytics, variables, then a
    // schema with its conditions. addSchema runs first and supplies the id that addRichDefinitions
    // fills.
    void addPostingRules(qint64 source)
    {
        db().call(QStringLiteral("pr_qj_IniTypyDok"), {source, int(KindNW), 1, 1});
        db().call(QStringLiteral("KB_LusorIniRodzajowAnalityk"), {source, int(KindNW), kDemoYear});
        db().call(QStringLiteral("pr_qjd_IniDefZmiennych"), {source});
        addRichDefinitions(addSchema(QStringLiteral("Schemat"), source), QStringLiteral("FV"), QStringLiteral("Sprzedaż"), source);
    }

    // Rows of every table of the database.
    QMap<QString, qint64> rowCounts()
    {
        // Names are stored in capitals because PostgreSQL reports unquoted ones in lower case,
        // while the tests look them up in capitals.
        QMap<QString, qint64> counts;
        for (const QString &table : db().connection().tables(QSql::Tables))
            if (!table.startsWith(QLatin1String("sqlite_"))) // the engine's own key counters
                counts.insert(table.toUpper(), count(table));
        return counts;
    }

    // Lists the tables whose count differs, as in "QJ_ZRDANYCH 1 -> 2", and gives an empty text
    // when none does. A table absent from the first map counts as 0. Only numbers are compared,
    // not the contents of rows.
    static QString changes(const QMap<QString, qint64> &before, const QMap<QString, qint64> &after)
    {
        QStringList list;
        for (auto it = after.constBegin(); it != after.constEnd(); ++it)
            if (before.value(it.key()) != it.value())
                list << QStringLiteral("%1 %2 -> %3").arg(it.key()).arg(before.value(it.key())).arg(it.value());
        return list.join(QStringLiteral("; "));
    }

    // Counts which of the kinds in kBufferViews exist for the source; a full set is 4.
    int viewCount(qint64 source)
    {
        int n = 0;
        for (server::posting::BufferView view : server::posting::kBufferViews)
            n += db().tableExists(server::posting::bufferViewName(view, int(source))) ? 1 : 0;
        return n;
    }
};

TEST_F(DataSourceRemovalTest, DeletingASourceTakesEverythingOfItAndNothingElse)
{
    // Taken before the source exists, so an empty difference at the end means that its own row has
    // gone as well.
    const auto before = rowCounts();
    const qint64 removed = addSource();
    addPostingRules(removed);
    addImportData(removed);
    // Proves that there was something to delete. Without this check the comparison after the
    // removal would also pass for tables that the fixture never filled.
    const auto built = rowCounts();
    // The tables the fixture reached, from each family of what hangs on a source.
    for (const char *table : {"QJ_ZRDANYCH", "IMP_TRANSAKCJA", "IMP_NAG_DOK", "IMP_POZ_DOK", "IMP_VAT", "ZAZNACZENIE", "TRANSAKCJA",
                              "QJ_NAG_DOK", "QJ_MPK_DANE", "QJ_RACHUNEK_URZEDU", "QJ_ADRESY_PRACOWNIKA", "QJD_TYP_DOK", "QJD_WARUNEK_DEKR",
                              "QJD_FUNKCJE_INNE", "QJD_WARTOSC_ANALITYKI", "QJD_DEFINICJA_ZMIENNEJ", "QJS_SCHEMAT_KSIEGOWANIA",
                              "QJS_WARUNEK_DEKR", "QJS_WARUNEK_MPK", "QJS_WART_DOD_INNE", "QJS_ANALITYKA"})
        EXPECT_GT(built.value(QString::fromLatin1(table)), before.value(QString::fromLatin1(table))) << table;
    ASSERT_EQ(viewCount(removed), 4);

    db().call(QStringLiteral("pr_qj_UsunZrodloDanych"), {removed});
    const QString left = changes(before, rowCounts());
    EXPECT_TRUE(left.isEmpty()) << left.toStdString();
    EXPECT_EQ(viewCount(removed), 0);
    // The views of the other source have to survive, as their names differ only by source id.
    EXPECT_EQ(viewCount(source()), 4);
}

TEST_F(DataSourceRemovalTest, ASourceWithLedgerDocumentsOrNoneAtAllIsRefusedAndNothingIsDeleted)
{
    const qint64 posted = addSource();
    addPostingRules(posted);
    addImportData(posted);
    // One ledger document naming the source is enough to block its removal.
    db().exec(QStringLiteral("INSERT INTO NAG_DOK (ID_FIRMY, ID_LATA_OBROT, NR_DOK_ORG, ID_ZRODLA_DANYCH) VALUES (1, 1, 'PK/1', ?)"),
              {posted});
    const QString inLedger = QStringLiteral("Nie można usunąć źródła danych, z którym związane są dokumenty.");
    const struct {
        qint64 source;
        QString message;
    } cases[] = {
        {posted, inLedger},
        {source(), inLedger}, // the demonstration documents came from it
        {posted + 100, QStringLiteral("Źródło danych o identyfikatorze %1 nie istnieje.").arg(posted + 100)},
    };
    // Counted with the source fully built, since a refusal must leave every row of it in place.
    const auto before = rowCounts();
    for (const auto &c : cases) {
        // Caught by hand because the text shown to the user is compared too, and it differs
        // between a source in use and one that does not exist.
        try {
            db().call(QStringLiteral("pr_qj_UsunZrodloDanych"), {c.source});
            ADD_FAILURE() << "deleted source " << c.source;
        } catch (const SqlError &e) {
            EXPECT_EQ(e.text(), c.message);
        }
        // Checked after each refusal, so a removal that deleted something before raising its error
        // is noticed at once.
        const QString changed = changes(before, rowCounts());
        EXPECT_TRUE(changed.isEmpty()) << changed.toStdString();
        EXPECT_EQ(viewCount(posted), 4);
    }
}

TEST_F(DataSourceRemovalTest, RemovingTheMetaLayerTakesTheTreeAndSchemasOfThatSourceOnly)
{
    const qint64 changed = addSource();
    addImportData(changed);
    // Counted after the import data and before the posting rules, so the source and its buffer are
    // expected to stay and only the rules to disappear.
    const auto before = rowCounts();
    addPostingRules(changed);
    ASSERT_FALSE(changes(before, rowCounts()).isEmpty());

    // As the source form calls it: inside the transaction of its save.
    platform::sql::Transaction save(db());
    // Changes a flag and no row count, so it does not disturb the comparison below.
    db().exec(QStringLiteral("UPDATE QJ_ZRDANYCH SET CZY_ZADEKRETOWANE = 1 WHERE ID_QJ_ZRDANYCH = ?"), {changed});
    db().call(QStringLiteral("pr_qj_UsunMetadaneZrodla"), {changed});
    save.commit();

    const QString left = changes(before, rowCounts());
    EXPECT_TRUE(left.isEmpty()) << left.toStdString();
    EXPECT_EQ(viewCount(changed), 4) << "the buffer and its views stay with the source";
    // An id without a source has to raise an error here as well, instead of passing as nothing to
    // remove.
    EXPECT_THROW(db().call(QStringLiteral("pr_qj_UsunMetadaneZrodla"), {changed + 100}), SqlError);
}
