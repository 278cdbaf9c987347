/*
 * Checks how a parameter setting of a posting schema is defined: choosing the parameter, giving it
 * a typed value or one from a list, attaching conditions, saving, cancelling and deleting. A
 * ParameterDefinitionEditor holds the record and writes it, and a ParameterDefinitionForm on top
 * of it stands for the user. An editor opened for insertion has a row and an id at once, so each
 * one must end in a save or a cancel. Value lists are loaded when a parameter is picked or a
 * stored definition is opened, so the warnings expected from a load are queued before those steps.
 */
#include "server/posting/PostingFixture.h"
#include "support/FullDatabase.h"
#include "support/FullDisk.h"
#include "support/Offers.h"
#include "support/OverCap.h"
#include "support/ScriptedDialogs.h"

#include "lusor1/common/WindowServices.h"
#include "lusor1/posting/ParameterDefinitionForm.h"
#include "product/vessa/Vessa.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>

#include <optional>

using lusor1::ParameterDefinitionEditor;
using testsupport::dialogs;

// Gives each test its own schema with an "FV" document type. Two ids are in play: m_type is the
// key for the QJD_ tables, which describe what can be chosen, while the global
// VQJSTD_ID_QJS_TYP_DOK belongs to the schema and goes to the editors.
class ParameterDefinitionTest : public testsupport::PostingTest {
protected:
    void SetUp() override
    {
        PostingTest::SetUp();
        m_schema = addSchema(QStringLiteral("Parametry"));
        m_type = documentType(QStringLiteral("FV"));
        lusor1::VQJSTD_ID_QJS_TYP_DOK = schemaType(m_schema, QStringLiteral("FV"));
        vessa::GLOBALREQUEST = 0;
        vessa::GLOBALRESPONSE = 0;
    }
    // MIN gives a row even when no name matches, and its null turns into 0, so an unknown
    // parameter yields 0 instead of an error.
    qint64 object(const QString &name)
    {
        return scalar(QStringLiteral("SELECT MIN(ID_OBIEKTU) FROM QJD_OBIEKTY_INNE WHERE ID_TYPU_DOK = ? AND NAZWA = ?"), {m_type, name}).toLongLong();
    }
    // Returns the row in the order of the SELECT, and callers index into it: 1 is the entry's id,
    // 3 the negation, 5 the value. The list is empty when the definition does not exist.
    QVariantList stored(qint64 id)
    {
        const auto rows = db().select(QStringLiteral("SELECT ID_OBIEKTU, ID_FUNKCJI, OPIS, CZY_NEGACJA, DOTYCZY, WARTOSC, MIEJSCE_WYWOLANIA "
                                                     "FROM QJS_DEFINICJA_INNE WHERE ID_DEFINICJI = ?"),
                                      {id});
        return rows.isEmpty() ? QVariantList() : rows.rows[0];
    }
    qint64 m_schema = 0;
    qint64 m_type = 0;
};

