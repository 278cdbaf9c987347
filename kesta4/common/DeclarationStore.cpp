/*
 * Holds the steps that declaration savers share, from numbering a new header or claiming a stored
 * one to logging the save and showing its result. Database errors travel as SqlError until a
 * caller catches them, while refusals the user should read come back as a SaveResult. A stored
 * header is claimed with takeStoredHeader before its rows are changed, inside the transaction that
 * will commit them.
 */
#include "DeclarationStore.h"

#include "BusyCursor.h"
#include "QueryService.h"
#include "product/ormit/Ormit.h"
#include "product/vessa/Vessa.h"

#include "platform/runtime/Runtime.h"
#include "platform/text/Date.h"
#include "platform/ui/Dialogs.h"

namespace kesta4 {

using platform::sql::Database;
using platform::sql::SqlError;
using platform::sql::Transaction;

namespace {

// Attempts at a new header when another save took the same order number.
constexpr int kNumberingAttempts = 5;

// Locked when its e-declaration is stored and may no longer change, or, when
// none is stored, when the register locked it. A lock that cannot be read
// counts as locked. nullopt when it is not locked.
std::optional<QString> lockMessage(Database &db, qint64 id)
{
    const QString locked = QStringLiteral("Nie można zapisać zmian. Deklaracja jest zablokowana.");
    const QueryAnswer state = query(db,
                                    QStringLiteral("SELECT MOZNA_MODYFIKOWAC_DOKUMENT_EDEKLARACJA, CZY_ZAPIS_W_BAZIE, BLOKADA "
                                                   "FROM DEKLARACJE_NAG_VIEW WHERE ID_DEKLARACJE_NAG = ?"),
                                    {id});
    if (state.failed())
        return locked + QLatin1Char('|') + state.error();
    if (!state.hasRow())
        return locked;
    // The register's BLOKADA counts only while no e-declaration is stored. With a stored one that
    // may change, the declaration is open even if BLOKADA is filled; with a stored one that may
    // not, it is locked even if BLOKADA is blank.
    const bool inStore = state.integer(1) != 0;
    const bool mayChange = state.integer(0) != 0;
    const bool lockedByRegister = !state.text(2).trimmed().isEmpty();
    if ((inStore && !mayChange) || (!inStore && lockedByRegister))
        return locked;
    return std::nullopt;
}

} // namespace

SaveContext SaveContext::signedIn()
{
    // The values follow the field order of SaveContext: the computer's date comes before the
    // working date, and as both are plain integers a swap would still compile.
    return {vessa::DANE_ID_FIRMY, vessa::DANE_ID_UZYT.left(8), platform::text::Date::today(), vessa::DANE_DATA_BIEZACA};
}

qint64 insertHeader(Database &db, const NewHeader &header, const SaveContext &context)
{
    // Each attempt counts and inserts in a Transaction of its own. If two saves both count 8, the
    // later one breaks the unique key, rolls back and counts again, now able to get 9. The fifth
    // such collision, or any other database error at once, is thrown to the caller.
    for (int attempt = 1;; ++attempt) {
        Transaction numbering(db);
        try {
            const qint64 lp = db.scalar(header.numbering, header.numberingValues).toLongLong();
            const qint64 id = db.insertReturningId(
                QStringLiteral("INSERT INTO DEKLARACJE_NAG (ID_DEKLARACJE_WZORZEC, ID_FIRMY, DATA_OKRESU, LP, INFO_2, STATUS_2, "
                               "DATA_SYSTEMOWA, ID_UZYT, DATA_SYSTEMOWA_P, ID_UZYT_P, BLOKADA, STATUS_1, STATUS_1_DATA, INFO_1, "
                               "ID_DOKUMENTU_PODSTAWOWEGO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, '', '', 0, 0, '', 0) "
                               "RETURNING ID_DEKLARACJE_NAG"),
                {header.templateId, context.firm, header.period, lp, header.kind, header.correction, header.date, context.user});
            numbering.commit();
            return id;
        } catch (const SqlError &e) {
            numbering.rollback();
            if (attempt >= kNumberingAttempts || !platform::sql::uniqueViolation(e))
                throw;
        }
    }
}

std::optional<SaveResult> takeStoredHeader(Database &db, qint64 id)
{
    // Setting the column to itself changes nothing but takes the row's write lock, which lasts
    // until the caller's transaction ends. It has to come before lockMessage, or the lock state
    // could change between the check and the save. Zero rows updated means the id does not exist.
    if (db.execCount(QStringLiteral("UPDATE DEKLARACJE_NAG SET ID_UZYT_P = ID_UZYT_P WHERE ID_DEKLARACJE_NAG = ?"), {id}) == 0)
        return SaveResult{SaveOutcome::Failed, QStringLiteral("Błąd zapisu do bazy. Deklaracja nr %1 nie istnieje.").arg(id)};
    if (const auto locked = lockMessage(db, id))
        return SaveResult{SaveOutcome::Locked, *locked};
    return std::nullopt;
}

void logDeclaration(qint64 id, const char *action, const QString &text)
{
    // LOG_ADD's failure is read from the runtime's error code, so an older error must be cleared
    // first or it would be taken for this call's. The id is appended directly, so the text has to
    // bring its own trailing space.
    platform::runtime::clearError();
    ormit::LOG_ADD(id, QString::fromLatin1(action), QStringLiteral("X"), text + QString::number(id));
    if (platform::runtime::errorCode() != platform::runtime::NoError)
        throw SqlError(platform::runtime::fileErrorMessage());
}

void insertFormRow(Database &db, qint64 id, const QString &field, const QString &value)
{
    // COALESCE stores a null value as empty text.
    db.exec(QStringLiteral("INSERT INTO DEKLARACJE_POZ (ID_DEKLARACJE_NAG, NR_ZALACZNIKA, NR_POLA, WARTOSC_POLA) "
                           "VALUES (?, 0, ?, COALESCE(?, ''))"),
            {id, field, value});
}

void showSaveResult(const SaveResult &result, const QString &errorCaption)
{
    switch (result.outcome) {
    case SaveOutcome::Saved:
        if (!result.message.isEmpty())
            ormit::MSG_INF(result.message);
        break;
    case SaveOutcome::Refused:
    case SaveOutcome::Locked:
        ormit::MSG_INF(result.message);
        break;
    case SaveOutcome::Failed:
        if (errorCaption.isEmpty())
            ormit::MSG_OST(result.message);
        else
            platform::ui::Dialogs::instance().message({platform::ui::MessageKind::Warning, errorCaption, result.message, {}, 1});
        break;
    }
}

SaveResult saveOnCurrentDatabase(const std::function<SaveResult(Database &)> &save)
{
    Database *db = Database::current();
    // The cursor is restored when the function returns or save throws, so a message shown from the
    // result afterwards appears with the normal cursor.
    BusyCursor busy;
    return db ? save(*db) : SaveResult{SaveOutcome::Failed, QStringLiteral("Błąd zapisu do bazy. Brak połączenia z bazą danych.")};
}

LoadResult loadFromCurrentDatabase(const std::function<LoadResult(Database &)> &load)
{
    Database *db = Database::current();
    BusyCursor busy;
    return db ? load(*db) : LoadResult{false, QStringLiteral("Błąd odczytu deklaracji. Brak połączenia z bazą danych.")};
}

} // namespace kesta4
