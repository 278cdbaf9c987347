/*
 * Exercises the database procedures that copy posting schemas, single definitions, cost-centre
 * schemas and document-type metadata, by calling them with SQL and reading the tables back. The
 * helpers turn a tree of rows into a list of text lines with the rows' own and parent ids left
 * out, so a copy and its source can be compared with one equality although their ids differ. A
 * text is taken after the test data is complete, the procedure runs, and then texts, row counts
 * and joins are compared. Ids of shared metadata stay in the text, so equal texts mean the same
 * metadata rows. Refused calls are expected to throw SqlError and leave the counted rows as they
 * were.
 */
#include "PostingFixture.h"

#include "server/Server.h"

using platform::sql::SqlError;
using testsupport::PostingTest;
using testsupport::quoted;

// Adds the row-to-text helpers to the fixture, which supplies the connection, the sample
// definitions and the lookups. The helpers nest the way the tables do: a schema's text is built
// from its types, their definitions and the definitions' cost-centre schemas, so a difference deep
// in the tree still shows up at the top.
class PostingSchemaCopyTest : public PostingTest {
protected:
    // The rows of a table as text, without the columns that hold the row's own or its owners' ids.
    QStringList rowsText(const QString &table, const QString &where, const QVariantList &values, const QStringList &ids, const QString &order)
    {
        QStringList lines;
        // The table, condition and order become part of the SQL text, while the values are bound
        // to the question marks. Passing the three strings in one arg() call substitutes them in a
        // single pass, so a percent sign inside one of them is not taken for a placeholder.
        const auto rows = db().select(QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY %3").arg(table, where, order), values);
        for (const QVariantList &row : rows.rows) {
            QStringList fields;
            // Column names are compared in upper case, so the ids list must be given in upper case
            // too; a lower-case entry would match nothing and the id would stay in the text. A
            // column that nobody lists is printed, which means a column added to a table joins the
            // comparison by itself. A null and an empty string give the same text.
            for (int i = 0; i < rows.columns.size(); ++i)
                if (!ids.contains(rows.columns[i].toUpper()))
                    fields << rows.columns[i].toUpper() + QLatin1Char('=') + row[i].toString();
            lines << table + QStringLiteral(": ") + fields.join(QStringLiteral("; "));
        }
        return lines;
    }

    // Lists the definition row, its companion tables, each condition group followed at once by its
    // own conditions, the actions and the cost-centre schemas. Printing conditions under their
    // group makes a condition that landed in the wrong group change the text, although the group
    // id is left out. The amount and description type ids are kept, so a copy made for another
    // document type gives a different text.
    QStringList definitionText(qint64 definition)
    {
        const QVariantList d{definition};
        QStringList text = rowsText(QStringLiteral("QJS_DEFINICJA_DEKRETU"), QStringLiteral("ID_DEFINICJI = ?"), d,
                                    {QStringLiteral("ID_DEFINICJI"), QStringLiteral("ID_SCHEMATU"), QStringLiteral("ID_QJS_TYP_DOK")},
                                    QStringLiteral("ID_DEFINICJI"));
        text += rowsText(QStringLiteral("QJS_DEFINICJA_BT"), QStringLiteral("ID_DEFINICJI = ?"), d, {QStringLiteral("ID_DEFINICJI")},
                         QStringLiteral("ID_DEFINICJI"));
        // Groups are visited in id order because they are compared by position. Two texts can
        // match only if the copy's groups got their ids in the same order as the source's; the
        // same holds for the other lists sorted by id.
        for (const auto &g : db().select(QStringLiteral("SELECT ID_GRUPY FROM QJS_GRUPA_WARUNKOW WHERE ID_DEFINICJI = ? ORDER BY ID_GRUPY"), d).rows) {
            text += rowsText(QStringLiteral("QJS_GRUPA_WARUNKOW"), QStringLiteral("ID_GRUPY = ?"), {g[0]},
                             {QStringLiteral("ID_GRUPY"), QStringLiteral("ID_DEFINICJI")}, QStringLiteral("ID_GRUPY"));
            text += rowsText(QStringLiteral("QJS_WARUNEK_DEKR"), QStringLiteral("ID_GRUPY = ?"), {g[0]},
                             {QStringLiteral("ID_WARUNKU_DEKR"), QStringLiteral("ID_GRUPY")}, QStringLiteral("ID_WARUNKU_DEKR"));
        }
        // Actions are sorted by their number first, and the id settles the order of those that
        // share a number.
        text += rowsText(QStringLiteral("QJS_WART_DOD_DEKR"), QStringLiteral("ID_DEFINICJI = ?"), d,
                         {QStringLiteral("ID_WART_DOD_DEKR"), QStringLiteral("ID_DEFINICJI")}, QStringLiteral("NR, ID_WART_DOD_DEKR"));
        for (const auto &s : db().select(QStringLiteral("SELECT ID_SCHEMATU FROM QJS_SCHEMAT_MPK WHERE ID_DEFINICJI = ? ORDER BY ID_SCHEMATU"), d).rows)
            text += costSchemaText(s[0].toLongLong());
        return text;
    }

    // Works like definitionText one level down: the cost-centre schema, its entries, then each
    // condition group with its conditions. The parent definition's id is left out as well, so a
    // copy placed under the same or another definition can be compared.
    QStringList costSchemaText(qint64 costSchema)
    {
        const QVariantList s{costSchema};
        QStringList text = rowsText(QStringLiteral("QJS_SCHEMAT_MPK"), QStringLiteral("ID_SCHEMATU = ?"), s,
                                    {QStringLiteral("ID_SCHEMATU"), QStringLiteral("ID_DEFINICJI")}, QStringLiteral("ID_SCHEMATU"));
        // In this table ID_DEFINICJI is the row's own id, used for sorting, whereas in
        // QJS_SCHEMAT_MPK above it points to the owning posting definition. Both are left out, for
        // different reasons.
        text += rowsText(QStringLiteral("QJS_DEFINICJA_MPK"), QStringLiteral("ID_SCHEMATU = ?"), s,
                         {QStringLiteral("ID_DEFINICJI"), QStringLiteral("ID_SCHEMATU")}, QStringLiteral("ID_DEFINICJI"));
        for (const auto &g : db().select(QStringLiteral("SELECT ID_GRUPY FROM QJS_GRUPA_WARUNKOW_MPK WHERE ID_SCHEMATU = ? ORDER BY ID_GRUPY"), s).rows) {
            text += rowsText(QStringLiteral("QJS_GRUPA_WARUNKOW_MPK"), QStringLiteral("ID_GRUPY = ?"), {g[0]},
                             {QStringLiteral("ID_GRUPY"), QStringLiteral("ID_SCHEMATU")}, QStringLiteral("ID_GRUPY"));
            text += rowsText(QStringLiteral("QJS_WARUNEK_MPK"), QStringLiteral("ID_GRUPY = ?"), {g[0]},
                             {QStringLiteral("ID_WARUNKU_MPK"), QStringLiteral("ID_GRUPY")}, QStringLiteral("ID_WARUNKU_MPK"));
        }
        return text;
    }

    // Covers the second family of definitions, which has its own three tables and no groups:
    // conditions hang directly on the definition. With one row in each table the result has three
    // lines.
    QStringList parameterText(qint64 definition)
    {
        const QVariantList d{definition};
        QStringList text = rowsText(QStringLiteral("QJS_DEFINICJA_INNE"), QStringLiteral("ID_DEFINICJI = ?"), d,
                                    {QStringLiteral("ID_DEFINICJI"), QStringLiteral("ID_SCHEMATU"), QStringLiteral("ID_QJS_TYP_DOK")},
                                    QStringLiteral("ID_DEFINICJI"));
        text += rowsText(QStringLiteral("QJS_WARUNEK_INNE"), QStringLiteral("ID_DEFINICJI = ?"), d,
                         {QStringLiteral("ID_WARUNKU_INNE"), QStringLiteral("ID_DEFINICJI")}, QStringLiteral("ID_WARUNKU_INNE"));
        text += rowsText(QStringLiteral("QJS_WART_DOD_INNE"), QStringLiteral("ID_DEFINICJI = ?"), d,
                         {QStringLiteral("ID_WART_DOD_INNE"), QStringLiteral("ID_DEFINICJI")}, QStringLiteral("ID_WART_DOD_INNE"));
        return text;
    }

    // Everything a schema is made of, type by type, with no id of its own rows.
    QStringList schemaText(qint64 schema)
    {
        QStringList text;
        // Types are sorted by the document type's id, which a schema and its copy share, and not
        // by the id of the row, which is new in the copy. ID_TYPU_DOK also stays in the text, so a
        // copy attached to other document types would not compare equal.
        const auto types = db().select(QStringLiteral("SELECT ID_QJS_TYP_DOK, ID_TYPU_DOK FROM QJS_TYP_DOK WHERE ID_SCHEMATU = ? ORDER BY ID_TYPU_DOK"),
                                       {schema});
        for (const auto &t : types.rows) {
            text += rowsText(QStringLiteral("QJS_TYP_DOK"), QStringLiteral("ID_QJS_TYP_DOK = ?"), {t[0]},
                             {QStringLiteral("ID_QJS_TYP_DOK"), QStringLiteral("ID_SCHEMATU")}, QStringLiteral("ID_QJS_TYP_DOK"));
            for (const auto &d : db().select(QStringLiteral("SELECT ID_DEFINICJI FROM QJS_DEFINICJA_DEKRETU WHERE ID_QJS_TYP_DOK = ? "
                                                            "ORDER BY ID_DEFINICJI"),
                                             {t[0]})
                                     .rows)
                text += definitionText(d[0].toLongLong());
            for (const auto &d : db().select(QStringLiteral("SELECT ID_DEFINICJI FROM QJS_DEFINICJA_INNE WHERE ID_QJS_TYP_DOK = ? "
                                                            "ORDER BY ID_DEFINICJI"),
                                             {t[0]})
                                     .rows)
                text += parameterText(d[0].toLongLong());
        }
        return text;
    }

    // Tells which document type a metadata row belongs to. The tests use it to show that a copied
    // reference points to the target type's row and not to the source type's. Table and column
    // names go into the SQL as they are; the id is bound.
    qint64 ownerOf(const QString &table, const QString &idColumn, const QVariant &id)
    {
        return scalar(QStringLiteral("SELECT ID_TYPU_DOK FROM %1 WHERE %2 = ?").arg(table, idColumn), {id}).toLongLong();
    }
};

// Copies a whole schema in the three steps the browser takes: insert the row, initialise it, fill
// it. The original has two definitions on one type and one on another, so both the spread over
// types and the order within a type are put to the test.
TEST_F(PostingSchemaCopyTest, ACopiedSchemaEqualsItsOriginalUnderNewIds)
{
    const qint64 original = addSchema(QStringLiteral("Oryginał"));
    addRichDefinitions(original, QStringLiteral("FV"), QStringLiteral("Sprzedaż"));
    addRichDefinitions(original, QStringLiteral("FV"), QStringLiteral("Druga"));
    addRichDefinitions(original, QStringLiteral("FZ"), QStringLiteral("Zakup"));
    const qint64 ledgerType = scalar(QStringLiteral("SELECT ID_TYP_DOK FROM TYP_DOK WHERE SYM_TYP_DOK_UZ = 'FS'")).toLongLong();
    // Gives the FV type a ledger type and a text expression, so the type row itself holds values
    // that the copy has to carry over. The expression contains quotes and therefore goes through
    // quoted().
    db().select(QStringLiteral("call KB_ZapiszDaneTypuDokumentu(%1, %2,0,0,%3,0,1)")
                    .arg(schemaType(original, QStringLiteral("FV")))
                    .arg(ledgerType)
                    .arg(quoted(QStringLiteral("'FV ' || @d_numer"))));
    // Status 0, a procedure name and the default flag are set on purpose: the insert below carries
    // them into the new row, and the checks at the end expect 2, an empty name and 0 there.
    // Without these starting values the reset could not be told from values that were simply left
    // alone.
    db().exec(QStringLiteral("UPDATE QJS_SCHEMAT_KSIEGOWANIA SET STATUS = 0, NAZWA_PROCEDURY_SQL = 'PR_QJ_DEKRET_1', DOMYSLNY = 1 "
                             "WHERE ID_SCHEMATU = ?"),
              {original});
    // Taken after the last change to the original; an earlier text would lack the ledger type and
    // could not match either schema later.
    const QStringList before = schemaText(original);

    // The browser makes the new row from the original's, status and procedure name included.
    const qint64 copy = db().insertReturningId(
        QStringLiteral("INSERT INTO QJS_SCHEMAT_KSIEGOWANIA (ID_QJ_ZRDANYCH, ID_FIRMY, ID_LATA_OBROT, NAZWA_SCHEMATU, OPIS, NAZWA_PROCEDURY_SQL, "
                       "STATUS, DOMYSLNY) SELECT ID_QJ_ZRDANYCH, ID_FIRMY, ID_LATA_OBROT, 'Oryginał_1', OPIS, NAZWA_PROCEDURY_SQL, STATUS, DOMYSLNY "
                       "FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_SCHEMATU = ? RETURNING ID_SCHEMATU"),
        {original});
    db().select(QStringLiteral("CALL KB_LusorIniSchematuKsiegowania(%1,%2)").arg(copy).arg(source()));
    db().select(QStringLiteral("call KB_LusorPowielQJSSchematKsiegowania(%1,%2)").arg(original).arg(copy));

    EXPECT_EQ(schemaText(copy), before);
    // Comparing the original with the same text shows that the copying changed none of its rows.
    EXPECT_EQ(schemaText(original), before);
    EXPECT_EQ(count(QStringLiteral("QJS_DEFINICJA_DEKRETU"), QStringLiteral("ID_SCHEMATU = ?"), {copy}), 3);
    // A definition names its schema twice, directly and through its type row. The text leaves both
    // ids out, so equal texts would not reveal a copied definition still hanging on the original's
    // type row; this join counts such rows and expects none.
    EXPECT_EQ(count(QStringLiteral("QJS_DEFINICJA_DEKRETU D JOIN QJS_TYP_DOK Q ON Q.ID_QJS_TYP_DOK = D.ID_QJS_TYP_DOK"),
                    QStringLiteral("D.ID_SCHEMATU = ? AND Q.ID_SCHEMATU <> D.ID_SCHEMATU"), {copy}),
              0);
    const auto row = db().select(QStringLiteral("SELECT STATUS, NAZWA_PROCEDURY_SQL, DOMYSLNY FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_SCHEMATU = ?"),
                                 {copy});
    EXPECT_EQ(row.value(0, 0).toInt(), 2);
    EXPECT_EQ(row.value(0, 1).toString(), QString());
    EXPECT_EQ(row.value(0, 2).toInt(), 0);
    // The copy gives up the default flag and the original keeps it, so there is still one default
    // of the two.
    EXPECT_EQ(scalar(QStringLiteral("SELECT DOMYSLNY FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_SCHEMATU = ?"), {original}).toInt(), 1);
}

// Tries both ways across sources: schema to schema, and document type to document type. The second
// source is of the same kind and company as far as its row says, so the refusal has to come from
// the source itself.
TEST_F(PostingSchemaCopyTest, ACopyBetweenSourcesIsRefusedAndWritesNothing)
{
    const qint64 original = addSchema(QStringLiteral("Oryginał"));
    addRichDefinitions(original, QStringLiteral("FV"), QStringLiteral("A"));
    const qint64 otherSource = db().insertReturningId(
        QStringLiteral("INSERT INTO QJ_ZRDANYCH (ID_TYPU_QJ_ZRDANYCH, ID_FIRMY, NAZWA) VALUES (10, 1, 'XML') RETURNING ID_QJ_ZRDANYCH"));
    // The second source needs document types of its own, since the second refused call below looks
    // up its FS type.
    db().select(QStringLiteral("call pr_qj_IniTypyDok(%1, 10, 1, 1)").arg(otherSource));
    const qint64 foreign = addSchema(QStringLiteral("Obcy"), otherSource);
    // Counted over the whole table and after all the setup, so a row left behind by a refused call
    // would show whichever schema it was written to.
    const qint64 definitions = count(QStringLiteral("QJS_DEFINICJA_DEKRETU"));
    EXPECT_THROW(db().select(QStringLiteral("call KB_LusorPowielQJSSchematKsiegowania(%1,%2)").arg(original).arg(foreign)), SqlError);
    EXPECT_THROW(db().select(QStringLiteral("call KB_LusorPowielDefinicjeTypu(%1,%2)")
                                 .arg(documentType(QStringLiteral("FV")))
                                 .arg(documentType(QStringLiteral("FS"), otherSource))),
                 SqlError);
    EXPECT_EQ(count(QStringLiteral("QJS_DEFINICJA_DEKRETU")), definitions);
}

// Metadata belongs to a document type, so a definition moved from FV to FZ cannot keep its
// references: each has to be replaced by the FZ row of the same name, or by a new FZ row if there
// is none. The test follows these references through the definition, its conditions, actions and
// cost-centre conditions, then repeats the copy within FV, and ends with a parameter definition.
TEST_F(PostingSchemaCopyTest, ADefinitionCopiedToAnotherTypeUsesThatTypesMetaDefinitions)
{
    const qint64 schema = addSchema(QStringLiteral("Typy"));
    const auto rich = addRichDefinitions(schema, QStringLiteral("FV"), QStringLiteral("A"));
    const qint64 sales = documentType(QStringLiteral("FV"));
    const qint64 purchases = documentType(QStringLiteral("FZ"));
    // The purchase type lacks one description type the definition uses: the copy brings it along.
    db().exec(QStringLiteral("DELETE FROM QJD_TYP_OPISU WHERE ID_TYPU_DOK = ? AND NAZWA = 'Numer dokumentu'"), {purchases});

    // The arguments are the definition, the target type's row in the schema, and the schema. The
    // procedure returns the new definition's id, which everything below reads by.
    const qint64 copy = call(QStringLiteral("Call dbo.pr_qj_PowielQJSDefinicjaDekretu(%1,%2,%3)")
                                 .arg(rich.definition)
                                 .arg(schemaType(schema, QStringLiteral("FZ")))
                                 .arg(schema));
    ASSERT_GT(copy, 0);
    // Sizes are compared and not the texts, because the metadata ids in the lines differ between
    // the two types. Equal sizes show that the copy has as many rows over all the tables together.
    EXPECT_EQ(definitionText(copy).size(), definitionText(rich.definition).size());
    const auto row = db().select(QStringLiteral("SELECT ID_TYPU_KWOTY, ID_TYPU_OPISU FROM QJS_DEFINICJA_DEKRETU WHERE ID_DEFINICJI = ?"), {copy});
    EXPECT_EQ(ownerOf(QStringLiteral("QJD_TYP_KWOTY"), QStringLiteral("ID_TYPU_KWOTY"), row.value(0, 0)), purchases);
    EXPECT_EQ(ownerOf(QStringLiteral("QJD_TYP_OPISU"), QStringLiteral("ID_TYPU_OPISU"), row.value(0, 1)), purchases);
    // Exactly one: the deleted description type is back, and it was not added twice.
    EXPECT_EQ(count(QStringLiteral("QJD_TYP_OPISU"), QStringLiteral("ID_TYPU_DOK = ? AND NAZWA = 'Numer dokumentu'"), {purchases}), 1);

    // Condition kinds and their chosen values, action kinds and their entries: the purchase type's own.
    const auto conditions = db().select(QStringLiteral("SELECT R.ID_TYPU_DOK, R.NAZWA, V.ID_RODZAJU_WARUNKU, W.ID_RODZAJU_WARUNKU, V.NAZWA "
                                                       "FROM QJS_WARUNEK_DEKR W JOIN QJS_GRUPA_WARUNKOW G ON G.ID_GRUPY = W.ID_GRUPY "
                                                       "JOIN QJD_RODZAJ_WARUNKU_DEKR R ON R.ID_RODZAJU_WARUNKU = W.ID_RODZAJU_WARUNKU "
                                                       "LEFT JOIN QJD_WARUNEK_DEKR V ON V.ID_WARUNKU = W.ID_WARUNKU "
                                                       "WHERE G.ID_DEFINICJI = ? ORDER BY W.ID_WARUNKU_DEKR"),
                                        {copy});
    // The left join keeps a condition that has no chosen value, so both conditions are counted
    // either way. The assertion stops the test here because the checks below read rows 0 and 1.
    ASSERT_EQ(conditions.size(), 2);
    EXPECT_EQ(conditions.value(0, 0).toLongLong(), purchases);
    EXPECT_EQ(conditions.value(1, 0).toLongLong(), purchases);
    EXPECT_EQ(conditions.value(1, 1).toString(), QStringLiteral("Magazyn"));
    // The chosen value must belong to the very kind the condition uses. A value still taken from
    // the sales type would carry another kind's id, and a missing one would read as 0.
    EXPECT_EQ(conditions.value(1, 2).toLongLong(), conditions.value(1, 3).toLongLong());
    EXPECT_EQ(conditions.value(1, 4).toString(), QStringLiteral("Magazyn 1"));
    const auto actions = db().select(QStringLiteral("SELECT R.ID_TYPU_DOK, A.ID_WART_DOD, V.ID_RODZAJU_WART, A.ID_RODZAJU_WART FROM QJS_WART_DOD_DEKR A "
                                                    "JOIN QJD_RODZAJ_WART_DOD_DEKR R ON R.ID_RODZAJU_WART = A.ID_RODZAJU_WART "
                                                    "LEFT JOIN QJD_WART_DOD_DEKR V ON V.ID_WART_DOD = A.ID_WART_DOD "
                                                    "WHERE A.ID_DEFINICJI = ? ORDER BY A.NR"),
                                     {copy});
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions.value(0, 0).toLongLong(), purchases);
    EXPECT_EQ(actions.value(0, 2).toLongLong(), actions.value(0, 3).toLongLong());
    // The cost-centre condition's kind, too.
    EXPECT_EQ(scalar(QStringLiteral("SELECT R.ID_TYPU_DOK FROM QJS_WARUNEK_MPK W JOIN QJS_GRUPA_WARUNKOW_MPK G ON G.ID_GRUPY = W.ID_GRUPY "
                                    "JOIN QJS_SCHEMAT_MPK S ON S.ID_SCHEMATU = G.ID_SCHEMATU JOIN QJD_RODZAJ_WARUNKU_MPK R "
                                    "ON R.ID_RODZAJU_WARUNKU = W.ID_RODZAJU_WARUNKU WHERE S.ID_DEFINICJI = ?"),
                     {copy})
                  .toLongLong(),
              purchases);

