#include "EntryTestSupport.h"

#include "support/PdfText.h"
#include "support/ScriptedDialogs.h"

#include "kesta4/common/Exports.h"
#include "kesta4/common/LibraryFrame.h"
#include "kesta4/declarations/AnnexWindow.h"
#include "kesta4/declarations/DeclarationRegister.h"
#include "kesta4/vat7/DeclarationStorage.h"
#include "kesta4/vat7/FormTemplates.h"
#include "kesta4/vat7/ParametersWindow.h"
#include "kesta4/vat7/RegisterMethodChoice.h"
#include "kesta4/vat7/Vat7EntryWindows.h"
#include "kesta4/vat7d/Vat7dEntryWindows.h"
#include "lusor1/common/XmlWriters.h"
#include "server/demo/Demo.h"

#include "platform/sql/SqlError.h"
#include "platform/text/Date.h"
#include "platform/ui/Dialogs.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <optional>
#include <tuple>

using namespace kesta4::vat7;
using platform::text::Date;
using testsupport::dialogs;

namespace {

class EntryWindowTest : public entrytest::EntryTest {
protected:
    // A computed new return of the template, as the parameters window leaves it.
    void computeNew(int templateId, int period, const QString &kind = kKindVat7)
    {
        DeclarationParameters parameters(db(), kFamilyVat7, period);
        parameters.setKind(kind);
        ASSERT_TRUE(parameters.execute());
        ASSERT_EQ(returnInHand().GLO_ID_DEKLARACJE_WZORZEC, templateId);
        const QString periodText = QString::number(period);
        if (templateId == 1) {
            ASSERT_EQ(parameters.window(), QStringLiteral("VAT_7"));
            ASSERT_EQ(parameters.windowArguments(), QStringList{periodText});
            return;
        }
        ASSERT_EQ(parameters.window(), QStringLiteral("VAT_7_%1").arg(templateId));
        if (templateId < 13)
            ASSERT_EQ(parameters.windowArguments(), (QStringList{periodText, kind}));
        else
            ASSERT_EQ(parameters.windowArguments(), (QStringList{periodText, kind, QStringLiteral("0")}));
    }

    std::unique_ptr<DeclarationEntry> entry(int templateId, int period, const QString &kind = kKindVat7, bool stored = false)
    {
        return std::make_unique<DeclarationEntry>(vat7EntryTemplate(templateId), returnInHand(), period, kind, stored, db(),
                                                  pickers);
    }

    // A new return in hand of May 2013 (of the second quarter for a VAT-7K), its period in boxes 4 and 5, and its logic.
    std::unique_ptr<DeclarationEntry> newOf2013(int templateId, const QString &kind)
    {
        returnInHand().startNew(templateId, kind);
        returnInHand().setText(QStringLiteral("4"), kind == kKindVat7K ? QStringLiteral("02") : QStringLiteral("05"));
        returnInHand().setText(QStringLiteral("5"), QStringLiteral("2013"));
        return entry(templateId, periodOf(2013, kind == kKindVat7K ? 6 : 5), kind);
    }

