// The owner's way out of texts and choices no trusted role wrote (the list of
// server/schema/WrittenTextList.h): taking those it has read as its own, and
// which posting schemas' procedures a run would refuse now.
#include "server/Procedures.h"
#include "server/Trust.h"
#include "server/posting/ProcedureStore.h"
#include "server/schema/TextWriters.h"
#include "server/schema/WrittenTextList.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace server {

namespace {

using platform::sql::Database;
using platform::sql::Rows;
using platform::sql::SqlError;

QString tr(const char *text) { return QCoreApplication::translate("server", text); }

QString textArray(const QStringList &items)
{
    QStringList quoted;
    for (const QString &item : items)
        quoted << QLatin1Char('"') + QString(item).replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""))
                      + QLatin1Char('"');
    return QLatin1Char('{') + quoted.join(QLatin1Char(',')) + QLatin1Char('}');
}

QString changedText(const QVariantList &row)
{
    return tr("Pole „%1” (%2) zmieniło się, odkąd lista je pokazała. Nic nie zostało przejęte; przeczytaj je ponownie w odświeżonej liście.")
        .arg(row.value(5).toString(), row.value(4).toString());
}

// ZQ_PrzejmijTeksty(teksty): the texts and choices of the list that the
// owner read, a JSON array of {"id": the list's ID, "stan": its STAN as the
// list showed it}, become the owner's own, as if it had typed them, in one
// unit of work: each only while it is still as the owner read it (else
// nothing is taken), and only by a trusted role. Those no longer listed
// (taken meanwhile, or deleted) are passed over. Answers PRZEJETE, the
// number taken; on SQLite, which records no writers, 0.
Rows takeOver(ProcedureCall &call)
{
    Database &db = call.db();
    const auto taken = [](int count) { return singleRow({QStringLiteral("PRZEJETE")}, {count}); };
    if (!db.isPostgres())
        return taken(0);
    const QVariantList who = db.select(QStringLiteral("SELECT CAST(CURRENT_USER AS TEXT), %1, CAST(pg_catalog.pg_get_userbyid(%2) AS TEXT)")
                                           .arg(trustedRoleSql(QStringLiteral("CURRENT_USER"), programOwnerSql(currentSchemaSql())),
                                                programOwnerSql(currentSchemaSql())))
                                 .rows.value(0);
    if (!who.value(1).toBool())
        throw SqlError(tr("Teksty i wybory schematów przejmuje jako własne tylko właściciel tabel programu, rola „%1”, albo rola do niej "
                          "należąca; rola „%2” nią nie jest. Nic nie zostało przejęte.")
                           .arg(who.value(2).toString(), who.value(0).toString()));
    QHash<qint64, QString> read;
    for (const QJsonValue &item : QJsonDocument::fromJson(call.text(0).toUtf8()).array()) {
        const QJsonObject object = item.toObject();
        read.insert(object.value(QStringLiteral("id")).toString().toLongLong(), object.value(QStringLiteral("stan")).toString());
    }
    if (read.isEmpty())
        return taken(0);
    QStringList ids;
    for (auto it = read.cbegin(); it != read.cend(); ++it)
        ids << QString::number(it.key());
    // Each text by its table and column, its rows' keys and what the owner read of them.
    struct Group {
        QStringList keys, states;
        QList<QVariantList> rows;
    };
    QHash<QPair<QString, QString>, Group> groups;
    for (const QVariantList &row : db.select(QStringLiteral("SELECT ID, TABELA, KOLUMNA, KLUCZ, MIEJSCE, POLE, STAN FROM %1 "
                                                            "WHERE ID = ANY(CAST(? AS BIGINT[])) ORDER BY ID")
                                                 .arg(schema::kWrittenTextList),
                                             {QLatin1Char('{') + ids.join(QLatin1Char(',')) + QLatin1Char('}')})
                                         .rows) {
        const QString &state = read[row.value(0).toLongLong()];
        if (row.value(6).toString() != state)
            throw SqlError(changedText(row));
        Group &group = groups[{row.value(1).toString(), row.value(2).toString()}];
        group.keys << row.value(3).toString();
        group.states << state;
        group.rows << row;
    }
    int count = 0;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        const schema::StoredText &text = schema::storedText(it.key().first, it.key().second);
        // Set-based, each row only while it is still as the owner read it: the trigger makes its writer the owner.
        const int changed = db.execCount(QStringLiteral("UPDATE %1 AS X SET %2 = ? FROM (SELECT UNNEST(CAST(? AS TEXT[])) AS K, "
                                                        "UNNEST(CAST(? AS TEXT[])) AS S) Y WHERE %3 = Y.K AND %4 = Y.S")
                                             .arg(text.table, text.writerColumn(), text.keyText(QStringLiteral("X")), text.stateText(QStringLiteral("X"))),
                                         {schema::takenOverWriter(), textArray(it.value().keys), textArray(it.value().states)});
        if (changed != it.value().keys.size())
            throw SqlError(changedText(it.value().rows.first()));
        count += changed;
    }
    return taken(count);
}

const ProcedureRegistrar takeOverProcedure({QStringLiteral("ZQ_PrzejmijTeksty"), {QStringLiteral("teksty")}, takeOver});

// ZQ_OdrzuconeProcedury(id_zrodla, id_lata): the posting schemas of the
// source and fiscal year whose stored procedure a run would refuse now, for
// the role asking, with the reason: ID_SCHEMATU, POWOD.
Rows refusedProcedures(ProcedureCall &call)
{
    Database &db = call.db();
    Rows refused;
    refused.columns = QStringList{QStringLiteral("ID_SCHEMATU"), QStringLiteral("POWOD")};
    for (const QVariantList &row : db.select(QStringLiteral("SELECT ID_SCHEMATU, TRIM(NAZWA_PROCEDURY_SQL) FROM QJS_SCHEMAT_KSIEGOWANIA "
                                                            "WHERE ID_QJ_ZRDANYCH = ? AND ID_LATA_OBROT = ? AND TRIM(COALESCE(NAZWA_PROCEDURY_SQL, '')) <> '' "
                                                            "ORDER BY ID_SCHEMATU"),
                                             {call.value(0), call.value(1)})
                                         .rows)
        if (const QString reason = posting::ProcedureStore::refusal(db, row.value(1).toString()); !reason.isEmpty())
            refused.rows << QVariantList{row.value(0), reason};
    return refused;
}

const ProcedureRegistrar refusedProcedure({QStringLiteral("ZQ_OdrzuconeProcedury"), {QStringLiteral("id_zrodla"), QStringLiteral("id_lata")},
                                           refusedProcedures});

} // namespace

} // namespace server