    // Within its own type a copy points at the same meta rows and adds none.
    const qint64 salesAmounts = count(QStringLiteral("QJD_TYP_KWOTY"), QStringLiteral("ID_TYPU_DOK = ?"), {sales});
    const qint64 twin = call(QStringLiteral("Call dbo.pr_qj_PowielQJSDefinicjaDekretu(%1,%2,%3)")
                                 .arg(rich.definition)
                                 .arg(schemaType(schema, QStringLiteral("FV")))
                                 .arg(schema));
    // Full equality is possible here, unlike for FZ: the text includes the metadata ids, so it
    // also proves that the twin refers to the same amount and description types.
    EXPECT_EQ(definitionText(twin), definitionText(rich.definition));
    EXPECT_EQ(count(QStringLiteral("QJD_TYP_KWOTY"), QStringLiteral("ID_TYPU_DOK = ?"), {sales}), salesAmounts);

    const qint64 parameter = call(QStringLiteral("Call KB_LusorPowielQJSDefinicjaInne(%1,%2,%3)")
                                      .arg(rich.parameterDefinition)
                                      .arg(schemaType(schema, QStringLiteral("FZ")))
                                      .arg(schema));
    const auto object = db().select(QStringLiteral("SELECT O.ID_TYPU_DOK, F.ID_OBIEKTU, I.ID_OBIEKTU, F.NAZWA FROM QJS_DEFINICJA_INNE I "
                                                   "JOIN QJD_OBIEKTY_INNE O ON O.ID_OBIEKTU = I.ID_OBIEKTU "
                                                   "JOIN QJD_FUNKCJE_INNE F ON F.ID_FUNKCJI = I.ID_FUNKCJI WHERE I.ID_DEFINICJI = ?"),
                                    {parameter});
    ASSERT_EQ(object.size(), 1);
    EXPECT_EQ(object.value(0, 0).toLongLong(), purchases);
    // The function and the definition must name the same object. Replacing the object but keeping
    // the sales type's function would pass the check above and fail here.
    EXPECT_EQ(object.value(0, 1).toLongLong(), object.value(0, 2).toLongLong());
    EXPECT_EQ(parameterText(parameter).size(), 3);
}