// The journal set by a typed value after the header, and the receipt date chosen from its list.
TEST_F(ParameterDefinitionTest, TypedAndListValuesAreStored)
{
    qint64 journal = 0;
    {
        // The block closes the form and the editor before the row is read, so the check sees what
        // was written and not what an open editor holds.
        ParameterDefinitionEditor editor(vessa::InsertRecord, 0, 1, lusor1::VQJSTD_ID_QJS_TYP_DOK);
        ASSERT_TRUE(editor.isOpen());
        journal = editor.id();
        lusor1::ParameterDefinitionForm form(editor, lusor1::windowServices());
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Definicja ustawień parametru księgowania dokumentu"));
        dialogs().expectMessage(QStringLiteral("Proszę wybrać parametr!"));
        form.saveClicked();
        const int at = form.objectList()->findText(QStringLiteral("Kod dziennika"));
        ASSERT_GE(at, 0);
        form.objectList()->setCurrentIndex(at);
        // QComboBox sends activated() only for a choice made by the user. setCurrentIndex() does
        // not send it, so the signal is raised by hand to make the form take over the parameter.
        emit form.objectList()->activated(at);
        dialogs().expectMessage(QStringLiteral("Proszę wybrać wartość!"));
        form.saveClicked();
        // The apostrophe has to reach the row unchanged, neither doubled nor ending the SQL text
        // early.
        form.valueEntry()->setText(QStringLiteral("SP'1"));
        form.descriptionEntry()->setText(QStringLiteral("Dziennik sprzedaży"));
        form.placeOption()->button(2)->setChecked(true);
        form.saveClicked();
        EXPECT_EQ(vessa::GLOBALRESPONSE, vessa::RequestCompleted);
    }
    // A typed value has no list entry, so the second column is 0. The last column is the 2 of the
    // place button ticked above.
    EXPECT_EQ(stored(journal), (QVariantList{object(QStringLiteral("Kod dziennika")), 0, QStringLiteral("Dziennik sprzedaży"), 0, 1,
                                             QStringLiteral("SP'1"), 2}));

    ParameterDefinitionEditor editor(vessa::InsertRecord, 0, 1, lusor1::VQJSTD_ID_QJS_TYP_DOK);
    editor.setObject(object(QStringLiteral("Data wpływu")));
    ASSERT_EQ(editor.entries().size(), 3);
    // For a value from the list the row keeps both the id of the entry and its name, as the checks
    // on columns 1 and 5 show.
    editor.setEntry(1);
    editor.record().negation = 1;
    ASSERT_TRUE(editor.save());
    const QVariantList row = stored(editor.id());
    EXPECT_EQ(row.value(1).toLongLong(), editor.entries()[1].id);
    EXPECT_EQ(row.value(5).toString(), QStringLiteral("Data sprzedaży"));
    EXPECT_EQ(row.value(3).toInt(), 1);

    // Opened again for a change, the stored entry is selected; one that is gone is reported.
    ParameterDefinitionEditor change(vessa::ChangeRecord, editor.id(), 1, lusor1::VQJSTD_ID_QJS_TYP_DOK);
    EXPECT_EQ(change.entryIndex(), 1);
    // The definition still holds the id of the entry deleted here. The next editor looks for it
    // while opening, so the message is queued before the constructor runs.
    db().exec(QStringLiteral("DELETE FROM QJD_FUNKCJE_INNE WHERE ID_FUNKCJI = ?"), {row.value(1)});
    dialogs().expectMessage(QStringLiteral("Wybrana wartość dla parametru została usunięta!"));
    ParameterDefinitionEditor gone(vessa::ChangeRecord, editor.id(), 1, lusor1::VQJSTD_ID_QJS_TYP_DOK);
    EXPECT_EQ(gone.entryIndex(), -1);
    EXPECT_EQ(dialogs().pendingCount(), 0);
}

