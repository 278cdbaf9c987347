/*
 * Tests the firm's configuration parameters at three levels: the lookup function, the
 * CompanyParameters logic and the window over it. The fixture replaces the parameter tables with a
 * small known set. The logic loads the parameters its filter selects, keeps edits in memory and
 * writes them in save(), and the window adds the group tree, in-place editors and search. Row
 * numbers refer to the current filter's list, so they are looked up by code. The last test opens
 * the window through its modal entry call and has to work from timers.
 */
#include "support/Fixtures.h"
#include "support/ScriptedDialogs.h"
#include "support/Waits.h"

#include "lusor1/common/CompanyParameters.h"
#include "lusor1/common/Exports.h"
#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include "platform/ui/Help.h"
#include "platform/ui/InPlaceEditor.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using lusor1::CompanyParameters;
using lusor1::CompanyParametersWindow;
using testsupport::dialogs;

// Two groups under one, and a parameter of each editor kind.
class CompanyParametersTest : public testsupport::DbTest {
protected:
    // Empties values, then definitions, then groups, so that no row is left pointing at one
    // already deleted. Kind C is the drop list, E the entry box and L the read-only display.
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
        for (const char *table : {"XV_PARAM_WARTOSCI", "XV_PARAM_DEFINICJE", "XV_PARAM_GRUPY"})
            db().exec(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(table)));
        // The tree code sets the place of a group: KS is "1", VAT "1.1" below it and IMP "2". They
        // are inserted in another order so that a sorted result proves something.
        const QString groups = QStringLiteral("INSERT INTO XV_PARAM_GRUPY (KOD_GRUPY, NAZWA_GRUPY, POZIOM, KOD_TREE) VALUES (?,?,?,?)");
        db().exec(groups, {"IMP", "Import", 1, "2"});
        db().exec(groups, {"KS", "Księgowość", 1, "1"});
        db().exec(groups, {"VAT", "Podatek VAT", 2, "1.1"});
        const QString definitions = QStringLiteral("INSERT INTO XV_PARAM_DEFINICJE (KOD_PARAM, NAZWA_PARAM, KONTROLKA, MASKA, "
                                                   "DOST_WARTOSCI, DOM_WARTOSC, OPIS, KOD_GRUPY) VALUES (?,?,?,?,?,?,?,?)");
        // Allowed values come as pairs, the label and then "#" with the stored code. The firm's K
        // is therefore shown as "Kwartalny", while the default is M.
        db().exec(definitions, {"OKRES", "Okres rozliczenia", "C", "@s1", "Miesięczny|#M|Kwartalny|#K", "M", "Co miesiąc albo co kwartał.", "VAT"});
        db().exec(definitions, {"PREFIKS", "Prefiks dokumentu", "E", "@s10", "", "PK", "Tekst przed numerem.", "KS"});
        db().exec(definitions, {"WERSJA", "Wersja danych", "L", "", "", "", "Tylko do odczytu.", "KS"});
        db().exec(definitions, {"KONTO", "Konto rozrachunków", "E", "@s20", "", "200", "Konto odbiorców.", "IMP"});
        const QString values = QStringLiteral("INSERT INTO XV_PARAM_WARTOSCI (ID_FIRMY, KOD_PARAM, WARTOSC) VALUES (?,?,?)");
        db().exec(values, {vessa::DANE_ID_FIRMY, "OKRES", "K"});
        db().exec(values, {vessa::DANE_ID_FIRMY, "WERSJA", "13.2"});
        // Belongs to another firm. It must not show up in the current firm's reads or be changed
        // by its saves.
        db().exec(values, {vessa::DANE_ID_FIRMY + 1, "PREFIKS", "OTHER"});
    }

    // A missing row and an empty value both come back as an empty string; use storedRows() to tell
    // them apart.
    QString stored(const QString &code, int firm = vessa::DANE_ID_FIRMY)
    {
        return db().scalar(QStringLiteral("SELECT WARTOSC FROM XV_PARAM_WARTOSCI WHERE ID_FIRMY=? AND KOD_PARAM=?"), {firm, code}).toString();
    }
    int storedRows(const QString &code)
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM XV_PARAM_WARTOSCI WHERE ID_FIRMY=? AND KOD_PARAM=?"),
                           {vessa::DANE_ID_FIRMY, code}).toInt();
    }
    // Gives -1 when the current filter leaves the parameter out. Look the row up again after each
    // setFilter(), since the list is then a different one.
    static int rowOf(const CompanyParameters &logic, const QString &code)
    {
        for (int row = 0; row < logic.parameters().size(); ++row)
            if (logic.parameters()[row].code == code)
                return row;
        return -1;
    }
    // Sorted, so the tests compare which parameters are listed without fixing their order.
    static QStringList codes(const CompanyParameters &logic)
    {
        QStringList list;
        for (const auto &p : logic.parameters())
            list << p.code;
        list.sort();
        return list;
    }
    static platform::ui::Window::Services services() { return lusor1::windowServices(); }
};

