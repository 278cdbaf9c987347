/*
 * Stages thirteen buffered documents through the source's generated procedure, spoils them with
 * plain SQL and compares the messages that the check procedures leave in KOMUNIKAT. SetUp creates
 * the transaction, posts the documents into it, brings their contractors over and keeps the staged
 * ids in m_staged. The first test runs QJ_SprDokument on one document per fault through check().
 * The second runs QJ_SPR_DOKUMENTY on the whole transaction and expects what check() gave document
 * by document. Findings are told apart by user and context alone, so they have to be cleared
 * before a check and read before the next one.
 */
#include "support/Fixtures.h"

#include "server/demo/Demo.h"

#include "platform/sql/Database.h"

// Staged invoices of the demonstration source "Sprzedaż z pliku", posted by
// its generated procedure, each spoiled in one way and checked.
class DocumentChecksTest : public testsupport::DbTest {
protected:
    // The order matters: the transaction's id is an argument of the posting call for each
    // document, and the contractors are taken over for documents already staged.
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
        m_source = db().scalar(QStringLiteral("SELECT ID_QJ_ZRDANYCH FROM QJ_ZRDANYCH WHERE NAZWA = 'Sprzedaż z pliku'")).toLongLong();
        const auto schema = db().select(QStringLiteral("SELECT ID_SCHEMATU, NAZWA_PROCEDURY_SQL FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_QJ_ZRDANYCH = ?"),
                                        {m_source});
        m_transaction = db().call(QStringLiteral("KB_LusorDodajTransakcje"), {m_source, 1, QStringLiteral("Kontrola"), 81600, 1}).value(0, 0).toLongLong();
        const int period = db().scalar(QStringLiteral("SELECT DATA_OKRESU FROM OKRESY_OBROTOWE WHERE ID_LATA_OBROT = 1 AND NR_OKRESU = 7")).toInt();
        // Thirteen is one document that stays whole plus one for each of the twelve faults in the
        // first test. A further fault needs a higher limit here and a higher count in the
        // assertion below.
        const auto documents = db().select(QStringLiteral("SELECT ID_DOKUMENTU, ID_TRANSAKCJI FROM IMP_NAG_DOK WHERE ID_QJ_ZRDANYCH = ? "
                                                          "ORDER BY ID_DOKUMENTU LIMIT 13"),
                                           {m_source});
        for (const auto &row : documents.rows)
            db().call(schema.value(0, 1).toString(), {row[0], 1, m_source, schema.value(0, 0), m_transaction, 81600, 1, period, period, 0});
        // Only the first document's import transaction is passed, so the thirteen are taken to
        // come from one import.
        db().call(QStringLiteral("KB_LusorKontrahenciZImpDoQJ"), {m_transaction, documents.value(0, 1), 1});
        const auto staged = db().select(QStringLiteral("SELECT ID_NAG_DOK FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ? ORDER BY ID_NAG_DOK"), {m_transaction});
        for (const auto &row : staged.rows)
            m_staged << row[0].toLongLong();
        // A fatal failure in SetUp keeps the test body from running, so the fixed indexes up to 12
        // are not read from a shorter list.
        ASSERT_EQ(m_staged.size(), 13);
    }

    // The findings of one document as "severity: text".
    QStringList check(qint64 document)
    {
        // Without this the findings of the previous check would be counted again for this
        // document.
        db().exec(QStringLiteral("DELETE FROM KOMUNIKAT WHERE ID_UZYTKOWNIKA = 1 AND KONTEKST = 'LUSOR'"));
        db().call(QStringLiteral("QJ_SprDokument"), {m_transaction, 1, 1, document, 1});
        QStringList findings;
        const auto rows = db().select(QStringLiteral("SELECT TEKST6, TEKST2, TEKST1, ID_ZASOBU FROM KOMUNIKAT WHERE ID_UZYTKOWNIKA = 1 "
                                                     "AND KONTEKST = 'LUSOR' ORDER BY ID_KOMUNIKATU"));
        for (const auto &row : rows.rows) {
            // A finding has to name the checked document in ID_ZASOBU and carry some text in
            // TEKST1. EXPECT is used because the ASSERT macros return without a value, which a
            // function returning QStringList does not allow.
            EXPECT_EQ(row[3].toLongLong(), document);
            EXPECT_FALSE(row[2].toString().isEmpty());
            findings << row[0].toString() + QStringLiteral(": ") + row[1].toString();
        }
        return findings;
    }

    qint64 m_source = 0;
    qint64 m_transaction = 0;
    // Ids in ascending order, so an index means the same document throughout a test.
    QList<qint64> m_staged;
};

