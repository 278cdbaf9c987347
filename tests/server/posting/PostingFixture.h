/*
 * Gives the posting tests a signed-in sample firm, the id of its source and helpers that build
 * schemas and definitions. A test usually adds a schema, finds the ids of a document type in it,
 * and hangs definitions on them, mostly by calling the server's procedures as text. Call text
 * takes no bound values, so numbers and quoted texts are written into it, while plain SQL
 * statements bind theirs. Two counting helpers then show which rows belong to a definition.
 */
#pragma once

#include "support/Fixtures.h"

#include "server/posting/SourceKinds.h"

#include "platform/sql/Database.h"

#include <QStringList>

namespace testsupport {

// A text as an SQL literal inside a call.
inline QString quoted(const QString &text)
{
    // Doubling the apostrophes keeps a text in one piece: O'Brien becomes 'O''Brien'. Without it
    // the literal would end after the O.
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

// The demonstration firm's trade-product source, with schemas of its own
// made per test and small helpers that call the server's procedures.
class PostingTest : public DbTest {
protected:
    void SetUp() override
    {
        // The order matters: the database must be ready before the firm is set up, and the firm
        // before its source can be looked up.
        DbTest::SetUp();
        useDemoFirm();
        m_source = db().scalar(QStringLiteral("SELECT MIN(ID_QJ_ZRDANYCH) FROM QJ_ZRDANYCH WHERE ID_FIRMY = 1 AND ID_TYPU_QJ_ZRDANYCH = ?"),
                               {int(server::posting::KindNW)})
                       .toLongLong();
        // MIN over no rows is NULL, which reads as 0, so a missing source is caught here and not
        // in a later helper.
        ASSERT_GT(m_source, 0);
    }

    qint64 source() const { return m_source; }

    QVariant scalar(const QString &sql, const QVariantList &values = {}) { return db().scalar(sql, values); }
    qint64 count(const QString &table, const QString &where = QStringLiteral("1=1"), const QVariantList &values = {})
    {
        // Table and condition become part of the statement, while the values are bound. The
        // default condition 1=1 counts the whole table.
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where), values).toLongLong();
    }
    // A procedure's answer: the first column of its first row (0 when it answers no rows).
    qint64 call(const QString &sql)
    {
        const auto rows = db().select(sql);
        return rows.isEmpty() ? 0 : rows.value(0, 0).toLongLong();
    }

    // The type of that signature in the source's tree.
    qint64 documentType(const QString &signature, qint64 source = 0)
    {
        // A source of 0 stands for the fixture's own. An unknown signature gives 0, since MIN over
        // no rows is NULL, so callers can test the result for being above 0.
        return scalar(QStringLiteral("SELECT MIN(ID_TYPU_DOK) FROM QJD_TYP_DOK WHERE ID_QJ_ZRDANYCH = ? AND TYP_DOKUMENTU = ?"),
                      {source ? source : m_source, signature})
            .toLongLong();
    }

    // A schema of the year, prepared as the browser prepares a new one.
    qint64 addSchema(const QString &name, qint64 source = 0)
    {
        const qint64 src = source ? source : m_source;
        // The row goes in first because the procedure below needs its id. Firm and year are fixed
        // at 1, matching the sample firm that SetUp signs in.
        const qint64 schema = db().insertReturningId(
            QStringLiteral("INSERT INTO QJS_SCHEMAT_KSIEGOWANIA (ID_QJ_ZRDANYCH, ID_FIRMY, ID_LATA_OBROT, NAZWA_SCHEMATU, OPIS, "
                           "NAZWA_PROCEDURY_SQL, STATUS, DOMYSLNY) VALUES (?, 1, 1, ?, '', '', 0, 0) RETURNING ID_SCHEMATU"),
            {src, name});
        db().select(QStringLiteral("call KB_LusorIniSchematuKsiegowania(%1, %2)").arg(schema).arg(src));
        return schema;
    }

