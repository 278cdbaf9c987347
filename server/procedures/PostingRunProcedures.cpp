// What the posting runs ask of the server besides the generated procedure:
// marks over a source's buffer, the copy of the trade product's marked
// documents into the buffer, and the contractors and employees that a batch's
// documents name, staged under the run's transaction.
#include "ContractorMatching.h"
#include "server/Procedures.h"

namespace server {

namespace {

constexpr int kBufferBrowser = 1001;

// KB_TlvZaznaczDoImportu(user, browser, source, mode): mode 0 marks every
// buffered document of the source, 1 removes those marks.
Rows markBuffer(ProcedureCall &call)
{
    auto &db = call.db();
    const qint64 user = call.integer(0);
    const qint64 browser = call.isNull(1) ? kBufferBrowser : call.integer(1);
    const qint64 source = call.integer(2);
    if (!call.isNull(3) && call.integer(3) == 1) {
        db.exec(QStringLiteral("DELETE FROM ZAZNACZENIE WHERE ID_UZYTKOWNIKA = ? AND ID_BROWSERA = ? AND ID_ELEMENTU IN "
                               "(SELECT N.ID_DOKUMENTU FROM IMP_NAG_DOK N JOIN IMP_TRANSAKCJA T ON T.ID_TRANSAKCJI = N.ID_TRANSAKCJI "
                               "WHERE T.ID_QJ_ZRDANYCH = ?)"),
                {user, browser, source});
        return {};
    }
    db.exec(QStringLiteral("INSERT INTO ZAZNACZENIE (ID_UZYTKOWNIKA, ID_BROWSERA, ID_ELEMENTU, OPIS_ELEMENTU) "
                           "SELECT ?, ?, N.ID_DOKUMENTU, '' FROM IMP_NAG_DOK N JOIN IMP_TRANSAKCJA T ON T.ID_TRANSAKCJI = N.ID_TRANSAKCJI "
                           "WHERE T.ID_QJ_ZRDANYCH = ? ON CONFLICT DO NOTHING"),
            {user, browser, source});
    return {};
}

// How a module's documents become rows of the buffer: the marks of one
// browser, the module's table and the type signature that the source's
// document-type tree knows.
struct ModuleCopy {
    const char *kind;        // RODZAJ_DOKUMENTU
    const char *select;      // ID, SYG (type signature), NUMER, DATA, ZBIOR of the module's documents
    const char *markedIds;   // ids of the marked documents, bound to user
};

const ModuleCopy kModuleCopies[] = {
    {"H",
     "SELECT D.ID_DOKUMENTU_HANDLOWEGO AS ID, T.SYGNATURA AS SYG, D.NUMER AS NUMER, D.DATA_WYSTAWIENIA AS DATA, CAST(NULL AS INTEGER) AS ZBIOR "
     "FROM DOKUMENT_HANDLOWY D LEFT JOIN TYP_DOKUMENTU_HANDLOWEGO T ON T.ID_TYPU = D.ID_TYPU WHERE D.ID_FIRMY = ? AND "
     "D.ID_DOKUMENTU_HANDLOWEGO IN ",
     "(SELECT ID_ELEMENTU FROM ZAZNACZENIE WHERE ID_UZYTKOWNIKA = ? AND ID_BROWSERA = 201 AND OPIS_ELEMENTU = 'DH')"},
    {"M",
     "SELECT D.ID_DOK_MAGAZYNOWEGO AS ID, T.SYGNATURA AS SYG, D.NUMER AS NUMER, D.DATA AS DATA, CAST(NULL AS INTEGER) AS ZBIOR "
     "FROM DOKUMENT_MAGAZYNOWY D LEFT JOIN TYP_DOKUMENTU_MAGAZYNOWEGO T ON T.ID_TYPU = D.ID_TYPU WHERE D.ID_FIRMY = ? AND "
     "D.ID_DOK_MAGAZYNOWEGO IN ",
     "(SELECT ID_ELEMENTU FROM ZAZNACZENIE WHERE ID_UZYTKOWNIKA = ? AND ID_BROWSERA = 202 AND OPIS_ELEMENTU = 'DM')"},
    {"F",
     "SELECT D.ID_DOKUMENTU_FINANSOWEGO AS ID, T.SYGNATURA AS SYG, D.NUMER AS NUMER, D.DATA AS DATA, CAST(NULL AS INTEGER) AS ZBIOR "
     "FROM DOKUMENT_FINANSOWY D LEFT JOIN TYP_DOKUMENTU_FINANSOWEGO T ON T.ID_TYPU = D.ID_TYPU WHERE D.ID_FIRMY = ? AND "
     "D.ID_DOKUMENTU_FINANSOWEGO IN ",
     "(SELECT ID_ELEMENTU FROM ZAZNACZENIE WHERE ID_UZYTKOWNIKA = ? AND ID_BROWSERA = 203 AND OPIS_ELEMENTU = 'DF')"},
    // A marked cash report or bank statement brings its member documents.
    {"F",
     "SELECT D.ID_DOKUMENTU_FINANSOWEGO AS ID, T.SYGNATURA AS SYG, D.NUMER AS NUMER, D.DATA AS DATA, CAST(NULL AS INTEGER) AS ZBIOR "
     "FROM DOKUMENT_FINANSOWY D LEFT JOIN TYP_DOKUMENTU_FINANSOWEGO T ON T.ID_TYPU = D.ID_TYPU WHERE D.ID_FIRMY = ? AND D.ID_RAP IN ",
     "(SELECT ID_ELEMENTU FROM ZAZNACZENIE WHERE ID_UZYTKOWNIKA = ? AND ID_BROWSERA = 204 AND OPIS_ELEMENTU = 'RKWB')"},
};

// The same modules as the accounting product's own pickers mark them: trade
// documents (browser 140), financial documents (39) and cash reports (141),
// the latter bringing their member documents.
const ModuleCopy kOwnPickerCopies[] = {
    {"H", kModuleCopies[0].select, "(SELECT ID_ELEMENTU FROM ZAZNACZENIE WHERE ID_UZYTKOWNIKA = ? AND ID_BROWSERA = 140)"},
    {"F", kModuleCopies[2].select, "(SELECT ID_ELEMENTU FROM ZAZNACZENIE WHERE ID_UZYTKOWNIKA = ? AND ID_BROWSERA = 39)"},
    {"F", kModuleCopies[3].select, "(SELECT ID_ELEMENTU FROM ZAZNACZENIE WHERE ID_UZYTKOWNIKA = ? AND ID_BROWSERA = 141)"},
};

// The marked documents copied into the buffer of the firm's shared-database
// source of the kind as one new import batch; answers its id. The posted flag
// is set by the run on each document it posts, so that a document whose
// posting fails or is never reached is not flagged.
template <std::size_t N>
Rows copyMarkedDocuments(ProcedureCall &call, const QString &kindCode, const ModuleCopy (&copies)[N], int skipPostedArgument)
{
    auto &db = call.db();
    const qint64 user = call.integer(0);
    const qint64 firm = call.integer(1);
    const bool skipPosted = !call.isNull(skipPostedArgument) && call.integer(skipPostedArgument) == 1;
    const QVariant source = db.scalar(QStringLiteral("SELECT MIN(Z.ID_QJ_ZRDANYCH) FROM QJ_ZRDANYCH Z JOIN QJ_TYP_ZRDANYCH T "
                                                     "ON T.ID_TYPU_QJ_ZRDANYCH = Z.ID_TYPU_QJ_ZRDANYCH WHERE Z.ID_FIRMY = ? "
                                                     "AND Z.CZY_WSPOLNA_BAZA = 1 AND T.SKROT = ?"),
                                      {firm, kindCode});
    if (source.isNull())
        throw platform::sql::SqlError(kindCode == QLatin1String("NW")
                                          ? QStringLiteral("Firma nie ma źródła danych programu handlowego we wspólnej bazie.")
                                          : QStringLiteral("Firma nie ma źródła danych typu %1 we wspólnej bazie.").arg(kindCode));
    const qint64 batch = db.insertReturningId(
        QStringLiteral("INSERT INTO IMP_TRANSAKCJA (ID_QJ_ZRDANYCH, ZAIMPORTOWANY) VALUES (?, 0) RETURNING ID_TRANSAKCJI"), {source});
    for (const ModuleCopy &copy : copies) {
        QString select = QString::fromLatin1(copy.select) + QString::fromLatin1(copy.markedIds);
        if (skipPosted)
            select += QStringLiteral(" AND COALESCE(D.DOK_ZAKSIEGOWANY, 0) = 0");
        db.exec(QStringLiteral("INSERT INTO IMP_NAG_DOK (ID_TRANSAKCJI, ID_QJ_ZRDANYCH, TYP_DOKUMENTU, RODZAJ_DOKUMENTU, NUMER_DOKUMENTU, "
                               "DATA_WYSTAWIENIA, UWAGI, ID_DOKUMENTU_ORYG, ID_DOKUMENTU_ZBIOR) "
                               "SELECT ?, ?, COALESCE(X.SYG, ''), ?, X.NUMER, X.DATA, '', X.ID, X.ZBIOR FROM (")
                    + select
                    + QStringLiteral(") X WHERE NOT EXISTS (SELECT 1 FROM IMP_NAG_DOK B "
                                     "WHERE B.ID_TRANSAKCJI = ? AND B.RODZAJ_DOKUMENTU = ? AND B.ID_DOKUMENTU_ORYG = X.ID)"),
                {batch, source, QString::fromLatin1(copy.kind), firm, user, batch, QString::fromLatin1(copy.kind)});
    }
    return singleRow({QStringLiteral("ID_TRANSAKCJI")}, {batch});
}

// VQ_LusorTransferDokNoxa(user, firm, source, set-posted, skip-posted): the
// documents marked in the source-document browsers, for the trade product's source.
Rows transferMarkedDocuments(ProcedureCall &call) { return copyMarkedDocuments(call, QStringLiteral("NW"), kModuleCopies, 4); }

// pr_qj_TransferDokTelvoa(user, firm, set-posted, skip-posted): the documents
// marked in the accounting product's own pickers, for its TW source.
Rows transferOwnDocuments(ProcedureCall &call) { return copyMarkedDocuments(call, QStringLiteral("TW"), kOwnPickerCopies, 3); }

// A staged contractor that stands for one of the firm's takes what the
// buffer left empty from it; one the bookkeeper confirmed takes it whole, so
// that the staged names, NIP and address are the ledger's own.
void completeFromLedger(platform::sql::Database &db, qint64 staged, const LedgerContractorMatch &match)
{
    QStringList sets;
    QVariantList values;
    for (const char *column : {"NAZWA", "NAZWA_PELNA", "NIP", "NIPL", "SYM_KRAJU", "KOD_POCZTOWY", "MIEJSCOWOSC", "ULICA_LOKAL"}) {
        sets << QStringLiteral("%1 = CASE WHEN ? = 1 OR COALESCE(TRIM(%1), '') = '' THEN (SELECT K.%1 FROM KONTRAHENT K "
                               "WHERE K.ID_KONTRAHENTA = ?) ELSE %1 END")
                    .arg(QLatin1String(column));
        values << (match.confirmed ? 1 : 0) << match.id;
    }
    values << staged;
    db.exec(QStringLiteral("UPDATE QJ_KONTRAHENT SET %1 WHERE ID_KONTRAHENTA = ?").arg(sets.join(QStringLiteral(", "))), values);
}

// KB_LusorKontrahenciZImpDoQJ(transaction, import batch, firm): the
// contractors that the batch's documents name, once per transaction,
// completed from the firm's contractors they stand for.
Rows stageContractors(ProcedureCall &call)
{
    auto &db = call.db();
    const qint64 transaction = call.integer(0);
    const qint64 firm = call.integer(2);
    const qint64 before = db.scalar(QStringLiteral("SELECT COALESCE(MAX(ID_KONTRAHENTA), 0) FROM QJ_KONTRAHENT")).toLongLong();
    call.db().exec(QStringLiteral("INSERT INTO QJ_KONTRAHENT (ID_TRANSAKCJI, ID_FIRMY, KOD_KONTRAHENTA, NAZWA, NAZWA_PELNA, NIP) "
                                  "SELECT CAST(? AS INTEGER), CAST(? AS INTEGER), D.KOD_KONTRAHENTA, SUBSTR(MIN(COALESCE(D.NAZWA1, D.NAZWA, '')), 1, 50), "
                                  "MIN(D.NAZWA), MIN(D.NIP) FROM IMP_NAG_DOK_DANE D JOIN IMP_NAG_DOK N ON N.ID_DOKUMENTU = D.ID_DOKUMENTU "
                                  "WHERE N.ID_TRANSAKCJI = ? AND D.KOD_KONTRAHENTA IS NOT NULL AND NOT EXISTS (SELECT 1 FROM QJ_KONTRAHENT K "
                                  "WHERE K.ID_TRANSAKCJI = ? AND K.KOD_KONTRAHENTA = D.KOD_KONTRAHENTA) GROUP BY D.KOD_KONTRAHENTA"),
                   {call.integer(0), call.integer(2), call.integer(1), call.integer(0)});
    const QVariant source = db.scalar(QStringLiteral("SELECT ID_QJ_ZRDANYCH FROM IMP_TRANSAKCJA WHERE ID_TRANSAKCJI = ?"), {call.integer(1)});
    const auto staged = db.select(QStringLiteral("SELECT ID_KONTRAHENTA, KOD_KONTRAHENTA, NAZWA, NAZWA_PELNA, NIP FROM QJ_KONTRAHENT "
                                                 "WHERE ID_TRANSAKCJI = ? AND ID_KONTRAHENTA > ? ORDER BY ID_KONTRAHENTA"),
                                  {transaction, before});
    for (const auto &row : staged.rows) {
        const LedgerContractorMatch match =
            matchLedgerContractor(db, firm, source.toLongLong(), row[1], {row[4].toString(), row[2].toString(), row[3].toString()});
        if (match.found())
            completeFromLedger(db, row[0].toLongLong(), match);
    }
    return {};
}

// KB_LusorPracownicyZImpDoQJ(transaction, import batch, firm): likewise the employees.
Rows stageEmployees(ProcedureCall &call)
{
    call.db().exec(QStringLiteral("INSERT INTO QJ_PRACOWNIK (ID_TRANSAKCJI, ID_FIRMY, KOD_PRACOWNIKA, NAZWISKO) "
                                  "SELECT DISTINCT CAST(? AS INTEGER), CAST(? AS INTEGER), D.KOD_PRACOWNIKA, '' FROM IMP_NAG_DOK_DANE D JOIN IMP_NAG_DOK N "
                                  "ON N.ID_DOKUMENTU = D.ID_DOKUMENTU WHERE N.ID_TRANSAKCJI = ? AND D.KOD_PRACOWNIKA IS NOT NULL "
                                  "AND NOT EXISTS (SELECT 1 FROM QJ_PRACOWNIK P WHERE P.ID_TRANSAKCJI = ? AND P.KOD_PRACOWNIKA = D.KOD_PRACOWNIKA)"),
                   {call.integer(0), call.integer(2), call.integer(1), call.integer(0)});
    return {};
}

const QStringList kMarkParameters{QStringLiteral("id_uzytkownika"), QStringLiteral("id_browsera"), QStringLiteral("id_qj_zrdanych"),
                                  QStringLiteral("tryb")};
const QStringList kStagingParameters{QStringLiteral("id_transakcji"), QStringLiteral("id_transakcji_imp"), QStringLiteral("id_firmy")};

const ProcedureRegistrar markBufferProcedure({QStringLiteral("KB_TlvZaznaczDoImportu"), kMarkParameters, markBuffer});
const ProcedureRegistrar transferProcedure({QStringLiteral("VQ_LusorTransferDokNoxa"),
                                            {QStringLiteral("id_uzytkownika"), QStringLiteral("id_firmy"), QStringLiteral("tryb"),
                                             QStringLiteral("czy_ustaw_zaksiegowane"), QStringLiteral("czy_pomin_zaksiegowane")},
                                            transferMarkedDocuments});
const ProcedureRegistrar ownTransferProcedure({QStringLiteral("pr_qj_TransferDokTelvoa"),
                                               {QStringLiteral("id_uzytkownika"), QStringLiteral("id_firmy"),
                                                QStringLiteral("czy_ustaw_zaksiegowane"), QStringLiteral("czy_pomin_zaksiegowane")},
                                               transferOwnDocuments});
const ProcedureRegistrar contractorsProcedure({QStringLiteral("KB_LusorKontrahenciZImpDoQJ"), kStagingParameters, stageContractors});
const ProcedureRegistrar employeesProcedure({QStringLiteral("KB_LusorPracownicyZImpDoQJ"), kStagingParameters, stageEmployees});

} // namespace

} // namespace server
