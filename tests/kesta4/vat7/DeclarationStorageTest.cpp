/*
 * Checks that VAT-7 returns survive the way into the database and back, and that a save or load
 * which cannot succeed changes nothing. Tests build a filled return with newReturn, store it with
 * saveReturn and then look at the tables by SQL, so that a mistake made alike in saving and
 * loading cannot hide. The id kept in the return links the steps: a return without one is stored
 * as new, a return with one updates its header. Between the steps tests change rows, locks or
 * whole tables by SQL to provoke a refusal, a lock or an error. The last tests run the exported
 * procedures, which share one library-wide return in hand and must leave it empty.
 */
#include "support/Fixtures.h"
#include "support/ScriptedDialogs.h"

#include "kesta4/common/Exports.h"
#include "kesta4/vat7/DeclarationStorage.h"
#include "kesta4/vat7/FormTemplates.h"
#include "product/vessa/Vessa.h"
#include "server/demo/Demo.h"

#include "platform/text/Date.h"

#include <QThread>

#include <atomic>
#include <thread>

using namespace kesta4::vat7;
using platform::text::Date;
using testsupport::dialogs;

namespace {

// The text of a save stopped by a lock. When the lock itself could not be read, the reason follows
// it after a vertical bar.
const QString kLocked = QStringLiteral("Nie można zapisać zmian. Deklaracja jest zablokowana.");

// A value for every box of the layout that tells boxes apart: amounts of both
// signs, texts with Polish letters and apostrophes, the widest texts, an empty box.
void fillForm(ReturnInHand &hand, const StorageLayout &layout)
{
    // The running number makes the amounts differ and alternates their sign: the first box, if an
    // amount, gets -1235.06 and the second 2469.62.
    int n = 0;
    for (const QString &field : layout.fields) {
        ++n;
        // Relies on every field of a layout having a box definition.
        const BoxDefinition *box = boxDefinition(field);
        if (box->type == BoxType::Amount)
            hand.setAmount(field, Decimal::fromUnits((n % 2 ? -1 : 1) * (n * 123456 + 50), 2));
        else if (field == QLatin1String("4"))
            hand.setText(field, QStringLiteral("03"));
        else if (field == QLatin1String("5"))
            hand.setText(field, QStringLiteral("2013"));
        else if (field == QLatin1String("60") || field == QLatin1String("72"))
            hand.setText(field, QString());
        else if (box->width < 255)
            hand.setText(field, QString(box->width, QChar(u'ż')));
        else
            hand.setText(field, QStringLiteral("Pole %1: O'Brien & Łódź").arg(field));
    }
}

// Fields of 1000 characters or more are filled to their full width, so a text cut short on the way
// would show. Narrower ones get the annex name and field number, cut to the width, so a value that
// lands in the wrong field is noticed.
void fillAnnexes(ReturnInHand &hand, const StorageLayout &layout)
{
    for (const QString &annex : layout.annexNames())
        for (const AnnexFieldDefinition &definition : annexFields(annex))
            hand.setAnnex(annex, definition.field,
                          definition.width >= 1000 ? QString(definition.width, QChar(u'ś'))
                                                   : QStringLiteral("%1/%2 'x'").arg(annex).arg(definition.field).left(definition.width));
    // The three rows cover the edges: a name of 200 characters with negative amounts, a name with
    // quotes and no due date, and a row with nearly everything empty. Their numbers 5, 7 and 9
    // have gaps because loading is expected to give 1, 2 and 3.
    hand.GVZDQ = {
        {5, QString(200, QChar(u'Ą')), QStringLiteral("526-000-12-46"), QStringLiteral("FV/1/2013"), Date::fromYmd(2013, 1, 10),
         Date::fromYmd(2013, 1, 24), Decimal::fromUnits(-1234550, 2), Decimal::fromUnits(-283947, 2)},
        {7, QStringLiteral("Sklep \"Pod Lipą\" O'Neill"), QString(), QStringLiteral("FV/2/2013"), Date::fromYmd(2013, 2, 1), 0,
         Decimal(100), Decimal(23)},
        {9, QStringLiteral("Trzeci"), QStringLiteral("9510003311"), QString(), 0, 0, Decimal(), Decimal()},
    };
}

// Gives each test the demo firm with an empty register, plus helpers that create returns and read
// the tables directly. The helpers that query by id go past loadReturn, so they show what is
// really stored.
class DeclarationStorageTest : public testsupport::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
        // These tests count the returns they save: the demonstration register is emptied first.
        for (const char *table : {"DEKLARACJE_POZ", "DEKLARACJE_NAG", "EDEKLARACJE_DOKUMENT"})
            db().exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    }

    // The two dates differ on purpose, so that a check against context().today shows which of them
    // a save has written.
    SaveContext context() const { return {server::demo::kDemoFirm, QStringLiteral("ADM"), Date::fromYmd(2014, 1, 20), Date::fromYmd(2013, 12, 31)}; }

    // A return of the template with every box set.
    ReturnInHand newReturn(int templateId)
    {
        ReturnInHand hand;
        hand.startNew(templateId);
        const StorageLayout &layout = *layoutOfTemplate(templateId);
        fillForm(hand, layout);
        fillAnnexes(hand, layout);
        return hand;
    }

    // Saves under the layout of the return's own template and hands back the id that the save
    // wrote into the return. A failed save is reported but does not stop the test, because a fatal
    // assertion cannot be used in a function that returns a value.
    qint64 saveNew(ReturnInHand &hand, const QString &kind = QStringLiteral("VAT-7"), int period = periodOf(2013, 5))
    {
        const SaveResult result = saveReturn(db(), hand, *layoutOfTemplate(hand.GLO_ID_DEKLARACJE_WZORZEC), period, kind, context());
        EXPECT_TRUE(result.saved()) << result.message.toStdString();
        return hand.GLO_ID_DEKLARACJE_NAG;
    }

    QVariant header(qint64 id, const char *column)
    {
        // A column name cannot be a bound parameter, so it is put into the statement as text. The
        // callers pass literals.
        return db().scalar(QStringLiteral("SELECT %1 FROM DEKLARACJE_NAG WHERE ID_DEKLARACJE_NAG = ?").arg(QLatin1String(column)), {id});
    }
    int count(const char *table, qint64 id)
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID_DEKLARACJE_NAG = ?").arg(QLatin1String(table)), {id}).toInt();
    }
    // Gives the text as it stands in the table, before loading can reformat it.
    QString stored(qint64 id, const char *field)
    {
        return db().scalar(QStringLiteral("SELECT WARTOSC_POLA FROM DEKLARACJE_POZ WHERE ID_DEKLARACJE_NAG = ? AND NR_POLA = ?"),
                           {id, QString::fromLatin1(field)})
            .toString();
    }
    // The e-declaration state of a stored return: stored in the database or not, and whether it may change.
    void storeEDeclaration(qint64 id, bool mayChange)
    {
        // The document is inserted first because its new id is what the header is then pointed at.
        // Without that link the return would still count as having no stored e-declaration.
        const qint64 document = db().insertReturningId(
            QStringLiteral("INSERT INTO EDEKLARACJE_DOKUMENT (ID_FIRMY, NAZWA_PLIKU, CZY_MOZNA_MODYFIKOWAC, CZY_MOZNA_USUWAC) "
                           "VALUES (?, 'vat7.xml', ?, 1) RETURNING ID_DOKUMENTU"),
            {server::demo::kDemoFirm, mayChange ? 1 : 0});
        db().exec(QStringLiteral("UPDATE DEKLARACJE_NAG SET ID_DOKUMENTU_PODSTAWOWEGO = ? WHERE ID_DEKLARACJE_NAG = ?"), {document, id});
    }
};