TEST_F(CompanyParametersTest, TheStoredValueIsTheCurrentFirmsOwn)
{
    // A value of 255 characters, to show that the lookup returns a long one without cutting it.
    db().exec(QStringLiteral("INSERT INTO XV_PARAM_WARTOSCI (ID_FIRMY, KOD_PARAM, WARTOSC) VALUES (?,?,?)"),
              {vessa::DANE_ID_FIRMY, "KONTO", QString(255, QLatin1Char('7'))});
    // The code with quotes in it must be matched as plain text. Were it pasted into the SQL, its
    // OR condition would match other rows and return a value.
    struct Case {
        const char *code;
        QString value;
    };
    const Case cases[] = {
        {"OKRES", QStringLiteral("K")},
        {"PREFIKS", QString()}, // only another firm has one
        {"BRAK", QString()},
        {"X' OR '1'='1", QString()},
        {"KONTO", QString(255, QLatin1Char('7'))},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lusor1::POBIERZPARAMGLO(QString::fromLatin1(c.code)), c.value) << c.code;

    // The exported entry is found by name and must give the same answer as the direct call.
    const auto *exported = lusor1::exports().find(QStringLiteral("POBIERZPARAMGLO"));
    ASSERT_TRUE(exported);
    EXPECT_EQ(exported->parameters, QStringList{QStringLiteral("Kod parametru")});
    EXPECT_EQ(exported->call({QStringLiteral("OKRES")}), QStringLiteral("K"));
}

TEST_F(CompanyParametersTest, GroupsComeInTreeOrderAndTheFilterPicksTheirParameters)
{
    CompanyParameters logic;
    logic.loadGroups();
    ASSERT_EQ(logic.groups().size(), 3);
    EXPECT_EQ(logic.groups()[0].code, QStringLiteral("KS"));
    EXPECT_EQ(logic.groups()[1].code, QStringLiteral("VAT"));
    EXPECT_EQ(logic.groups()[1].level, 2);
    EXPECT_EQ(logic.groups()[2].name, QStringLiteral("Import"));

    // Setting a filter loads the parameters as well; no separate call is needed.
    logic.setFilter(CompanyParameters::kAllGroups);
    EXPECT_EQ(codes(logic), (QStringList{"KONTO", "OKRES", "PREFIKS", "WERSJA"}));
    const auto &okres = logic.parameters()[rowOf(logic, "OKRES")];
    EXPECT_EQ(okres.value, QStringLiteral("K"));
    EXPECT_EQ(okres.allowedValues, QStringLiteral("Miesięczny|#M|Kwartalny|#K"));
    EXPECT_EQ(okres.picture, QStringLiteral("@s1"));
    EXPECT_EQ(okres.defaultValue, QStringLiteral("M"));
    logic.setFilter(QStringLiteral("KS"));
    EXPECT_EQ(codes(logic), (QStringList{"PREFIKS", "WERSJA"}));
    EXPECT_EQ(logic.description(QStringLiteral("PREFIKS")), QStringLiteral("Tekst przed numerem."));

    CompanyParametersWindow window(services());
    const QStandardItemModel *tree = qobject_cast<QStandardItemModel *>(window.groupTree()->model());
    // The flat list of three groups becomes two roots, because VAT has level 2 and hangs under KS,
    // the group before it.
    ASSERT_EQ(tree->rowCount(), 2);
    EXPECT_EQ(tree->item(0)->text(), QStringLiteral("Księgowość"));
    ASSERT_EQ(tree->item(0)->rowCount(), 1);
    EXPECT_EQ(tree->item(0)->child(0)->text(), QStringLiteral("Podatek VAT"));
    EXPECT_EQ(window.parameterList()->model()->rowCount(), 4);
    // Making a group current is enough to filter: the list shrinks from four rows to the one VAT
    // parameter, and the description follows.
    window.groupTree()->setCurrentIndex(tree->item(0)->child(0)->index());
    EXPECT_EQ(window.logic().filter(), QStringLiteral("VAT"));
    ASSERT_EQ(window.parameterList()->model()->rowCount(), 1);
    // The list shows the label that goes with the stored code, here K, and not the code itself.
    EXPECT_EQ(window.parameterList()->model()->index(0, 1).data().toString(), QStringLiteral("Kwartalny"));
    EXPECT_EQ(window.descriptionText()->toPlainText(), QStringLiteral("Co miesiąc albo co kwartał."));
}