    int storedCount() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM DEKLARACJE_NAG")).toInt(); }
    const int may2013 = periodOf(2013, 5);
};

// Every template's window opens on a computed return, takes typed boxes,
// refreshes, saves and reads back what it showed.
TEST_F(EntryWindowTest, EachTemplateComputesRefreshesSavesAndReopens)
{
    // Template 12 has no net total: its tax total stands in.
    const struct {
        int templateId;
        int year;
        const char *netBox, *netTotal, *surnameBox;
        const char *kind = "VAT-7";
        const char *noPrevious = nullptr; // what the computation says of the missing previous return
    } cases[] = {
        {1, 2001, "19", "37", "71", "VAT-7", "Brak deklaracji VAT-7 za poprzedni miesiąc."},
        {11, 2003, "19", "37", "71", "VAT-7", "Brak deklaracji VAT-7 za poprzedni miesiąc."},
        {11, 2003, "19", "37", "71", "VAT-7K"}, // the VAT-7 of May just saved is its previous return
        {12, 2005, "23", "38", "66"},
        {13, 2008, "20", "40", "67"},
        {14, 2009, "20", "42", "70"},
        {15, 2010, "20", "45", "74"},
        {16, 2011, "20", "45", "74"},
        {17, 2013, "20", "45", "76"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.templateId);
        const QString kind = QString::fromLatin1(c.kind);
        const int period = periodOf(c.year, kind == kKindVat7K ? 6 : 5);
        if (c.noPrevious)
            dialogs().expectMessage(QString::fromUtf8(c.noPrevious));
        computeNew(c.templateId, period, kind);
        EXPECT_EQ(dialogs().pendingCount(), 0);
        const Decimal computedNet = returnInHand().amount(QString::fromLatin1(c.netTotal))
                                    - returnInHand().amount(QString::fromLatin1(c.netBox));
        auto logic = entry(c.templateId, period, kind);
        DeclarationEntryWindow window(*logic, kesta4::windowServices());
        EXPECT_EQ(window.pages()->count(), 2);
        EXPECT_EQ(window.windowTitle(), kind == kKindVat7K ? QStringLiteral("Deklaracja VAT-7K") : QStringLiteral("Deklaracja VAT-7"));
        type(window.control(QString::fromLatin1(c.netBox)), QStringLiteral("12 345"));
        type(window.control(QString::fromLatin1(c.surnameBox)), QStringLiteral("Nowak"));
        window.refreshClicked();
        if (const QString shots = qEnvironmentVariable("ZQ_SHOTS"); !shots.isEmpty()) {
            window.resize(1280, 1024);
            window.show();
            for (int page = 0; page < 2; ++page) {
                window.setPage(page);
                QApplication::processEvents();
                window.grab().save(QDir(shots).filePath(QStringLiteral("vat7_%1%2_%3.png").arg(c.templateId).arg(kind == kKindVat7K ? "k" : "").arg(page + 1)));
            }
        }
        EXPECT_EQ(logic->hand().amount(QString::fromLatin1(c.netTotal)), computedNet + Decimal(12345));
        // The later forms keep the month in two digits, as the return was created.
        EXPECT_EQ(logic->hand().text(QStringLiteral("4")).trimmed(),
                  kind == kKindVat7K ? QStringLiteral("02") : c.templateId >= 15 ? QStringLiteral("05") : QStringLiteral("5"));
        EXPECT_EQ(qobject_cast<QLineEdit *>(window.control(QString::fromLatin1(c.netBox)))->text(), QStringLiteral("12 345"));

        window.saveClicked();
        EXPECT_EQ(window.result(), QDialog::Accepted);
        ASSERT_NE(logic->hand().GLO_ID_DEKLARACJE_NAG, 0);

        ReturnInHand reread = logic->hand().emptied();
        ASSERT_TRUE(loadReturn(db(), reread, *layoutOfTemplate(c.templateId)).loaded);
        for (const QString &field : fieldsOf(vat7EntryTemplate(c.templateId)))
            EXPECT_EQ(reread.text(field).trimmed(), logic->hand().text(field).trimmed()) << field.toStdString();
        EXPECT_EQ(reread.text(QString::fromLatin1(c.surnameBox)), QStringLiteral("Nowak"));
    }
}

// A return typed over and saved without "Odśwież": the save names every box
// its settlement would store otherwise than the window shows it, typed or
// summed, with both figures, by each template's rule, monthly and quarterly.
// "Nie" stores nothing and leaves the window as typed; "Tak" stores exactly
// what the question named. A return "Odśwież" would warn of (the refund's
// parts above the refund once it is settled) is refused with that warning,
// names the same boxes, says that the window still shows what was typed, and
// stores nothing.
TEST_F(EntryWindowTest, ASaveNamesEveryBoxItsSettlementChangesOrIsRefused)
{
    using Boxes = QList<std::pair<const char *, const char *>>;
    const Boxes excess{{"26", "400"}, {"47", "1000"}}; // templates 15 to 17: an excess of input tax of 600
    const QString partsAbove = QStringLiteral("Suma kwot z poz.62, 63 i 64 jest większa od kwoty z poz.61.");
    const struct {
        int templateId;
        const char *kind;
        Boxes typed;
        QString warning;   // the refusal's; empty: the save asks
        QStringList lines; // "poz.N: as shown → as it would be stored", in the form's order
    } cases[] = {
        // Nothing typed changes: the totals and what is left to pay follow.
        {17, "VAT-7", {{"26", "1000"}, {"47", "300"}}, {}, {"poz.46: 0 → 1 000", "poz.55: 0 → 300", "poz.58: 0 → 700"}},
        {17, "VAT-7K", {{"26", "1000"}, {"47", "300"}}, {}, {"poz.46: 0 → 1 000", "poz.55: 0 → 300", "poz.58: 0 → 700"}},
        // The refund is the sum of its parts; the rest of the excess is carried.
        {17, "VAT-7", {{"26", "100"}, {"47", "130"}, {"62", "20"}}, {},
         {"poz.46: 0 → 100", "poz.55: 0 → 130", "poz.60: 0 → 30", "poz.65: 0 → 10"}},
        // A refund typed within the excess stays, its parts within it; the rest is carried.
        {15, "VAT-7", excess + Boxes{{"61", "500"}, {"62", "300"}, {"63", "200"}}, {},
         {"poz.46: 0 → 400", "poz.55: 0 → 1 000", "poz.60: 0 → 600", "poz.65: 0 → 100"}},
        {13, "VAT-7", {{"25", "1000"}, {"42", "400"}}, {}, {"poz.41: 0 → 1 000", "poz.50: 0 → 400", "poz.53: 0 → 600"}},
        // The refund of template 17 is the sum of its parts: typed alone it becomes 0 and the excess is carried.
        {17, "VAT-7", excess + Boxes{{"61", "700"}}, {},
         {"poz.46: 0 → 400", "poz.55: 0 → 1 000", "poz.60: 0 → 600", "poz.61: 700 → 0", "poz.65: 0 → 600"}},
        {15, "VAT-7K", excess + Boxes{{"61", "700"}}, {}, {"poz.46: 0 → 400", "poz.55: 0 → 1 000", "poz.60: 0 → 600", "poz.61: 700 → 600"}},
        // A total typed over is summed again.
        {17, "VAT-7", excess + Boxes{{"46", "5000"}}, {}, {"poz.46: 5 000 → 400", "poz.55: 0 → 1 000", "poz.60: 0 → 600", "poz.65: 0 → 600"}},
        // Template 12 cuts the part to the refund as "Odśwież" does, which says nothing of it.
        {12, "VAT-7", {{"23", "400"}, {"39", "1000"}, {"53", "700"}, {"54", "700"}}, {},
         {"poz.38: 0 → 400", "poz.47: 0 → 1 000", "poz.52: 0 → 600", "poz.53: 700 → 600", "poz.54: 700 → 600"}},
        // Refused.
        {15, "VAT-7", excess + Boxes{{"61", "700"}, {"62", "700"}}, partsAbove,
         {"poz.46: 0 → 400", "poz.55: 0 → 1 000", "poz.60: 0 → 600", "poz.61: 700 → 600"}},
        {16, "VAT-7", excess + Boxes{{"62", "700"}}, partsAbove,
         {"poz.46: 0 → 400", "poz.55: 0 → 1 000", "poz.60: 0 → 600", "poz.61: 700 → 600"}},
        {17, "VAT-7", excess + Boxes{{"62", "500"}, {"63", "300"}}, partsAbove,
         {"poz.46: 0 → 400", "poz.55: 0 → 1 000", "poz.60: 0 → 600", "poz.61: 800 → 600"}},
        {17, "VAT-7K", excess + Boxes{{"64", "601"}}, partsAbove,
         {"poz.46: 0 → 400", "poz.55: 0 → 1 000", "poz.60: 0 → 600", "poz.61: 601 → 600"}},
        // Parts above a refund that the settlement leaves as typed.
        {15, "VAT-7", excess + Boxes{{"61", "300"}, {"62", "200"}, {"64", "200"}}, partsAbove,
         {"poz.46: 0 → 400", "poz.55: 0 → 1 000", "poz.60: 0 → 600", "poz.65: 0 → 300"}},
        {14, "VAT-7", {{"25", "400"}, {"44", "1000"}, {"58", "700"}, {"59", "700"}},
         QStringLiteral("Suma kwot z poz.59,60 i 61 jest większa od kwoty z poz.58."),
         {"poz.43: 0 → 400", "poz.52: 0 → 1 000", "poz.57: 0 → 600", "poz.58: 700 → 600"}},
        {13, "VAT-7", {{"25", "400"}, {"42", "1000"}, {"57", "400"}, {"58", "300"}},
         QStringLiteral("Suma kwot z poz.57 i 58 jest większa od kwoty z poz.56 ."),
         {"poz.41: 0 → 400", "poz.50: 0 → 1 000", "poz.55: 0 → 600", "poz.59: 0 → 600"}},
    };
    for (const auto &c : cases) {
        const QString kind = QString::fromLatin1(c.kind);
        SCOPED_TRACE(std::to_string(c.templateId) + " " + c.kind + " " + c.lines.join(QLatin1Char(' ')).toStdString());
        auto logic = newOf2013(c.templateId, kind);
        DeclarationEntryWindow window(*logic, kesta4::windowServices());
        for (const auto &[box, value] : c.typed)
            type(window.control(QString::fromLatin1(box)), QString::fromLatin1(value));
        ASSERT_TRUE(window.commit());
        const ReturnInHand typed = logic->hand();
        const int before = storedCount();
        const auto asTyped = [&] {
            EXPECT_EQ(window.result(), 0) << "the window stays open";
            EXPECT_EQ(storedCount(), before);
            for (const QString &field : fieldsOf(vat7EntryTemplate(c.templateId)))
                EXPECT_EQ(logic->hand().text(field), typed.text(field)) << field.toStdString();
            for (const auto &[box, value] : c.typed)
                EXPECT_EQ(qobject_cast<QLineEdit *>(window.control(QString::fromLatin1(box)))->text(),
                          kesta4::declarations::formatWholeAmount(QString::fromLatin1(value)))
                    << box;
        };
        if (!c.warning.isEmpty()) {
            dialogs().expectMessage(c.warning);
            window.saveClicked();
            entrytest::expectLastMessage(platform::ui::MessageKind::Warning, platform::ui::kCaptionWarning, c.warning, c.lines);
            EXPECT_EQ(entrytest::listedChanges().join(QStringLiteral(" | ")).toStdString(), c.lines.join(QStringLiteral(" | ")).toStdString());
            const QStringList told = dialogs().shown().last().message.text.split(QLatin1Char('|'));
            EXPECT_TRUE(told.contains(QStringLiteral("Okno nadal pokazuje kwoty wpisane, bez rozliczenia.")));
            EXPECT_EQ(told.last(), QStringLiteral("Deklaracja nie została zapisana: popraw kwoty i zapisz ją ponownie."));
            asTyped();
            continue;
        }
        entrytest::saveAnsweringNoThenYes(window, c.lines, asTyped);
        EXPECT_EQ(storedCount(), before + 1);
        ReturnInHand reread = logic->hand().emptied();
        ASSERT_TRUE(loadReturn(db(), reread, *layoutOfTemplate(c.templateId)).loaded);
        entrytest::expectStoredAsNamed(vat7EntryTemplate(c.templateId), reread, typed, c.lines);
    }
}

// March 2013 of the demonstration firm (tax due 716, input tax 2 507) with
// the input tax typed up and a refund part above the excess: the save is
// refused with "Odśwież"'s warning, names every box the settlement would
// change, says the window still shows what was typed (and it does), and
// stores nothing; with the part corrected the save names what it will store,
// stores it after "Tak", and the e-declaration files what is stored.
TEST_F(EntryWindowTest, ARefundPartAboveTheExcessIsRefusedAndTheCorrectedReturnIsFiledAsStored)
{
    const int march = periodOf(2013, 3);
    computeNew(17, march);
    const int before = storedCount();
    auto logic = entry(17, march);
    DeclarationEntryWindow window(*logic, kesta4::windowServices());
    const auto shown = [&window](const char *box) {
        return qobject_cast<QLineEdit *>(window.control(QString::fromLatin1(box)))->text();
    };
    type(window.control(QStringLiteral("47")), QStringLiteral("10 000"));
    type(window.control(QStringLiteral("62")), QStringLiteral("20 000"));
    ASSERT_TRUE(window.commit());
    EXPECT_EQ(shown("61"), QStringLiteral("20 000"));

    dialogs().expectMessage(QStringLiteral("Suma kwot z poz.62, 63 i 64 jest większa od kwoty z poz.61.|"
                                           "Rozliczenie zmienia kwoty widoczne w oknie (w oknie → po rozliczeniu):|"
                                           "poz.55: 2 507 → 12 507|poz.58: 716 → 0|poz.60: 0 → 9 284|poz.61: 20 000 → 9 284|"
                                           "Okno nadal pokazuje kwoty wpisane, bez rozliczenia.|"
                                           "Deklaracja nie została zapisana: popraw kwoty i zapisz ją ponownie."));
    window.saveClicked();
    EXPECT_EQ(window.result(), 0);
    EXPECT_EQ(storedCount(), before);
    EXPECT_EQ(logic->hand().GLO_ID_DEKLARACJE_NAG, 0);
    for (const auto &[box, typed] : {std::pair{"55", "2 507"}, {"58", "716"}, {"60", "0"}, {"61", "20 000"}})
        EXPECT_EQ(shown(box), QString::fromUtf8(typed)) << box;
    EXPECT_EQ(logic->hand().amount(QStringLiteral("61")), Decimal(20000));

    type(window.control(QStringLiteral("62")), QStringLiteral("5 000"));
    ASSERT_TRUE(window.commit());
    const ReturnInHand typed = logic->hand();
    dialogs().expectMessage(entrytest::kSettlementQuestion, 1);
    window.saveClicked();
    ASSERT_EQ(window.result(), QDialog::Accepted);
    const QStringList named = entrytest::listedChanges();
    EXPECT_EQ(named.join(QLatin1Char('|')),
              QStringLiteral("poz.55: 2 507 → 12 507|poz.58: 716 → 0|poz.60: 0 → 9 284|poz.65: 0 → 4 284"));
    const qint64 id = logic->hand().GLO_ID_DEKLARACJE_NAG;
    ASSERT_NE(id, 0);
    ReturnInHand reread = logic->hand().emptied();
    ASSERT_TRUE(loadReturn(db(), reread, *layoutOfTemplate(17)).loaded);
    entrytest::expectStoredAsNamed(vat7EntryTemplate(17), reread, typed, named);
    const QString xml = lusor1::SQLXMLWRITERSTRING(QStringLiteral("pr_xml_VAT7"), {id, QStringLiteral("1471"), 0, 0, 0, 0});
    for (const char *filed : {"<P_60>9284</P_60>", "<P_61>5000</P_61>", "<P_62>5000</P_62>", "<P_65>4284</P_65>"})
        EXPECT_TRUE(xml.contains(QString::fromLatin1(filed))) << filed;
}

// The July 2013 return of the demonstration firm (tax due 716, input tax
// 2 507), stored, reopened from the register and box 47 typed up to 10 000 (typing sums nothing): "Zapisz"
// names every box the save would store otherwise than the window shows it,
// each with the figure on screen and the one to be stored. "Nie" stores
// nothing and leaves the window as typed, after "Zapisz" as after the closing
// question's "Tak"; "Tak" stores exactly what it named.
// An exported saver called past the window afterwards stores the return in
// hand as it holds it, settling nothing nobody saw.
TEST_F(EntryWindowTest, AReopenedReturnSavedNamesEveryBoxTheSettlementChanges)
{
    using kesta4::declarations::DeclarationRegister;
    const int july = periodOf(2013, 7);
    entrytest::makeAndSaveVat7(db(), july);
    const qint64 id = returnInHand().GLO_ID_DEKLARACJE_NAG;
    const auto storedRows = [this, id] {
        QStringList rows;
        for (const QVariantList &row : db().select(QStringLiteral("SELECT NR_POLA, WARTOSC_POLA FROM DEKLARACJE_POZ "
                                                                  "WHERE ID_DEKLARACJE_NAG = ? ORDER BY NR_POLA"),
                                                   {id})
                                           .rows)
            rows << row.value(0).toString().trimmed() + QLatin1Char('=') + row.value(1).toString().trimmed();
        return rows;
    };
    const QStringList asStored = storedRows();
    const QStringList expected = {"poz.55: 2 507 → 12 507", "poz.58: 716 → 0", "poz.60: 0 → 9 284", "poz.65: 0 → 9 284"};

    // What the window shows once 47 is typed: the stored return with that box.
    ReturnInHand shownTyped = returnInHand();
    shownTyped.setText(QStringLiteral("47"), QStringLiteral("10000"));
    bool opened = false;
    const auto script = entrytest::whenOpen<DeclarationEntryWindow>([&](DeclarationEntryWindow &window) {
        opened = true;
        entrytest::typeOverAndLeave(window, QStringLiteral("47"), QStringLiteral("10000"));
        const auto shown = [&window](const QString &box) {
            return qobject_cast<QLineEdit *>(window.control(box))->text();
        };
        EXPECT_EQ(shown(QStringLiteral("55")), QStringLiteral("2 507"));
        EXPECT_EQ(shown(QStringLiteral("58")), QStringLiteral("716"));

        dialogs().expectMessage(entrytest::kSettlementQuestion, 2);
        window.button(QStringLiteral("Zapisz"))->click();
        const QStringList named = entrytest::listedChanges();
        EXPECT_EQ(named.join(QLatin1Char('|')).toStdString(), expected.join(QLatin1Char('|')).toStdString());
        // The figure before each arrow is the one the window shows.
        for (const QString &line : named) {
            const QString box = line.mid(4, line.indexOf(QLatin1Char(':')) - 4);
            const QString onScreen = shown(box).isEmpty() ? QStringLiteral("0") : shown(box);
            EXPECT_TRUE(line.startsWith(QStringLiteral("poz.%1: %2 →").arg(box, onScreen))) << line.toStdString();
        }
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(storedRows(), asStored);
        EXPECT_EQ(shown(QStringLiteral("47")), QStringLiteral("10 000"));
        EXPECT_EQ(shown(QStringLiteral("58")), QStringLiteral("716"));

        // Closing asks to save, and the save asks the same: "Nie" there keeps the window, nothing stored.
        dialogs().expectMessage(QStringLiteral("Czy chcesz zapisać deklarację?"), 1);
        dialogs().expectMessage(entrytest::kSettlementQuestion, 2);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Escape);
        EXPECT_EQ(dialogs().pendingCount(), 0);
        EXPECT_EQ(entrytest::listedChanges(), expected);
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(storedRows(), asStored);

        dialogs().expectMessage(entrytest::kSettlementQuestion, 1);
        window.button(QStringLiteral("Zapisz"))->click();
        EXPECT_EQ(entrytest::listedChanges(), expected);
        EXPECT_FALSE(window.isVisible());
    });
    DeclarationRegister(db(), kesta4::declarations::Family::Vat7, server::demo::kDemoFirm, server::demo::kDemoYear, 77).open(id, july);
    ASSERT_TRUE(opened);
    ASSERT_EQ(returnInHand().GLO_ID_DEKLARACJE_NAG, id);
    EXPECT_TRUE(returnInHand().asStored());
    ReturnInHand reread = returnInHand().emptied();
    ASSERT_TRUE(loadReturn(db(), reread, *layoutOfTemplate(17)).loaded);
    entrytest::expectStoredAsNamed(vat7EntryTemplate(17), reread, shownTyped, expected);

    // Past the window: the return in hand typed over and stored by its exported saver, as the menu's call runs it.
    returnInHand().setText(QStringLiteral("47"), QStringLiteral("20000"));
    const ReturnInHand held = returnInHand();
    const platform::runtime::ExportedProcedure *saver = kesta4::exports().find(QStringLiteral("ZAPISZ_VAT7_17"));
    ASSERT_TRUE(saver);
    saver->call({QString::number(july), kKindVat7});
    ASSERT_TRUE(returnInHand().asStored());
    reread = returnInHand().emptied();
    ASSERT_TRUE(loadReturn(db(), reread, *layoutOfTemplate(17)).loaded);
    entrytest::expectStoredAsNamed(vat7EntryTemplate(17), reread, held, {});
    EXPECT_EQ(reread.amount(QStringLiteral("55")), Decimal(12507));
}