// Walks through all known boxes, not only those of the layout. A box outside the layout must equal
// that of a fresh return, which catches values left over from whatever the return held before
// loading.
void expectSameReturn(const ReturnInHand &loaded, const ReturnInHand &saved, const StorageLayout &layout)
{
    for (const BoxDefinition &box : boxDefinitions()) {
        if (layout.fields.contains(box.field))
            EXPECT_EQ(loaded.text(box.field), saved.text(box.field)) << "box " << box.field.toStdString();
        else
            EXPECT_EQ(loaded.text(box.field), ReturnInHand().text(box.field)) << "box " << box.field.toStdString() << " not stored";
    }
    // An annex that the layout does not have must come back empty, even though the filled return
    // may hold values for it.
    for (const QString &annex : {kAnnexZT, kAnnexZZ, kAnnexZU, kAnnexZD})
        for (const AnnexFieldDefinition &definition : annexFields(annex))
            EXPECT_EQ(loaded.annex(annex, definition.field), layout.annexNames().contains(annex) ? saved.annex(annex, definition.field) : QString())
                << annex.toStdString() << " " << definition.field;
}

} // namespace

// Save, clear, load: every box, annex field and VAT-ZD row of each template and kind comes back.
TEST_F(DeclarationStorageTest, EveryTemplateGivesBackWhatItStored)
{
    // The row counts are exact, so a row stored twice or left out is noticed even if loading would
    // hide it. In the sum for template 17 the last 3 are the VAT-ZD rows, each stored as a single
    // record.
    const struct {
        int templateId;
        const char *kind;
        int rows;
        int annexRows;
    } cases[] = {
        {1, "VAT-7", 77, 0},    {11, "VAT-7K", 77, 0},  {12, "VAT-7", 70, 0},   {13, "VAT-7K", 70, 0},
        {14, "VAT-7D", 78, 28}, {15, "VAT-7", 82, 28},  {16, "VAT-7D", 82, 28}, {17, "VAT-7K", 84, 28 + 9 + 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.templateId);
        const StorageLayout &layout = *layoutOfTemplate(c.templateId);
        ReturnInHand hand = newReturn(c.templateId);
        // Boxes past the template's list are not stored and do not come back.
        hand.setText(QStringLiteral("86"), QStringLiteral("poza listą"));
        const qint64 id = saveNew(hand, QString::fromLatin1(c.kind), quarterPeriod(2013, 2));
        ASSERT_GT(id, 0);
        EXPECT_EQ(count("DEKLARACJE_POZ", id), c.rows);
        EXPECT_EQ(count("DEKLARACJE_ZALACZNIK", id), c.annexRows);
        EXPECT_EQ(header(id, "INFO_2").toString(), QString::fromLatin1(c.kind));
        EXPECT_EQ(header(id, "ID_DEKLARACJE_WZORZEC").toInt(), c.templateId);
        EXPECT_EQ(stored(id, "4"), QStringLiteral("03"));
        // Amounts are stored as text with two decimals.
        EXPECT_EQ(stored(id, "28"), hand.amount(QStringLiteral("28")).toString(2));
        // Saving template 17 also changes the return in hand: boxes 8 and 9 are copied into the
        // VAT-ZD annex. The annex fields were filled with other texts before, so equality can only
        // come from the save.
        if (c.templateId == 17) {
            EXPECT_EQ(hand.annex(kAnnexZD, 8), hand.text(QStringLiteral("8")));
            EXPECT_EQ(hand.annex(kAnnexZD, 9), hand.text(QStringLiteral("9")));
        }

        // Starts with an amount and a VAT-ZD row from another return, to show that loading clears
        // what it does not overwrite.
        ReturnInHand loaded;
        loaded.setText(QStringLiteral("30"), QStringLiteral("999"));
        loaded.GVZDQ.append({1, QStringLiteral("z poprzedniej deklaracji")});
        // The loader takes the return to read from this id, so it has to be set before the call.
        loaded.GLO_ID_DEKLARACJE_NAG = id;
        loaded.GLO_ID_DEKLARACJE_WZORZEC = c.templateId;
        const LoadResult result = loadReturn(db(), loaded, layout);
        ASSERT_TRUE(result.loaded) << result.message.toStdString();
        EXPECT_EQ(loaded.GLO_ID_DEKLARACJE_NAG, id);
        expectSameReturn(loaded, hand, layout);
        if (c.templateId == 17) {
            ASSERT_EQ(loaded.GVZDQ.size(), 3);
            for (int i = 0; i < 3; ++i) {
                // Apart from its number the row must come back unchanged. The stored order gives
                // the number, so 5, 7 and 9 become 1, 2 and 3.
                VatZdEntry expected = hand.GVZDQ[i];
                expected.LP = i + 1;
                EXPECT_EQ(loaded.GVZDQ[i], expected) << i;
            }
        } else {
            EXPECT_TRUE(loaded.GVZDQ.isEmpty());
        }

        // A second save of the loaded return replaces its rows one for one.
        ASSERT_TRUE(saveReturn(db(), loaded, layout, 0, QString(), context()).saved());
        // The second save was given period 0 and an empty kind, which an update does not use. The
        // same id shows that the header was updated and no second one added.
        EXPECT_EQ(loaded.GLO_ID_DEKLARACJE_NAG, id);
        EXPECT_EQ(count("DEKLARACJE_POZ", id), c.rows);
        EXPECT_EQ(count("DEKLARACJE_ZALACZNIK", id), c.annexRows);
    }
}