    qint64 schemaType(qint64 schema, const QString &signature)
    {
        // This is the type's id inside one schema, in QJS_TYP_DOK, and not the id that
        // documentType gives for the source's tree. Procedures ask for one or the other, so the
        // two must not be swapped.
        return scalar(QStringLiteral("SELECT Q.ID_QJS_TYP_DOK FROM QJS_TYP_DOK Q JOIN QJD_TYP_DOK D ON D.ID_TYPU_DOK = Q.ID_TYPU_DOK "
                                     "WHERE Q.ID_SCHEMATU = ? AND D.TYP_DOKUMENTU = ?"),
                      {schema, signature})
            .toLongLong();
    }

    // A meta definition of a document type by its name.
    qint64 meta(const QString &table, const QString &idColumn, qint64 type, const QString &name)
    {
        // Names of tables and columns cannot be bound, so they are put into the text, while type
        // and name are bound. A name that is not found gives 0.
        return scalar(QStringLiteral("SELECT MIN(%1) FROM %2 WHERE ID_TYPU_DOK = ? AND NAZWA = ?").arg(idColumn, table), {type, name})
            .toLongLong();
    }

    // A posting definition made as the definition form makes one: created with its defaults, then saved.
    qint64 addDefinition(qint64 schema, qint64 schemaType, const QStringList &values = {})
    {
        // With 1 as first argument the procedure creates a definition and answers its id; with 2,
        // as below, it saves values into an existing one.
        const qint64 id = call(QStringLiteral("Call pr_qj_ZapiszDefinicjeDekretu(1, 0, %1, %2, 0, 0, 0,'', 0, '', '', 0, 'NAG', 'BEZ', 'BEZ',"
                                              "0,0,'',0,'',1,0)")
                                   .arg(schema)
                                   .arg(schemaType));
        // The values must already be SQL literals, in the order of the procedure's parameters.
        // They are put in last, so a percent sign inside a text is not taken for a place to fill.
        // With no values the definition keeps its defaults.
        if (!values.isEmpty())
            db().select(QStringLiteral("Call pr_qj_ZapiszDefinicjeDekretu( 2, %1, %2, %3, %4)").arg(id).arg(schema).arg(schemaType).arg(values.join(QStringLiteral(", "))));
        return id;
    }