// A computed return saved at once is stored as computed, on every template
// and kind: the computation's settlement agrees with the boxes it follows
// from, so the save's sums change none of them.
TEST_F(EntryWindowTest, AComputedReturnSavedAtOnceIsStoredAsComputed)
{
    const struct {
        int templateId;
        int year;
        const char *kind;
        const char *noPrevious; // what the computation says of the missing previous return
    } cases[] = {
        {1, 2001, "VAT-7", "Brak deklaracji VAT-7 za poprzedni miesiąc."},
        {11, 2003, "VAT-7", "Brak deklaracji VAT-7 za poprzedni miesiąc."},
        {11, 2003, "VAT-7K", nullptr},
        {12, 2005, "VAT-7", nullptr},
        {13, 2008, "VAT-7", nullptr},
        {14, 2009, "VAT-7", nullptr},
        {15, 2010, "VAT-7", nullptr},
        {16, 2011, "VAT-7", nullptr},
        {17, 2013, "VAT-7", nullptr},
        {17, 2013, "VAT-7K", nullptr},
        {14, 2009, "VAT-7D", nullptr},
        {15, 2010, "VAT-7D", nullptr},
        {16, 2011, "VAT-7D", nullptr},
        {17, 2013, "VAT-7D", nullptr},
    };
    for (const auto &c : cases) {
        const QString kind = QString::fromLatin1(c.kind);
        SCOPED_TRACE(std::to_string(c.templateId) + " " + c.kind);
        const int period = periodOf(c.year, kind == kKindVat7 ? 5 : 6);
        if (c.noPrevious)
            dialogs().expectMessage(QString::fromUtf8(c.noPrevious));
        DeclarationParameters parameters(db(), kFamilyVat7, period);
        parameters.setKind(kind);
        if (kind == kKindVat7D) {
            parameters.setYear(c.year);
            parameters.choosePeriod(1);
            ASSERT_EQ(parameters.chosenPeriod(), period);
        }
        ASSERT_TRUE(parameters.execute());
        ASSERT_EQ(returnInHand().GLO_ID_DEKLARACJE_WZORZEC, c.templateId);
        const ReturnInHand computed = returnInHand();
        const EntryTemplate &form = kind == kKindVat7D ? kesta4::vat7d::vat7dEntryTemplate(c.templateId) : vat7EntryTemplate(c.templateId);
        DeclarationEntry logic(form, returnInHand(), period, kind, false, db(), pickers);
        DeclarationEntryWindow window(logic, kesta4::windowServices());
        window.saveClicked();
        ASSERT_EQ(window.result(), QDialog::Accepted);
        ReturnInHand reread = logic.hand().emptied();
        ASSERT_TRUE(loadReturn(db(), reread, *layoutOfTemplate(c.templateId)).loaded);
        for (const QString &field : fieldsOf(form))
            EXPECT_EQ(reread.text(field).trimmed().toStdString(), computed.text(field).trimmed().toStdString()) << field.toStdString();
    }
}

// The derived boxes of "Odśwież" by the rules of each template.
TEST_F(EntryWindowTest, RefreshDerivesTheSettlementBoxes)
{
    using Boxes = QList<std::pair<const char *, const char *>>;
    const struct {
        int templateId;
        Boxes typed;
        Boxes expected;
        bool warned;
    } cases[] = {
        // Deductible above the tax due: a surplus, the refund capped and the warning about its parts.
        {17, {{"26", "100"}, {"47", "130"}, {"62", "40"}},
         {{"46", "100.00"}, {"55", "130.00"}, {"56", "0"}, {"57", "0"}, {"58", "0"}, {"60", "30"}, {"61", "30"}, {"65", "0"}},
         true},
        {17, {{"26", "100"}, {"47", "30"}, {"56", "90"}, {"57", "10"}}, {{"56", "70"}, {"57", "0"}, {"58", "0"}}, false},
        // Box 44 lowers the tax due.
        {17, {{"26", "200"}, {"28", "300"}, {"44", "50"}}, {{"46", "450.00"}, {"58", "450"}}, false},
        {15, {{"26", "1000"}, {"47", "400"}, {"56", "700"}}, {{"56", "600"}, {"57", ""}, {"58", "0"}, {"60", "0"}}, false},
        {15, {{"26", "400"}, {"47", "1000"}, {"59", "50"}, {"61", "700"}},
         {{"56", "0"}, {"57", "0"}, {"58", "0"}, {"60", "650"}, {"61", "650"}, {"65", "0"}},
         false},
        {15, {{"26", "500"}, {"47", "500"}, {"59", "25"}}, {{"58", "0"}, {"60", "25"}}, false},
        // A negative box below a positive margin stays in template 15 and becomes 0 in template 14.
        {15, {{"26", "1000"}, {"47", "400"}, {"56", "-5"}}, {{"56", "-5"}, {"58", "605"}}, false},
        {14, {{"25", "1000"}, {"44", "400"}, {"53", "-5"}}, {{"43", "1000.00"}, {"52", "400.00"}, {"53", "0"}, {"55", "600"}}, false},
        {14, {{"25", "100"}, {"44", "300"}, {"58", "250"}, {"59", "300"}},
         {{"57", "200"}, {"58", "200"}, {"62", "0"}},
         true},
        // The parts of template 13 exceed the refund: warned, and the carried box still set.
        {13, {{"25", "100"}, {"42", "300"}, {"56", "250"}, {"57", "150"}, {"58", "100"}},
         {{"41", "100.00"}, {"50", "300.00"}, {"51", "0"}, {"52", "0"}, {"53", "0"}, {"55", "200"}, {"56", "200"}, {"59", "0"}},
         true},
        // Template 12 leaves its cash-register boxes as typed and cuts the refund in 180 days silently.
        {12, {{"23", "100"}, {"37", "10"}, {"42", "300"}, {"48", "-5"}, {"53", "500"}, {"54", "900"}},
         {{"38", "90"}, {"47", "300.00"}, {"48", "-5"}, {"50", "0"}, {"52", "210"}, {"53", "210"}, {"54", "210"}, {"55", "0"}},
         false},
        {12, {{"23", "1000"}, {"42", "400"}, {"48", "100"}, {"49", "50"}, {"53", "0"}},
         {{"47", "400.00"}, {"48", "100"}, {"49", "50"}, {"50", "450"}, {"52", "0"}, {"53", "0"}, {"55", "0"}},
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.templateId);
        returnInHand().startNew(c.templateId);
        for (const auto &[box, value] : c.typed)
            ASSERT_TRUE(returnInHand().setText(QString::fromLatin1(box), QString::fromLatin1(value))) << box;
        auto logic = entry(c.templateId, may2013);
        if (c.warned)
            dialogs().expectMessage(vat7EntryTemplate(c.templateId).refresh.partsWarning);
        logic->refresh();
        for (const auto &[box, value] : c.expected) {
            const QString field = QString::fromLatin1(box);
            if (*value == 0)
                EXPECT_TRUE(logic->hand().text(field).isEmpty()) << box;
            else
                EXPECT_EQ(logic->hand().amount(field), Decimal::parse(QString::fromLatin1(value)).value()) << box;
        }
        EXPECT_FALSE(logic->saved());
    }
}

TEST_F(EntryWindowTest, RefreshSetsThePeriodAndTheTaxpayer)
{
    const struct {
        const char *kind;
        int month;
        const char *before, *box4;
    } cases[] = {
        {"VAT-7", 5, "5", "05"},
        {"VAT-7K", 6, "", "02"},
        {"VAT-7K", 5, "xx", "xx"}, // not a quarter's last month: kept
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        returnInHand().startNew(17);
        returnInHand().setText(QStringLiteral("4"), QString::fromLatin1(c.before));
        auto logic = entry(17, periodOf(2013, c.month), QString::fromLatin1(c.kind));
        logic->refresh();
        EXPECT_EQ(logic->hand().text(QStringLiteral("4")).trimmed(), QString::fromLatin1(c.box4));
        EXPECT_EQ(logic->hand().text(QStringLiteral("5")), QStringLiteral("2013"));
        EXPECT_EQ(logic->hand().text(QStringLiteral("1")), kesta4::taxpayer().GLO_PODATNIK_NIP);
        EXPECT_FALSE(logic->hand().text(QStringLiteral("1")).isEmpty());
        EXPECT_EQ(logic->hand().text(QStringLiteral("8")), QStringLiteral("2"));
        EXPECT_EQ(logic->hand().text(QStringLiteral("17")), kesta4::taxpayer().GLO_PODATNIK_MIEJSCOWOSC);
    }
}

// Esc at the question before closing goes back to the return, its edits kept:
// only "Nie" drops them.
TEST_F(EntryWindowTest, EscAtTheQuestionBeforeClosingGoesBack)
{
    computeNew(17, may2013);
    const int before = storedCount();
    auto logic = entry(17, may2013);
    DeclarationEntryWindow window(*logic, kesta4::windowServices());
    type(window.control(QStringLiteral("20")), QStringLiteral("777"));
    platform::ui::QtDialogs real;
    platform::ui::Dialogs::setInstance(&real);
    QString asked;
    QTimer::singleShot(0, [&asked] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        asked = box->text();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    window.cancelClicked();
    platform::ui::Dialogs::setInstance(&dialogs());
    EXPECT_EQ(asked, QStringLiteral("Czy chcesz zapisać deklarację?"));
    EXPECT_EQ(window.result(), 0) << "the window stays open";
    EXPECT_EQ(qobject_cast<QLineEdit *>(window.control(QStringLiteral("20")))->text(), QStringLiteral("777"));
    EXPECT_EQ(storedCount(), before);
    dialogs().expectMessage(QStringLiteral("Czy chcesz zapisać deklarację?"), 2);
    window.cancelClicked();
    EXPECT_EQ(window.result(), QDialog::Rejected);
    EXPECT_EQ(storedCount(), before);
}

// The window closes after a save only when the save succeeded, asks before
// closing an unsaved return, and a lone Alt does nothing.
TEST_F(EntryWindowTest, ClosingAsksForANewReturnAndKeepsTheWindowWhenTheSaveFails)
{
    computeNew(17, may2013);
    const int before = storedCount();
    {
        auto logic = entry(17, may2013);
        DeclarationEntryWindow window(*logic, kesta4::windowServices());
        QTest::keyClick(&window, Qt::Key_Alt);
        EXPECT_EQ(window.result(), 0);
        dialogs().expectMessage(QStringLiteral("Czy chcesz zapisać deklarację?"), 2);
        window.cancelClicked();
        EXPECT_EQ(window.result(), QDialog::Rejected);
        EXPECT_EQ(storedCount(), before);
    }
    qint64 id = 0;
    {
        auto logic = entry(17, may2013);
        DeclarationEntryWindow window(*logic, kesta4::windowServices());
        dialogs().expectMessage(QStringLiteral("Czy chcesz zapisać deklarację?"), 1);
        window.cancelClicked();
        EXPECT_EQ(window.result(), QDialog::Accepted);
        EXPECT_EQ(storedCount(), before + 1);
        id = logic->hand().GLO_ID_DEKLARACJE_NAG;
        returnInHand() = logic->hand();
    }
    {
        // A stored return, typed over and closed with "Nie": nothing stored.
        auto logic = entry(17, may2013, kKindVat7, true);
        DeclarationEntryWindow window(*logic, kesta4::windowServices());
        type(window.control(QStringLiteral("20")), QStringLiteral("777"));
        dialogs().expectMessage(QStringLiteral("Czy chcesz zapisać deklarację?"), 2);
        window.cancelClicked();
        EXPECT_EQ(window.result(), QDialog::Rejected);
    }
    {
        // Locked meanwhile: the save is refused and the typed box is still there.
        db().exec(QStringLiteral("UPDATE DEKLARACJE_NAG SET BLOKADA = 'JAN' WHERE ID_DEKLARACJE_NAG = ?"), {id});
        auto logic = entry(17, may2013, kKindVat7, true);
        DeclarationEntryWindow window(*logic, kesta4::windowServices());
        window.show();
        type(window.control(QStringLiteral("20")), QStringLiteral("777"));
        dialogs().expectMessage(entrytest::kSettlementQuestion, 1);
        dialogs().expectMessage(QString());
        window.saveClicked();
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.result(), 0);
        EXPECT_EQ(qobject_cast<QLineEdit *>(window.control(QStringLiteral("20")))->text(), QStringLiteral("777"));
        EXPECT_EQ(logic->hand().amount(QStringLiteral("20")), Decimal(777));
        dialogs().expectMessage(QStringLiteral("Czy chcesz zapisać deklarację?"), 2);
        window.cancelClicked();
        EXPECT_FALSE(window.isVisible());
    }
    const auto stored = db().select(QStringLiteral("SELECT WARTOSC_POLA FROM DEKLARACJE_POZ WHERE ID_DEKLARACJE_NAG = ? AND "
                                                   "NR_POLA = '20'"),
                                    {id});
    ASSERT_EQ(stored.size(), 1);
    EXPECT_NE(stored.value(0, 0).toString(), QStringLiteral("777"));
}

