// The demonstration NW schema's procedure, generated from its definitions, and
// the trade product's unposted documents waiting for it in the buffer.
#include "Demo.h"

#include "server/posting/SourceKinds.h"

namespace server::demo {

namespace {

using platform::sql::Database;

// Handles every schema of the firm whose source is of kind NW, one call each; with no such schema
// it does nothing.
void generateProcedures(Database &db)
{
    // The kind is a property of the source, not of the schema, hence the join. Sorting by id keeps
    // the generation order repeatable.
    const auto schemas = db.select(QStringLiteral("SELECT S.ID_SCHEMATU FROM QJS_SCHEMAT_KSIEGOWANIA S JOIN QJ_ZRDANYCH Z "
                                                  "ON Z.ID_QJ_ZRDANYCH = S.ID_QJ_ZRDANYCH WHERE S.ID_FIRMY = ? AND Z.ID_TYPU_QJ_ZRDANYCH = ? "
                                                  "ORDER BY S.ID_SCHEMATU"),
                                   {kDemoFirm, int(posting::KindNW)});
    for (const auto &row : schemas.rows)
        db.call(QStringLiteral("pr_qj_GenProcGenDekr"), {row[0], 0});
}

// The warehouses' goods accounts, and every module document not yet posted in one batch of the buffer.
void bufferDocuments(Database &db)
{
    // MIN returns a single NULL row when the firm has no such source, so the null test below
    // leaves before anything is written. With several sources, the lowest id gets both the
    // accounts and the batch.
    const QVariant source = db.scalar(QStringLiteral("SELECT MIN(ID_QJ_ZRDANYCH) FROM QJ_ZRDANYCH WHERE ID_FIRMY = ? AND ID_TYPU_QJ_ZRDANYCH = ?"),
                                      {kDemoFirm, int(posting::KindNW)});
    if (source.isNull())
        return;
    // Fills only empty accounts, so one already assigned is kept. A warehouse value of 2 gives
    // account 330-2. The source is bound twice, because the MAG kind must belong to the same
    // source as the updated row.
    db.exec(QStringLiteral("UPDATE QJS_ANALITYKA SET KONTO = (SELECT '330-' || TRIM(V.ID_WARTOSCI_IMP) FROM QJD_WARTOSC_ANALITYKI V "
                           "WHERE V.ID_WARTOSCI_ANALITYKI = QJS_ANALITYKA.ID_WARTOSCI_ANALITYKI) "
                           "WHERE ID_QJ_ZRDANYCH = ? AND ID_LATA_OBROT = ? AND COALESCE(KONTO, '') = '' AND ID_RODZAJU_ANALITYKI IN "
                           "(SELECT R.ID_RODZAJU_ANALITYKI FROM QJD_RODZAJ_ANALITYKI R WHERE R.ID_QJ_ZRDANYCH = ? AND R.KOD = 'MAG')"),
            {source, kDemoYear, source});
    const qint64 batch = db.insertReturningId(QStringLiteral("INSERT INTO IMP_TRANSAKCJA (ID_QJ_ZRDANYCH, ZAIMPORTOWANY) VALUES (?, 0) "
                                                             "RETURNING ID_TRANSAKCJI"),
                                              {source});
    // Shared by the three inserts below, so each SELECT must return these eight columns in this
    // order. The original ids come from three separate tables and may coincide; the letter H, M or
    // F tells them apart.
    const QString insert = QStringLiteral("INSERT INTO IMP_NAG_DOK (ID_TRANSAKCJI, ID_QJ_ZRDANYCH, TYP_DOKUMENTU, RODZAJ_DOKUMENTU, "
                                          "NUMER_DOKUMENTU, DATA_WYSTAWIENIA, UWAGI, ID_DOKUMENTU_ORYG) ");
    // DOK_ZAKSIEGOWANY is only read, so buffering leaves the documents marked as unposted. The id
    // settles the order of documents with the same date.
    db.exec(insert + QStringLiteral("SELECT ?, ?, T.SYGNATURA, 'H', D.NUMER, D.DATA_WYSTAWIENIA, '', D.ID_DOKUMENTU_HANDLOWEGO "
                                    "FROM DOKUMENT_HANDLOWY D JOIN TYP_DOKUMENTU_HANDLOWEGO T ON T.ID_TYPU = D.ID_TYPU "
                                    "WHERE D.ID_FIRMY = ? AND D.DOK_ZAKSIEGOWANY = 0 ORDER BY D.DATA_WYSTAWIENIA, D.ID_DOKUMENTU_HANDLOWEGO"),
            {batch, source, kDemoFirm});
    db.exec(insert + QStringLiteral("SELECT ?, ?, T.SYGNATURA, 'M', D.NUMER, D.DATA, '', D.ID_DOK_MAGAZYNOWEGO "
                                    "FROM DOKUMENT_MAGAZYNOWY D JOIN TYP_DOKUMENTU_MAGAZYNOWEGO T ON T.ID_TYPU = D.ID_TYPU "
                                    "WHERE D.ID_FIRMY = ? AND D.DOK_ZAKSIEGOWANY = 0 ORDER BY D.DATA, D.ID_DOK_MAGAZYNOWEGO"),
            {batch, source, kDemoFirm});
    // Financial documents carry their title into UWAGI, where the other two kinds store an empty
    // text.
    db.exec(insert + QStringLiteral("SELECT ?, ?, T.SYGNATURA, 'F', D.NUMER, D.DATA, D.TYTULEM, D.ID_DOKUMENTU_FINANSOWEGO "
                                    "FROM DOKUMENT_FINANSOWY D JOIN TYP_DOKUMENTU_FINANSOWEGO T ON T.ID_TYPU = D.ID_TYPU "
                                    "WHERE D.ID_FIRMY = ? AND D.DOK_ZAKSIEGOWANY = 0 ORDER BY D.DATA, D.ID_DOKUMENTU_FINANSOWEGO"),
            {batch, source, kDemoFirm});
}

const DemoStepRegistrar procedureStep({320, QStringLiteral("Procedura schematu księgowania wygenerowana z jego definicji"), generateProcedures});
// Documents are selected once, when the step runs, so they must already exist by then; those added
// afterwards do not join this batch.
const DemoStepRegistrar bufferStep({321, QStringLiteral("Konta magazynów i niezaksięgowane dokumenty ZQ-NOX w buforze importu"),
                                    bufferDocuments});

} // namespace

} // namespace server::demo
