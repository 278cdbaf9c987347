/*
 * Tests the editing of a value list in work rows that belong to one action and one user.
 * ValueEditor adds, changes or deletes a row, and ValueListWork then confirms or undoes the visit
 * as a whole. The two meet in the ZMIANA column: 0 is a settled row, 1 one added in this visit, 2
 * a stored one that was changed. Undo relies on these marks and on the stored list, so a change
 * has to be saved and then marked before the visit ends.
 */
#include "server/posting/PostingFixture.h"
#include "support/ScriptedDialogs.h"

#include "lusor1/common/WindowServices.h"
#include "lusor1/posting/ValueForm.h"
#include "lusor1/posting/ValueListWindow.h"
#include "product/vessa/Vessa.h"

using lusor1::ValueEditor;
using lusor1::ValueListWork;
using lusor1::ValueWorkRecord;
using testsupport::dialogs;

// An extra action of the demonstration source with a stored list of three
// values, copied into the user's work rows as the definition form does.
class ValueListTest : public testsupport::PostingTest {
protected:
    void SetUp() override
    {
        PostingTest::SetUp();
        // Read after the base SetUp. The work rows carry this number in ID_SESJI, which keeps the
        // lists of different users apart.
        m_user = vessa::DANE_ID_UZYTKOWNIKA_NR;
        const qint64 type = documentType(QStringLiteral("FV"));
        m_action = db().insertReturningId(QStringLiteral("INSERT INTO QJD_RODZAJ_WART_DOD_DEKR (ID_TYPU_DOK, NAZWA, TYP_FPD, TYP_FZD) "
                                                         "VALUES (?, 'Lista', 'LW', 'Z') RETURNING ID_RODZAJU_WART"),
                                          {type});
        for (const char *name : {"Jeden", "Dwa", "Trzy"})
            m_values << db().insertReturningId(QStringLiteral("INSERT INTO QJD_WART_DOD_DEKR (ID_RODZAJU_WART, NAZWA, NAZWA_ZMIENNEJ_F) "
                                                              "VALUES (?, ?, ?) RETURNING ID_WART_DOD"),
                                               {m_action, QString::fromLatin1(name), QStringLiteral("@") + QString::fromLatin1(name)});
        // The copies start with ZMIANA 0 and keep the id of their stored value in ID_WARTOSCI, the
        // link by which a changed or deleted row can be traced to its original.
        db().exec(QStringLiteral("INSERT INTO QJD_WARTOSCI_TEMP (ID_RODZAJU, ID_WARTOSCI, NAZWA, ZMIENNA_WYRAZENIE, ID_SESJI, ZMIANA) "
                                 "SELECT ID_RODZAJU_WART, ID_WART_DOD, NAZWA, NAZWA_ZMIENNEJ_F, ?, 0 FROM QJD_WART_DOD_DEKR WHERE ID_RODZAJU_WART = ?"),
                  {m_user, m_action});
    }

    // Finds a work row by its present name, so after a renaming the new name has to be asked for.
    // A missing row gives a default record, not an error.
    ValueWorkRecord row(const QString &name)
    {
        const auto rows = db().select(QStringLiteral("SELECT ID_WARTOSCI_TEMP, ID_WARTOSCI, NAZWA, ZMIENNA_WYRAZENIE, ZMIANA FROM QJD_WARTOSCI_TEMP "
                                                     "WHERE ID_RODZAJU = ? AND ID_SESJI = ? AND NAZWA = ?"),
                                      {m_action, m_user, name});
        if (rows.isEmpty())
            return {};
        return {rows.value(0, 0).toLongLong(), m_action, rows.value(0, 1).toLongLong(), rows.value(0, 2).toString(),
                rows.value(0, 3).toString(), rows.value(0, 4).toInt()};
    }
    // A definition below 0 stands for the fixture's action; 0 is passed on as it is, since it
    // marks a definition that has no id yet.
    bool add(const QString &name, qint64 definition = -1)
    {
        // Opened as "LZ" because an expression is set here, which an "LW" list would not keep.
        ValueEditor editor(vessa::InsertRecord, definition < 0 ? m_action : definition, QStringLiteral("LZ"), {});
        editor.record().name = name;
        editor.record().expression = QStringLiteral("@") + name;
        return editor.save();
    }
    bool change(const QString &from, const QString &to, ValueListWork &work)
    {
        ValueEditor editor(vessa::ChangeRecord, m_action, QStringLiteral("LW"), row(from));
        editor.record().name = to;
        if (!editor.save())
            return false;
        // Marking comes after a successful save, so a refused name leaves the mark alone. A stored
        // row ends with 2, while an added one stays at 1.
        return work.markChanged(editor.record().row);
    }
    // Gives each row as name/mark, for example "Dwa/0", so one comparison covers names, marks and
    // the absence of further rows.
    QStringList listed()
    {
        QStringList names;
        for (const QVariantList &r : db().select(QStringLiteral("SELECT NAZWA, ZMIANA FROM QJD_WARTOSCI_TEMP WHERE ID_RODZAJU = ? AND ID_SESJI = ? "
                                                                "ORDER BY NAZWA"),
                                                 {m_action, m_user})
                                         .rows)
            names << r[0].toString() + QLatin1Char('/') + r[1].toString();
        return names;
    }