// An edited return asks before its window closes, reopened from the register
// as well as new: "Anuluj" and Esc at the question go back to the window with
// the edit, "Nie" closes, stores nothing and leaves the return in hand as
// stored, "Tak" stores the edit. A box left with Tab and a box still being
// typed into count alike, in the VAT-7, the VAT-7D and the VAT-UE windows.
TEST_F(EntryWindowTest, AReopenedReturnAsksBeforeAnEditIsDropped)
{
    using kesta4::declarations::DeclarationRegister;
    using kesta4::declarations::Family;
    const int quarter = quarterPeriod(2013, 1);
    {
        // A VAT-7D of the first quarter, stored as its window stores it.
        DeclarationParameters parameters(db(), kFamilyVat7, quarter);
        parameters.setKind(kKindVat7D);
        ASSERT_TRUE(parameters.execute());
        ASSERT_TRUE(ZAPISZ_VAT7_17(quarter, kKindVat7D).saved());
    }
    const auto idOf = [this](const char *kind, int period) {
        return db().scalar(QStringLiteral("SELECT ID_DEKLARACJE_NAG FROM DEKLARACJE_NAG WHERE ID_FIRMY = ? AND DATA_OKRESU = ? "
                                          "AND LP = 1 AND INFO_2 = ?"),
                           {server::demo::kDemoFirm, period, QString::fromLatin1(kind)})
            .toLongLong();
    };
    const auto storedBox = [this](qint64 id, const char *box) {
        return db().scalar(QStringLiteral("SELECT WARTOSC_POLA FROM DEKLARACJE_POZ WHERE ID_DEKLARACJE_NAG = ? AND NR_POLA = ? "
                                          "AND NR_ZALACZNIKA = 0"),
                           {id, QString::fromLatin1(box)})
            .toString()
            .trimmed();
    };
    const int february = periodOf(2013, 2);
    const int march = periodOf(2013, 3);
    const struct {
        const char *name;
        Family family;
        qint64 id;
        int period;
        const char *box;
        const char *typed;
        const char *storedAs;
        bool settles; // the typed box changes the settlement: the save names what it stores and asks
    } windows[] = {
        {"VAT-7", Family::Vat7, idOf("VAT-7", february), february, "47", "10", "10.00", true},
        {"VAT-7D", Family::Vat7, idOf("VAT-7D", quarter), quarter, "47", "10", "10.00", true},
        {"VAT-UE", Family::VatUe, idOf("VAT-UE", march), march, "24", "NOWAK", "NOWAK", false},
    };
    const int back = 3, escape = 0, drop = 2, save = 1;
    const struct {
        bool tab;
        QList<int> answers; // the last one closes the window
    } roads[] = {{true, {back, escape, drop}}, {false, {save}}};
    for (const auto &w : windows) {
        for (const auto &road : roads) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(QLatin1String(w.name), road.tab ? QStringLiteral("Tab") : QStringLiteral("typed")).toStdString());
            ASSERT_NE(w.id, 0);
            const QString before = storedBox(w.id, w.box);
            bool opened = false;
            const auto script = entrytest::whenOpen<DeclarationEntryWindow>([&](DeclarationEntryWindow &window) {
                opened = true;
                QApplication::setActiveWindow(&window);
                window.setPage(1);
                auto *edit = qobject_cast<QLineEdit *>(window.control(QString::fromLatin1(w.box)));
                ASSERT_TRUE(edit);
                edit->setFocus();
                edit->selectAll();
                QTest::keyClicks(edit, QString::fromLatin1(w.typed));
                if (road.tab) {
                    QTest::keyClick(edit, Qt::Key_Tab);
                    EXPECT_NE(QApplication::focusWidget(), edit);
                }
                for (int answer : road.answers) {
                    dialogs().expectMessage(QStringLiteral("Czy chcesz zapisać deklarację?"), answer);
                    if (answer == save && w.settles)
                        dialogs().expectMessage(entrytest::kSettlementQuestion, 1);
                    QWidget *focus = QApplication::focusWidget();
                    QTest::keyClick(focus ? focus : &window, Qt::Key_Escape);
                    EXPECT_EQ(dialogs().pendingCount(), 0);
                    const bool closes = answer == drop || answer == save;
                    EXPECT_EQ(window.isVisible(), !closes) << answer;
                    if (!closes) {
                        EXPECT_EQ(edit->text(), QString::fromLatin1(w.typed));
                    }
                }
            });
            DeclarationRegister(db(), w.family, server::demo::kDemoFirm, server::demo::kDemoYear, 77).open(w.id, w.period);
            EXPECT_TRUE(opened);
            EXPECT_EQ(storedBox(w.id, w.box), road.answers.last() == save ? QString::fromLatin1(w.storedAs) : before);
            // Saved or dropped, the return in hand is what its store holds.
            EXPECT_TRUE(returnInHand().asStored());
        }
    }
}

// A window entry takes only a return of its own form: the menu's VAT-7 and
// VAT-UE windows refuse a VAT-7D of the quarter, naming both; a VAT-7K of
// the window's template opens as a VAT-7K of its own quarter whatever kind
// and period the menu names.
TEST_F(EntryWindowTest, AWindowEntryTakesOnlyAReturnOfItsOwnForm)
{
    const int quarter = quarterPeriod(2013, 1);
    DeclarationParameters parameters(db(), kFamilyVat7, quarter);
    parameters.setKind(kKindVat7D);
    ASSERT_TRUE(parameters.execute());
    const QString january = QString::number(periodOf(2013, 1));
    const QString vat7d = QStringLiteral("W pamięci programu jest deklaracja VAT-7D(4) (wzór 17), a ");
    const struct {
        const char *procedure;
        QStringList arguments;
        QString told;
    } refused[] = {
        {"VAT_7_17", {january, kKindVat7, QStringLiteral("0")},
         vat7d + QStringLiteral("okno „Deklaracja VAT-7” dotyczy deklaracji VAT-7(13) lub VAT-7K(7) (wzór 17).")},
        {"VAT_7", {january}, vat7d + QStringLiteral("okno „Deklaracja VAT-7” dotyczy deklaracji VAT-7(6) (wzór 1).")},
        {"VAT_7_16", {january, kKindVat7, QStringLiteral("0")},
         vat7d + QStringLiteral("okno „Deklaracja VAT-7” dotyczy deklaracji VAT-7(12) lub VAT-7K(6) (wzór 16).")},
        {"VAT_UE_42", {january, QStringLiteral("0")},
         vat7d + QStringLiteral("okno „Deklaracja VAT-UE” dotyczy deklaracji VAT-UE(2) (wzór 42).")},
        {"VAT_UE_A_B", {QStringLiteral("A"), QStringLiteral("1")},
         vat7d + QStringLiteral("okno załączników VAT-UE dotyczy deklaracji VAT-UE(1) (wzór 41).")},
    };
    {
        entrytest::NoWindowExpected none;
        for (const auto &r : refused) {
            SCOPED_TRACE(r.procedure);
            dialogs().expectMessage(r.told);
            kesta4::exports().find(QString::fromLatin1(r.procedure))->call(r.arguments);
            EXPECT_EQ(dialogs().pendingCount(), 0);
        }
        EXPECT_EQ(returnInHand().kind, kKindVat7D);
    }
    returnInHand().startNew(17, kKindVat7K, quarter);
    QString title, quarterBox;
    const auto script = entrytest::whenOpen<DeclarationEntryWindow>([&](DeclarationEntryWindow &window) {
        title = window.windowTitle();
        window.refreshClicked();
        quarterBox = qobject_cast<QLineEdit *>(window.control(QStringLiteral("4")))->text();
        dialogs().expectMessage(QStringLiteral("Czy chcesz zapisać deklarację?"), 2);
        window.cancelClicked();
    });
    kesta4::exports().find(QStringLiteral("VAT_7_17"))->call(refused[0].arguments);
    EXPECT_EQ(title, QStringLiteral("Deklaracja VAT-7K"));
    EXPECT_EQ(quarterBox, QStringLiteral("01"));
}

// What an annex window takes into a reopened return is an edit of the return:
// the annex asks before leaving a field typed and not taken, and the return
// asks before it closes.
TEST_F(EntryWindowTest, AnAnnexEditIsAnEditOfTheReturn)
{
    returnInHand().startNew(17, kKindVat7);
    returnInHand().setAnnex(kAnnexZZ, 9, QStringLiteral("100"));
    auto logic = entry(17, may2013, kKindVat7, true);
    DeclarationEntryWindow window(*logic, kesta4::windowServices());
    window.show();
    const auto script = entrytest::whenOpen<kesta4::declarations::AnnexWindow>([](kesta4::declarations::AnnexWindow &annex) {
        qobject_cast<QPlainTextEdit *>(annex.control(10))->setPlainText(QStringLiteral("Zwrot na rachunek"));
        dialogs().expectMessage(QStringLiteral("Czy zachować zmiany w załączniku VAT-ZZ?"), 1);
        annex.closeButton()->click();
    });
    window.annexButton(QStringLiteral("VAT-ZZ"))->click();
    EXPECT_EQ(dialogs().pendingCount(), 0);
    EXPECT_EQ(logic->hand().annex(kAnnexZZ, 10), QStringLiteral("Zwrot na rachunek"));
    EXPECT_EQ(logic->hand().annex(kAnnexZZ, 9), QStringLiteral("100"));
    dialogs().expectMessage(QStringLiteral("Czy chcesz zapisać deklarację?"), 3);
    window.cancelClicked();
    EXPECT_TRUE(window.isVisible());
    dialogs().expectMessage(QStringLiteral("Czy chcesz zapisać deklarację?"), 2);
    window.cancelClicked();
    EXPECT_FALSE(window.isVisible());
}

// Each tick of section F, found by the caption the user reads, stores its own
// box and no other, and a saved return shows it ticked again. The printed
// numbers of templates 12, 13 and 16 differ from the boxes behind them.
TEST_F(EntryWindowTest, EachTickStoresItsOwnBox)
{
    const struct {
        int templateId;
        int year;
        const char *caption, *box;
    } cases[] = {
        {12, 2005, "3. art.120 ust.4 ustawy", "58"},
        {13, 2008, "art.119 ustawy", "60"},
        {13, 2008, "3. art.120 ust.4 ustawy", "61"},
        {13, 2008, "5. art.136 ustawy", "63"},
        {14, 2009, "64. art.120 ust.4 lub 5 ustawy", "64"},
        {15, 2010, "66. art.86 ust.8 pkt 1 ustawy", "66"},
        {16, 2011, "66. art.119 ustawy", "67"},
        {17, 2013, "69. art.136 ustawy", "69"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caption);
        const QString box = QString::fromLatin1(c.box);
        returnInHand().startNew(c.templateId);
        // The month and year as a new return of the period carries them.
        returnInHand().setText(QStringLiteral("4"), box4Text(c.templateId, kKindVat7, periodOf(c.year, 5)));
        returnInHand().setText(QStringLiteral("5"), QString::number(c.year));
        auto logic = entry(c.templateId, periodOf(c.year, 5));
        QStringList ticks;
        {
            DeclarationEntryWindow window(*logic, kesta4::windowServices());
            QCheckBox *chosen = nullptr;
            for (QCheckBox *check : window.findChildren<QCheckBox *>()) {
                ticks << check->objectName().mid(1);
                if (check->text() == QString::fromUtf8(c.caption)) {
                    ASSERT_EQ(chosen, nullptr);
                    chosen = check;
                }
            }
            ASSERT_NE(chosen, nullptr);
            chosen->click();
            for (const QString &tick : ticks)
                EXPECT_EQ(logic->hand().text(tick).trimmed() == QLatin1String("1"), tick == box) << tick.toStdString();
            window.saveClicked();
            ASSERT_EQ(window.result(), QDialog::Accepted);
        }
        ReturnInHand reread = logic->hand().emptied();
        ASSERT_TRUE(loadReturn(db(), reread, *layoutOfTemplate(c.templateId)).loaded);
        returnInHand() = reread;
        auto reopened = entry(c.templateId, periodOf(c.year, 5), kKindVat7, true);
        DeclarationEntryWindow window(*reopened, kesta4::windowServices());
        for (const QString &tick : ticks)
            EXPECT_EQ(qobject_cast<QCheckBox *>(window.control(tick))->isChecked(), tick == box) << tick.toStdString();
    }
}