// The number is one more than the last within the same period and kind, whatever the template: in
// May the VAT-7 returns of templates 17, 17 and 15 get 1, 2 and 3. VAT-7K, VAT-7D and the month of
// June each start again at 1.
TEST_F(DeclarationStorageTest, OrderNumbersCountWithinFirmPeriodAndKind)
{
    const int may = periodOf(2013, 5);
    // The kind with a trailing space continues the VAT-7 count with 4, so the space must not open
    // a series of its own.
    const struct {
        int templateId;
        const char *kind;
        int period;
        int lp;
    } cases[] = {
        {17, "VAT-7", may, 1}, {17, "VAT-7", may, 2},   {15, "VAT-7", may, 3}, {17, "VAT-7K", may, 1},
        {17, "VAT-7D", may, 1}, {17, "VAT-7 ", may, 4}, {17, "VAT-7", periodOf(2013, 6), 1},
    };
    for (const auto &c : cases) {
        ReturnInHand hand = newReturn(c.templateId);
        const qint64 id = saveNew(hand, QString::fromLatin1(c.kind), c.period);
        EXPECT_EQ(header(id, "LP").toInt(), c.lp) << c.kind;
    }
    // A later save keeps the number, period, kind and creation, and records the change.
    ReturnInHand hand = newReturn(17);
    const qint64 id = saveNew(hand, QStringLiteral("VAT-7K"), may);
    // A return saved once has no change date and no changing user yet. Both are filled by the
    // first update.
    EXPECT_EQ(header(id, "DATA_SYSTEMOWA_P").toInt(), 0);
    EXPECT_EQ(header(id, "ID_UZYT_P").toString(), QString());
    // Another period and kind are passed on purpose. They would move the return to a different
    // series if an update took them over.
    ASSERT_TRUE(saveReturn(db(), hand, *layoutOfTemplate(17), periodOf(2013, 1), QStringLiteral("VAT-7"), context()).saved());
    // The loop above has already stored one VAT-7K return for May, so this one is the second.
    EXPECT_EQ(header(id, "LP").toInt(), 2);
    EXPECT_EQ(header(id, "DATA_OKRESU").toInt(), may);
    EXPECT_EQ(header(id, "INFO_2").toString(), QStringLiteral("VAT-7K"));
    EXPECT_EQ(header(id, "DATA_SYSTEMOWA").toInt(), context().today);
    EXPECT_EQ(header(id, "DATA_SYSTEMOWA_P").toInt(), context().today);
    EXPECT_EQ(header(id, "ID_UZYT_P").toString(), QStringLiteral("ADM"));
    // One entry per save is expected, D for the insertion and P for the update. Ordering by ID_LOG
    // puts them in the order in which they were written.
    const auto log = db().select(QStringLiteral("SELECT AKCJA, KATEGORIA, OPIS FROM LOG_OPERACJI WHERE ID_OBIEKTU = ? ORDER BY ID_LOG"), {id});
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log.value(0, 0).toString(), QStringLiteral("D"));
    EXPECT_EQ(log.value(0, 2).toString(), QStringLiteral("Dodanie deklaracji, id:%1").arg(id));
    EXPECT_EQ(log.value(1, 0).toString(), QStringLiteral("P"));
    EXPECT_EQ(log.value(1, 2).toString(), QStringLiteral("Aktualizacja deklaracji, id:%1").arg(id));
}