// A parameter whose value list is the rows of a query: a query that cannot be
// read, when the parameter is picked or a definition of it opens for a change,
// leaves the list empty with one warning saying in Polish why, the text cap's
// and a full disk's alike; the opened form stays usable and keeps the stored
// value. A readable query fills the list, with the stored value chosen.
TEST_F(ParameterDefinitionTest, AValueListThatCannotBeReadSaysWhyInPolish)
{
    // The parameter's SQL column starts empty; each case below writes its own query there.
    const qint64 listed = db().insertReturningId(
        QStringLiteral("INSERT INTO QJD_OBIEKTY_INNE (ID_TYPU_DOK, NAZWA, DOTYCZY, OPIS, FUNKCJA_PD, TYP_FPD, SQL, NAZWA_ZMIENNEJ_O, "
                       "TYP_FZD, DEKLARACJA_ZMIENNEJ) VALUES (?, 'Lista z zapytania', 1, '', '', 'FBL', '', '', 'Z', 0) RETURNING ID_OBIEKTU"),
        {m_type});
    // The value '17' is one of the numbers the sort query returns, so a readable list has an entry
    // to select for it.
    const qint64 definition = db().insertReturningId(
        QStringLiteral("INSERT INTO QJS_DEFINICJA_INNE (ID_SCHEMATU, ID_QJS_TYP_DOK, ID_OBIEKTU, ID_FUNKCJI, DOTYCZY, WARTOSC, OPIS, CZY_NEGACJA, "
                       "MIEJSCE_WYWOLANIA) VALUES (?, ?, ?, 0, 1, '17', 'Zapisana', 0, 1) RETURNING ID_DEFINICJI"),
        {m_schema, lusor1::VQJSTD_ID_QJS_TYP_DOK, listed});
    // The comparison copy for the stored row, used after each failed opening and once more after
    // all the cases.
    const QVariantList kept = stored(definition);
    // Nested REPLACE calls multiply the twenty letters a hundredfold each: 20 MB.
    QString twentyMegabytes = QStringLiteral("'%1'").arg(QString(20, QLatin1Char('a')));
    // The length grows from 20 to 2,000, then 200,000, then 20,000,000 characters. The query text
    // itself stays short, since the database builds the long value.
    for (int i = 0; i < 3; ++i)
        twentyMegabytes = QStringLiteral("REPLACE(%1, 'a', '%2')").arg(twentyMegabytes, QString(100, QLatin1Char('a')));
    const QString overCap = QStringLiteral("SELECT LENGTH(%1), 'x'").arg(twentyMegabytes);
    // The numbers arise in rising order and are wanted in falling order, so the database has to
    // sort all 60,000 before it can return the first.
    const QString sort = QStringLiteral("SELECT CAST(N AS VARCHAR(10)), 'x' FROM (WITH RECURSIVE R(N) AS (SELECT 1 UNION ALL "
                                        "SELECT N + 1 FROM R WHERE N < 60000) SELECT N FROM R) L ORDER BY N DESC");
    const QString capWarning = QStringLiteral("Nie odczytano listy wartości. Odczyt budował tekst dłuższy niż 10 MB i został przerwany.");
    const QString diskWarning = QStringLiteral("Nie odczytano listy wartości. Na dysku zabrakło miejsca na pliki robocze bazy danych; "
                                               "po zwolnieniu miejsca na dysku można spróbować ponownie.");
    testsupport::FullDisk noRoom;
    // The disk cases run only on SQLite, and only if the small file system really reports that it
    // has no free space.
    const bool fullDisk = !onPostgres() && noRoom.reason() == QStringLiteral("brak wolnego miejsca na urządzeniu");
    // Where "tmpfs" is offered, a missing full disk is a failure; otherwise the disk cases would
    // be skipped without notice.
    if (!onPostgres() && testsupport::offered("tmpfs"))
        ASSERT_TRUE(fullDisk) << "the small file system was not mounted";
    struct Case {
        std::string name;
        bool opened; // the stored definition opens for a change; else a new one picks the parameter
        QString query;
        bool onFullDisk; // SQLite's work files on a disk without room
        QString warning; // empty: the list is read
    };
    // The sort appears with and without room. The query is the same, so the warning can be laid to
    // the disk alone.
    QList<Case> cases{
        {"a text over the cap, picked", false, overCap, false, capWarning},
        {"a sort on a full disk, picked", false, sort, true, diskWarning},
        {"the same sort with room, picked", false, sort, false, QString()},
        {"a text over the cap, opened", true, overCap, false, capWarning},
        {"a sort on a full disk, opened", true, sort, true, diskWarning},
        {"the same sort with room, opened", true, sort, false, QString()},
    };
    // Adds one picked case for each condition listed for the database in use. A condition with a
    // refusal text is expected to be turned down as a query that is not a single SELECT; the
    // others run into the text cap.
    for (const testsupport::OverCap &c : testsupport::overCapConditions(onPostgres()))
        cases << Case{std::string("a text over the cap by ") + c.road + ", picked", false,
                      QStringLiteral("SELECT 'x', 'y' WHERE ") + c.condition, false,
                      c.refusal.isEmpty() ? capWarning : QStringLiteral("Zapytanie listy wartości musi być jednym poleceniem SELECT. ") + c.refusal};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.onFullDisk && !fullDisk)
            continue; // the server keeps its work files where it keeps them
        db().exec(QStringLiteral("UPDATE QJD_OBIEKTY_INNE SET SQL = ? WHERE ID_OBIEKTU = ?"), {c.query, listed});
        // Declared ahead of the editor and the form, so it is destroyed after them and the work
        // files stay redirected for as long as either is alive.
        std::optional<testsupport::WorkFilesIn> workFiles;
        if (c.onFullDisk) {
            workFiles.emplace(db(), noRoom.path(QStringLiteral(".")));
            noRoom.fill();
        }
        // The record of shown messages grows over the whole test, so the cases compare against its
        // size at this point.
        const qsizetype shownBefore = dialogs().shown().size();
        // An opened definition reads its list in the editor's constructor, whereas a new one reads
        // it when the parameter is activated further down. That is why the warning is queued in
        // two places.
        if (c.opened && !c.warning.isEmpty())
            dialogs().expectMessage(c.warning);
        ParameterDefinitionEditor editor(c.opened ? vessa::ChangeRecord : vessa::InsertRecord, c.opened ? definition : 0, 1,
                                         lusor1::VQJSTD_ID_QJS_TYP_DOK);
        ASSERT_TRUE(editor.isOpen());
        lusor1::ParameterDefinitionForm form(editor, lusor1::windowServices());
        if (!c.opened) {
            const int at = form.objectList()->findText(QStringLiteral("Lista z zapytania"));
            ASSERT_GE(at, 0);
            if (!c.warning.isEmpty())
                dialogs().expectMessage(c.warning);
            form.objectList()->setCurrentIndex(at);
            emit form.objectList()->activated(at);
        }
        if (c.warning.isEmpty()) {
            EXPECT_EQ(dialogs().shown().size(), shownBefore);
            // The whole list must arrive, not just a first part of it.
            EXPECT_EQ(editor.entries().size(), 60000);
            if (c.opened) {
                EXPECT_EQ(form.valueList()->currentText(), QStringLiteral("17"));
            }
        } else {
            // Exactly one more message: a second warning for the same failed read would break this
            // check.
            ASSERT_EQ(dialogs().shown().size(), shownBefore + 1);
            EXPECT_EQ(dialogs().shown().last().message.kind, platform::ui::MessageKind::Warning);
            EXPECT_TRUE(editor.entries().isEmpty());
            EXPECT_EQ(form.valueList()->count(), 0);
        }
        // Room is given back before the form is used again, so the refusal below comes from the
        // missing value and not from the disk.
        noRoom.empty();
        if (c.opened && !c.warning.isEmpty()) {
            // Without a list the form asks for a value rather than write an empty one.
            EXPECT_EQ(form.objectList()->currentText(), QStringLiteral("Lista z zapytania"));
            dialogs().expectMessage(QStringLiteral("Proszę wybrać wartość!"));
            form.saveClicked();
            EXPECT_EQ(stored(definition), kept);
        }
        EXPECT_EQ(dialogs().pendingCount(), 0);
        // Takes away the row of a new definition but leaves an opened one alone, which the last
        // check of the test confirms.
        editor.cancel();
    }
    EXPECT_EQ(stored(definition), kept);
}

