/*
 * Calls the stored procedures behind a schema browser by name and checks their answers and the
 * rows they leave behind. The fixture supplies the database, a source and helpers that add schemas
 * and definitions; a one-cell reader serves the procedures that answer with a single value. The
 * tests cover the account lookup, the deviation analytics rebuilt from the warehouses, the wording
 * of conditions and the removal of a schema. Several tests build on the state left by their own
 * earlier calls, so the order of steps within a test matters.
 */
#include "server/posting/PostingFixture.h"

#include "platform/sql/Database.h"

using platform::sql::SqlError;

class SchemaBrowserSupportTest : public testsupport::PostingTest {
protected:
    // Gives the top left cell of the result, which is the whole answer of a lookup or text
    // procedure.
    QVariant first(const QString &procedure, const QVariantList &arguments) { return db().call(procedure, arguments).value(0, 0); }
};

// 0 for an account of the firm's chart in that year, 1 otherwise; mode 10 also wants an active leaf.
TEST_F(SchemaBrowserSupportTest, AccountLookupInTheChart)
{
    // An account with CZY_KONIEC = 0 is not a leaf, so it exists in the chart yet must fail the
    // stricter mode 10.
    const QString synthetic = scalar(QStringLiteral("SELECT MIN(NR_KONTA) FROM WARTOSCI_KONT WHERE ID_FIRMY = 1 AND ID_LATA_OBROT = 1 "
                                                    "AND CZY_KONIEC = 0"))
                                  .toString();
    const QString leaf = scalar(QStringLiteral("SELECT MIN(NR_KONTA) FROM WARTOSCI_KONT WHERE ID_FIRMY = 1 AND ID_LATA_OBROT = 1 "
                                               "AND CZY_KONIEC = 1 AND CZY_AKTYWNE = 1"))
                             .toString();
    // MIN over no rows is NULL and reads as an empty string. An empty account is itself a case
    // below that expects 1, so the test stops here rather than fail there with a misleading
    // message.
    ASSERT_FALSE(synthetic.isEmpty());
    ASSERT_FALSE(leaf.isEmpty());
    struct Case {
        int firm;
        int year;
        QString account;
        int mode;
        int answer;
    };
    // The same synthetic account answers 0 in mode 1 and 1 in mode 10, which isolates the leaf
    // condition. Spaces around the number are ignored, while an empty number, another firm or an
    // unknown year answers 1 without an error. The text with quotes must be compared as a plain
    // value: read as part of a condition, its OR would match accounts and answer 0.
    for (const Case &c : {Case{1, 1, leaf, 1, 0}, Case{1, 1, QStringLiteral(" ") + leaf + QStringLiteral(" "), 1, 0},
                          Case{1, 1, synthetic, 1, 0}, Case{1, 1, synthetic, 10, 1}, Case{1, 1, leaf, 10, 0},
                          Case{1, 1, QStringLiteral("999-999"), 1, 1}, Case{1, 1, QString(), 1, 1}, Case{2, 1, leaf, 1, 1},
                          Case{1, 99, leaf, 1, 1}, Case{1, 1, QStringLiteral("1' OR '1'='1"), 1, 1}}) {
        SCOPED_TRACE(c.account.toStdString());
        EXPECT_EQ(first(QStringLiteral("SZUKAJ_KONTA"), {c.firm, c.year, c.account, c.mode}).toInt(), c.answer);
    }
}