// Box 7 "2" marks a correction: never for templates 1 and 11, on the first save
// only for template 12, on every save from template 13 on. Dates: the working
// date up to template 12, the computer's date after.
TEST_F(DeclarationStorageTest, CorrectionFlagAndDatesFollowTheTemplate)
{
    // Each case saves twice with different texts in box 7 and gives STATUS_2 after both saves.
    // Template 12 keeps the flag of its first save, so 2 followed by 1 stays at 1, while template
    // 13 works it out again and drops to 0. The text with a leading space still counts as 2.
    const struct {
        int templateId;
        const char *first;
        const char *second;
        int afterFirst;
        int afterSecond;
    } cases[] = {
        {11, "2", "2", 0, 0}, {12, "2", "1", 1, 1},  {12, "1", "2", 0, 0},
        {13, "2", "1", 1, 0}, {15, " 2", "", 1, 0}, {17, "1", "2", 0, 1},
    };
    for (const auto &c : cases) {
        ReturnInHand hand = newReturn(c.templateId);
        hand.setText(QStringLiteral("7"), QString::fromLatin1(c.first));
        const qint64 id = saveNew(hand);
        EXPECT_EQ(header(id, "STATUS_2").toInt(), c.afterFirst) << c.templateId;
        // Every template dates its return by the day it was made.
        EXPECT_EQ(header(id, "DATA_SYSTEMOWA").toInt(), context().today) << c.templateId;
        hand.setText(QStringLiteral("7"), QString::fromLatin1(c.second));
        ASSERT_TRUE(saveReturn(db(), hand, *layoutOfTemplate(c.templateId), 0, QString(), context()).saved());
        EXPECT_EQ(header(id, "STATUS_2").toInt(), c.afterSecond) << c.templateId;
    }
}

// The newest rule for every template: a return whose e-declaration is stored is
// locked once that document may not change, whatever the register's lock; one
// without a stored e-declaration is locked by the register.
TEST_F(DeclarationStorageTest, LockedReturnsAreNotChanged)
{
    // The pairs with ADM show which lock wins: alone it locks the return, but together with an
    // e-declaration that may still change it does not. A document that may not change locks even
    // with an empty BLOKADA.
    const struct {
        int templateId;
        const char *blokada;
        int eDeclaration; // 0 none, 1 may change, 2 may not change
        bool locked;
    } cases[] = {
        {13, "", 0, false}, {13, "ADM", 0, true},  {13, "ADM", 1, false}, {13, "", 2, true},
        {17, "", 0, false}, {17, "ADM", 0, true},  {17, "ADM", 1, false}, {17, "", 2, true},
        {1, "ADM", 0, true}, {15, "", 1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.templateId << " " << c.blokada << " " << c.eDeclaration);
        ReturnInHand hand = newReturn(c.templateId);
        const qint64 id = saveNew(hand);
        // The lock is written straight into the header after the first save, as that save must
        // still go through.
        db().exec(QStringLiteral("UPDATE DEKLARACJE_NAG SET BLOKADA = ? WHERE ID_DEKLARACJE_NAG = ?"), {QString::fromLatin1(c.blokada), id});
        if (c.eDeclaration)
            storeEDeclaration(id, c.eDeclaration == 1);
        // Box 1 is the probe: the stored text afterwards shows whether the save reached the table,
        // independently of the reported outcome.
        hand.setText(QStringLiteral("1"), QStringLiteral("zmieniony"));
        const SaveResult result = saveReturn(db(), hand, *layoutOfTemplate(c.templateId), 0, QString(), context());
        EXPECT_EQ(result.outcome, c.locked ? SaveOutcome::Locked : SaveOutcome::Saved);
        EXPECT_EQ(stored(id, "1"), c.locked ? QStringLiteral("Pole 1: O'Brien & Łódź") : QStringLiteral("zmieniony"));
        EXPECT_EQ(hand.GLO_ID_DEKLARACJE_NAG, id);
        if (c.locked) {
            EXPECT_EQ(result.message, kLocked);
            EXPECT_EQ(header(id, "DATA_SYSTEMOWA_P").toInt(), 0);
        }
    }

    // A lock that cannot be read counts as a lock, and the user sees why.
    ReturnInHand hand = newReturn(17);
    const qint64 id = saveNew(hand);
    // Only the reading of the lock depends on this view here, so dropping it breaks the lock check
    // while the tables themselves stay usable. The save must then stop, because going on could
    // overwrite a locked return.
    db().exec(QStringLiteral("DROP VIEW DEKLARACJE_NAG_VIEW"));
    hand.setText(QStringLiteral("1"), QStringLiteral("zmieniony"));
    const SaveResult result = saveReturn(db(), hand, *layoutOfTemplate(17), 0, QString(), context());
    EXPECT_EQ(result.outcome, SaveOutcome::Locked);
    // The user's message comes first, then the bar, then the database's own text, which names the
    // view it could not find.
    EXPECT_TRUE(result.message.startsWith(kLocked + QLatin1Char('|'))) << result.message.toStdString();
    EXPECT_TRUE(result.message.contains(QLatin1String("deklaracje_nag_view"), Qt::CaseInsensitive));
    EXPECT_EQ(stored(id, "1"), QStringLiteral("Pole 1: O'Brien & Łódź"));
}