    // The ids of the two definitions, from which rowsOfDefinition and rowsOfParameterDefinition
    // count what hangs on them.
    struct Rich {
        qint64 definition = 0;
        qint64 parameterDefinition = 0;
    };
    // A posting definition with everything that may hang on it (classification, two condition groups,
    // conditions, two extra actions, a cost-centre schema with lines, a group and a condition) and a
    // parameter definition with a condition and an extra value; texts carry apostrophes and full widths.
    Rich addRichDefinitions(qint64 schema, const QString &signature, const QString &tag, qint64 source = 0)
    {
        // Both ids of the type are needed: definitions are saved under the schema's one, while
        // conditions, actions and their kinds belong to the one in the source's tree.
        const qint64 st = schemaType(schema, signature);
        const qint64 type = documentType(signature, source);
        const qint64 amount = scalar(QStringLiteral("SELECT MIN(ID_TYPU_KWOTY) FROM QJD_TYP_KWOTY WHERE ID_TYPU_DOK = ? AND TYP_DEKRETU = 'POZ'"),
                                     {type})
                                  .toLongLong();
        const qint64 description = meta(QStringLiteral("QJD_TYP_OPISU"), QStringLiteral("ID_TYPU_OPISU"), type, QStringLiteral("Numer dokumentu"));
        // 997 characters, with an apostrophe and Polish letters at the very end, so a copy that is
        // cut short or wrongly encoded differs from the original.
        const QString longText = QString(990, QLatin1Char('x')) + QStringLiteral("ąę'żółć");
        Rich rich;
        // The values follow the save procedure's parameter order. The second account is an
        // expression with apostrophes of its own, so quoted doubles them: '700-' is sent as
        // ''700-'' inside the outer quotes.
        rich.definition = addDefinition(
            schema, st,
            {QString::number(amount), QString::number(description), QStringLiteral("0"), quoted(QStringLiteral("201-x")), QStringLiteral("1"),
             quoted(QStringLiteral("'700-' || @p_stawka")), quoted(tag + QStringLiteral(" O'Brien")), QStringLiteral("1"),
             quoted(QStringLiteral("POZ")), quoted(QStringLiteral("KON")), quoted(QStringLiteral("BEZ")), QStringLiteral("1"),
             QStringLiteral("0"), quoted(longText), QStringLiteral("0"), quoted(QString()), QStringLiteral("1"), QStringLiteral("0")});
        db().select(QStringLiteral("call pr_qj_ZapiszDefinicjeDekretuBT(%1,'w','750','75023','421','0','',1,0,1,0,0,1)").arg(rich.definition));
        // The first condition group is looked up, not inserted, as the calls above are expected to
        // have made it. The second one is added by hand with number 2.
        const qint64 firstGroup = scalar(QStringLiteral("SELECT MIN(ID_GRUPY) FROM QJS_GRUPA_WARUNKOW WHERE ID_DEFINICJI = ?"), {rich.definition})
                                      .toLongLong();
        const qint64 secondGroup = db().insertReturningId(
            QStringLiteral("INSERT INTO QJS_GRUPA_WARUNKOW (ID_DEFINICJI, NAZWA, NR) VALUES (?, 'Druga grupa', 2) RETURNING ID_GRUPY"),
            {rich.definition});
        const qint64 rate = meta(QStringLiteral("QJD_RODZAJ_WARUNKU_DEKR"), QStringLiteral("ID_RODZAJU_WARUNKU"), type, QStringLiteral("Stawka VAT"));
        const qint64 warehouse = meta(QStringLiteral("QJD_RODZAJ_WARUNKU_DEKR"), QStringLiteral("ID_RODZAJU_WARUNKU"), type, QStringLiteral("Magazyn"));
        const qint64 firstWarehouse = scalar(QStringLiteral("SELECT MIN(ID_WARUNKU) FROM QJD_WARUNEK_DEKR WHERE ID_RODZAJU_WARUNKU = ?"), {warehouse})
                                          .toLongLong();
        // A condition of type P carries its text, here zw'a, and 0 as value id. The LW condition
        // below does the reverse, with an empty text and the id of the first warehouse, so both
        // ways of storing a value are covered.
        call(QStringLiteral("Call KB_LusorZapiszQJSWarunekDekr(0,0,%1, %2, 'P', 'zw''a', 0, %3, '<>', 0)").arg(type).arg(firstGroup).arg(rate));
        call(QStringLiteral("Call KB_LusorZapiszQJSWarunekDekr(0,0,%1, %2, 'LW', '', %3, %4, '=', 1)")
                 .arg(type)
                 .arg(secondGroup)
                 .arg(firstWarehouse)
                 .arg(warehouse));
        // The two extra actions differ in the same way: this one points to the listed value Tak by
        // its id, the next one carries a free text with an apostrophe.
        const qint64 skip = meta(QStringLiteral("QJD_RODZAJ_WART_DOD_DEKR"), QStringLiteral("ID_RODZAJU_WART"), type, QStringLiteral("Pomiń dekret"));
        const qint64 yes = scalar(QStringLiteral("SELECT MIN(ID_WART_DOD) FROM QJD_WART_DOD_DEKR WHERE ID_RODZAJU_WART = ? AND NAZWA = 'Tak'"), {skip})
                               .toLongLong();
        call(QStringLiteral("Call pr_qj_ZapiszWartDodDekr(0, 0,%1, %2, 'LW', '', %3, %4,0)").arg(type).arg(rich.definition).arg(yes).arg(skip));
        const qint64 settlement = meta(QStringLiteral("QJD_RODZAJ_WART_DOD_DEKR"), QStringLiteral("ID_RODZAJU_WART"), type, QStringLiteral("Rozrachunek"));
        call(QStringLiteral("Call pr_qj_ZapiszWartDodDekr(0, 0,%1, %2, 'LZ', 'tekst''owy', 0, %3,0)").arg(type).arg(rich.definition).arg(settlement));

        const qint64 cost = db().insertReturningId(
            QStringLiteral("INSERT INTO QJS_SCHEMAT_MPK (ID_DEFINICJI, NAZWA, CZY_AUTOMAT, ID_MPK_SCHEMAT_NAG, STRONA, CZY_NEGACJA, "
                           "CZY_WARUNEK_WLASNY, WARUNEK_WLASNY, CZY_DOPELNIENIE) VALUES (?, ?, 0, 0, 'MA', 1, 0, '', 1) RETURNING ID_SCHEMATU"),
            {rich.definition, tag + QStringLiteral(" podział")});
        // Two lines that share the amount, 60.25 and 39.75, which add up to 100. The same schema
        // id is bound twice, once for each line.
        db().exec(QStringLiteral("INSERT INTO QJS_DEFINICJA_MPK (ID_SCHEMATU, KWOTA_WSKAZNIK, DRZEWO_ZBIOR_ID, WSKAZNIK_1_ID, WSKAZNIK_2_ID) "
                                 "VALUES (?, 60.25, '1;2', 1, 3), (?, 39.75, '1;3', 2, 0)"),
                  {cost, cost});
        // The group has to exist before the condition below, which is saved under the group's id.
        const qint64 costGroup = db().insertReturningId(
            QStringLiteral("INSERT INTO QJS_GRUPA_WARUNKOW_MPK (ID_SCHEMATU, NAZWA, NR) VALUES (?, 'Grupa podst.', 1) RETURNING ID_GRUPY"), {cost});
        const qint64 costKind = meta(QStringLiteral("QJD_RODZAJ_WARUNKU_MPK"), QStringLiteral("ID_RODZAJU_WARUNKU"), type, QStringLiteral("Stawka VAT"));
        call(QStringLiteral("Call pr_qj_ZapiszQJSWarunekMPK(0,0,%1, %2, 'P', 'x''y', 0, %3, 'LIKE', 0)").arg(type).arg(costGroup).arg(costKind));

        // Made in two steps like the posting definition: 1 creates it and answers the id, 2 saves
        // into it further down.
        rich.parameterDefinition = call(QStringLiteral("Call KB_LusorZapiszDefinicjeInne(1, 0, %1, %2,0,0,'',0,'1','',1)").arg(schema).arg(st));
        const qint64 object = scalar(QStringLiteral("SELECT MIN(ID_OBIEKTU) FROM QJD_OBIEKTY_INNE WHERE ID_TYPU_DOK = ? AND NAZWA = 'Data wpływu'"),
                                     {type})
                                  .toLongLong();
        const qint64 function = scalar(QStringLiteral("SELECT MIN(ID_FUNKCJI) FROM QJD_FUNKCJE_INNE WHERE ID_OBIEKTU = ?"), {object}).toLongLong();
        // The ids go in one at a time, but the two texts go in with a single arg call, so a
        // percent sign in the first cannot be mistaken for the place of the second.
        db().select(QStringLiteral("Call dbo.pr_qj_ZapiszDefinicjeInne( 2, %1, %2, %3, %4, %5, %6, 1, '1', %7, 2)")
                        .arg(rich.parameterDefinition)
                        .arg(schema)
                        .arg(st)
                        .arg(object)
                        .arg(function)
                        .arg(quoted(tag + QStringLiteral(" d'opis")), quoted(QStringLiteral("Data wystawienia"))));
        const qint64 contractor = meta(QStringLiteral("QJD_RODZAJ_WARUNKU_INNE"), QStringLiteral("ID_RODZAJU_WARUNKU"), type,
                                       QStringLiteral("Kod kontrahenta"));
        // Unlike posting conditions, this one hangs directly on its definition, without a group in
        // between.
        call(QStringLiteral("Call dbo.pr_qj_ZapiszWarunekInne(0,0,%1, %2, 'P', '17', 0, %3, 'IN', 0)").arg(type).arg(rich.parameterDefinition).arg(contractor));
        db().exec(QStringLiteral("INSERT INTO QJS_WART_DOD_INNE (ID_DEFINICJI, ID_RODZAJU_WART, ID_WART_DOD, WARTOSC, NR) VALUES (?, 0, 0, 'w', 1)"),
                  {rich.parameterDefinition});
        return rich;
    }