TEST_F(EntryWindowTest, MasksRefuseWhatABoxCannotHold)
{
    returnInHand().startNew(17);
    returnInHand().setText(QStringLiteral("28"), QStringLiteral("1234.56"));
    auto logic = entry(17, may2013, kKindVat7, true);
    DeclarationEntryWindow window(*logic, kesta4::windowServices());
    auto *amount = qobject_cast<QLineEdit *>(window.control(QStringLiteral("20")));
    QTest::keyClicks(amount, QStringLiteral("12ab3"));
    EXPECT_EQ(amount->text(), QStringLiteral("123"));
    // An amount with pennies shows whole złoty and keeps them while untouched.
    EXPECT_EQ(qobject_cast<QLineEdit *>(window.control(QStringLiteral("28")))->text(), QStringLiteral("1 235"));
    EXPECT_TRUE(window.commit());
    EXPECT_EQ(logic->hand().text(QStringLiteral("28")), QStringLiteral("1234.56"));
    EXPECT_EQ(logic->hand().text(QStringLiteral("20")), QStringLiteral("123"));

    type(window.control(QStringLiteral("79")), QStringLiteral("31-02-2013"));
    dialogs().expectMessage(QStringLiteral("Pole 79. Data wypełnienia"));
    EXPECT_FALSE(window.commit());
    EXPECT_TRUE(logic->hand().text(QStringLiteral("79")).isEmpty());
    type(window.control(QStringLiteral("79")), QStringLiteral("20-06-2013"));
    EXPECT_TRUE(window.commit());
    EXPECT_EQ(logic->hand().text(QStringLiteral("79")).toInt(), Date::fromYmd(2013, 6, 20));

    // Typing a refund part sets the refund to the sum of the parts, uncapped.
    type(window.control(QStringLiteral("62")), QStringLiteral("40"));
    type(window.control(QStringLiteral("63")), QStringLiteral("2"));
    EXPECT_TRUE(window.commit());
    EXPECT_EQ(logic->hand().amount(QStringLiteral("61")), Decimal(42));
    EXPECT_EQ(qobject_cast<QLineEdit *>(window.control(QStringLiteral("61")))->text(), QStringLiteral("42"));
}

TEST_F(EntryWindowTest, AnnexButtonsFollowTheirBoxesAndAnAnnexWorksOnTheWindowsReturn)
{
    returnInHand().startNew(17);
    returnInHand().setText(QStringLiteral("71"), QStringLiteral("2"));
    auto logic = entry(17, may2013, kKindVat7, true);
    DeclarationEntryWindow window(*logic, kesta4::windowServices());
    EXPECT_FALSE(window.annexButton(QStringLiteral("ORD-ZU"))->isEnabled());
    EXPECT_FALSE(window.annexButton(QStringLiteral("VAT-ZZ"))->isEnabled());
    EXPECT_TRUE(window.annexButton(QStringLiteral("VAT-ZT"))->isEnabled());
    EXPECT_TRUE(window.annexButton(QStringLiteral("VAT-ZD"))->isEnabled());
    choose(window, "7", 2);
    EXPECT_TRUE(window.annexButton(QStringLiteral("ORD-ZU"))->isEnabled());
    choose(window, "7", 1);
    EXPECT_FALSE(window.annexButton(QStringLiteral("ORD-ZU"))->isEnabled());
    choose(window, "71", 1);
    EXPECT_TRUE(window.annexButton(QStringLiteral("VAT-ZZ"))->isEnabled());
    choose(window, "73", 2);
    EXPECT_FALSE(window.annexButton(QStringLiteral("VAT-ZD"))->isEnabled());

    // The annex sees the window's return, and the library's own return is back afterwards.
    returnInHand().setText(QStringLiteral("1"), QStringLiteral("biblioteka"));
    type(window.control(QStringLiteral("20")), QStringLiteral("5"));
    AnnexButton annex{QStringLiteral("VAT-ZD"), {}, QStringLiteral("73"), false,
                      [](const EntryCall &call) {
                          EXPECT_EQ(call.period, periodOf(2013, 5));
                          EXPECT_EQ(returnInHand().amount(QStringLiteral("20")), Decimal(5));
                          EXPECT_EQ(returnInHand().annex(kAnnexZD, 6), QStringLiteral("2013"));
                          returnInHand().GVZDQ.append(VatZdEntry{1, QStringLiteral("Dłużnik")});
                          returnInHand().setAnnex(kAnnexZD, 7, QStringLiteral("01"));
                      },
                      QStringLiteral("74")};
    returnInHand().startNew(0);
    returnInHand().setText(QStringLiteral("1"), QStringLiteral("biblioteka"));
    logic->hand().setText(QStringLiteral("5"), QStringLiteral("2013"));
    window.annexClicked(annex);
    EXPECT_EQ(returnInHand().text(QStringLiteral("1")), QStringLiteral("biblioteka"));
    EXPECT_EQ(logic->hand().GVZDQ.size(), 1);
    EXPECT_EQ(logic->hand().text(QStringLiteral("73")), QStringLiteral("1"));
    EXPECT_EQ(logic->hand().text(QStringLiteral("74")), QStringLiteral("01"));
    EXPECT_FALSE(logic->saved());
}

TEST_F(EntryWindowTest, PickersFillTheirBoxesOrLeaveThemAlone)
{
    returnInHand().startNew(17);
    returnInHand().setText(QStringLiteral("6"), QStringLiteral("stary urząd"));
    returnInHand().setText(QStringLiteral("11"), QStringLiteral("stare"));
    int officeCalls = 0;
    pickers.office = [&] { return officeCalls++ == 0 ? 0 : 7; };
    pickers.officeName = [](int id) { return QStringLiteral("Urząd nr %1").arg(id); };
    qint64 owner = 0;
    int ownerAddress = 0;
    pickers.ownerAddress = [&](qint64 id) {
        owner = id;
        return ownerAddress;
    };
    auto logic = entry(17, may2013, kKindVat7, true);
    EXPECT_FALSE(logic->pickOffice());
    EXPECT_EQ(logic->hand().text(QStringLiteral("6")), QStringLiteral("stary urząd"));
    EXPECT_TRUE(logic->pickOffice());
    EXPECT_EQ(logic->hand().text(QStringLiteral("6")), QStringLiteral("Urząd nr 7"));

    // The demonstration firm is run by its owner: his addresses are offered.
    EXPECT_FALSE(logic->pickAddress());
    EXPECT_EQ(owner, 1);
    EXPECT_EQ(logic->hand().text(QStringLiteral("11")), QStringLiteral("stare"));
    ownerAddress = db().scalar(QStringLiteral("SELECT MIN(ID_ADRESY_WLASC) FROM ADRESY_WLASC WHERE ID_WLASC = 1")).toInt();
    EXPECT_TRUE(logic->pickAddress());
    EXPECT_EQ(logic->hand().text(QStringLiteral("10")), QStringLiteral("POLSKA"));
    EXPECT_EQ(logic->hand().text(QStringLiteral("11")), QStringLiteral("MAZOWIECKIE"));
    EXPECT_EQ(logic->hand().text(QStringLiteral("14")), QStringLiteral("MARSZAŁKOWSKA"));
    EXPECT_EQ(logic->hand().text(QStringLiteral("15")), QStringLiteral("10"));
    EXPECT_EQ(logic->hand().text(QStringLiteral("18")), QStringLiteral("00-001"));

    // A failed read is shown with the driver's text and changes nothing.
    logic->hand().setText(QStringLiteral("11"), QStringLiteral("stare"));
    db().exec(QStringLiteral("ALTER TABLE ADRESY_WLASC RENAME TO ADRESY_WLASC_STARE"));
    dialogs().expectMessage(QString());
    EXPECT_FALSE(logic->pickAddress());
    EXPECT_EQ(logic->hand().text(QStringLiteral("11")), QStringLiteral("stare"));

    // No owner: the firm is told, no picker opens.
    owner = 0;
    db().exec(QStringLiteral("DELETE FROM WLASCICIELE WHERE ID_FIRMY = ?"), {server::demo::kDemoFirm});
    dialogs().expectMessage(QStringLiteral("nie ma wpisanego właściciela"));
    EXPECT_FALSE(logic->pickAddress());
    EXPECT_EQ(owner, 0);
}

// The print asks its parameters and prints what the window shows, not the library's return.
TEST_F(EntryWindowTest, PrintTakesTheWindowsReturnAndADeclinedDialogPrintsNothing)
{
    returnInHand().startNew(17);
    auto logic = entry(17, may2013, kKindVat7, true);
    DeclarationEntryWindow window(*logic, kesta4::windowServices());
    returnInHand().setText(QStringLiteral("20"), QStringLiteral("999"));
    const QString file = path(QStringLiteral("vat-7.pdf"));
    annextest::answerPrintParameters(false);
    window.printClicked();
    EXPECT_FALSE(QFile::exists(file));

    type(window.control(QStringLiteral("20")), QStringLiteral("7 654 321"));
    annextest::answerPrintParameters(true);
    dialogs().expectFile(file);
    window.printClicked();
    const auto pages = testsupport::readPdf(file);
    ASSERT_FALSE(pages.isEmpty());
    QString text;
    for (const auto &page : pages)
        text += page.text();
    EXPECT_TRUE(QString(text).remove(QLatin1Char(' ')).contains(QStringLiteral("7654321"))) << text.toStdString();
    EXPECT_EQ(returnInHand().text(QStringLiteral("20")), QStringLiteral("999"));
}

// ---------------------------------------------------------------------------

class ParametersTest : public annextest::AnnexTest {
protected:
    void SetUp() override
    {
        annextest::AnnexTest::SetUp();
        // The register of an earlier test may have left a quarterly firm's settlement in hand.
        returnInHand().GLO_KWARTALNY = false;
        returnInHand().GLO_MALY_PODATNIK = false;
    }
    entrytest::OrdinaryRegisters ordinary;
};

TEST_F(ParametersTest, TheDefaultKindFollowsTheFirmsSettlement)
{
    const struct {
        bool quarterly, small;
        const char *kind;
        bool monthly;
        const char *title;
    } cases[] = {
        {false, false, "VAT-7", true, "Deklaracja VAT-7"},
        {true, false, "VAT-7D", false, "Deklaracja VAT-7D"},
        {true, true, "VAT-7K", false, "Deklaracja VAT-7K"},
    };
    for (const auto &c : cases) {
        returnInHand().GLO_KWARTALNY = c.quarterly;
        returnInHand().GLO_MALY_PODATNIK = c.small;
        DeclarationParameters p(db(), kFamilyVat7, periodOf(2013, 5));
        EXPECT_EQ(p.kind(), QString::fromLatin1(c.kind));
        EXPECT_EQ(p.monthly(), c.monthly);
        EXPECT_EQ(p.title(), QString::fromLatin1(c.title));
        EXPECT_EQ(p.periods().size(), c.monthly ? 12 : 4);
        EXPECT_EQ(p.chosenPeriod(), c.monthly ? periodOf(2013, 5) : quarterPeriod(2013, 2));
    }
    returnInHand().GLO_KWARTALNY = false;
    returnInHand().GLO_MALY_PODATNIK = false;
}