TEST_F(CompanyParametersTest, EditedValuesAreSavedOnceEachWithTheLastValueAndApostrophesKept)
{
    CompanyParameters logic;
    logic.setFilter(CompanyParameters::kAllGroups);
    // Two edits of one parameter leave a single entry holding the last value, so three calls end
    // as two edited values.
    ASSERT_TRUE(logic.storeValue(rowOf(logic, "PREFIKS"), QStringLiteral("FV")));
    ASSERT_TRUE(logic.storeValue(rowOf(logic, "PREFIKS"), QStringLiteral("O'Brien's")));
    ASSERT_TRUE(logic.storeValue(rowOf(logic, "OKRES"), QStringLiteral("M")));
    EXPECT_EQ(logic.editedValues().size(), 2);
    EXPECT_EQ(storedRows("PREFIKS"), 0) << "nothing is written before saving";

    logic.save();
    // Save has to handle both cases: PREFIKS has no row for this firm yet and gets one, while
    // OKRES has a row that is changed.
    EXPECT_EQ(stored("PREFIKS"), QStringLiteral("O'Brien's"));
    EXPECT_EQ(storedRows("PREFIKS"), 1);
    EXPECT_EQ(stored("OKRES"), QStringLiteral("M"));
    EXPECT_EQ(stored("PREFIKS", vessa::DANE_ID_FIRMY + 1), QStringLiteral("OTHER"));

    // The edits stay kept: saving again writes them over a change made meanwhile.
    db().exec(QStringLiteral("UPDATE XV_PARAM_WARTOSCI SET WARTOSC='X' WHERE KOD_PARAM='PREFIKS'"));
    // The update above put X into both firms' rows. The second save restores this firm's value
    // alone, so X stays with the other firm.
    logic.save();
    EXPECT_EQ(stored("PREFIKS"), QStringLiteral("O'Brien's"));
    EXPECT_EQ(stored("PREFIKS", vessa::DANE_ID_FIRMY + 1), QStringLiteral("X"));
}

TEST_F(CompanyParametersTest, AnEditedValueIsShownAgainAfterSwitchingGroups)
{
    CompanyParameters logic;
    logic.setFilter(QStringLiteral("KS"));
    ASSERT_TRUE(logic.storeValue(rowOf(logic, "PREFIKS"), QStringLiteral("RK")));
    // Leaving the group reloads the list from the database, which knows nothing of the edit. On
    // return the kept edit must be laid over the loaded value.
    logic.setFilter(QStringLiteral("IMP"));
    logic.setFilter(QStringLiteral("KS"));
    EXPECT_EQ(logic.parameters()[rowOf(logic, "PREFIKS")].value, QStringLiteral("RK"));
    logic.setFilter(CompanyParameters::kAllGroups);
    EXPECT_EQ(logic.parameters()[rowOf(logic, "PREFIKS")].value, QStringLiteral("RK"));
    EXPECT_EQ(storedRows("PREFIKS"), 0);
}