    int m_user = 0;
    qint64 m_action = 0;
    QList<qint64> m_values;
};

TEST_F(ValueListTest, NamesMustBeGivenAndUnique)
{
    dialogs().expectMessage(QStringLiteral("Wprowadzane wartości muszą być unikalne!"));
    EXPECT_FALSE(add(QStringLiteral("Dwa")));
    dialogs().expectMessage(QStringLiteral("Proszę podać nazwę!"));
    // A name of blanks alone counts as no name.
    EXPECT_FALSE(add(QStringLiteral("  ")));
    EXPECT_TRUE(add(QStringLiteral("Cztery")));
    EXPECT_EQ(row(QStringLiteral("Cztery")).change, 1);
    // An "LW" list keeps no expression.
    ValueEditor editor(vessa::ChangeRecord, m_action, QStringLiteral("LW"), row(QStringLiteral("Dwa")));
    EXPECT_FALSE(editor.expressionEditable());
    EXPECT_TRUE(editor.save()) << "a change that keeps the name is no duplicate of itself";
    editor.record().name = QStringLiteral("Jeden");
    dialogs().expectMessage(QStringLiteral("Wprowadzane wartości muszą być unikalne!"));
    EXPECT_FALSE(editor.save());
    // Another user's list is no concern of this one's.
    db().exec(QStringLiteral("INSERT INTO QJD_WARTOSCI_TEMP (ID_RODZAJU, ID_WARTOSCI, NAZWA, ID_SESJI) VALUES (?, 0, 'Pięć', ?)"),
              {m_action, m_user + 1});
    // The row above has the same name and action but the session number of another user, so it
    // must not count as a duplicate.
    EXPECT_TRUE(add(QStringLiteral("Pięć")));
}

// Two added values, a stored one changed, one deleted, a value added and
// changed in the same visit: "Anuluj" gives the stored list back, the added
// rows go (changed or not), and a value confirmed in an earlier visit stays.
TEST_F(ValueListTest, CancelUndoesAddsChangesAndDeletes)
{
    ValueListWork work(m_action, 2);
    ASSERT_TRUE(add(QStringLiteral("Wcześniejsza")));
    // Confirming turns the mark of "Wcześniejsza" from 1 to 0, which is what lets it survive the
    // cancel below although it is not in the stored list.
    ASSERT_TRUE(work.confirm());

    ASSERT_TRUE(add(QStringLiteral("Cztery")));
    ASSERT_TRUE(add(QStringLiteral("Pięć")));
    // The row was added as "Pięć" with mark 1 and keeps that mark as "Sześć". With a 2 it would
    // pass for a stored value, and the undo would look for an original that does not exist.
    ASSERT_TRUE(change(QStringLiteral("Pięć"), QStringLiteral("Sześć"), work));
    ASSERT_TRUE(change(QStringLiteral("Dwa"), QStringLiteral("Dwa!"), work));
    EXPECT_EQ(row(QStringLiteral("Dwa!")).change, 2);
    EXPECT_EQ(row(QStringLiteral("Sześć")).change, 1) << "an added row stays added when changed";
    ValueEditor remove(vessa::DeleteRecord, m_action, QStringLiteral("LW"), row(QStringLiteral("Trzy")));
    ASSERT_TRUE(remove.save());

    lusor1::ValueListWindow window(work, QStringLiteral("LW"), lusor1::windowServices());
    // Cleared first, so that the cancelled response can only come from closing the window.
    vessa::GLOBALRESPONSE = 0;
    window.reject(); // the close box
    EXPECT_EQ(vessa::GLOBALRESPONSE, vessa::RequestCancelled);
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("Dwa/0"), QStringLiteral("Jeden/0"), QStringLiteral("Trzy/0"), QStringLiteral("Wcześniejsza/0")}));
    EXPECT_EQ(row(QStringLiteral("Dwa")).expression, QStringLiteral("@Dwa"));
    // The deleted row is back with the id of its stored value, not as a new value that merely has
    // the same name.
    EXPECT_EQ(row(QStringLiteral("Trzy")).value, m_values[2]);
}