// Copies at the level of the source: one call from FV to a new type must bring the metadata and
// also the definitions of FV in two schemas. One schema has a ledger type set for FV and the other
// has none, so each must get its own setting and not its neighbour's.
TEST_F(PostingSchemaCopyTest, ANewDocumentTypeGetsTheCopiedTypesDefinitionsInEverySchema)
{
    const qint64 mapped = addSchema(QStringLiteral("Z mapowaniem"));
    const qint64 plain = addSchema(QStringLiteral("Bez mapowania"));
    addRichDefinitions(mapped, QStringLiteral("FV"), QStringLiteral("A"));
    addRichDefinitions(plain, QStringLiteral("FV"), QStringLiteral("B"));
    const qint64 ledgerType = scalar(QStringLiteral("SELECT ID_TYP_DOK FROM TYP_DOK WHERE SYM_TYP_DOK_UZ = 'FS'")).toLongLong();
    db().select(QStringLiteral("call KB_ZapiszDaneTypuDokumentu(%1, %2,0,0,'',0,0)").arg(schemaType(mapped, QStringLiteral("FV"))).arg(ledgerType));
    const qint64 sales = documentType(QStringLiteral("FV"));

    // Added as the type tree adds one: the row, then one row in every schema of the source.
    const qint64 added = db().insertReturningId(
        QStringLiteral("INSERT INTO QJD_TYP_DOK (ID_QJ_ZRDANYCH, TYP_DOKUMENTU, NAZWA, POZIOM, TREE, TYP_NADRZEDNY) "
                       "SELECT ID_QJ_ZRDANYCH, 'FVx', 'Faktura eksportowa', POZIOM, SUBSTR(TREE, 1, 8) || '0999', TYP_NADRZEDNY "
                       "FROM QJD_TYP_DOK WHERE ID_TYPU_DOK = ? RETURNING ID_TYPU_DOK"),
        {sales});
    // The type's row in each schema has to exist before the copying call, as the definitions are
    // expected under those rows.
    db().exec(QStringLiteral("INSERT INTO QJS_TYP_DOK (ID_SCHEMATU, ID_TYPU_DOK) SELECT ID_SCHEMATU, ? FROM QJS_SCHEMAT_KSIEGOWANIA "
                             "WHERE ID_QJ_ZRDANYCH = ?"),
              {added, source()});
    db().select(QStringLiteral("Call KB_LusorPowielDefinicjeTypu(%1, %2)").arg(sales).arg(added));

    // The expected numbers are read from the sales type and not written out, so the test holds
    // when the sample metadata grows. The table name is streamed so that a failure tells which of
    // the seven tables differs.
    for (const char *table : {"QJD_TYP_KWOTY", "QJD_TYP_OPISU", "QJD_RODZAJ_WARUNKU_DEKR", "QJD_RODZAJ_WARUNKU_MPK", "QJD_RODZAJ_WARUNKU_INNE",
                              "QJD_RODZAJ_WART_DOD_DEKR", "QJD_OBIEKTY_INNE"})
        EXPECT_EQ(count(QString::fromLatin1(table), QStringLiteral("ID_TYPU_DOK = ?"), {added}),
                  count(QString::fromLatin1(table), QStringLiteral("ID_TYPU_DOK = ?"), {sales}))
            << table;
    // The values have no document type of their own and are counted through their kind. Kinds
    // copied without their lists would pass the loop above and fail here.
    EXPECT_EQ(count(QStringLiteral("QJD_WARUNEK_DEKR V JOIN QJD_RODZAJ_WARUNKU_DEKR R ON R.ID_RODZAJU_WARUNKU = V.ID_RODZAJU_WARUNKU"),
                    QStringLiteral("R.ID_TYPU_DOK = ?"), {added}),
              count(QStringLiteral("QJD_WARUNEK_DEKR V JOIN QJD_RODZAJ_WARUNKU_DEKR R ON R.ID_RODZAJU_WARUNKU = V.ID_RODZAJU_WARUNKU"),
                    QStringLiteral("R.ID_TYPU_DOK = ?"), {sales}));

    for (const qint64 schema : {mapped, plain}) {
        const qint64 target = schemaType(schema, QStringLiteral("FVx"));
        EXPECT_EQ(count(QStringLiteral("QJS_DEFINICJA_DEKRETU"), QStringLiteral("ID_QJS_TYP_DOK = ?"), {target}), 1);
        EXPECT_EQ(count(QStringLiteral("QJS_DEFINICJA_INNE"), QStringLiteral("ID_QJS_TYP_DOK = ?"), {target}), 1);
        // The definition must use an amount type of the new document type; a reference still
        // pointing at FV's would make this count 0.
        EXPECT_EQ(count(QStringLiteral("QJS_DEFINICJA_DEKRETU D JOIN QJD_TYP_KWOTY K ON K.ID_TYPU_KWOTY = D.ID_TYPU_KWOTY"),
                        QStringLiteral("D.ID_QJS_TYP_DOK = ? AND K.ID_TYPU_DOK = ?"), {target, added}),
                  1);
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT ID_XV_TYP_DOK FROM QJS_TYP_DOK WHERE ID_QJS_TYP_DOK = ?"), {schemaType(mapped, QStringLiteral("FVx"))})
                  .toLongLong(),
              ledgerType);
    // An unset ledger type reads as 0, so this holds for a null as well as for a stored zero.
    EXPECT_EQ(scalar(QStringLiteral("SELECT ID_XV_TYP_DOK FROM QJS_TYP_DOK WHERE ID_QJS_TYP_DOK = ?"), {schemaType(plain, QStringLiteral("FVx"))})
                  .toLongLong(),
              0);
}