// Refusals come before anything is written: the return keeps id 0, its annex is not touched and no
// header appears. Each message names the box or row and, for a text that is too long, both
// lengths.
TEST_F(DeclarationStorageTest, AReturnThatCannotBeStoredWholeIsRefusedWithItsReason)
{
    // Every overlong text is exactly one character past its limit, such as 31 against 30 or 1001
    // against 1000, so a limit that shifts by one is noticed.
    const struct {
        int templateId;
        std::function<void(ReturnInHand &)> spoil;
        const char *message;
    } cases[] = {
        {15, [](ReturnInHand &h) { h.setText(QStringLiteral("70"), QString(31, QLatin1Char('x'))); },
         "Za długi tekst w polu 70 deklaracji (długość 31, dopuszczalna 30)."},
        {17, [](ReturnInHand &h) { h.setText(QStringLiteral("23"), QString(265, QLatin1Char('x'))); },
         "Za długi tekst w polu 23 deklaracji (długość 265, dopuszczalna 264)."},
        {1, [](ReturnInHand &h) { h.setText(QStringLiteral("24"), QString(256, QLatin1Char('x'))); }, "Za długi tekst w polu 24 deklaracji (długość 256, dopuszczalna 255)."},
        {14, [](ReturnInHand &h) { h.setAnnex(kAnnexZZ, 8, QString(1001, QLatin1Char('x'))); },
         "Za długi tekst w polu 8 załącznika VAT-ZZ (długość 1001, dopuszczalna 1000)."},
        {17, [](ReturnInHand &h) { h.GVZDQ[1].NAZWA_PODATNIKA = QStringLiteral("A!.:!B"); },
         "Tekst w pozycji 2 załącznika VAT-ZD (nazwa podatnika) nie może zawierać znaków \"!.:!\"."},
        {17, [](ReturnInHand &h) { h.GVZDQ[0].NR_DOK = QString(51, QLatin1Char('7')); }, "Za długi tekst w pozycji 1 załącznika VAT-ZD (numer dokumentu) (długość 51, dopuszczalna 50)."},
        {15, [](ReturnInHand &h) { h.GLO_ID_DEKLARACJE_WZORZEC = 17; }, "Deklaracji VAT-7(13) (wzór 17) nie można zapisać w tym oknie: zapisuje ono deklaracje VAT-7(11) lub VAT-7(12) (wzory 15 i 16).|"
                                                                "Otwórz tę deklarację w rejestrze deklaracji i zapisz ją w oknie jej wzoru."},
    };
    for (const auto &c : cases) {
        ReturnInHand hand = newReturn(c.templateId);
        c.spoil(hand);
        // Copied after the spoiling and before the save, so that a difference found later can only
        // come from the save.
        const ReturnInHand before = hand;
        // The layout follows the table, not the return. In the last case a return marked as
        // template 17 thus meets the layout of template 15, which must refuse it.
        const SaveResult result = saveReturn(db(), hand, *layoutOfTemplate(c.templateId), periodOf(2013, 5), QStringLiteral("VAT-7"), context());
        EXPECT_EQ(result.outcome, SaveOutcome::Refused);
        EXPECT_TRUE(result.message.contains(QString::fromUtf8(c.message))) << result.message.toStdString();
        EXPECT_EQ(hand.GLO_ID_DEKLARACJE_NAG, 0);
        // A successful save of template 17 copies box 8 into this annex field. A refused one must
        // not have got that far.
        EXPECT_EQ(hand.annex(kAnnexZD, 8), before.annex(kAnnexZD, 8));
    }
    ReturnInHand hand = newReturn(15);
    EXPECT_EQ(saveReturn(db(), hand, *layoutOfTemplate(15), periodOf(2013, 5), QStringLiteral("VAT-8"), context()).outcome,
              SaveOutcome::Refused);
    // Covers all the refusals above at once. It can ask for zero because the fixture has emptied
    // the register.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM DEKLARACJE_NAG")).toInt(), 0);
}

// A database error in the middle of a save leaves the stored return as it was
// and the return in hand unchanged; a header that is gone is reported.
TEST_F(DeclarationStorageTest, AFailedSaveLeavesNothingHalfWritten)
{
    // Two returns are needed: this one already has an id and tests a failing update, while fresh
    // has none and tests a failing insertion.
    ReturnInHand stored1 = newReturn(15);
    const qint64 id = saveNew(stored1);
    ReturnInHand fresh = newReturn(15);
    // Without the annex table under its name a save cannot finish. Renaming, unlike dropping,
    // keeps the rows and can be undone further down.
    db().exec(QStringLiteral("ALTER TABLE DEKLARACJE_ZALACZNIK RENAME TO DEKLARACJE_ZALACZNIK_X"));

    stored1.setText(QStringLiteral("1"), QStringLiteral("nowy NIP"));
    SaveResult result = saveReturn(db(), stored1, *layoutOfTemplate(15), 0, QString(), context());
    EXPECT_EQ(result.outcome, SaveOutcome::Failed);
    EXPECT_TRUE(result.message.startsWith(QStringLiteral("Błąd zapisu do bazy. "))) << result.message.toStdString();
    EXPECT_EQ(stored1.GLO_ID_DEKLARACJE_NAG, id);
    // The old text shows that the whole update was rolled back, together with the 82 box rows and
    // the missing change date below. Without one transaction around the save, the new box 1 could
    // remain beside old annexes.
    EXPECT_EQ(stored(id, "1"), QStringLiteral("Pole 1: O'Brien & Łódź"));
    EXPECT_EQ(count("DEKLARACJE_POZ", id), 82);
    EXPECT_EQ(header(id, "DATA_SYSTEMOWA_P").toInt(), 0);

    result = saveReturn(db(), fresh, *layoutOfTemplate(15), periodOf(2013, 5), QStringLiteral("VAT-7"), context());
    EXPECT_EQ(result.outcome, SaveOutcome::Failed);
    // The return must not keep the id of a header that was rolled back, or its next save would try
    // to update a return that does not exist.
    EXPECT_EQ(fresh.GLO_ID_DEKLARACJE_NAG, 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM DEKLARACJE_NAG")).toInt(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM LOG_OPERACJI WHERE KATEGORIA = 'X'")).toInt(), 1);
    db().exec(QStringLiteral("ALTER TABLE DEKLARACJE_ZALACZNIK_X RENAME TO DEKLARACJE_ZALACZNIK"));

    db().exec(QStringLiteral("DELETE FROM DEKLARACJE_NAG WHERE ID_DEKLARACJE_NAG = ?"), {id});
    // Only the header was deleted, so its box rows are expected to go with it.
    EXPECT_EQ(count("DEKLARACJE_POZ", id), 0);
    // The return still carries its old id, so this is an update of a header that is gone. It has
    // to fail with a message and must not quietly create a new header, which the final count of
    // zero confirms.
    result = saveReturn(db(), stored1, *layoutOfTemplate(15), 0, QString(), context());
    EXPECT_EQ(result.outcome, SaveOutcome::Failed);
    EXPECT_EQ(result.message, QStringLiteral("Błąd zapisu do bazy. Deklaracja nr %1 nie istnieje.").arg(id));
    EXPECT_EQ(stored1.GLO_ID_DEKLARACJE_NAG, id);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM DEKLARACJE_NAG")).toInt(), 0);
}