TEST_F(ParametersTest, PeriodsProportionAndChecks)
{
    DeclarationParameters p(db(), kFamilyVat7, periodOf(2013, 5));
    EXPECT_EQ(p.periodPrompt(), QStringLiteral("Miesiąc"));
    EXPECT_EQ(p.periods().value(4).name, QStringLiteral("Maj"));
    p.setYear(2012);
    EXPECT_EQ(p.chosenPeriod(), periodOf(2012, 1));
    p.setKind(kKindVat7K);
    EXPECT_EQ(p.periodPrompt(), QStringLiteral("Kwartał"));
    EXPECT_EQ(p.periods().value(1).name, QStringLiteral("2 kwartał"));
    EXPECT_EQ(p.chosenPeriod(), quarterPeriod(2012, 2));

    // The proportion comes from option 226, capped at 100, and is hidden before May 2004.
    db().exec(QStringLiteral("UPDATE OPCJE_SYSTEMOWE SET NAZWA_WARTOSCI = '150' WHERE ID_OPCJE = 226 AND ID_FIRMY = ?"),
              {server::demo::kDemoFirm});
    if (db().scalar(QStringLiteral("SELECT COUNT(*) FROM OPCJE_SYSTEMOWE WHERE ID_OPCJE = 226 AND ID_FIRMY = ?"),
                    {server::demo::kDemoFirm})
            .toInt()
        == 0)
        db().exec(QStringLiteral("INSERT INTO OPCJE_SYSTEMOWE (ID_FIRMY, ID_LATA_OBROT, ID_OPCJE, NAZWA_WARTOSCI) VALUES (?, ?, 226, '150')"),
                  {server::demo::kDemoFirm, server::demo::kDemoYear});
    p.setKind(kKindVat7);
    p.setYear(2013);
    EXPECT_TRUE(p.proportionShown());
    EXPECT_EQ(p.proportion(), 100);
    p.setProportion(40);
    p.setYear(2004);
    p.choosePeriod(2);
    EXPECT_FALSE(p.proportionShown());
    EXPECT_EQ(p.proportion(), 40);

    // VAT-7D before December 2008 is refused; December 2008 goes to the VAT-7D computation.
    p.setKind(kKindVat7D);
    p.setYear(2008);
    p.choosePeriod(2);
    dialogs().expectMessage(QStringLiteral("Deklaracja VAT-7D nie jest dostępna dla wybranego okresu."));
    EXPECT_FALSE(p.execute());
    p.choosePeriod(3);
    EXPECT_TRUE(p.execute());
    EXPECT_EQ(returnInHand().GLO_ID_DEKLARACJE_WZORZEC, 14);
    EXPECT_EQ(p.window(), QStringLiteral("VAT_7D_14"));

    // No template before the first one.
    p.setKind(kKindVat7);
    p.setYear(1990);
    dialogs().expectMessage(QStringLiteral("Brak wzorca deklaracji."));
    EXPECT_FALSE(p.execute());
}

TEST_F(ParametersTest, ANewReturnGetsItsHeaderAndAnnexIdentity)
{
    returnInHand().setText(QStringLiteral("75"), QStringLiteral("z poprzedniej"));
    DeclarationParameters p(db(), kFamilyVat7, periodOf(2013, 5));
    ASSERT_TRUE(p.execute());
    const ReturnInHand &hand = returnInHand();
    EXPECT_EQ(hand.GLO_ID_DEKLARACJE_NAG, 0);
    EXPECT_EQ(hand.GLO_ID_DEKLARACJE_WZORZEC, 17);
    EXPECT_EQ(hand.text(QStringLiteral("4")), QStringLiteral("05"));
    EXPECT_EQ(hand.text(QStringLiteral("5")), QStringLiteral("2013"));
    EXPECT_EQ(hand.text(QStringLiteral("7")), QStringLiteral("1"));
    EXPECT_EQ(hand.text(QStringLiteral("1")), kesta4::taxpayer().GLO_PODATNIK_NIP);
    EXPECT_EQ(hand.annex(kAnnexZT, 1), kesta4::taxpayer().GLO_PODATNIK_NIP);
    EXPECT_EQ(hand.annex(kAnnexZZ, 4), kesta4::taxpayer().GLO_PODATNIK_NAZWISKO);
    EXPECT_EQ(hand.annex(kAnnexZU, 8), kesta4::taxpayer().GLO_PODATNIK_PESEL);
    EXPECT_NE(hand.text(QStringLiteral("75")), QStringLiteral("z poprzedniej"));
}

TEST_F(ParametersTest, VatUeIsQuarterlyUpTo2009AndACorrectionNeedsItsStatement)
{
    db().exec(QStringLiteral("DELETE FROM OPCJE_SYSTEMOWE WHERE ID_OPCJE = 193 AND ID_FIRMY = ?"), {server::demo::kDemoFirm});
    db().exec(QStringLiteral("INSERT INTO OPCJE_SYSTEMOWE (ID_FIRMY, ID_LATA_OBROT, ID_OPCJE, NAZWA_WARTOSCI) VALUES (?, ?, 193, ?)"),
              {server::demo::kDemoFirm, server::demo::kDemoYear, QStringLiteral("miesięczna")});
    DeclarationParameters october(db(), kFamilyVatUe, periodOf(2009, 10));
    EXPECT_FALSE(october.monthly());
    EXPECT_EQ(october.periods().size(), 4);
    EXPECT_FALSE(october.monthlyEnabled());
    EXPECT_FALSE(october.proportionShown());
    DeclarationParameters january(db(), kFamilyVatUe, periodOf(2010, 1));
    EXPECT_TRUE(january.monthly());
    EXPECT_TRUE(january.monthlyEnabled());
    EXPECT_EQ(january.title(), QStringLiteral("Deklaracja VAT-UE"));

    january.setKind(QStringLiteral("VAT-UEK"));
    EXPECT_EQ(january.title(), QStringLiteral("Deklaracja VAT-UEK"));
    EXPECT_TRUE(january.correctionsEnabled());
    EXPECT_TRUE(january.corrections().isEmpty());
    dialogs().expectMessage(QStringLiteral("Korekta deklaracji VAT-UEK wymaga wskazania korygowanej deklaracji VAT-UE."));
    EXPECT_FALSE(january.execute());

    // The demonstration firm's statement of the first quarter of 2013 can be corrected.
    DeclarationParameters quarter(db(), kFamilyVatUe, quarterPeriod(2013, 1));
    quarter.setMonthly(false);
    quarter.setKind(QStringLiteral("VAT-UEK"));
    ASSERT_FALSE(quarter.corrections().isEmpty());
    EXPECT_TRUE(quarter.corrections().first().name.startsWith(QStringLiteral("VAT-UE nr:1 utworzona ")));
    // Corrected monthly, it was quarterly.
    quarter.setMonthly(true);
    ASSERT_FALSE(quarter.corrections().isEmpty());
    dialogs().expectMessage(QStringLiteral("Korygowana deklaracja VAT-UE została zapisana jako kwartalna za 1 kwartał 2013."));
    EXPECT_FALSE(quarter.execute());
}

// "Wykonaj" over March 2013 with a register row of type U that has no VAT
// group: the warning names its register and its document.
TEST_F(ParametersTest, ARowLeftOutOfTheReturnIsNamedByItsDocument)
{
    const qint64 document = db().insertReturningId(
        QStringLiteral("INSERT INTO NAG_DOK (ID_FIRMY, NR_DOK_ORG, DATA_DOK_ORG) VALUES (?, ?, ?) RETURNING ID_NAG_DOK"),
        {server::demo::kDemoFirm, QStringLiteral("FU/7/2013"), Date::fromYmd(2013, 3, 5)});
    db().exec(QStringLiteral("INSERT INTO VAT (ID_FIRMY, ID_NAG_DOK, ID_GRUPY, ID_STAWKI, TYP_REJESTRU, DATA_OKRESU, KW_NETTO, KW_PODATKU) "
                             "VALUES (?, ?, 0, 11, 'U', ?, 100, 23)"),
              {server::demo::kDemoFirm, document, periodOf(2013, 3)});
    DeclarationParameters parameters(db(), kFamilyVat7, periodOf(2013, 3));
    dialogs().expectMessage(QStringLiteral("W wybranym okresie istnieją zapisy VAT bez grupy podatkowej.")
                            + QStringLiteral(" Zapisy te zostaną pominięte w deklaracji."));
    ASSERT_TRUE(parameters.execute());
    EXPECT_EQ(dialogs().pendingCount(), 0);
    ASSERT_FALSE(dialogs().shown().isEmpty());
    EXPECT_TRUE(dialogs().shown().last().text().endsWith(QStringLiteral("|Rejestr U: FU/7/2013 z 05-03-2013; razem netto 100,00, VAT 23,00.")))
        << dialogs().shown().last().text().toStdString();
}

// The scripted dialogs, except that the database fails where a message with
// the text would be shown: a fault in the middle of the work that shows it.
class DatabaseFailsAt : public platform::ui::Dialogs {
public:
    explicit DatabaseFailsAt(QString text) : m_text(std::move(text)) { setInstance(this); }
    ~DatabaseFailsAt() override { setInstance(&dialogs()); }
    int message(const platform::ui::MessageRequest &request) override
    {
        if (request.text.contains(m_text))
            throw platform::sql::SqlError(QStringLiteral("server closed the connection unexpectedly"));
        return dialogs().message(request);
    }
    QString file(const platform::ui::FileRequest &request) override { return dialogs().file(request); }

private:
    QString m_text;
};