// Copies all definitions of one type to another within a schema, both families at once. The cases
// that must write nothing come first, while the count taken before them is still valid.
TEST_F(PostingSchemaCopyTest, PastingDefinitionsBetweenTypesOfASchema)
{
    const qint64 schema = addSchema(QStringLiteral("Wklej"));
    const qint64 other = addSchema(QStringLiteral("Inny"));
    addRichDefinitions(schema, QStringLiteral("FV"), QStringLiteral("A"));
    addRichDefinitions(schema, QStringLiteral("FV"), QStringLiteral("B"));
    const qint64 from = schemaType(schema, QStringLiteral("FV"));
    const qint64 to = schemaType(schema, QStringLiteral("FZ"));
    const qint64 before = count(QStringLiteral("QJS_DEFINICJA_DEKRETU"));

    // Nothing copied yet: the source type is 0.
    db().select(QStringLiteral("Call KB_LusorPowielDefinicjeQJSTypDok(0,%1,%2)").arg(to).arg(schema));
    EXPECT_EQ(count(QStringLiteral("QJS_DEFINICJA_DEKRETU")), before);
    // The target type row belongs to the other schema while the third argument names this one;
    // that mismatch must be refused.
    EXPECT_THROW(db().select(QStringLiteral("Call KB_LusorPowielDefinicjeQJSTypDok(%1,%2,%3)").arg(from).arg(schemaType(other, QStringLiteral("FZ"))).arg(schema)),
                 SqlError);
    EXPECT_EQ(count(QStringLiteral("QJS_DEFINICJA_DEKRETU")), before);

    db().select(QStringLiteral("Call KB_LusorPowielDefinicjeQJSTypDok(%1,%2,%3)").arg(from).arg(to).arg(schema));
    // Two definitions were added to the source type, so two arrive in each family, and the source
    // keeps its own two: pasting copies and does not move.
    EXPECT_EQ(count(QStringLiteral("QJS_DEFINICJA_DEKRETU"), QStringLiteral("ID_QJS_TYP_DOK = ?"), {to}), 2);
    EXPECT_EQ(count(QStringLiteral("QJS_DEFINICJA_INNE"), QStringLiteral("ID_QJS_TYP_DOK = ?"), {to}), 2);
    EXPECT_EQ(count(QStringLiteral("QJS_DEFINICJA_DEKRETU"), QStringLiteral("ID_QJS_TYP_DOK = ?"), {from}), 2);
}