// Conditions offered by kind; cancelling a new definition takes its conditions with it.
TEST_F(ParameterDefinitionTest, ConditionKindsByKindAndCancel)
{
    const auto kindNames = [](ParameterDefinitionEditor &e) {
        QStringList names;
        for (const auto &k : e.conditions().kinds())
            names << k.name;
        return names;
    };
    // The third argument decides which condition kinds are offered: 1 gives those marked
    // DOST_PAR_DOK, 2 those marked DOST_PAR_VAT, and 3 gives all kinds of the document type.
    ParameterDefinitionEditor document(vessa::InsertRecord, 0, 1, lusor1::VQJSTD_ID_QJS_TYP_DOK);
    ParameterDefinitionEditor vat(vessa::InsertRecord, 0, 2, lusor1::VQJSTD_ID_QJS_TYP_DOK);
    ParameterDefinitionEditor settlement(vessa::InsertRecord, 0, 3, lusor1::VQJSTD_ID_QJS_TYP_DOK);
    const qint64 all = count(QStringLiteral("QJD_RODZAJ_WARUNKU_INNE"), QStringLiteral("ID_TYPU_DOK = ?"), {m_type});
    EXPECT_EQ(kindNames(settlement).size(), all);
    EXPECT_EQ(kindNames(document).size(), count(QStringLiteral("QJD_RODZAJ_WARUNKU_INNE"), QStringLiteral("ID_TYPU_DOK = ? AND DOST_PAR_DOK = 1"), {m_type}));
    EXPECT_EQ(kindNames(vat).size(), count(QStringLiteral("QJD_RODZAJ_WARUNKU_INNE"), QStringLiteral("ID_TYPU_DOK = ? AND DOST_PAR_VAT = 1"), {m_type}));
    // Without this, the counts above would also agree if every kind were marked for VAT and
    // nothing were filtered.
    EXPECT_LT(kindNames(vat).size(), all);

    const qint64 kind = document.conditions().kinds().first().id;
    const qint64 condition = document.conditions().add();
    ASSERT_TRUE(document.conditions().save({condition, kind, {}, {}, 0, {}, QStringLiteral("17"), QString(), 0}));
    // Shows that there are rows to lose; otherwise the zeros after the cancel would prove nothing.
    EXPECT_EQ(rowsOfParameterDefinition(document.id()), (QList<qint64>{1, 1, 0}));
    const qint64 id = document.id();
    document.cancel();
    vat.cancel();
    settlement.cancel();
    EXPECT_EQ(rowsOfParameterDefinition(id), (QList<qint64>{0, 0, 0}));
    // Looks at the whole schema, so it covers the rows of all three cancelled editors.
    EXPECT_EQ(count(QStringLiteral("QJS_DEFINICJA_INNE"), QStringLiteral("ID_SCHEMATU = ?"), {m_schema}), 0);

    // A delete request removes the definition without a window.
    const qint64 kept = call(QStringLiteral("Call KB_LusorZapiszDefinicjeInne(1, 0, %1, %2,0,0,'',0,'1','',1)").arg(m_schema).arg(lusor1::VQJSTD_ID_QJS_TYP_DOK));
    // The call learns from GLOBALREQUEST what it has to do, so the request is set before it.
    vessa::GLOBALREQUEST = vessa::DeleteRecord;
    lusor1::QJSDefinicjaInne_Upd(kept, QStringLiteral("1"));
    EXPECT_EQ(rowsOfParameterDefinition(kept), (QList<qint64>{0, 0, 0}));
}