// The deviation kind gets one value per warehouse; a rebuild adds nothing twice and a
// warehouse that went takes its value and fixed accounts with it.
TEST_F(SchemaBrowserSupportTest, DeviationKindsFollowTheWarehouses)
{
    // Taken before any rebuild as the expected number of values. It must be above zero, or the
    // equalities below would also hold for a procedure that does nothing.
    const qint64 warehouses = count(QStringLiteral("MAGAZYN"), QStringLiteral("ID_FIRMY = 1"));
    ASSERT_GT(warehouses, 0);
    db().call(QStringLiteral("pr_qj_OdtworzenieQJDOdchylenKont"), {source()});
    // The second run is deliberate: if it inserted the values again, the count below would be
    // twice the number of warehouses.
    db().call(QStringLiteral("pr_qj_OdtworzenieQJDOdchylenKont"), {source()});
    const qint64 kind = scalar(QStringLiteral("SELECT ID_RODZAJU_ANALITYKI FROM QJD_RODZAJ_ANALITYKI WHERE ID_QJ_ZRDANYCH = ? AND KOD = 'ODC'"),
                               {source()})
                            .toLongLong();
    EXPECT_EQ(count(QStringLiteral("QJD_WARTOSC_ANALITYKI"), QStringLiteral("ID_RODZAJU_ANALITYKI = ?"), {kind}), warehouses);
    // The rebuild fills QJD_WARTOSC_ANALITYKI; this call brings the values into QJS_ANALITYKA for
    // year 1, so it has to follow the rebuild.
    db().call(QStringLiteral("pr_qj_AktualizujAnalitykiQJS"), {source(), 1});
    EXPECT_EQ(count(QStringLiteral("QJS_ANALITYKA"), QStringLiteral("ID_RODZAJU_ANALITYKI = ? AND ID_LATA_OBROT = 1"), {kind}), warehouses);

    const qint64 gone = db().insertReturningId(QStringLiteral("INSERT INTO MAGAZYN (ID_FIRMY, SYMBOL, NAZWA) VALUES (1, 'TMP', 'Tymczasowy') "
                                                              "RETURNING ID_MAGAZYNU"));
    db().call(QStringLiteral("pr_qj_OdtworzenieQJDOdchylenKont"), {source()});
    db().call(QStringLiteral("pr_qj_AktualizujAnalitykiQJS"), {source(), 1});
    // No year is given here, so the count would also catch rows of this kind written for a year
    // other than 1.
    EXPECT_EQ(count(QStringLiteral("QJS_ANALITYKA"), QStringLiteral("ID_RODZAJU_ANALITYKI = ?"), {kind}), warehouses + 1);
    db().exec(QStringLiteral("DELETE FROM MAGAZYN WHERE ID_MAGAZYNU = ?"), {gone});
    // Only the rebuild runs after the delete. The QJS_ANALITYKA rows must therefore go with it,
    // without a second call of pr_qj_AktualizujAnalitykiQJS.
    db().call(QStringLiteral("pr_qj_OdtworzenieQJDOdchylenKont"), {source()});
    EXPECT_EQ(count(QStringLiteral("QJD_WARTOSC_ANALITYKI"), QStringLiteral("ID_RODZAJU_ANALITYKI = ?"), {kind}), warehouses);
    EXPECT_EQ(count(QStringLiteral("QJS_ANALITYKA"), QStringLiteral("ID_RODZAJU_ANALITYKI = ?"), {kind}), warehouses);
    EXPECT_THROW(db().call(QStringLiteral("pr_qj_OdtworzenieQJDOdchylenKont"), {999999}), SqlError);
}