// With a stored July 2013 VAT-7 (13) in hand, every new return the
// parameters window refuses (or the user cancels, or the database stops half
// way) leaves it whole: its template, kind, id, period, boxes and proportion,
// the statement rows and the taxpayer block.
TEST_F(ParametersTest, ARefusedNewReturnLeavesTheReturnInHandWhole)
{
    // Nothing in the register of the first quarter of 2013 for its VAT-UE to correct.
    db().exec(QStringLiteral("DELETE FROM VAT WHERE ID_FIRMY = ? AND TYP_REJESTRU IN ('D', 'N', 'S') AND DATA_OKRESU BETWEEN ? AND ?"),
              {server::demo::kDemoFirm, periodOf(2013, 1) - 31, quarterPeriod(2013, 1) + 31});
    // Forms of 2014 the program does not know.
    for (const auto &[id, family, name] :
         {std::tuple{18, "VAT-7", "VAT-7(14), VAT-7K(8), VAT-7D(5)"}, std::tuple{43, "VAT-UE", "VAT-UE(3), VAT-UEK(3)"}})
        db().exec(QStringLiteral("INSERT INTO DEKLARACJE_WZORZEC (ID_DEKLARACJE_WZORZEC, TYP, DATA_OD, NAZWA) VALUES (?, ?, ?, ?)"),
                  {id, QString::fromLatin1(family), Date::fromYmd(2014, 1, 1), QString::fromLatin1(name)});
    const int july = periodOf(2013, 7);
    {
        DeclarationParameters parameters(db(), kFamilyVat7, july);
        parameters.setProportion(37);
        ASSERT_TRUE(parameters.execute());
    }
    returnInHand().setText(QStringLiteral("70"), QStringLiteral("1"));
    ASSERT_TRUE(ZAPISZ_VAT7_17(july, kKindVat7).saved());
    const ReturnInHand before = returnInHand();
    ASSERT_NE(before.GLO_ID_DEKLARACJE_NAG, 0);
    ASSERT_EQ(before.GLO_PROPORCJA_NALICZONEGO, 37);
    kesta4::euStatementRows().clear();
    const kesta4::TaxpayerBlock taxpayerBefore = kesta4::taxpayer();
    // A July row without a group: the computation stops to say so, after the new return is begun.
    const QString groupless = QStringLiteral("W wybranym okresie istnieją zapisy VAT bez grupy podatkowej.");
    db().exec(QStringLiteral("INSERT INTO VAT (ID_FIRMY, ID_GRUPY, ID_STAWKI, TYP_REJESTRU, DATA_OKRESU, KW_NETTO, KW_PODATKU) "
                             "VALUES (?, 0, 11, 'U', ?, 100, 23)"),
              {server::demo::kDemoFirm, july});

    const struct {
        const char *family;
        int period;
        std::function<void(ParametersWindow &)> choose;
        const char *refusal; // empty: "Anuluj"
        const QString *failsAt = nullptr; // the database fails at this message of the computation
    } cases[] = {
        {"VAT-7", july,
         [](ParametersWindow &w) {
             w.kindButton(kKindVat7D)->click();
             w.yearBox()->setValue(2008);
             w.periodList()->setCurrentRow(0);
             w.proportionBox()->setValue(20);
         },
         "Deklaracja VAT-7D nie jest dostępna dla wybranego okresu."},
        {"VAT-7", july, [](ParametersWindow &w) { w.yearBox()->setValue(1993); }, "Brak wzorca deklaracji."},
        {"VAT-7", july, [](ParametersWindow &w) { w.periodList()->setCurrentRow(2); }, ""},
        {"VAT-UE", quarterPeriod(2013, 1),
         [](ParametersWindow &w) {
             w.kindButton(kKindVatUek)->click();
             w.monthlyBox()->setChecked(true);
         },
         "Korygowana deklaracja VAT-UE została zapisana jako kwartalna za 1 kwartał 2013."},
        {"VAT-UE", quarterPeriod(2013, 1),
         [](ParametersWindow &w) {
             w.monthlyBox()->setChecked(false);
             w.kindButton(kKindVatUek)->click();
         },
         "Brak danych do deklaracji VAT-UEK. Nie nastąpiły zmiany we wskazanym okresie w stosunku do wybranej deklaracji VAT-UE."},
        {"VAT-UE", periodOf(2010, 1), [](ParametersWindow &w) { w.kindButton(kKindVatUek)->click(); },
         "Korekta deklaracji VAT-UEK wymaga wskazania korygowanej deklaracji VAT-UE."},
        {"VAT-7", july, [](ParametersWindow &w) { w.yearBox()->setValue(2014); },
         "Ta wersja programu nie obsługuje wzorca deklaracji nr 18 (VAT-7(14), VAT-7K(8), VAT-7D(5)). Deklaracji nie utworzono."},
        {"VAT-UE", quarterPeriod(2013, 1), [](ParametersWindow &w) { w.yearBox()->setValue(2014); },
         "Ta wersja programu nie obsługuje wzorca deklaracji nr 43 (VAT-UE(3), VAT-UEK(3)). Deklaracji nie utworzono."},
        {"VAT-7", july, [](ParametersWindow &) {},
         "Nie udało się obliczyć deklaracji; nowej deklaracji nie utworzono.|server closed the connection unexpectedly", &groupless},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(*c.refusal ? c.refusal : "Anuluj");
        std::optional<DatabaseFailsAt> failing;
        if (c.failsAt)
            failing.emplace(*c.failsAt);
        DeclarationParameters logic(db(), QString::fromLatin1(c.family), c.period);
        ParametersWindow window(logic, kesta4::windowServices());
        window.show();
        c.choose(window);
        if (*c.refusal) {
            dialogs().expectMessage(QString::fromUtf8(c.refusal));
            window.saveClicked();
            EXPECT_TRUE(window.isVisible());
        } else {
            window.cancelClicked();
        }
        EXPECT_EQ(window.result(), 0);
        window.close();
        EXPECT_EQ(dialogs().pendingCount(), 0);

        const ReturnInHand &hand = returnInHand();
        EXPECT_EQ(hand.GLO_ID_DEKLARACJE_WZORZEC, 17);
        EXPECT_EQ(hand.GLO_ID_DEKLARACJE_NAG, before.GLO_ID_DEKLARACJE_NAG);
        EXPECT_EQ(hand.kind, kKindVat7);
        EXPECT_EQ(hand.period, july);
        EXPECT_EQ(hand.GLO_PROPORCJA_NALICZONEGO, 37);
        EXPECT_TRUE(hand.holdsSameAs(before));
        EXPECT_EQ(hand.text(QStringLiteral("4")), before.text(QStringLiteral("4")));
        const kesta4::EuStatementRows &rows = kesta4::euStatementRows();
        EXPECT_TRUE(rows.GWDT.isEmpty() && rows.GWNT.isEmpty() && rows.GWSU.isEmpty() && rows.GWDTB.isEmpty() && rows.GWNTB.isEmpty()
                    && rows.GWSUB.isEmpty() && rows.GWDTK.isEmpty() && rows.GWNTK.isEmpty() && rows.GWSUK.isEmpty());
        EXPECT_TRUE(kesta4::taxpayer() == taxpayerBefore);
    }
}

// ---------------------------------------------------------------------------
// Templates 1, 11 and 12: the older forms.

class OlderFormsTest : public EntryWindowTest {
protected:
    int urzadFirmy()
    {
        return db().scalar(QStringLiteral("SELECT MIN(ID_URZEDY_FIRMY) FROM URZEDY_FIRMY WHERE ID_FIRMY = ?"),
                           {server::demo::kDemoFirm})
            .toInt();
    }
    void addSales(int period, int group, int rate, const char *net, const char *tax = "0")
    {
        db().exec(QStringLiteral("INSERT INTO VAT (ID_FIRMY, ID_GRUPY, ID_STAWKI, TYP_REJESTRU, DATA_OKRESU, KW_NETTO, KW_PODATKU) "
                                 "VALUES (?, ?, ?, 'S', ?, ?, ?)"),
                  {server::demo::kDemoFirm, group, rate, period, QString::fromLatin1(net), QString::fromLatin1(tax)});
    }
    const int may2001 = periodOf(2001, 5);
    const int may2003 = periodOf(2003, 5);
    const int may2002 = periodOf(2002, 5); // no register rows in the demonstration firm's 2002
};