TEST_F(DocumentChecksTest, EachFaultOfAStagedDocumentIsReportedOnce)
{
    // The baseline: an unspoiled document has no findings, so whatever a case reports comes from
    // its own statement.
    EXPECT_EQ(check(m_staged[0]), QStringList{});

    // The finding is compared as a prefix: "unbalanced" stops after "Dt " because amounts follow.
    // A statement has to cause its own fault and no second one, since exactly one finding is
    // accepted.
    const struct {
        const char *name;
        const char *spoil; // "?" is the staged document
        const char *finding;
    } cases[] = {
        {"unbalanced", "UPDATE QJ_POZ_DOK SET KWOTA_MA = KWOTA_MA + 1234 WHERE ID_POZ_DOK = (SELECT MAX(ID_POZ_DOK) FROM QJ_POZ_DOK WHERE ID_NAG_DOK = ?)",
         "Błąd: Dokument nie bilansuje się: Dt "},
        {"no postings", "DELETE FROM QJ_POZ_DOK WHERE ID_NAG_DOK = ?", "Błąd: Dokument nie ma pozycji dekretu."},
        {"type", "UPDATE QJ_NAG_DOK SET KOD_TYPU_DOK = 'XX' WHERE ID_NAG_DOK = ?", "Błąd: Typ dokumentu „XX” nie istnieje w firmie lub jest nieaktywny."},
        {"journal", "UPDATE QJ_NAG_DOK SET ID_PACZKA = NULL WHERE ID_NAG_DOK = ?", "Błąd: Dziennik dokumentu"},
        {"account", "UPDATE QJ_POZ_DOK SET KONTO_MA = '701' WHERE KONTO_MA = '700' AND ID_NAG_DOK = ?", "Błąd: Konto 701 (Ma) nie istnieje w planie kont."},
        {"amount without account", "UPDATE QJ_POZ_DOK SET KONTO_MA = NULL WHERE KONTO_MA = '700' AND ID_NAG_DOK = ?", "Błąd: Kwota "},
        {"period", "UPDATE QJ_NAG_DOK SET DATA_OKRESU = 5 WHERE ID_NAG_DOK = ?", "Ostrzeżenie: Data okresu dokumentu leży poza rokiem obrotowym."},
        {"VAT period", "UPDATE QJ_VAT SET DATA_OKRESU = -1 WHERE ID_NAG_DOK = ?", "Ostrzeżenie: Zapis rejestru VAT nie ma okresu."},
        {"cost centre", "UPDATE QJ_POZ_DOK SET KONTO_WN = '402' WHERE KONTO_WN LIKE '201-%' AND ID_NAG_DOK = ?",
         "Ostrzeżenie: Konto kosztowe 402 bez podziału na MPK."},
        {"contractor", "UPDATE QJ_NAG_DOK SET KOD_KONTRAHENTA = 99 WHERE ID_NAG_DOK = ?", "Błąd: Kontrahent o kodzie 99 nie jest znany."},
        {"VAT contractor", "UPDATE QJ_VAT SET KOD_KONTRAHENTA = 98 WHERE ID_NAG_DOK = ?",
         "Błąd: Zapis rejestru VAT wskazuje kontrahenta o kodzie 98, którego nie ma w firmie."},
        {"in the ledger", "INSERT INTO NAG_DOK (ID_FIRMY, ID_LATA_OBROT, ID_ZRODLA_DANYCH, NOX_ID_DOKUMENTU, NOX_TYP_DOKUMENTU) "
                          "SELECT 1, 1, T.ID_QJ_ZRDANYCH, N.ID_DOKUMENTU_NOX, 'h' FROM QJ_NAG_DOK N JOIN TRANSAKCJA T ON T.ID_TRANSAKCJI = N.ID_TRANSAKCJI "
                          "WHERE N.ID_NAG_DOK = ?",
         "Ostrzeżenie: Dokument źródłowy jest już zaksięgowany."},
    };
    // Index 0 is kept whole for the amount check at the end. The twelve cases take 1 to 12, a
    // fresh document each, so faults do not add up.
    int next = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 document = m_staged[next++];
        db().exec(QString::fromUtf8(c.spoil), {document});
        const QStringList findings = check(document);
        // Fatal, because first() below needs a non-empty list. A wrong count prints the findings
        // themselves.
        ASSERT_EQ(findings.size(), 1) << findings.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(findings.first().startsWith(QString::fromUtf8(c.finding))) << findings.first().toStdString();
    }
    // The difference is told to the grosz, as people write amounts.
    db().exec(QStringLiteral("UPDATE QJ_POZ_DOK SET KWOTA_MA = KWOTA_MA + 1000.01 WHERE ID_POZ_DOK = (SELECT MAX(ID_POZ_DOK) FROM QJ_POZ_DOK "
                             "WHERE ID_NAG_DOK = ?)"),
              {m_staged[0]});
    // Only the Ma side grew, so Dt less Ma is 0 - 1000.01, written with a minus, a grouped
    // thousand and a decimal comma. The check in the failure message runs only when the
    // expectation fails; it clears and checks anew, so it shows the same text.
    EXPECT_TRUE(check(m_staged[0]).first().endsWith(QStringLiteral("różnica -1 000,01."))) << check(m_staged[0]).first().toStdString();
}