// Conditions as text: groups by their order joined by "lub", the own condition in place of
// the groups, the negation said first; a parameter definition's conditions all hold.
TEST_F(SchemaBrowserSupportTest, ConditionsOfDefinitionsAsText)
{
    const qint64 schema = addSchema(QStringLiteral("Warunki"));
    const auto rich = addRichDefinitions(schema, QStringLiteral("FV"), QStringLiteral("T"));
    const QString posting = first(QStringLiteral("KB_LusorZwrocWarunkiDlaDefinicjiDekrOPIS"), {rich.definition, 0}).toString();
    // Two groups make three lines: the first group, the joining word and the second group.
    const QStringList lines = posting.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3) << posting.toStdString();
    // Only the end is compared, which leaves the group's label open. The value zw'a holds an
    // apostrophe and must appear as it is, not doubled as in SQL text.
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(": Stawka VAT <> 'zw'a'"))) << lines[0].toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("lub"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Druga grupa: nie Magazyn = "))) << lines[2].toStdString();
    // The second argument asks for the negated form, which puts a heading line before the
    // conditions.
    EXPECT_TRUE(first(QStringLiteral("KB_LusorZwrocWarunkiDlaDefinicjiDekrOPIS"), {rich.definition, 1})
                    .toString()
                    .startsWith(QStringLiteral("Zaprzeczenie warunków:\n")));
    // A long list is cut to what the form's box holds.
    const qint64 group = scalar(QStringLiteral("SELECT MIN(ID_GRUPY) FROM QJS_GRUPA_WARUNKOW WHERE ID_DEFINICJI = ?"), {rich.definition}).toLongLong();
    // Borrows the kind of a condition already in the group, so the added rows refer to a kind that
    // exists.
    const qint64 kind = scalar(QStringLiteral("SELECT MIN(ID_RODZAJU_WARUNKU) FROM QJS_WARUNEK_DEKR WHERE ID_GRUPY = ?"), {group}).toLongLong();
    // Forty values of 50 characters make 2000 characters before any names, operators or separators
    // are added, so the text is certain to pass the limit.
    for (int i = 0; i < 40; ++i)
        db().exec(QStringLiteral("INSERT INTO QJS_WARUNEK_DEKR (ID_GRUPY, ID_RODZAJU_WARUNKU, OPERATOR, WARTOSC) VALUES (?, ?, '=', ?)"),
                  {group, kind, QString(50, QLatin1Char('v'))});
    const QString cut = first(QStringLiteral("KB_LusorZwrocWarunkiDlaDefinicjiDekrOPIS"), {rich.definition, 0}).toString();
    // The three dots count towards the limit: 1997 characters of conditions and then the dots.
    EXPECT_EQ(cut.size(), 2000);
    EXPECT_TRUE(cut.endsWith(QStringLiteral("...")));
    // The group conditions, including the forty just added, stay in their tables. The flag alone
    // must make the text switch to the own condition.
    db().exec(QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET CZY_WARUNEK_WLASNY = 1, WARUNEK_WLASNY = ? WHERE ID_DEFINICJI = ?"),
              {QStringLiteral("@p_stawka <> 'zw'"), rich.definition});
    EXPECT_EQ(first(QStringLiteral("KB_LusorZwrocWarunkiDlaDefinicjiDekrOPIS"), {rich.definition, 0}).toString(),
              QStringLiteral("Warunek własny: @p_stawka <> 'zw'"));
    EXPECT_EQ(first(QStringLiteral("KB_LusorZwrocWarunkiDlaDefinicjiInneOPIS"), {rich.parameterDefinition, 0}).toString(),
              QStringLiteral("Kod kontrahenta IN '17'"));
    // An unknown definition gives an empty text, not an error, unlike the unknown source of the
    // rebuild above.
    EXPECT_EQ(first(QStringLiteral("KB_LusorZwrocWarunkiDlaDefinicjiDekrOPIS"), {999999, 0}).toString(), QString());
}

// A schema goes with everything under it and with its generated procedure.
TEST_F(SchemaBrowserSupportTest, RemovingASchemaTakesItsRowsAndProcedure)
{
    const qint64 schema = addSchema(QStringLiteral("Do usunięcia"));
    const auto rich = addRichDefinitions(schema, QStringLiteral("FV"), QStringLiteral("U"));
    // The procedure's name carries the schema's id, so it cannot clash with that of another
    // schema.
    const QString procedure = QStringLiteral("PR_QJ_DEKRET_%1").arg(schema);
    db().call(QStringLiteral("ZQ_ProceduraUtworz"), {QStringLiteral("CREATE PROCEDURE %1 (@dok INTEGER) AS\nDELETE FROM KOMUNIKAT WHERE ID_KOMUNIKATU = @dok;\n").arg(procedure), schema});
    // Records the name in the schema's row, so that the schema and its procedure are tied together
    // before the removal.
    db().exec(QStringLiteral("UPDATE QJS_SCHEMAT_KSIEGOWANIA SET NAZWA_PROCEDURY_SQL = ? WHERE ID_SCHEMATU = ?"), {procedure, schema});
    // A second schema that must keep its document types, which shows that the removal is limited
    // to the given id.
    const qint64 other = addSchema(QStringLiteral("Zostaje"));
    db().call(QStringLiteral("pr_qjs_UsunSchemat"), {schema});
    EXPECT_EQ(count(QStringLiteral("QJS_SCHEMAT_KSIEGOWANIA"), QStringLiteral("ID_SCHEMATU = ?"), {schema}), 0);
    // Nine counts come back for the definition, and each must be zero. A table added to that
    // helper changes the length expected here.
    EXPECT_EQ(rowsOfDefinition(rich.definition), QList<qint64>(9, 0));
    EXPECT_EQ(count(QStringLiteral("QJS_TYP_DOK"), QStringLiteral("ID_SCHEMATU = ?"), {schema}), 0);
    EXPECT_GT(count(QStringLiteral("QJS_TYP_DOK"), QStringLiteral("ID_SCHEMATU = ?"), {other}), 0);
    EXPECT_EQ(first(QStringLiteral("ZQ_ProceduraIstnieje"), {procedure}).toInt(), 0);
    // The schema is already gone, so removing it again is an error and not a silent success.
    EXPECT_THROW(db().call(QStringLiteral("pr_qjs_UsunSchemat"), {schema}), SqlError);
}