// "Odśwież" of forms VAT-7(6) and VAT-7(7): the totals by each form's rows,
// box 57 by the sales coefficient (taxed 300 of 400 in the period: 0.75),
// box 58 by the return's own proportion, and the settlement.
TEST_F(OlderFormsTest, RefreshByTheFormsOwnArithmetic)
{
    // Only the register's months count in the coefficient, not the firm's opening figures.
    db().exec(QStringLiteral("DELETE FROM DEKLARACJE_POCZ WHERE ID_FIRMY = ?"), {server::demo::kDemoFirm});
    addSales(may2001, 1, 4, "100");
    addSales(may2001, 8, 1, "300");
    addSales(may2002, 1, 4, "100");
    addSales(may2002, 8, 1, "300");
    using Boxes = QList<std::pair<const char *, const char *>>;
    const Boxes purchases{{"39", "5"}, {"42", "10"}, {"44", "20"}, {"52", "40"}, {"48", "30"}, {"56", "10"}, {"65", "4"}};
    const struct {
        int templateId;
        int period;
        Boxes typed;
        Boxes expected;
    } cases[] = {
        // 20a, 34 and 35 count on form (6), not on form (7).
        {1, may2001, {{"19", "200"}, {"20", "300"}, {"20a", "50"}, {"22", "50"}, {"25", "330"}, {"34", "70"}, {"26", "220"},
                      {"35", "7"}, {"36", "3"}, {"61", "1"}},
         {{"37", "1000"}, {"38", "230"}, {"57", "45"}, {"58", "32"}, {"59", "92"}, {"60", "138"}, {"63", "137"}, {"64", "0"},
          {"66", "4"}, {"67", "4"}, {"68", "0"}}},
        {11, may2002, {{"19", "200"}, {"20", "300"}, {"20a", "50"}, {"22", "100"}, {"25", "400"}, {"34", "70"}, {"26", "220"},
                       {"35", "7"}, {"36", "3"}, {"61", "1"}},
         {{"37", "1000"}, {"38", "223"}, {"57", "45"}, {"58", "32"}, {"59", "92"}, {"60", "131"}, {"63", "130"}}},
        // Box 19 below 0: the whole of 48 and 56.
        {1, may2001, {{"19", "-10"}}, {{"58", "40"}}},
        // No sales at all: box 58 is 0.
        {1, may2001, {}, {{"37", "0"}, {"58", "0"}}},
        // Input above output: the excess, the refund of all of it.
        {1, may2001, {{"26", "10"}, {"39", "50"}}, {{"59", "105"}, {"60", "0"}, {"64", "95"}, {"66", "99"}, {"67", "99"}, {"68", "0"}}},
        // Output equal to input: neither excess.
        {1, may2001, {{"22", "100"}, {"26", "82"}, {"44", "0"}, {"52", "0"}, {"48", "0"}, {"56", "0"}, {"39", "72"}},
         {{"59", "82"}, {"60", "0"}, {"64", "0"}}},
        // Form (7) in a month without sales deducts nothing.
        {11, periodOf(2002, 7), {{"26", "500"}}, {{"59", "0"}, {"60", "500"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.templateId);
        returnInHand().startNew(c.templateId);
        for (const auto &[box, value] : purchases + c.typed)
            ASSERT_TRUE(returnInHand().setText(QString::fromLatin1(box), QString::fromLatin1(value))) << box;
        returnInHand().setText(QStringLiteral("4"), QStringLiteral("xx"));
        auto logic = entry(c.templateId, c.period);
        logic->refresh();
        for (const auto &[box, value] : c.expected)
            EXPECT_EQ(logic->hand().amount(QString::fromLatin1(box)).toString(2).toStdString(),
                      Decimal::parse(QString::fromLatin1(value)).value().toString(2).toStdString())
                << box;
        // The taxpayer block fills boxes 6 to 18 of these forms; box 4 stays.
        EXPECT_EQ(logic->hand().text(QStringLiteral("4")), QStringLiteral("xx"));
        EXPECT_EQ(logic->hand().text(QStringLiteral("7")), QString::number(kesta4::taxpayer().GLO_PODATNIK_RODZAJ));
        EXPECT_EQ(logic->hand().text(QStringLiteral("16")), kesta4::taxpayer().GLO_PODATNIK_MIEJSCOWOSC);
    }
}

TEST_F(OlderFormsTest, TypedRefundBoxesAreCappedAndTheRestCarried)
{
    returnInHand().startNew(1);
    returnInHand().setText(QStringLiteral("60"), QStringLiteral("100"));
    returnInHand().setText(QStringLiteral("66"), QStringLiteral("50"));
    returnInHand().setText(QStringLiteral("68"), QStringLiteral("50"));
    auto logic = entry(1, may2001);
    DeclarationEntryWindow window(*logic, kesta4::windowServices());
    const struct {
        const char *box, *typed;
        const char *expected, *carried;
    } cases[] = {
        {"61", "150", "100", "50"},
        {"61", "40", "40", "50"},
        {"67", "80", "50", "0"},
        {"67", "20", "20", "30"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const QString box = QString::fromLatin1(c.box);
        type(window.control(box), QString::fromLatin1(c.typed));
        ASSERT_TRUE(window.commit());
        EXPECT_EQ(logic->hand().amount(box), Decimal::parse(QString::fromLatin1(c.expected)).value());
        EXPECT_EQ(qobject_cast<QLineEdit *>(window.control(box))->text(), QString::fromLatin1(c.expected));
        EXPECT_EQ(qobject_cast<QLineEdit *>(window.control(QStringLiteral("68")))->text(), QString::fromLatin1(c.carried));
    }
}

// Forms VAT-7(6) and VAT-7(7) saved after boxes typed since "Odśwież": what
// is left to pay, refund or carry follows the typed boxes once the user
// agrees to the boxes the save names by each form's printed numbers, and a
// refund typed below the excess stays, the rest carried; one the excess no
// longer holds is cut to it.
TEST_F(OlderFormsTest, ASaveSettlesTheTypedBoxesAndKeepsATypedRefund)
{
    using Boxes = QList<std::pair<const char *, int>>;
    const struct {
        Boxes beforeRefresh;
        Boxes afterRefresh;
        Boxes stored;
        QStringList asked[2]; // the question's lines on forms (6) and (7), by the numbers each prints
    } cases[] = {
        {{{"26", 100}, {"39", 300}}, {{"67", 150}, {"65", 40}}, {{"64", 200}, {"66", 240}, {"67", 150}, {"68", 90}},
         {{"poz.66: 200 → 240", "poz.68: 50 → 90"}, {"poz.63: 200 → 240", "poz.65: 50 → 90"}}},
        {{{"26", 500}, {"39", 100}}, {{"61", 50}}, {{"60", 400}, {"61", 50}, {"63", 350}}, {{"poz.63: 400 → 350"}, {"poz.60: 400 → 350"}}},
        // The input tax typed lower after the refund: the excess falls to 100.
        {{{"26", 100}, {"39", 300}}, {{"67", 150}, {"59", 200}}, {{"64", 100}, {"66", 100}, {"67", 100}, {"68", 0}},
         {{"poz.64: 200 → 100", "poz.66: 200 → 100", "poz.67: 150 → 100", "poz.68: 50 → 0"},
          {"poz.61: 200 → 100", "poz.63: 200 → 100", "poz.64: 150 → 100", "poz.65: 50 → 0"}}},
    };
    for (const auto &[templateId, period] : {std::pair{1, may2001}, std::pair{11, may2002}}) {
        addSales(period, 1, 4, "100");
        for (const auto &c : cases) {
            SCOPED_TRACE(templateId);
            returnInHand().startNew(templateId);
            auto logic = entry(templateId, period);
            DeclarationEntryWindow window(*logic, kesta4::windowServices());
            for (const auto &[box, value] : c.beforeRefresh)
                type(window.control(QString::fromLatin1(box)), QString::number(value));
            window.refreshClicked();
            for (const auto &[box, value] : c.afterRefresh)
                type(window.control(QString::fromLatin1(box)), QString::number(value));
            dialogs().expectMessage(entrytest::kSettlementQuestion, 1);
            window.saveClicked();
            ASSERT_EQ(window.result(), QDialog::Accepted);
            ReturnInHand reread = logic->hand().emptied();
            ASSERT_TRUE(loadReturn(db(), reread, *layoutOfTemplate(templateId)).loaded);
            EXPECT_EQ(entrytest::listedChanges().join(QStringLiteral(" | ")).toStdString(),
                      c.asked[templateId == 1 ? 0 : 1].join(QStringLiteral(" | ")).toStdString());
            for (const auto &[box, value] : c.stored)
                EXPECT_EQ(reread.amount(QString::fromLatin1(box)), Decimal(value)) << box;
        }
    }
}

// A rate chosen in a list names its line and brings the sales of that rate in
// the group of box 25: the month of a VAT-7, the months of the quarter of a VAT-7K.
TEST_F(OlderFormsTest, ARateListBringsItsSales)
{
    const int june = periodOf(2003, 6);
    addSales(june, 5, 8, "1234.56", "61.73");
    addSales(periodOf(2003, 4), 5, 8, "100", "5");
    addSales(june, 7, 8, "999", "9");     // another group
    addSales(june, 5, 12, "555", "44");   // another rate
    addSales(periodOf(2003, 3), 5, 8, "7", "1"); // before the quarter
    const struct {
        const char *kind;
        const char *net, *tax, *shown;
    } cases[] = {
        {"VAT-7", "1234.56", "61.73", "1 235"},
        {"VAT-7K", "1334.56", "66.73", "1 335"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        returnInHand().startNew(11);
        kesta4::declarations::fillRateLists(db());
        returnInHand().GLO_STAWKI_Q1.current = 0;
        returnInHand().GLO_STAWKI_Q2.current = 1;
        auto logic = entry(11, june, QString::fromLatin1(c.kind));
        DeclarationEntryWindow window(*logic, kesta4::windowServices());
        auto *first = qobject_cast<QComboBox *>(window.control(QStringLiteral("24")));
        auto *second = qobject_cast<QComboBox *>(window.control(QStringLiteral("27")));
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->currentText(), QStringLiteral("3%"));
        EXPECT_EQ(second->currentText(), QStringLiteral("17%"));
        const int fivePercent = first->findText(QStringLiteral("5%"));
        ASSERT_GE(fivePercent, 0);
        window.rateChosen(QStringLiteral("24"), fivePercent);
        EXPECT_EQ(logic->hand().text(QStringLiteral("24")), QStringLiteral("5%"));
        EXPECT_EQ(logic->hand().GLO_STAWKI_Q1.currentEntry()->ID, 8);
        EXPECT_EQ(logic->hand().amount(QStringLiteral("25")), Decimal::parse(QString::fromLatin1(c.net)).value());
        EXPECT_EQ(logic->hand().amount(QStringLiteral("26")), Decimal::parse(QString::fromLatin1(c.tax)).value());
        // A rate without sales in the period: both amounts 0.
        logic->hand().setText(QStringLiteral("28"), QStringLiteral("10"));
        window.rateChosen(QStringLiteral("27"), second->findText(QStringLiteral("6%")));
        EXPECT_TRUE(logic->hand().amount(QStringLiteral("28")).isZero());
        EXPECT_TRUE(logic->hand().amount(QStringLiteral("29")).isZero());
        EXPECT_EQ(qobject_cast<QLineEdit *>(window.control(QStringLiteral("25")))->text(), QString::fromLatin1(c.shown));
    }
    // The sums cannot be read: the message, the amounts kept, the name taken.
    auto logic = entry(11, june);
    DeclarationEntryWindow window(*logic, kesta4::windowServices());
    logic->hand().setText(QStringLiteral("25"), QStringLiteral("12"));
    db().exec(QStringLiteral("ALTER TABLE VAT_GRUPY RENAME TO VAT_GRUPY_STARE"));
    dialogs().expectMessage(QStringLiteral("Błąd odczytu!"));
    window.rateChosen(QStringLiteral("24"), 1);
    EXPECT_EQ(logic->hand().text(QStringLiteral("24")), QStringLiteral("17%"));
    EXPECT_EQ(logic->hand().amount(QStringLiteral("25")), Decimal(12));
    db().exec(QStringLiteral("ALTER TABLE VAT_GRUPY_STARE RENAME TO VAT_GRUPY"));
}

// The office row gives box 6 as name, two blanks, street, postcode and town;
// the address picker offers the firm's addresses and copies them as stored.
TEST_F(OlderFormsTest, PickersReadTheOfficeRowAndTheFirmsAddress)
{
    const QString office = QStringLiteral("Urząd Skarbowy Warszawa-Śródmieście  ul. Lindleya 14 00-950 Warszawa");
    const int address = db().scalar(QStringLiteral("SELECT MIN(ID_ADRESY_FIRMY) FROM ADRESY_FIRMY WHERE ID_FIRMY = ?"),
                                    {server::demo::kDemoFirm})
                            .toInt();
    const struct {
        int templateId;
        const char *country, *province, *street;
    } cases[] = {
        {1, "9", "10", "13"},
        {11, "9", "10", "13"},
        {12, "10", "11", "14"},
        {13, nullptr, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.templateId);
        returnInHand().startNew(c.templateId);
        returnInHand().setText(QStringLiteral("6"), QStringLiteral("stary"));
        int chosen = 99999;
        pickers.office = [&] { return chosen; };
        pickers.firmAddress = [&] { return address; };
        auto logic = entry(c.templateId, may2003);
        EXPECT_FALSE(logic->pickOffice());
        EXPECT_EQ(logic->hand().text(QStringLiteral("6")), QStringLiteral("stary"));
        chosen = urzadFirmy();
        EXPECT_TRUE(logic->pickOffice());
        EXPECT_EQ(logic->hand().text(QStringLiteral("6")), office);
        if (!c.country)
            continue;
        EXPECT_TRUE(logic->pickAddress());
        EXPECT_EQ(logic->hand().text(QString::fromLatin1(c.country)), QStringLiteral("Polska"));
        EXPECT_EQ(logic->hand().text(QString::fromLatin1(c.province)), QStringLiteral("mazowieckie"));
        EXPECT_EQ(logic->hand().text(QString::fromLatin1(c.street)), QStringLiteral("Marszałkowska"));
    }
    // Templates 1, 11 and 12 go on to box 8 after the office.
    for (int templateId : {1, 12}) {
        SCOPED_TRACE(templateId);
        returnInHand().startNew(templateId);
        pickers.office = [] { return 0; };
        auto logic = entry(templateId, may2003);
        DeclarationEntryWindow window(*logic, kesta4::windowServices());
        window.show();
        QApplication::setActiveWindow(&window);
        window.officeButton()->setFocus();
        window.officeClicked();
        EXPECT_EQ(QApplication::focusWidget(), window.control(QStringLiteral("8")));
        dialogs().expectMessage(QStringLiteral("Czy chcesz zapisać deklarację?"), 2);
        window.cancelClicked();
    }
    // A failed read is told and changes nothing.
    returnInHand().startNew(12);
    pickers.office = [this] { return urzadFirmy(); };
    auto logic = entry(12, periodOf(2005, 5));
    db().exec(QStringLiteral("ALTER TABLE URZEDY RENAME TO URZEDY_STARE"));
    dialogs().expectMessage(QString());
    EXPECT_FALSE(logic->pickOffice());
    EXPECT_TRUE(logic->hand().text(QStringLiteral("6")).isEmpty());
    db().exec(QStringLiteral("ALTER TABLE URZEDY_STARE RENAME TO URZEDY"));
}

// The older windows ask before an unsaved return closes, as the later ones
// do; template 12's refresh leaves boxes 4 and 5 as they were; only 1 and 11
// have "Zapłaty".
TEST_F(OlderFormsTest, ClosingAsksAndTheButtonsFollowTheForm)
{
    for (int templateId : {1, 11, 12}) {
        SCOPED_TRACE(templateId);
        returnInHand().startNew(templateId);
        returnInHand().setText(QStringLiteral("4"), QStringLiteral("7"));
        returnInHand().setText(QStringLiteral("5"), QStringLiteral("1999"));
        const int before = storedCount();
        auto logic = entry(templateId, may2003);
        DeclarationEntryWindow window(*logic, kesta4::windowServices());
        EXPECT_EQ(window.button(QStringLiteral("Zapłaty")) != nullptr, templateId != 12);
        if (QPushButton *payments = window.button(QStringLiteral("Zapłaty"))) {
            // The refund payment sum opens over the window, the typed box taken first.
            type(window.control(QStringLiteral("65")), QStringLiteral("12"));
            QString opened;
            QTimer::singleShot(0, [&opened] {
                if (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                    opened = modal->windowTitle();
                    modal->reject();
                }
            });
            payments->click();
            EXPECT_EQ(opened, QStringLiteral("Wyliczanie sumy zapłat"));
            EXPECT_EQ(logic->hand().amount(QStringLiteral("65")), Decimal(12));
        }
        EXPECT_TRUE(window.annexButton(QStringLiteral("VAT-ZZ")) == nullptr);
        window.refreshClicked();
        EXPECT_EQ(logic->hand().text(QStringLiteral("4")).trimmed(), QStringLiteral("7"));
        EXPECT_EQ(logic->hand().text(QStringLiteral("5")), QStringLiteral("1999"));
        EXPECT_FALSE(logic->saved());
        dialogs().expectMessage(QStringLiteral("Czy chcesz zapisać deklarację?"), 2);
        window.cancelClicked();
        EXPECT_EQ(window.result(), QDialog::Rejected);
        EXPECT_EQ(storedCount(), before);
    }
}

TEST_F(OlderFormsTest, TheQuarterlyFormOfTemplate11)
{
    returnInHand().startNew(11);
    auto logic = entry(11, periodOf(2003, 6), kKindVat7K);
    DeclarationEntryWindow window(*logic, kesta4::windowServices());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Deklaracja VAT-7K"));
    EXPECT_EQ(logic->symbol(), kKindVat7K);
    bool quarterCaption = false;
    for (const QLabel *label : window.findChildren<QLabel *>())
        quarterCaption = quarterCaption || label->text() == QStringLiteral("4. Kwartał");
    EXPECT_TRUE(quarterCaption);
    // Form (7) shows no row 7 of form (6).
    EXPECT_EQ(window.control(QStringLiteral("34")), nullptr);
    EXPECT_NE(entry(1, may2001)->box(QStringLiteral("34")), nullptr);
}

// A maximise asks first: 1 lays the window out again and 2 drops the request, both keeping its size.
TEST_F(EntryWindowTest, MaximiseAsksFirst)
{
    returnInHand().startNew(13);
    for (int answer : {0, 1, 2}) {
        SCOPED_TRACE(answer);
        auto logic = entry(13, periodOf(2008, 5), kKindVat7, true);
        DeclarationEntryWindow window(*logic, kesta4::windowServices());
        int asked = 0;
        window.setMaximiseQuestion([&] {
            ++asked;
            return answer;
        });
        window.show();
        window.showMaximized();
        QApplication::processEvents();
        // A taken request may come back from the platform once more; it is asked again.
        EXPECT_GE(asked, 1);
        if (answer == 0) {
            EXPECT_EQ(asked, 1);
        }
        EXPECT_EQ(window.isMaximized(), answer == 0);
        window.cancelClicked();
    }
}

} // namespace