// Two smaller copies: a cost-centre schema within its definition, and single metadata entries
// given to the KP type. In both the dependent rows must come along, not just the head row.
TEST_F(PostingSchemaCopyTest, CostCentreSchemasAndMetaDefinitionsAreCopiedWithTheirLists)
{
    const qint64 schema = addSchema(QStringLiteral("MPK"));
    const auto rich = addRichDefinitions(schema, QStringLiteral("FV"), QStringLiteral("A"));
    const qint64 cost = scalar(QStringLiteral("SELECT MIN(ID_SCHEMATU) FROM QJS_SCHEMAT_MPK WHERE ID_DEFINICJI = ?"), {rich.definition}).toLongLong();
    const qint64 copy = call(QStringLiteral("Call dbo.pr_qjs_PowielSchematMPK(%1,%2)").arg(cost).arg(rich.definition));
    EXPECT_NE(copy, cost);
    EXPECT_EQ(costSchemaText(copy), costSchemaText(cost));
    EXPECT_EQ(count(QStringLiteral("QJS_SCHEMAT_MPK"), QStringLiteral("ID_DEFINICJI = ?"), {rich.definition}), 2);

    const qint64 sales = documentType(QStringLiteral("FV"));
    const qint64 cash = documentType(QStringLiteral("KP"));
    const qint64 skip = meta(QStringLiteral("QJD_RODZAJ_WART_DOD_DEKR"), QStringLiteral("ID_RODZAJU_WART"), sales, QStringLiteral("Pomiń dekret"));
    const qint64 period = meta(QStringLiteral("QJD_OBIEKTY_INNE"), QStringLiteral("ID_OBIEKTU"), sales, QStringLiteral("Okres VAT"));
    const qint64 actionKinds = count(QStringLiteral("QJD_RODZAJ_WART_DOD_DEKR"), QStringLiteral("ID_TYPU_DOK = ?"), {cash});
    // The last argument selects the kind of metadata: 0 copies an action kind with its values, 1 a
    // parameter object with its functions. The first id is read accordingly, so it must come from
    // the matching table.
    const qint64 newKind = call(QStringLiteral("Call KB_LusorPowielDefinicjeMetaLusor(%1,%2, 0)").arg(skip).arg(cash));
    const qint64 newObject = call(QStringLiteral("Call KB_LusorPowielDefinicjeMetaLusor(%1,%2, 1)").arg(period).arg(cash));
    EXPECT_EQ(count(QStringLiteral("QJD_RODZAJ_WART_DOD_DEKR"), QStringLiteral("ID_TYPU_DOK = ?"), {cash}), actionKinds + 1);
    EXPECT_EQ(ownerOf(QStringLiteral("QJD_RODZAJ_WART_DOD_DEKR"), QStringLiteral("ID_RODZAJU_WART"), newKind), cash);
    EXPECT_EQ(ownerOf(QStringLiteral("QJD_OBIEKTY_INNE"), QStringLiteral("ID_OBIEKTU"), newObject), cash);
    EXPECT_EQ(count(QStringLiteral("QJD_WART_DOD_DEKR"), QStringLiteral("ID_RODZAJU_WART = ?"), {newKind}),
              count(QStringLiteral("QJD_WART_DOD_DEKR"), QStringLiteral("ID_RODZAJU_WART = ?"), {skip}));
    EXPECT_EQ(count(QStringLiteral("QJD_FUNKCJE_INNE"), QStringLiteral("ID_OBIEKTU = ?"), {newObject}), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT NAZWA_ZMIENNEJ_O FROM QJD_OBIEKTY_INNE WHERE ID_OBIEKTU = ?"), {newObject}).toString(),
              QStringLiteral("@vat_data_okresu"));
    // Refused are a selector of 2, although the id exists, and an id that does not exist with a
    // valid selector.
    EXPECT_THROW(db().select(QStringLiteral("Call KB_LusorPowielDefinicjeMetaLusor(%1,%2, 2)").arg(skip).arg(cash)), SqlError);
    EXPECT_THROW(db().select(QStringLiteral("Call KB_LusorPowielDefinicjeMetaLusor(999999,%1, 0)").arg(cash)), SqlError);
}

