/*
 * Builds a few tree nodes and checks the text that fn_xv_GetMpk_DrzewoId_Kod makes of a
 * semicolon-separated list of their ids. The joiner goes between the parts, and the mode chooses
 * codes (0) or names (1).
 */
#include "support/Fixtures.h"

// The tree code of a cost-centre selection as a query reads it, on both engines.
class CostCentreTreeTest : public testsupport::DbTest {};

TEST_F(CostCentreTreeTest, TheSelectionsNodesGiveTheirCodesJoinedInItsOrder)
{
    // Returns the generated id, as the selection strings have to be put together from real ids.
    const auto node = [&](const char *code, const char *name) {
        return db().insertReturningId(QStringLiteral("INSERT INTO MPK_DRZEWO_ELEMENT (ID_FIRMY, KOD, NAZWA) VALUES (1, ?, ?) "
                                                     "RETURNING ID_ELEMENTU"),
                                      {QString::fromUtf8(code), QString::fromUtf8(name)});
    };
    // The blank after "FIRMA " is deliberate: the expected texts have none, so the code must come
    // out trimmed.
    const qint64 firm = node("FIRMA ", "Cała firma"), shop = node("SKLEP", "Sklep"), office = node("", "Biuro");
    const QString a = QString::number(firm), b = QString::number(shop), c = QString::number(office);
    const struct {
        QVariant selection;
        const char *joiner;
        int mode;
        QString expected;
    } cases[] = {
        {a + QLatin1Char(';') + b, "|", 0, QStringLiteral("FIRMA|SKLEP")},
        {b + QLatin1Char(';') + a, "-", 0, QStringLiteral("SKLEP-FIRMA")},
        {a + QStringLiteral(";999999;x;") + b, "|", 0, QStringLiteral("FIRMA|SKLEP")}, // ids without a node are left out
        {a + QLatin1Char(';') + c + QLatin1Char(';') + b, "|", 0, QStringLiteral("FIRMA||SKLEP")}, // an empty code keeps its place
        {a + QLatin1Char(';') + b, "|", 1, QString::fromUtf8("Cała firma|Sklep")},
        {QString(), "|", 0, QString()},
        {QVariant(), "|", 0, QString()},
    };
    // Both a null and an empty selection have to give an empty text; toString() turns a null
    // result into one as well, so either result passes.
    for (const auto &c : cases)
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT fn_xv_GetMpk_DrzewoId_Kod(?, ?, ?)"),
                              {c.selection, QString::fromLatin1(c.joiner), c.mode})
                      .toString(),
                  c.expected)
            << c.selection.toString().toStdString() << " " << c.mode;
}