// The whole transaction goes through the same checks: the user's findings are
// exactly those of its documents one by one, earlier ones go, other users'
// and other contexts' messages stay.
TEST_F(DocumentChecksTest, TheTransactionCheckListsTheFindingsOfEveryDocumentOnce)
{
    // Document 2 gets two faults, no postings and an unknown type, and document 7 the type alone:
    // 2 + 1 = 3 findings expected.
    db().exec(QStringLiteral("DELETE FROM QJ_POZ_DOK WHERE ID_NAG_DOK = ?"), {m_staged[2]});
    db().exec(QStringLiteral("UPDATE QJ_NAG_DOK SET KOD_TYPU_DOK = 'XX' WHERE ID_NAG_DOK IN (?, ?)"), {m_staged[2], m_staged[7]});
    // Gathered before the transaction check, while each check() still wipes the messages of the
    // one before.
    QStringList expected;
    for (const qint64 document : m_staged)
        expected << check(document);
    ASSERT_EQ(expected.size(), 3);

    // Puts in an old message marked 'stary' in TEKST1, by which the survivors are counted later.
    // Of the three made, only the one for user 1 in LUSOR is to be removed.
    const auto message = [this](int user, const char *context) {
        db().exec(QStringLiteral("INSERT INTO KOMUNIKAT (ID_UZYTKOWNIKA, KONTEKST, TEKST1, TEKST2, TEKST6) VALUES (?, ?, 'stary', 'x', 'Błąd')"),
                  {user, QString::fromUtf8(context)});
    };
    message(1, "LUSOR");
    message(2, "LUSOR");
    message(1, "LUSOR_SCHEMAT");
    const auto result = db().call(QStringLiteral("QJ_SPR_DOKUMENTY"), {1, m_transaction, 1, 1});
    // The answer is 0 although three findings were written: faults in documents do not make the
    // call itself fail.
    EXPECT_EQ(result.value(0, 0).toInt(), 0);
    const auto rows = db().select(QStringLiteral("SELECT TEKST6, TEKST2, ID_ZASOBU FROM KOMUNIKAT WHERE ID_UZYTKOWNIKA = 1 AND KONTEKST = 'LUSOR' "
                                                 "ORDER BY ID_KOMUNIKATU"));
    QStringList found;
    for (const auto &row : rows.rows)
        found << row[0].toString() + QStringLiteral(": ") + row[1].toString();
    // The order counts too: messages in order of their ids follow the staged order of the
    // documents.
    EXPECT_EQ(found, expected);
    EXPECT_EQ(rows.value(0, 2).toLongLong(), m_staged[2]);
    // The two left are user 2's LUSOR message and user 1's LUSOR_SCHEMAT message.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM KOMUNIKAT WHERE TEKST1 = 'stary'")).toInt(), 2);

    // An unknown transaction is an error and leaves the messages as they were.
    EXPECT_THROW(db().call(QStringLiteral("QJ_SPR_DOKUMENTY"), {1, m_transaction + 1000, 1, 1}), platform::sql::SqlError);
    // The three findings of the run before are still there, so a refused call must not leave the
    // old messages deleted.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM KOMUNIKAT WHERE ID_UZYTKOWNIKA = 1 AND KONTEKST = 'LUSOR'")).toInt(), 3);
}