// Rows are taken by their field number: a missing row empties only its own box.
TEST_F(DeclarationStorageTest, StoredRowsReachTheBoxTheirNumberNames)
{
    ReturnInHand hand = newReturn(15);
    const qint64 id = saveNew(hand);
    // Two boxes in the middle of the list lose their rows. If loading went by position, every box
    // after them would shift; the checks of 6 and 39 show that none does.
    db().exec(QStringLiteral("DELETE FROM DEKLARACJE_POZ WHERE ID_DEKLARACJE_NAG = ? AND NR_POLA IN ('5', '25')"), {id});
    // The same text goes into both boxes to show how they differ: box 26 gives back 1234.5 as
    // stored, while box 30 gives it with two decimals as 1234.50.
    db().exec(QStringLiteral("UPDATE DEKLARACJE_POZ SET WARTOSC_POLA = '1234.5' WHERE ID_DEKLARACJE_NAG = ? AND NR_POLA IN ('30', '26')"), {id});
    const QString insert = QStringLiteral("INSERT INTO DEKLARACJE_POZ (ID_DEKLARACJE_NAG, NR_ZALACZNIKA, NR_POLA, WARTOSC_POLA) VALUES (?, ?, ?, ?)");
    // Box 85 is not in the list of template 15, so the stored row must be passed over and the box
    // stay empty.
    db().exec(insert, {id, 0, QStringLiteral("85"), QStringLiteral("nie z tej listy")});
    // The box number is one that is in use, but NR_ZALACZNIKA is 1 where the row above has 0. The
    // 777 must not replace the real value of box 31.
    db().exec(insert, {id, 1, QStringLiteral("31"), QStringLiteral("777")});
    db().exec(QStringLiteral("DELETE FROM DEKLARACJE_ZALACZNIK WHERE ID_DEKLARACJE_NAG = ? AND TYP = 'VAT-ZT'"), {id});
    db().exec(QStringLiteral("INSERT INTO DEKLARACJE_ZALACZNIK (ID_DEKLARACJE_NAG, TYP, NR_POLA, WARTOSC_POLA) VALUES (?, 'VAT-ZZ', '3', 'obce')"),
              {id});

    ReturnInHand loaded;
    // The stored return no longer has any VAT-ZT rows, so no row can overwrite this value. Loading
    // has to clear it by itself.
    loaded.setAnnex(kAnnexZT, 11, QStringLiteral("z poprzedniej"));
    loaded.GLO_ID_DEKLARACJE_NAG = id;
    ASSERT_TRUE(loadReturn(db(), loaded, *layoutOfTemplate(15)).loaded);
    EXPECT_EQ(loaded.text(QStringLiteral("4")), QStringLiteral("03"));
    // A missing row leaves the box in its empty form, which is four spaces for box 5 and an empty
    // text for box 25.
    EXPECT_EQ(loaded.text(QStringLiteral("5")), QStringLiteral("    "));
    EXPECT_EQ(loaded.text(QStringLiteral("6")), hand.text(QStringLiteral("6")));
    EXPECT_TRUE(loaded.text(QStringLiteral("25")).isEmpty());
    EXPECT_EQ(loaded.text(QStringLiteral("26")), QStringLiteral("1234.5"));
    EXPECT_EQ(loaded.text(QStringLiteral("30")), QStringLiteral("1234.50"));
    EXPECT_EQ(loaded.text(QStringLiteral("31")), hand.text(QStringLiteral("31")));
    EXPECT_EQ(loaded.text(QStringLiteral("39")), hand.text(QStringLiteral("39")));
    EXPECT_TRUE(loaded.text(QStringLiteral("85")).isEmpty());
    EXPECT_TRUE(loaded.annex(kAnnexZT, 11).isEmpty());
    EXPECT_EQ(loaded.annex(kAnnexZZ, 10), hand.annex(kAnnexZZ, 10));
}

// Three loads fail for different reasons: no such return, another template, and an error while
// reading. After each one the return must still hold what it held before the call.
TEST_F(DeclarationStorageTest, AFailedLoadLeavesTheReturnInHand)
{
    ReturnInHand hand = newReturn(17);
    const qint64 id = saveNew(hand);
    ReturnInHand other = newReturn(17);
    // The register was empty before this test, so no return can have this id.
    other.GLO_ID_DEKLARACJE_NAG = id + 1000;
    LoadResult result = loadReturn(db(), other, *layoutOfTemplate(17));
    EXPECT_FALSE(result.loaded);
    EXPECT_EQ(result.message, QStringLiteral("Deklaracja nr %1 nie istnieje.").arg(id + 1000));
    EXPECT_EQ(other.GVZDQ.size(), 3);

    other.GLO_ID_DEKLARACJE_NAG = id;
    // The return was stored under template 17. The template in its header decides, so the layout
    // of 15 must refuse it and not load just the boxes they share.
    result = loadReturn(db(), other, *layoutOfTemplate(15));
    EXPECT_FALSE(result.loaded);
    EXPECT_EQ(result.message,
              QStringLiteral("Deklaracja nr %1 jest zapisana według wzorca 17; procedura WCZYTAJ_VAT7_15 jej nie wczytuje.").arg(id));
    EXPECT_EQ(other.GVZDQ.size(), 3);

    // Breaks the reading of the annexes while the header and the boxes can still be read.
    db().exec(QStringLiteral("ALTER TABLE DEKLARACJE_ZALACZNIK RENAME TO DEKLARACJE_ZALACZNIK_X"));
    other.GLO_ID_DEKLARACJE_NAG = id;
    other.setText(QStringLiteral("1"), QStringLiteral("w ręku"));
    result = loadReturn(db(), other, *layoutOfTemplate(17));
    EXPECT_FALSE(result.loaded);
    EXPECT_TRUE(result.message.startsWith(QStringLiteral("Błąd odczytu deklaracji. ")));
    // The stored box 1 has another text, so the value in hand survives only if nothing is copied
    // into the return until the whole reading has succeeded.
    EXPECT_EQ(other.text(QStringLiteral("1")), QStringLiteral("w ręku"));
    db().exec(QStringLiteral("ALTER TABLE DEKLARACJE_ZALACZNIK_X RENAME TO DEKLARACJE_ZALACZNIK"));
}