    // How many rows hang on a posting definition, table by table.
    QList<qint64> rowsOfDefinition(qint64 definition)
    {
        // The counts come in a fixed order, so two lists can be compared as a whole, for instance
        // before and after a change. Deeper rows are reached through their parents, cost
        // conditions through both group and cost schema, so a row whose parent is gone is not
        // counted.
        const QVariantList d{definition};
        return {count(QStringLiteral("QJS_DEFINICJA_DEKRETU"), QStringLiteral("ID_DEFINICJI = ?"), d),
                count(QStringLiteral("QJS_DEFINICJA_BT"), QStringLiteral("ID_DEFINICJI = ?"), d),
                count(QStringLiteral("QJS_GRUPA_WARUNKOW"), QStringLiteral("ID_DEFINICJI = ?"), d),
                count(QStringLiteral("QJS_WARUNEK_DEKR"), QStringLiteral("ID_GRUPY IN (SELECT ID_GRUPY FROM QJS_GRUPA_WARUNKOW WHERE ID_DEFINICJI = ?)"), d),
                count(QStringLiteral("QJS_WART_DOD_DEKR"), QStringLiteral("ID_DEFINICJI = ?"), d),
                count(QStringLiteral("QJS_SCHEMAT_MPK"), QStringLiteral("ID_DEFINICJI = ?"), d),
                count(QStringLiteral("QJS_DEFINICJA_MPK"), QStringLiteral("ID_SCHEMATU IN (SELECT ID_SCHEMATU FROM QJS_SCHEMAT_MPK WHERE ID_DEFINICJI = ?)"), d),
                count(QStringLiteral("QJS_GRUPA_WARUNKOW_MPK"),
                      QStringLiteral("ID_SCHEMATU IN (SELECT ID_SCHEMATU FROM QJS_SCHEMAT_MPK WHERE ID_DEFINICJI = ?)"), d),
                count(QStringLiteral("QJS_WARUNEK_MPK"), QStringLiteral("ID_GRUPY IN (SELECT G.ID_GRUPY FROM QJS_GRUPA_WARUNKOW_MPK G JOIN QJS_SCHEMAT_MPK S "
                                                                        "ON S.ID_SCHEMATU = G.ID_SCHEMATU WHERE S.ID_DEFINICJI = ?)"),
                      d)};
    }
    QList<qint64> rowsOfParameterDefinition(qint64 definition)
    {
        // No groups lie in between here, so the three tables are counted directly by the
        // definition's id.
        const QVariantList d{definition};
        return {count(QStringLiteral("QJS_DEFINICJA_INNE"), QStringLiteral("ID_DEFINICJI = ?"), d),
                count(QStringLiteral("QJS_WARUNEK_INNE"), QStringLiteral("ID_DEFINICJI = ?"), d),
                count(QStringLiteral("QJS_WART_DOD_INNE"), QStringLiteral("ID_DEFINICJI = ?"), d)};
    }

private:
    // Stays 0 until SetUp has found the source, which must have an id above 0; that leaves 0 free
    // to mean the default source in the helpers' parameters.
    qint64 m_source = 0;
};

} // namespace testsupport