// On a server the owner's copy of a schema keeps the writer of each text it
// copies: another user's description stays that user's, the owner's accounts
// the owner's.
TEST_F(PostingSchemaCopyTest, TheOwnersCopyKeepsTheWriterOfEachText)
{
    if (!onPostgres())
        GTEST_SKIP() << "roles are PostgreSQL's";
    const qint64 original = addSchema(QStringLiteral("Oryginał"));
    const qint64 definition = addRichDefinitions(original, QStringLiteral("FV"), QStringLiteral("Sprzedaż")).definition;
    // The owner's connection details must be read before the switch to the second user, because
    // they are used below to open a separate connection for the owner.
    const auto ownerInfo = db().info();
    const QString ownerRole = scalar(QStringLiteral("SELECT CURRENT_USER")).toString();
    const QString otherRole = useSecondUser();
    // This update goes through the fixture's connection after the switch, so the second user
    // becomes the writer of the description while the accounts keep the owner as theirs.
    db().exec(QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET OPIS = 'Opis innego' WHERE ID_DEFINICJI = ?"), {definition});
    const auto owner = server::openDatabase(ownerInfo.toUrl());
    const qint64 copy = owner->insertReturningId(
        QStringLiteral("INSERT INTO QJS_SCHEMAT_KSIEGOWANIA (ID_QJ_ZRDANYCH, ID_FIRMY, ID_LATA_OBROT, NAZWA_SCHEMATU, OPIS, NAZWA_PROCEDURY_SQL, "
                       "STATUS, DOMYSLNY) SELECT ID_QJ_ZRDANYCH, ID_FIRMY, ID_LATA_OBROT, 'Kopia', OPIS, '', 2, 0 "
                       "FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_SCHEMATU = ? RETURNING ID_SCHEMATU"),
        {original});
    owner->select(QStringLiteral("CALL KB_LusorIniSchematuKsiegowania(%1,%2)").arg(copy).arg(source()));
    owner->select(QStringLiteral("call KB_LusorPowielQJSSchematKsiegowania(%1,%2)").arg(original).arg(copy));
    // Searching by the changed description also shows that the text itself was copied. If no row
    // is found, value(0) gives an empty list and the comparison fails without reading out of
    // range.
    const QVariantList writers = owner->select(QStringLiteral("SELECT ZQ_AUTOR_OPIS, ZQ_AUTOR_KONTO_WN FROM QJS_DEFINICJA_DEKRETU "
                                                              "WHERE ID_SCHEMATU = ? AND OPIS = 'Opis innego'"),
                                               {copy})
                                     .rows.value(0);
    EXPECT_EQ(writers, (QVariantList{otherRole, ownerRole}));
}
