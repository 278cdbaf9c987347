/*
 * Has the server generate the posting procedure for the schema held in the global QJSSK, and tells
 * the user how it went. GENERUJPROCEDURE is a chain of steps that ends with 1 at the first one
 * that fails: the kind of the source and the clean-up of incomplete rows, the question about an
 * unmapped document type, the server's check, then the generator. Its database steps run under
 * ui::sqlGuard, apart from the generator call, whose SqlError is caught on the spot because its
 * text goes into the message. QJSSK must be loaded beforehand, since the schema's id and name are
 * read from it and not passed in.
 */
#include "ProcedureGeneration.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "lusor1/export/MessageViewer.h"
#include "lusor1/import/BusyNote.h"
#include "product/ormit/Ormit.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

namespace lusor1 {

namespace ui = platform::ui;

// Shared state: GENERUJPROCEDURE reads the id and name from here, and the menu entry at the end
// replaces the contents when it is given a schema id.
PostingSchemaRecord QJSSK;

bool PostingSchemaRecord::load(qint64 schema)
{
    // The columns are read by position below, so this list and the row indexes must change
    // together. A NULL status becomes 2, "not generated", as in the record's own default.
    const auto rows = db().select(QStringLiteral("SELECT ID_SCHEMATU, ID_QJ_ZRDANYCH, COALESCE(ID_FIRMY, 0), COALESCE(ID_LATA_OBROT, 0), "
                                                 "COALESCE(NAZWA_SCHEMATU, ''), COALESCE(OPIS, ''), COALESCE(NAZWA_PROCEDURY_SQL, ''), "
                                                 "COALESCE(STATUS, 2), COALESCE(DOMYSLNY, 0) FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_SCHEMATU = ?"),
                                  {schema});
    // Leaving before the first assignment keeps the record as it was, so an id without a row does
    // not blank the schema in hand.
    if (rows.isEmpty())
        return false;
    const QVariantList &row = rows.rows.first();
    id = row[0].toLongLong();
    source = row[1].toLongLong();
    firm = row[2].toLongLong();
    year = row[3].toLongLong();
    name = row[4].toString();
    description = row[5].toString();
    procedureName = row[6].toString();
    status = row[7].toInt();
    isDefault = row[8].toInt() == 1;
    return true;
}

QString generatorOfKind(const QString &kindCode)
{
    // Case and surrounding spaces do not matter: " tw " finds the same generator as "TW".
    const QString code = kindCode.trimmed().toUpper();
    if (code == QLatin1String("NW"))
        return QStringLiteral("pr_qj_GenProcGenDekr");
    if (code == QLatin1String("TW"))
        return QStringLiteral("pr_qj_GenProcDekrTW");
    if (code == QLatin1String("XML"))
        return QStringLiteral("pr_qj_GenProcDekrX");
    // The empty name is the answer for an unsupported kind, and GENERUJPROCEDURE stops on it
    // before calling anything.
    return {};
}

namespace {

const QString kCheckContext = QStringLiteral("LUSOR_SCHEMAT");

// Action rows left without a kind and a value by a form closed half-way; only
// this schema's, since another user may be filling one of his own right now.
void removeIncompleteRows(qint64 schema)
{
    // The three deletes are committed together, after the last one has gone through.
    platform::sql::Transaction transaction(db());
    // A row goes only when both its kind and its value are 0 or NULL; one with a kind already
    // chosen but no value yet stays.
    db().exec(QStringLiteral("DELETE FROM QJS_WART_DOD_DEKR WHERE COALESCE(ID_RODZAJU_WART, 0) = 0 AND COALESCE(ID_WART_DOD, 0) = 0 "
                             "AND ID_DEFINICJI IN (SELECT ID_DEFINICJI FROM QJS_DEFINICJA_DEKRETU WHERE ID_SCHEMATU = ?)"),
              {schema});
    db().exec(QStringLiteral("DELETE FROM QJS_DEFINICJA_INNE WHERE COALESCE(ID_OBIEKTU, 0) = 0 AND COALESCE(ID_FUNKCJI, 0) = 0 "
                             "AND ID_SCHEMATU = ?"),
              {schema});
    db().exec(QStringLiteral("DELETE FROM QJS_WART_DOD_INNE WHERE COALESCE(ID_RODZAJU_WART, 0) = 0 AND COALESCE(ID_WART_DOD, 0) = 0 "
                             "AND ID_DEFINICJI IN (SELECT ID_DEFINICJI FROM QJS_DEFINICJA_INNE WHERE ID_SCHEMATU = ?)"),
              {schema});
    transaction.commit();
}

// The first type of the schema that carries definitions but lacks its journal or ledger type.
QString firstUnmappedType(qint64 schema)
{
    // A type counts as unmapped when either of its two links is 0 or NULL, but only if it has a
    // row in one of the definition tables. With LIMIT 1 the user hears of one type per attempt,
    // the first in tree order.
    const auto rows = db().select(
        QStringLiteral("SELECT D.TYP_DOKUMENTU FROM QJS_TYP_DOK Q JOIN QJD_TYP_DOK D ON D.ID_TYPU_DOK = Q.ID_TYPU_DOK "
                       "WHERE Q.ID_SCHEMATU = ? AND (COALESCE(Q.ID_XV_PACZKA, 0) = 0 OR COALESCE(Q.ID_XV_TYP_DOK, 0) = 0) "
                       "AND (EXISTS (SELECT 1 FROM QJS_DEFINICJA_DEKRETU F WHERE F.ID_QJS_TYP_DOK = Q.ID_QJS_TYP_DOK) "
                       "OR EXISTS (SELECT 1 FROM QJS_DEFINICJA_INNE I WHERE I.ID_QJS_TYP_DOK = Q.ID_QJS_TYP_DOK)) "
                       "ORDER BY D.TREE, Q.ID_QJS_TYP_DOK LIMIT 1"),
        {schema});
    return rows.isEmpty() ? QString() : rows.value(0, 0).toString().trimmed();
}

// The schema's generated procedure dropped and its status "not generated", together.
void dropSchemaProcedure(qint64 schema)
{
    platform::sql::Transaction transaction(db());
    // The name comes from the table and not from QJSSK.procedureName, which is only as fresh as
    // the last load.
    const QString procedure =
        db().scalar(QStringLiteral("SELECT NAZWA_PROCEDURY_SQL FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_SCHEMATU = ?"), {schema})
            .toString()
            .trimmed();
    // A schema without a procedure name skips the drop but still gets status 2.
    if (!procedure.isEmpty())
        db().call(QStringLiteral("ZQ_ProceduraUsun"), {procedure});
    db().exec(QStringLiteral("UPDATE QJS_SCHEMAT_KSIEGOWANIA SET STATUS = 2 WHERE ID_SCHEMATU = ?"), {schema});
    transaction.commit();
}

// Mode 2 names the schema and says its procedure was removed; other modes say that none was
// generated. The driver's text is closed with a full stop only if it lacks one, so "syntax error"
// and "syntax error." both give "syntax error.||".
QString failureText(int mode, const QString &driverText, const QString &schemaName)
{
    // A refusal's sentences end with their own full stop.
    const QString head = QStringLiteral("Wykryto błąd w składni SQL generowanej procedury dekretującej:||") + driverText
                         + (driverText.endsWith(QLatin1Char('.')) ? QStringLiteral("||") : QStringLiteral(".||"));
    if (mode == 2)
        return head + QStringLiteral("W definicjach dekretów lub w ustawieniach parametrów|nastąpiło nieprawidłowe użycie składni SQL.|")
               + QStringLiteral("Procedura dekretująca związana ze schematem ") + schemaName + QStringLiteral(" została usunięta!");
    return head + QStringLiteral("W definicjach dekretów lub w ustawieniach parametrów nastąpiło|nieprawidłowe użycie składni SQL.|")
           + QStringLiteral("Procedura dekretująca nie została wygenerowana!");
}

} // namespace

int GENERUJPROCEDURE(int mode, qint64 source)
{
    // The schema comes from QJSSK while source serves only to find the kind, so the caller must
    // pass the source that belongs to the loaded schema.
    const qint64 schema = QJSSK.id;
    QString generator;
    QString kindCode;
    if (!ui::sqlGuard([&] {
            kindCode = db().scalar(QStringLiteral("SELECT T.SKROT FROM QJ_ZRDANYCH Z JOIN QJ_TYP_ZRDANYCH T "
                                                  "ON Z.ID_TYPU_QJ_ZRDANYCH = T.ID_TYPU_QJ_ZRDANYCH WHERE Z.ID_QJ_ZRDANYCH = ?"),
                                   {source})
                           .toString();
            // Done before firstUnmappedType, which looks for definition rows: a type whose only
            // one was an incomplete row of QJS_DEFINICJA_INNE then no longer raises the question.
            removeIncompleteRows(schema);
        }))
        return 1;
    generator = generatorOfKind(kindCode);
    if (generator.isEmpty()) {
        // Only sources of unposted documents (NW, TW, XML) post through schemas.
        ui::warning(QStringLiteral("Dla źródła danych rodzaju %1 nie generuje się procedury dekretującej.").arg(kindCode.trimmed()));
        return 1;
    }

    QString unmapped;
    if (!ui::sqlGuard([&] { unmapped = firstUnmappedType(schema); }))
        return 1;
    // Yes stops here so that the user can set the links; no goes on to the server's check with the
    // type still unmapped.
    if (!unmapped.isEmpty()
        && ui::askYes(QStringLiteral("W bieżącym schemacie księgowania nie skojarzono|importowanego typu dokumentu ") + unmapped
                      + QStringLiteral("|z dziennikiem lub kodem dokumentu z Telvoa. Taka|sytuacja uniemożliwi poprawny import dokumentów|"
                                       "tego typu do programu! Czy chcesz to poprawić?")))
        return 1;

    int errors = 0;
    if (!ui::sqlGuard([&] {
            db().call(QStringLiteral("pr_qjs_SprSchemaKsieg"), {schema, vessa::DANE_ID_UZYTKOWNIKA_NR});
            // Only this user's rows marked 'Błąd' are counted, so messages of the same context
            // with another mark do not stop the generation.
            errors = db().scalar(QStringLiteral("SELECT COUNT(1) FROM KOMUNIKAT WHERE KONTEKST = ? AND TEKST6 = 'Błąd' AND ID_UZYTKOWNIKA = ?"),
                                 {kCheckContext, vessa::DANE_ID_UZYTKOWNIKA_NR})
                         .toInt();
        }))
        return 1;
    if (errors > 0) {
        LOGSPRSCHEMAT(kCheckContext);
        return 1;
    }

    QString failure;
    {
        // The braces limit the note's life to the generator call, so it is gone before one of the
        // messages below opens.
        BusyNote note(QStringLiteral("Generacja procedury dekretującej ....."));
        try {
            db().call(generator, {schema, 0});
        } catch (const platform::sql::SqlError &e) {
            failure = e.text();
        }
    }
    // failure stays null unless the call threw, so the test is for null and not for empty: an
    // error with an empty, non-null text still counts as a failure.
    if (!failure.isNull()) {
        // Regeneration's message says the old procedure is gone: so it must be,
        // or a run would post with a procedure of definitions since changed.
        if (mode == 2)
            ui::sqlGuard([&] { dropSchemaProcedure(schema); });
        ui::warning(failureText(mode, failure, QJSSK.name.trimmed()));
        return 1;
    }
    ormit::MSG_INF(QStringLiteral("Proces tworzenia procedury generowania|dekretów na podstawie schematu księgowania|\"") + QJSSK.name.trimmed()
                   + QStringLiteral("\"|zakończył się sukcesem!"));
    return 0;
}

namespace {
// From the menu: the schema in hand, or the one whose id is given.
const ExportRegistrar generationExport(QStringLiteral("GENERUJPROCEDURE"),
                                       {QStringLiteral("Tryb"), QStringLiteral("Źródło danych"), QStringLiteral("Schemat")},
                                       [](const QStringList &arguments) {
                                           const qint64 schema = arguments.value(2).trimmed().toLongLong();
                                           // The load has to come first, because the fallback to
                                           // QJSSK.source below must see the source of the schema
                                           // just loaded.
                                           if (schema > 0 && !ui::sqlGuard([&] { return QJSSK.load(schema); }))
                                               return QStringLiteral("1");
                                           const qint64 source = arguments.value(1).trimmed().toLongLong();
                                           // Missing arguments read as 0: no mode gives qMax(1, 0)
                                           // = 1, a new schema, and no source gives the loaded
                                           // schema's own.
                                           return QString::number(GENERUJPROCEDURE(qMax(1, arguments.value(0).trimmed().toInt()),
                                                                                   source > 0 ? source : QJSSK.source));
                                       });
} // namespace

} // namespace lusor1