TEST_F(CompanyParametersTest, OnlyDropListAndEntryParametersCanBeEdited)
{
    // Done before the window is created, because the window loads the definitions as it opens. A
    // parameter without an editor kind then counts as read-only.
    db().exec(QStringLiteral("UPDATE XV_PARAM_DEFINICJE SET KONTROLKA=NULL WHERE KOD_PARAM='KONTO'"));
    CompanyParametersWindow window(services());
    window.show();
    const CompanyParameters &logic = window.logic();
    struct Case {
        const char *code;
        bool editable;
    };
    for (const Case &c : {Case{"OKRES", true}, Case{"PREFIKS", true}, Case{"WERSJA", false}, Case{"KONTO", false}}) {
        const int row = rowOf(logic, QString::fromLatin1(c.code));
        EXPECT_EQ(window.editValue(row), c.editable) << c.code;
        EXPECT_EQ(window.valueEditor()->isOpen(), c.editable) << c.code;
        // Cancelling keeps the opened editor from leaving an edit behind, so the edits counted
        // after the loop come from storeValue() alone: one for OKRES and one for PREFIKS.
        window.valueEditor()->cancel();
        EXPECT_EQ(window.logic().storeValue(row, QStringLiteral("1")), c.editable) << c.code;
    }
    EXPECT_EQ(window.logic().editedValues().size(), 2);

    // Enter on the read-only row opens nothing either.
    window.parameterList()->setCurrentIndex(window.parameterList()->model()->index(rowOf(logic, "WERSJA"), 0));
    // The keyboard is a second way to the editor, besides editValue(), and must respect the same
    // limit.
    window.parameterList()->setFocus();
    QTest::keyClick(window.parameterList(), Qt::Key_Return);
    EXPECT_FALSE(window.valueEditor()->isOpen());
    window.reject();
}

TEST_F(CompanyParametersTest, ValuesAreEditedInPlaceAndAppliedFromTheWindow)
{
    CompanyParametersWindow window(services());
    window.show();
    // Keyboard focus belongs to the active window, and the hasFocus() check below depends on it.
    QApplication::setActiveWindow(&window);
    QTreeView *list = window.parameterList();
    const CompanyParameters &logic = window.logic();

    // A row of the logic's list is also the row in the view, which is why one number serves both.
    const int prefiks = rowOf(logic, "PREFIKS");
    list->setCurrentIndex(list->model()->index(prefiks, 0));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    auto *entry = qobject_cast<QLineEdit *>(window.valueEditor()->editor(1));
    ASSERT_TRUE(entry);
    // The limit of 10 characters comes from the parameter's picture "@s10".
    EXPECT_EQ(entry->maxLength(), 10);
    QTest::keyClicks(entry, QStringLiteral("PK'13"));
    // Enter accepts the text, closes the editor and gives the focus back to the list, so that the
    // keyboard can go on from there.
    QTest::keyClick(entry, Qt::Key_Return);
    EXPECT_FALSE(window.valueEditor()->isOpen());
    EXPECT_TRUE(list->hasFocus());
    EXPECT_EQ(list->model()->index(prefiks, 1).data().toString(), QStringLiteral("PK'13"));

    const int okres = rowOf(logic, "OKRES");
    ASSERT_TRUE(window.editValue(okres));
    auto *drop = qobject_cast<QComboBox *>(window.valueEditor()->editor(1));
    ASSERT_TRUE(drop);
    EXPECT_EQ(drop->currentText(), QStringLiteral("Kwartalny"));
    // Picking a choice with the mouse finishes the edit by itself, without Enter. The first choice
    // is "Miesięczny", which is saved as M further down.
    drop->showPopup();
    QAbstractItemView *choices = drop->view();
    QTest::mouseClick(choices->viewport(), Qt::LeftButton, {}, choices->visualRect(choices->model()->index(0, 0)).center());
    EXPECT_FALSE(window.valueEditor()->isOpen());
    EXPECT_EQ(list->model()->index(okres, 1).data().toString(), QStringLiteral("Miesięczny"));

    // "Zastosuj" takes an editor still open before it saves.
    ASSERT_TRUE(window.editValue(rowOf(logic, "KONTO")));
    // The text is set but not confirmed, so the editor is still open when the button is clicked.
    qobject_cast<QLineEdit *>(window.valueEditor()->editor(1))->setText(QStringLiteral("201-1"));
    QTest::mouseClick(window.applyButton(), Qt::LeftButton);
    EXPECT_EQ(stored("PREFIKS"), QStringLiteral("PK'13"));
    EXPECT_EQ(stored("OKRES"), QStringLiteral("M"));
    EXPECT_EQ(stored("KONTO"), QStringLiteral("201-1"));
    window.reject();
}