TEST_F(ValueListTest, SaveConfirmsOnlyTheValuesAddedInThisVisit)
{
    ValueListWork work(m_action, 2);
    ASSERT_TRUE(add(QStringLiteral("Cztery")));
    ASSERT_TRUE(change(QStringLiteral("Jeden"), QStringLiteral("Jeden!"), work));
    ASSERT_TRUE(work.confirm());
    // Confirming settles added rows, 1 to 0, but leaves a changed row at 2.
    EXPECT_EQ(row(QStringLiteral("Cztery")).change, 0);
    EXPECT_EQ(row(QStringLiteral("Jeden!")).change, 2) << "a later cancel of the definition can still undo it";

    // A definition still being added has no stored list: cancel removes only this visit's values.
    ValueListWork fresh(0, 5);
    // The 0 is given explicitly, matching the id of the fresh list; the default would add the
    // value to the fixture's action, where this undo does not reach.
    ASSERT_TRUE(add(QStringLiteral("Nowa"), 0));
    ASSERT_TRUE(fresh.undo());
    EXPECT_EQ(count(QStringLiteral("QJD_WARTOSCI_TEMP"), QStringLiteral("ID_RODZAJU = 0 AND ID_SESJI = ?"), {m_user}), 0);
}

// A value a posting definition uses cannot change; nor any value while a
// posting definition of the action holds a free text.
TEST_F(ValueListTest, ValuesInUseCannotBeChangedOrDeleted)
{
    ValueListWork work(m_action, 2);
    // The second argument tells a deletion (true) from a change (false) and so picks the wording
    // of the refusal.
    EXPECT_TRUE(work.mayEdit(m_values[0], false));
    const qint64 schema = addSchema(QStringLiteral("Używa wartości"));
    const qint64 definition = db().insertReturningId(
        QStringLiteral("INSERT INTO QJS_DEFINICJA_DEKRETU (ID_SCHEMATU, ID_QJS_TYP_DOK) VALUES (?, ?) RETURNING ID_DEFINICJI"),
        {schema, schemaType(schema, QStringLiteral("FV"))});
    const qint64 use = db().insertReturningId(QStringLiteral("INSERT INTO QJS_WART_DOD_DEKR (ID_DEFINICJI, ID_RODZAJU_WART, ID_WART_DOD, NR) "
                                                             "VALUES (?, ?, ?, 1) RETURNING ID_WART_DOD_DEKR"),
                                              {definition, m_action, m_values[0]});
    dialogs().expectMessage(QStringLiteral("Nie można poprawiać wartości, która użyta|została w definicjach dekretów!"));
    EXPECT_FALSE(work.mayEdit(m_values[0], false));
    // The action is in use by now, but only through the first value, so the second may still be
    // deleted.
    EXPECT_TRUE(work.mayEdit(m_values[1], true));
    // The use no longer names a value: its id becomes 0 and a free text takes its place. From then
    // on the second value is refused as well, though no definition refers to it.
    db().exec(QStringLiteral("UPDATE QJS_WART_DOD_DEKR SET ID_WART_DOD = 0, WARTOSC = 'wolny tekst' WHERE ID_WART_DOD_DEKR = ?"), {use});
    dialogs().expectMessage(QStringLiteral("Nie można usunąć wartości, która użyta|została w definicjach dekretów!"));
    EXPECT_FALSE(work.mayEdit(m_values[1], true));
}
