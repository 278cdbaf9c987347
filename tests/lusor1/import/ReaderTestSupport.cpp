/*
 * Prepares the demonstration firm for the reader tests and gives them helpers to count rows, set
 * the payroll configuration and write input files. SetUp comes first, since the lookups depend on
 * the current firm and year held in vessa. Input lines are encoded here before they reach the
 * scratch folder.
 */
#include "ReaderTestSupport.h"

#include "ReaderFixtures.h"

#include "lusor1/common/LibraryFrame.h"
#include "product/vessa/Vessa.h"

#include "platform/text/Codepage.h"

void ReaderTest::SetUp()
{
    DbTest::SetUp();
    useDemoFirm();
    // A global outlives a test, so a source left by an earlier one is cleared.
    lusor1::GLO_ID_ZRODLA = 0;
    // The payroll is booked by the demonstration firm's own configuration: "LP" and "UM" in the journal "PLA".
}

qint64 ReaderTest::count(const QString &table, const QString &where, const QVariantList &values)
{
    // Table and condition go into the SQL as text, so a table name may bring an alias; values fill
    // the ? marks of the condition in order.
    return db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1%2").arg(table, where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
                       values)
        .toLongLong();
}

qint64 ReaderTest::journalId(const QString &code)
{
    return db().scalar(QStringLiteral("SELECT ID_PACZKA FROM PACZKA WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ? AND KOD_PACZKI = ?"),
                       {vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE, code})
        .toLongLong();
}

void ReaderTest::configurePayroll(int kind, const QString &journal, const QString &type)
{
    const qint64 typeId = type.isEmpty() ? 0
                                         : db().scalar(QStringLiteral("SELECT ID_TYP_DOK FROM TYP_DOK WHERE ID_FIRMY = ? AND "
                                                                      "SYM_TYP_DOK_UZ = ?"),
                                                       {vessa::DANE_ID_FIRMY, type})
                                               .toLongLong();
    const qint64 journalIdValue = journal.isEmpty() ? 0 : journalId(journal);
    // Deleting first leaves one row for this kind, firm and year however often a test calls this;
    // 0 stands for no journal or type.
    db().exec(QStringLiteral("DELETE FROM G_NAG_DOK WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ? AND ID_G_TYPY_DOK = ?"),
              {vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE, kind});
    db().exec(QStringLiteral("INSERT INTO G_NAG_DOK (ID_G_TYPY_DOK, ID_PACZKA, ID_TYP_DOK, ID_FIRMY, ID_LATA_OBROT) "
                             "VALUES (?, ?, ?, ?, ?)"),
              {kind, journalIdValue, typeId, vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE});
}

QString ReaderTest::writeLines(const QString &name, const QStringList &lines, bool mazovia)
{
    QByteArray bytes;
    // The last line gets its CR LF too, and an empty list gives an empty file.
    for (const QString &line : lines)
        bytes += (mazovia ? fixtures::toMazovia(line) : platform::text::toWindows1250(line)) + "\r\n";
    put(path(name), bytes);
    return path(name);
}

void ReaderTest::expectNothingStaged()
{
    // Counts whole tables, whatever the batch, so rows left by an earlier case fail it too.
    for (const char *table : {"TRANSAKCJA", "QJ_NAG_DOK", "QJ_POZ_DOK", "QJ_VAT", "QJ_PRACOWNIK", "QJ_ADRESY_PRACOWNIKA",
                              "QJ_KONTRAHENT"})
        EXPECT_EQ(count(QString::fromLatin1(table)), 0) << table;
}