TEST_F(CompanyParametersTest, AFailedValueIsReportedAndTheOthersAreStillSaved)
{
    // Makes the database refuse one parameter. PostgreSQL needs a separate function for the
    // trigger, while the other branch puts the RAISE in the trigger body. Both act on inserts,
    // which is what saving KONTO does, as it has no stored row.
    if (onPostgres()) {
        db().exec(QStringLiteral("CREATE FUNCTION ZQT_REFUSE() RETURNS trigger AS $$ BEGIN "
                                 "IF NEW.KOD_PARAM = 'KONTO' THEN RAISE EXCEPTION 'odmowa zapisu'; END IF; RETURN NEW; END $$ "
                                 "LANGUAGE plpgsql"));
        db().exec(QStringLiteral("CREATE TRIGGER ZQT_REFUSE BEFORE INSERT ON XV_PARAM_WARTOSCI FOR EACH ROW EXECUTE FUNCTION ZQT_REFUSE()"));
    } else {
        db().exec(QStringLiteral("CREATE TRIGGER ZQT_REFUSE BEFORE INSERT ON XV_PARAM_WARTOSCI WHEN NEW.KOD_PARAM = 'KONTO' "
                                 "BEGIN SELECT RAISE(ABORT, 'odmowa zapisu'); END"));
    }
    CompanyParameters logic;
    logic.setFilter(CompanyParameters::kAllGroups);
    logic.storeValue(rowOf(logic, "KONTO"), QStringLiteral("202"));
    logic.storeValue(rowOf(logic, "PREFIKS"), QStringLiteral("WB"));
    dialogs().expectMessage(QStringLiteral("odmowa zapisu"));
    logic.save();
    EXPECT_EQ(dialogs().shown().last().message.caption, QStringLiteral("ZQ-Telvo: Ostrzeżenie"));
    // The refused value leaves no row, yet PREFIKS is written: one failure must not undo or stop
    // the rest of the save.
    EXPECT_EQ(storedRows("KONTO"), 0);
    EXPECT_EQ(stored("PREFIKS"), QStringLiteral("WB"));
}

TEST_F(CompanyParametersTest, ALoadingErrorIsShownAndTheWindowStillOpens)
{
    // The table is dropped before the window is built, so the error arises while it loads its
    // parameters.
    db().exec(QStringLiteral("DROP TABLE XV_PARAM_DEFINICJE"));
    dialogs().expectMessage(QString());
    CompanyParametersWindow window(services());
    EXPECT_EQ(dialogs().shown().last().message.caption, QStringLiteral("ZQ-Telvo: Ostrzeżenie"));
    // Compared without regard to case, as PostgreSQL folds unquoted names to lower case in its
    // messages.
    EXPECT_TRUE(dialogs().shown().last().message.text.contains(QStringLiteral("xv_param_definicje"), Qt::CaseInsensitive));
    // The groups live in their own table and are still loaded; just the parameter list stays
    // empty.
    EXPECT_EQ(window.logic().groups().size(), 3);
    EXPECT_EQ(window.parameterList()->model()->rowCount(), 0);
}

