// A hand-written procedure for the demonstration schema, so that the procedure
// editor has a text to open until the generator writes the real one.
#include "Demo.h"

#include "server/posting/ProcedureStore.h"

namespace server::demo {

namespace {

using platform::sql::Database;

const char *const kProcedure = R"(-- Procedura demonstracyjna, pisana ręcznie: pokazuje dokument z bufora (@tryb 1).
-- Dokumenty księguje dopiero procedura wygenerowana ze schematu.
CREATE PROCEDURE %1 (@id_dokumentu INTEGER, @id_firmy INTEGER, @id_qj_zrdanych INTEGER, @id_schematu INTEGER,
  @id_transakcji INTEGER, @data_dzisiejsza INTEGER, @id_lata_obrot INTEGER, @data_okresu_programu INTEGER,
  @data_robocza INTEGER, @tryb INTEGER) AS
DECLARE @typ_dokumentu VARCHAR(5), @d_numer VARCHAR(30), @d_data_wystawienia INTEGER;
SELECT N.TYP_DOKUMENTU, N.NUMER_DOKUMENTU AS D_NUMER, N.DATA_WYSTAWIENIA AS D_DATA_WYSTAWIENIA
  FROM IMP_NAG_DOK N WHERE N.ID_DOKUMENTU = @id_dokumentu AND N.ID_QJ_ZRDANYCH = @id_qj_zrdanych;
SELECT ZQ_BLAD('Dokument o id ' || CAST(@id_dokumentu AS TEXT) || ' nie istnieje w buforze źródła.') AS B
  WHERE @typ_dokumentu IS NULL;
IF @tryb = 1 THEN
  SELECT @d_numer AS NUMER, @typ_dokumentu AS TYP, @d_data_wystawienia AS DATA;
ELSE
  SELECT ZQ_BLAD('Dokument ' || @d_numer || ': schemat nie ma jeszcze procedury wygenerowanej ze swoich definicji.') AS B;
END IF;
)";

void fillProcedure(Database &db)
{
    const auto schemas = db.select(QStringLiteral("SELECT ID_SCHEMATU FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_FIRMY = ? "
                                                  "AND COALESCE(NAZWA_PROCEDURY_SQL, '') = '' ORDER BY ID_SCHEMATU"),
                                   {kDemoFirm});
    for (const auto &row : schemas.rows) {
        const qint64 schema = row[0].toLongLong();
        const QString name = QStringLiteral("PR_QJ_DEKRET_%1").arg(schema);
        posting::ProcedureStore::create(db, QString::fromUtf8(kProcedure).arg(name), schema, true);
        // Written by hand: the status of a procedure edited in the editor.
        db.exec(QStringLiteral("UPDATE QJS_SCHEMAT_KSIEGOWANIA SET NAZWA_PROCEDURY_SQL = ?, STATUS = 1 WHERE ID_SCHEMATU = ?"),
                {name, schema});
    }
}

const DemoStepRegistrar procedureStep({320, QStringLiteral("Procedura demonstracyjna schematu księgowania"), fillProcedure});

} // namespace

} // namespace server::demo