// Another user's work on its own connection, in a transaction held open a
// moment after the work is done, so that the test's own save runs into it.
class OtherUser {
public:
    // The constructor returns once the work is done but not yet committed, so the caller's next
    // statement runs against a transaction that is still open. The work runs on the new thread,
    // and whatever it captures by reference must live until finish() is called.
    OtherUser(platform::sql::Database &db, std::function<void()> work)
        : m_thread([this, &db, work = std::move(work)] {
              try {
                  platform::sql::Transaction transaction(db);
                  work();
                  // Set before the pause, so the test goes on while the transaction is still open.
                  // The 300 milliseconds are the time its own save has to run into it.
                  m_started = true;
                  QThread::msleep(300);
                  transaction.commit();
              } catch (const platform::sql::SqlError &e) {
                  // The text is stored before the flag is raised, and the flag is raised on
                  // failure too. Otherwise the constructor would wait for ever for work that has
                  // already stopped.
                  m_failure = e.text();
                  m_started = true;
              }
          })
    {
        while (!m_started.load())
            QThread::msleep(5);
    }
    // Empty when the work and its commit went through.
    QString finish()
    {
        // The failure text may be read only after the join, since until then the thread can still
        // write it, for instance when the commit fails. finish() has to be called once for every
        // object: destroying a std::thread that was not joined ends the program.
        m_thread.join();
        return m_failure;
    }

private:
    std::atomic<bool> m_started{false};
    QString m_failure;
    // Declared last because members are initialised in this order: the thread starts at once and
    // uses the flag and the failure text, which must already exist.
    std::thread m_thread;
};

// Two saves at once: a new return waits for the other's order number, and a
// save of a stored return waits for the register's lock and then respects it.
TEST_F(DeclarationStorageTest, TwoSavesAtOnceKeepTheOrderAndTheLock)
{
    const StorageLayout &layout = *layoutOfTemplate(17);
    ReturnInHand first = newReturn(17);
    OtherUser user(db(), [&] {
        const SaveResult result = saveReturn(db(), first, layout, periodOf(2013, 5), QStringLiteral("VAT-7"), context());
        // A save reports trouble through its result, not by throwing. Turning it into an SqlError
        // keeps the transaction from being committed and lets finish() return the reason.
        if (!result.saved())
            throw platform::sql::SqlError(result.message);
    });
    ReturnInHand second = newReturn(17);
    // Runs while the first return is still uncommitted. It has to wait for it, or both would find
    // no earlier return and take number 1.
    const SaveResult result = saveReturn(db(), second, layout, periodOf(2013, 5), QStringLiteral("VAT-7"), context());
    // Called before the first fatal assertion, which would leave the test with the thread still
    // running. It also makes it right to read first, which the other thread has been writing.
    const QString failure = user.finish();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    ASSERT_TRUE(result.saved()) << result.message.toStdString();
    EXPECT_EQ(header(first.GLO_ID_DEKLARACJE_NAG, "LP").toInt(), 1);
    EXPECT_EQ(header(second.GLO_ID_DEKLARACJE_NAG, "LP").toInt(), 2);

    OtherUser registerLock(db(), [&] {
        db().exec(QStringLiteral("UPDATE DEKLARACJE_NAG SET BLOKADA = 'ADM' WHERE ID_DEKLARACJE_NAG = ?"), {first.GLO_ID_DEKLARACJE_NAG});
    });
    // The lock is set but perhaps not yet committed when this save starts. A save that did not
    // wait would see the old empty BLOKADA and write over a return that is being locked.
    const SaveResult locked = saveReturn(db(), first, layout, 0, QString(), context());
    EXPECT_TRUE(registerLock.finish().isEmpty());
    EXPECT_EQ(locked.outcome, SaveOutcome::Locked);
}