TEST_F(CompanyParametersTest, TheFocusedListShowsItsSelectionDarkAndTheSearchFindsByName)
{
    QString helpTopic;
    // The handler is global and writes to a local variable, so it has to be replaced before the
    // test returns.
    platform::ui::Help::setHandler([&](const QString &topic) { helpTopic = topic; });
    CompanyParametersWindow window(services());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Ustawienia konfiguracyjne firmy"));
    EXPECT_EQ(window.minimumSize(), QSize(433, 207));
    window.show();
    QApplication::setActiveWindow(&window);
    // The colours follow the focus, and focus changes take effect properly once the window is
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, testsupport::kStuckAfterMs));

    // Asks for the Active colour group explicitly, so the answer does not depend on the widget's
    // state at the moment of reading.
    auto highlight = [](QWidget *w) { return w->palette().color(QPalette::Active, QPalette::Highlight); };
    auto highlightedText = [](QWidget *w) { return w->palette().color(QPalette::Active, QPalette::HighlightedText); };
    window.searchEntry()->setFocus();
    QTest::keyClicks(window.searchEntry(), QStringLiteral("konto"));
    EXPECT_EQ(window.parameterList()->currentIndex().data().toString(), QStringLiteral("Konto rozrachunków"));
    window.groupTree()->setFocus();
    // The focused list has dark grey with white text and the other light grey with black. The two
    // swap when the focus moves.
    EXPECT_EQ(highlight(window.groupTree()), QColor(128, 128, 128));
    EXPECT_EQ(highlightedText(window.groupTree()), QColor(Qt::white));
    EXPECT_EQ(highlight(window.parameterList()), QColor(192, 192, 192));
    EXPECT_EQ(highlightedText(window.parameterList()), QColor(Qt::black));
    EXPECT_TRUE(window.searchEntry()->text().isEmpty()) << "entering the group tree empties the search";

    window.searchEntry()->setFocus();
    // The search ignores case and also finds text inside a name: "rozl" stands in the second word
    // of "Okres rozliczenia".
    QTest::keyClicks(window.searchEntry(), QStringLiteral("rozl"));
    EXPECT_EQ(window.parameterList()->currentIndex().data().toString(), QStringLiteral("Okres rozliczenia"));
    QTest::keyClick(window.searchEntry(), Qt::Key_Return);
    EXPECT_TRUE(window.parameterList()->hasFocus());
    EXPECT_EQ(highlight(window.parameterList()), QColor(128, 128, 128));
    EXPECT_EQ(highlight(window.groupTree()), QColor(192, 192, 192));

    QTest::keyClick(window.parameterList(), Qt::Key_F1);
    EXPECT_EQ(helpTopic, QStringLiteral("05_20_parametry_globalne_pracy_firmy.htm"));
    platform::ui::Help::setHandler({});
    window.reject();
}

TEST_F(CompanyParametersTest, CallingTheWindowWhileItIsOpenBringsItBackInsteadOfASecondOne)
{
    // Finds the windows by object name among the visible top-level ones. A minimised window still
    // counts as visible in Qt, so the first one stays on the list.
    auto openWindows = [] {
        QList<QDialog *> list;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("ParamGloFirmy") && w->isVisible())
                list << qobject_cast<QDialog *>(w);
        return list;
    };
    // A QPointer turns null if the dialog is deleted, so later comparisons do not touch a dangling
    // pointer.
    QPointer<QDialog> first;
    bool returned = false;
    bool secondOpened = false;
    bool restored = false;
    bool registered = false;
    qint64 openInstance = 0;
    // Closes a second window should one open, so that a fault fails the test instead of hanging it.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        for (QDialog *w : openWindows())
            if (w != first) {
                secondOpened = true;
                w->reject();
            }
    });
    // Runs inside the modal loop of the first call, the one moment when the window is open and can
    // be called again.
    QTimer::singleShot(0, [&] {
        const QList<QDialog *> open = openWindows();
        ASSERT_EQ(open.size(), 1);
        first = open.first();
        openInstance = lusor1::GLO_WATEK_PARAMGLOFIRMY;
        registered = std::any_of(vessa::DANE_WATKI.cbegin(), vessa::DANE_WATKI.cend(),
                                 [&](const vessa::OpenWindow &w) { return w.thread == openInstance; });
        // Minimised first, so that being restored can only be the work of the second call.
        first->showMinimized();
        // Fires once an event loop runs. If the second call opened a window of its own, that
        // window's loop would trigger it and the extra window would be closed.
        guard.start(0);
        lusor1::PARAMGLOFIRMY();
        returned = true;
        restored = !first->isMinimized();
        // Ends the first window's loop, so that the outer call returns and the checks after it can
        // run.
        first->reject();
    });
    vessa::GLOBALREQUEST = 0;
    lusor1::PARAMGLOFIRMY();

    EXPECT_TRUE(returned);
    EXPECT_FALSE(secondOpened);
    EXPECT_TRUE(restored);
    EXPECT_NE(openInstance, 0);
    EXPECT_TRUE(registered);
    EXPECT_EQ(lusor1::GLO_WATEK_PARAMGLOFIRMY, 0);
    EXPECT_EQ(vessa::GLOBALRESPONSE, vessa::RequestCancelled);
    // The instance number was copied while the window was open, because the global is back at 0 by
    // now and could not be used to search the list of open windows.
    EXPECT_FALSE(std::any_of(vessa::DANE_WATKI.cbegin(), vessa::DANE_WATKI.cend(),
                             [&](const vessa::OpenWindow &w) { return w.thread == openInstance; }));
}