// Called past any window (as the menu's call runs them), the exported savers
// store the return in hand box for box as it holds it: boxes that disagree
// with the ones they follow from are stored as held, never settled unseen.
TEST_F(DeclarationStorageTest, ExportedSaversStoreTheReturnInHandAsItHoldsIt)
{
    // Some savers serve several templates, such as ZAPISZ_VAT7 for 1 and 11 and ZAPISZ_VAT7_15 for
    // 15 and 16, so the template has to come from the return in hand and not from the procedure's
    // name.
    const struct {
        const char *saver;
        int templateId;
        const char *kind;
    } cases[] = {
        {"ZAPISZ_VAT7", 1, "VAT-7"},     {"ZAPISZ_VAT7", 11, "VAT-7K"},   {"ZAPISZ_VAT7_12", 12, "VAT-7"},
        {"ZAPISZ_VAT7_13", 13, "VAT-7K"}, {"ZAPISZ_VAT7_14", 14, "VAT-7D"}, {"ZAPISZ_VAT7_15", 15, "VAT-7"},
        {"ZAPISZ_VAT7_15", 16, "VAT-7D"}, {"ZAPISZ_VAT7_17", 17, "VAT-7K"}, {"ZAPISZ_VAT7_17", 17, "VAT-7D"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.saver) + " " + c.kind);
        const StorageLayout &layout = *layoutOfTemplate(c.templateId);
        returnInHand() = newReturn(c.templateId);
        // The input tax typed over: every total and what is left to pay still say otherwise.
        returnInHand().setText(QStringLiteral("47"), QStringLiteral("10000"));
        // Copied after box 47 is changed and before the save, so it holds the disagreeing values
        // that must neither be corrected in hand nor in the store.
        const ReturnInHand held = returnInHand();
        const platform::runtime::ExportedProcedure *saver = kesta4::exports().find(QString::fromLatin1(c.saver));
        ASSERT_TRUE(saver);
        // The number of messages shown so far is compared after the call, since a successful save
        // must tell the user nothing.
        const qsizetype told = dialogs().shown().size();
        EXPECT_TRUE(saver->call({QString::number(quarterPeriod(2013, 2)), QString::fromLatin1(c.kind)}).isEmpty());
        EXPECT_EQ(dialogs().shown().size(), told);
        const qint64 id = returnInHand().GLO_ID_DEKLARACJE_NAG;
        ASSERT_NE(id, 0);
        // Begins from an emptied return with only the id set, so that every value compared below
        // comes from the database.
        ReturnInHand loaded = held.emptied();
        loaded.GLO_ID_DEKLARACJE_NAG = id;
        ASSERT_TRUE(loadReturn(db(), loaded, layout).loaded);
        // Every box as held; the VAT-ZD annex of template 17 also takes boxes 8 and 9.
        expectSameReturn(loaded, returnInHand(), layout);
        // Checks the other side of the promise: the saver has not changed any box in hand while
        // storing it.
        for (const BoxDefinition &box : boxDefinitions())
            EXPECT_EQ(returnInHand().text(box.field), held.text(box.field)) << "box " << box.field.toStdString();
    }
    returnInHand() = ReturnInHand();
}

// The exported procedures work on the library's return in hand, show their
// messages and leave the window to decide on the outcome.
TEST_F(DeclarationStorageTest, ExportedSaversAndLoadersUseTheReturnInHand)
{
    for (const char *name : {"ZAPISZ_VAT7", "ZAPISZ_VAT7_12", "ZAPISZ_VAT7_13", "ZAPISZ_VAT7_14", "ZAPISZ_VAT7_15", "ZAPISZ_VAT7_17",
                             "WCZYTAJ_VAT7", "WCZYTAJ_VAT7_12", "WCZYTAJ_VAT7_13", "WCZYTAJ_VAT7_14", "WCZYTAJ_VAT7_15", "WCZYTAJ_VAT7_17"})
        EXPECT_NE(kesta4::exports().find(QString::fromLatin1(name)), nullptr) << name;

    // A reference, so the assignments below replace the library's own return, the one the exported
    // procedures read.
    ReturnInHand &hand = returnInHand();
    hand = newReturn(16);
    hand.setText(QStringLiteral("7"), QStringLiteral("2"));
    ASSERT_TRUE(ZAPISZ_VAT7_15(periodOf(2013, 6), QStringLiteral("VAT-7D")).saved());
    const qint64 id = hand.GLO_ID_DEKLARACJE_NAG;
    // Comes from the 2 put into box 7 before the save.
    EXPECT_EQ(header(id, "STATUS_2").toInt(), 1);

    db().exec(QStringLiteral("UPDATE DEKLARACJE_NAG SET BLOKADA = 'ADM' WHERE ID_DEKLARACJE_NAG = ?"), {id});
    dialogs().expectMessage(kLocked);
    // The procedure shows the message itself and still returns the outcome, so its caller can act
    // on the lock without telling the user a second time.
    EXPECT_EQ(ZAPISZ_VAT7_15(0, QString()).outcome, SaveOutcome::Locked);
    EXPECT_EQ(dialogs().shown().last().message.caption, QStringLiteral("ZQ-Telvo: Informacja"));

    // Empties the values but keeps the id, which the load on the next line needs to find the
    // return.
    hand.clearValues();
    ASSERT_TRUE(WCZYTAJ_VAT7_15().loaded);
    EXPECT_EQ(hand.text(QStringLiteral("7")), QStringLiteral("2"));
    // This annex field was filled to its full width, so 3000 characters show that the long text
    // came back uncut.
    EXPECT_EQ(hand.annex(kAnnexZU, 13).size(), 3000);

    // The oldest savers title their write error themselves.
    hand = newReturn(12);
    // No return has this id, so the save becomes an update of a missing header and fails, and the
    // load below fails for the same reason.
    hand.GLO_ID_DEKLARACJE_NAG = id + 1000;
    dialogs().expectMessage(QStringLiteral("Błąd zapisu do bazy."));
    EXPECT_EQ(ZAPISZ_VAT7_12(0, QString()).outcome, SaveOutcome::Failed);
    EXPECT_EQ(dialogs().shown().last().message.caption, QStringLiteral("Zapisywanie deklaracji"));
    dialogs().expectMessage(QStringLiteral("nie istnieje"));
    EXPECT_FALSE(WCZYTAJ_VAT7_12().loaded);
    EXPECT_EQ(dialogs().shown().last().message.caption, QStringLiteral("ZQ-Telvo: Ostrzeżenie"));
    // The return in hand outlives the test, so it is reset for whatever runs next.
    hand = ReturnInHand();
}
