#include "kesta4/vat7/EntryTestSupport.h"

#include "support/PdfText.h"
#include "support/ScriptedDialogs.h"

#include "kesta4/common/Exports.h"
#include "kesta4/common/LibraryFrame.h"
#include "kesta4/declarations/AnnexWindow.h"
#include "kesta4/vat7/DeclarationStorage.h"
#include "kesta4/vat7/FormTemplates.h"
#include "kesta4/vat7/ParametersWindow.h"
#include "kesta4/vat7d/AdvancePayments.h"
#include "kesta4/vat7d/Vat7dEntryWindows.h"
#include "product/vessa/Vessa.h"
#include "server/demo/Demo.h"

#include <QFile>
#include <QLineEdit>
#include <QButtonGroup>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

using namespace kesta4::vat7;
using kesta4::vat7d::AdvancePaymentsWindow;
using kesta4::vat7d::vat7dEntryTemplate;
using testsupport::dialogs;

namespace {

using Boxes = QList<std::pair<const char *, const char *>>;

class Vat7dEntryWindowTest : public entrytest::EntryTest {
protected:
    std::unique_ptr<DeclarationEntry> entry(int templateId, int period, bool stored = false)
    {
        return std::make_unique<DeclarationEntry>(vat7dEntryTemplate(templateId), returnInHand(), period, kKindVat7D, stored,
                                                  db(), pickers);
    }

    void storeAdvances(int quarter, const char *first, const char *second)
    {
        kesta4::vat7d::AdvancePayments advances(db(), server::demo::kDemoFirm);
        ASSERT_TRUE(advances.ensure(quarter));
        const std::optional<kesta4::vat7d::QuarterAdvances> read = advances.read(quarter);
        ASSERT_TRUE(read);
        ASSERT_TRUE(advances.write(quarter, *read,
                                   {Decimal::parse(QString::fromLatin1(first)).value(), Decimal::parse(QString::fromLatin1(second)).value()}));
    }

    static void expectBoxes(const ReturnInHand &hand, const Boxes &expected)
    {
        for (const auto &[box, value] : expected) {
            const QString field = QString::fromLatin1(box);
            if (*value == 0)
                EXPECT_TRUE(hand.text(field).trimmed().isEmpty()) << box << ": " << hand.text(field).toStdString();
            else
                EXPECT_EQ(hand.amount(field), Decimal::parse(QString::fromLatin1(value)).value()) << box;
        }
    }

    const int june2013 = quarterPeriod(2013, 2);
};

// "Odśwież" from the boxes as they stand, by each template's numbers: the
// advances of the quarter read again unrounded, what is left to pay or
// overpaid, the surplus with the cash-register refund, the refund of 16 and
// 17 the sum of its parts and never capped, the warnings of 14 and 15.
TEST_F(Vat7dEntryWindowTest, RefreshSettlesEachTemplate)
{
    const struct {
        const char *name;
        int templateId;
        const char *advances[2]; // April and May
        Boxes typed;
        Boxes expected;
        const char *warning;
    } cases[] = {
        {"tax due 1000, advances 600 and 300 credited: 100 to pay", 17, {"400", "200"},
         {{"26", "1000"}, {"60", "300"}, {"59", "1"}},
         {{"46", "1000"}, {"55", "0"}, {"58", "1000"}, {"59", "600"}, {"61", "100"}, {"62", "0"}, {"66", "0"}, {"71", "0"}}, nullptr},
        {"advances 900 and 300 credited: 200 overpaid", 17, {"900", "0"}, {{"26", "1000"}, {"60", "300"}},
         {{"58", "1000"}, {"59", "900"}, {"61", "0"}, {"62", "200"}}, nullptr},
        {"the refund is the sum of its parts, above the surplus too", 17, {"0", "0"},
         {{"26", "500"}, {"47", "600"}, {"65", "20"}, {"67", "5"}, {"68", "100"}, {"69", "200"}, {"70", "0"}},
         {{"58", "0"}, {"66", "120"}, {"67", "300"}, {"71", "-180"}}, nullptr},
        {"cash registers capped by the margin, abandoned tax floored", 17, {"0", "0"},
         {{"26", "100"}, {"47", "30"}, {"56", "90"}, {"57", "10"}}, {{"56", "70"}, {"57", "0"}, {"58", "0"}}, nullptr},
        {"no advance rows: 0", 16, {nullptr, nullptr}, {{"26", "100"}, {"59", "77"}}, {{"59", "0"}, {"61", "100"}}, nullptr},
        {"advances unrounded", 16, {"1000.15", "0.25"}, {{"26", "2000"}, {"68", "7"}},
         {{"59", "1000.40"}, {"61", "999.60"}, {"67", "7"}}, nullptr},
        {"parts above the refund: warned, kept", 15, {"0", "0"},
         {{"47", "1000"}, {"67", "400"}, {"68", "300"}, {"69", "200"}},
         {{"66", "1000"}, {"67", "400"}, {"71", "600"}}, "Suma kwot z poz.68, 69 i 70 jest większa od kwoty z poz.67."},
        {"parts equal to the refund: no warning", 15, {"0", "0"}, {{"47", "1000"}, {"67", "500"}, {"68", "300"}, {"69", "200"}},
         {{"67", "500"}, {"71", "500"}}, nullptr},
        {"template 14: surplus with the cash-register refund", 14, {"0", "0"}, {{"44", "1000"}, {"62", "300"}},
         {{"52", "1000"}, {"55", "0"}, {"63", "1300"}, {"68", "1300"}}, nullptr},
        {"template 14: advances as typed, not read again", 14, {"500", "500"},
         {{"25", "1000"}, {"44", "400"}, {"53", "50"}, {"56", "100"}, {"57", "20"}},
         {{"43", "1000"}, {"55", "550"}, {"56", "100"}, {"58", "430"}, {"59", "0"}}, nullptr},
        {"template 14: cash registers above the tax due leave no tax due", 14, {"0", "0"},
         {{"25", "1000"}, {"44", "400"}, {"53", "700"}, {"56", "100"}}, {{"55", "0"}, {"58", "0"}, {"59", "100"}}, nullptr},
        {"template 14: parts above the refund", 14, {"0", "0"}, {{"44", "300"}, {"64", "100"}, {"65", "60"}, {"67", "50"}},
         {{"63", "300"}, {"64", "100"}, {"68", "200"}}, "Suma kwot z poz.65,66 i 67 jest większa od kwoty z poz.64."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        db().exec(QStringLiteral("DELETE FROM DEKLARACJE_ZALICZKA"));
        if (c.advances[0])
            storeAdvances(june2013, c.advances[0], c.advances[1]);
        returnInHand().startNew(c.templateId);
        for (const auto &[box, value] : c.typed)
            ASSERT_TRUE(returnInHand().setText(QString::fromLatin1(box), QString::fromLatin1(value))) << box;
        auto logic = entry(c.templateId, june2013, true);
        if (c.warning)
            dialogs().expectMessage(QString::fromUtf8(c.warning));
        logic->refresh();
        expectBoxes(logic->hand(), c.expected);
        EXPECT_EQ(logic->hand().text(QStringLiteral("4")).trimmed(), QStringLiteral("02"));
        EXPECT_EQ(logic->hand().text(QStringLiteral("5")), QStringLiteral("2013"));
        EXPECT_FALSE(logic->saved());
    }
}

// The advances of a quarter that cannot be read: the driver's text, box 59 kept.
TEST_F(Vat7dEntryWindowTest, UnreadableAdvancesKeepTheirBox)
{
    returnInHand().startNew(17);
    returnInHand().setText(QStringLiteral("26"), QStringLiteral("1000"));
    returnInHand().setText(QStringLiteral("59"), QStringLiteral("250"));
    auto logic = entry(17, june2013, true);
    db().exec(QStringLiteral("DROP TABLE DEKLARACJE_ZALICZKA"));
    dialogs().expectMessage(QString());
    logic->refresh();
    EXPECT_FALSE(dialogs().shown().last().text().isEmpty());
    expectBoxes(logic->hand(), {{"59", "250"}, {"61", "750"}});
}

// The button beside the advances box opens the advances of the window's
// quarter and reads the two months back as the template keeps them; the
// saved flag is left alone. "Odśwież" then stores the sum as paid.
TEST_F(Vat7dEntryWindowTest, TheAdvancesButtonReadsTheQuarterBack)
{
    const struct {
        int templateId;
        const char *box, *shown;
        const char *kept; // what the box holds
    } cases[] = {
        {14, "56", "1 000", "1000.40"},
        {15, "59", "1 000", "1000.40"},
        {16, "59", "1 000", "1000"},
        {17, "59", "1 000", "1000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.templateId);
        db().exec(QStringLiteral("DELETE FROM DEKLARACJE_ZALICZKA"));
        returnInHand().startNew(c.templateId);
        auto logic = entry(c.templateId, june2013, true);
        DeclarationEntryWindow window(*logic, kesta4::windowServices());
        QPushButton *advances = window.boxButton(QString::fromLatin1(c.box));
        ASSERT_TRUE(advances);
        int shownQuarter = 0;
        QTimer::singleShot(0, [&shownQuarter] {
            auto *typing = qobject_cast<AdvancePaymentsWindow *>(QApplication::activeModalWidget());
            ASSERT_TRUE(typing);
            shownQuarter = typing->quarter();
            typing->entry(1)->setText(QStringLiteral("1000,15"));
            typing->entry(2)->setText(QStringLiteral("0,25"));
            EXPECT_TRUE(typing->closeWindow());
        });
        advances->click();
        EXPECT_EQ(shownQuarter, june2013);
        EXPECT_EQ(logic->hand().text(QString::fromLatin1(c.box)).trimmed(), QString::fromLatin1(c.kept));
        EXPECT_EQ(qobject_cast<QLineEdit *>(window.control(QString::fromLatin1(c.box)))->text(), QString::fromLatin1(c.shown));
        // The advances read into the box are an edit of the stored return.
        EXPECT_FALSE(logic->saved());
        if (c.templateId >= 15) {
            window.refreshClicked();
            EXPECT_EQ(logic->hand().text(QString::fromLatin1(c.box)), QStringLiteral("1000.40"));
        }
    }
}

// A stored return saved again straight after the advances window, without
// "Odśwież": the save names what is left to pay or overpaid as the new
// advances leave it, by each template's numbers, against what the window
// still shows, and stores it after "Tak". A save refused (the return locked
// meanwhile) leaves the boxes as they stood.
TEST_F(Vat7dEntryWindowTest, ASaveRightAfterTheAdvancesStoresWhatTheyLeaveToPay)
{
    const struct {
        int templateId;
        const char *taxBox, *advancesBox, *toPayBox;
        const char *first, *second; // typed in the advances window
        Boxes stored;
        QStringList named; // what the save's question names: the boxes the window still shows as before the advances
    } cases[] = {
        {14, "25", "56", "58", "400", "200", {{"55", "1000"}, {"56", "600"}, {"58", "400"}, {"59", "0"}}, {"poz.58: 1 000 → 400"}},
        {15, "26", "59", "61", "400,40", "200", {{"58", "1000"}, {"59", "600.40"}, {"61", "399.60"}, {"62", "0"}}, {"poz.61: 1 000 → 399,60"}},
        {16, "26", "59", "61", "700", "500", {{"58", "1000"}, {"59", "1200"}, {"61", "0"}, {"62", "200"}}, {"poz.61: 1 000 → 0", "poz.62: 0 → 200"}},
        {17, "26", "59", "61", "400", "200", {{"58", "1000"}, {"59", "600"}, {"61", "400"}, {"62", "0"}}, {"poz.61: 1 000 → 400"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.templateId);
        db().exec(QStringLiteral("DELETE FROM DEKLARACJE_ZALICZKA"));
        // Stored after "Odśwież" with the tax of a sale and no advances yet: all of it to pay.
        returnInHand().startNew(c.templateId, kKindVat7D);
        returnInHand().setText(QString::fromLatin1(c.taxBox), QStringLiteral("1000"));
        {
            auto first = entry(c.templateId, june2013);
            first->refresh();
            ASSERT_TRUE(first->save().saved());
            returnInHand() = first->hand();
        }
        const qint64 id = returnInHand().GLO_ID_DEKLARACJE_NAG;
        const QString toPay = QString::fromLatin1(c.toPayBox);
        ASSERT_EQ(returnInHand().amount(toPay), Decimal(1000));

        auto logic = entry(c.templateId, june2013, true);
        DeclarationEntryWindow window(*logic, kesta4::windowServices());
        QTimer::singleShot(0, [&c] {
            auto *typing = qobject_cast<AdvancePaymentsWindow *>(QApplication::activeModalWidget());
            ASSERT_TRUE(typing);
            typing->entry(1)->setText(QString::fromLatin1(c.first));
            typing->entry(2)->setText(QString::fromLatin1(c.second));
            EXPECT_TRUE(typing->closeWindow());
        });
        window.boxButton(QString::fromLatin1(c.advancesBox))->click();

        db().exec(QStringLiteral("UPDATE DEKLARACJE_NAG SET BLOKADA = 'JAN' WHERE ID_DEKLARACJE_NAG = ?"), {id});
        dialogs().expectMessage(entrytest::kSettlementQuestion, 1);
        dialogs().expectMessage(QStringLiteral("Deklaracja jest zablokowana."));
        window.saveClicked();
        EXPECT_EQ(window.result(), 0);
        EXPECT_EQ(logic->hand().amount(toPay), Decimal(1000));

        db().exec(QStringLiteral("UPDATE DEKLARACJE_NAG SET BLOKADA = NULL WHERE ID_DEKLARACJE_NAG = ?"), {id});
        dialogs().expectMessage(entrytest::kSettlementQuestion, 1);
        window.saveClicked();
        EXPECT_EQ(window.result(), QDialog::Accepted);
        EXPECT_EQ(entrytest::listedChanges().join(QStringLiteral(" | ")).toStdString(), c.named.join(QStringLiteral(" | ")).toStdString());
        ReturnInHand reread = logic->hand().emptied();
        ASSERT_TRUE(loadReturn(db(), reread, *layoutOfTemplate(c.templateId)).loaded);
        expectBoxes(reread, c.stored);
    }
}

// A VAT-7D typed over and saved: parts above the refund, which "Odśwież" of
// templates 14 and 15 warns of, are refused with that warning, naming every
// box the settlement would change and saying the window still shows what was
// typed; otherwise the save names every box it would store otherwise than
// shown and stores exactly that only after "Tak", "Nie" going back to the
// return as typed. Nothing refused or declined is stored.
TEST_F(Vat7dEntryWindowTest, ASaveThatWouldChangeABoxAsksOrIsRefused)
{
    const struct {
        int templateId;
        Boxes typed;
        const char *warning; // the refusal's; nullptr: the save asks
        QStringList lines;   // "poz.N: as shown → as it would be stored"
    } cases[] = {
        {14, {{"44", "1000"}, {"64", "400"}, {"65", "500"}}, "Suma kwot z poz.65,66 i 67 jest większa od kwoty z poz.64.",
         {"poz.52: 0 → 1 000", "poz.63: 0 → 1 000", "poz.68: 0 → 600"}},
        {15, {{"47", "1000"}, {"67", "400"}, {"68", "500"}}, "Suma kwot z poz.68, 69 i 70 jest większa od kwoty z poz.67.",
         {"poz.55: 0 → 1 000", "poz.66: 0 → 1 000", "poz.71: 0 → 600"}},
        // The refund of template 16 is the sum of its parts.
        {16, {{"47", "1000"}, {"67", "700"}}, nullptr, {"poz.55: 0 → 1 000", "poz.66: 0 → 1 000", "poz.67: 700 → 0", "poz.71: 0 → 1 000"}},
        // What is left to pay follows the tax due and the advances as typed.
        {17, {{"26", "1000"}, {"59", "600"}, {"61", "50"}}, nullptr, {"poz.46: 0 → 1 000", "poz.58: 0 → 1 000", "poz.61: 50 → 400"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.templateId);
        returnInHand().startNew(c.templateId, kKindVat7D);
        returnInHand().setText(QStringLiteral("4"), QStringLiteral("02"));
        returnInHand().setText(QStringLiteral("5"), QStringLiteral("2013"));
        auto logic = entry(c.templateId, june2013);
        DeclarationEntryWindow window(*logic, kesta4::windowServices());
        for (const auto &[box, value] : c.typed)
            type(window.control(QString::fromLatin1(box)), QString::fromLatin1(value));
        ASSERT_TRUE(window.commit());
        const ReturnInHand typed = logic->hand();
        const auto storedCount = [this] { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM DEKLARACJE_NAG")).toInt(); };
        const int before = storedCount();
        const auto asTyped = [&] {
            EXPECT_EQ(window.result(), 0);
            EXPECT_EQ(storedCount(), before);
            expectBoxes(logic->hand(), c.typed);
            EXPECT_TRUE(logic->hand().holdsSameAs(typed));
        };
        if (c.warning) {
            dialogs().expectMessage(QString::fromUtf8(c.warning));
            window.saveClicked();
            entrytest::expectLastMessage(platform::ui::MessageKind::Warning, platform::ui::kCaptionWarning,
                                         QString::fromUtf8(c.warning), {QStringLiteral("Okno nadal pokazuje kwoty wpisane, bez rozliczenia.")});
            EXPECT_EQ(entrytest::listedChanges().join(QStringLiteral(" | ")).toStdString(), c.lines.join(QStringLiteral(" | ")).toStdString());
            asTyped();
            continue;
        }
        entrytest::saveAnsweringNoThenYes(window, c.lines, asTyped);
        EXPECT_EQ(storedCount(), before + 1);
        ReturnInHand reread = logic->hand().emptied();
        ASSERT_TRUE(loadReturn(db(), reread, *layoutOfTemplate(c.templateId)).loaded);
        entrytest::expectStoredAsNamed(vat7dEntryTemplate(c.templateId), reread, typed, c.lines);
    }
}

// A new VAT-7D of each template from the parameters window: its window on
// three pages, typed over, refreshed, saved as a VAT-7D and read back as shown.
TEST_F(Vat7dEntryWindowTest, EachTemplateFromTheParametersWindowSavesAndReopens)
{
    const struct {
        int templateId;
        int year;
        const char *netBox, *netTotal, *surnameBox;
    } cases[] = {
        {14, 2009, "20", "42", "77"},
        {15, 2010, "20", "45", "81"},
        {16, 2011, "20", "45", "81"},
        {17, 2013, "20", "45", "83"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.templateId);
        const int period = quarterPeriod(c.year, 2);
        DeclarationParameters parameters(db(), kFamilyVat7, period);
        parameters.setKind(kKindVat7D);
        parameters.setYear(c.year);
        parameters.choosePeriod(1);
        ASSERT_EQ(parameters.chosenPeriod(), period);
        ASSERT_TRUE(parameters.execute());
        ASSERT_EQ(returnInHand().GLO_ID_DEKLARACJE_WZORZEC, c.templateId);
        EXPECT_EQ(parameters.window(), QStringLiteral("VAT_7D_%1").arg(c.templateId));
        EXPECT_EQ(parameters.windowArguments(), (QStringList{QString::number(period), QStringLiteral("0")}));
        EXPECT_EQ(returnInHand().text(QStringLiteral("4")), QStringLiteral("02"));

        const Decimal computedNet = returnInHand().amount(QString::fromLatin1(c.netTotal))
                                    - returnInHand().amount(QString::fromLatin1(c.netBox));
        auto logic = entry(c.templateId, period);
        DeclarationEntryWindow window(*logic, kesta4::windowServices());
        EXPECT_EQ(window.pages()->count(), 3);
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Deklaracja VAT-7D"));
        type(window.control(QString::fromLatin1(c.netBox)), QStringLiteral("12 345"));
        type(window.control(QString::fromLatin1(c.surnameBox)), QStringLiteral("Nowak"));
        window.refreshClicked();
        EXPECT_EQ(logic->hand().amount(QString::fromLatin1(c.netTotal)), computedNet + Decimal(12345));

        window.saveClicked();
        EXPECT_EQ(window.result(), QDialog::Accepted);
        const qint64 id = logic->hand().GLO_ID_DEKLARACJE_NAG;
        ASSERT_NE(id, 0);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT INFO_2 FROM DEKLARACJE_NAG WHERE ID_DEKLARACJE_NAG = ?"), {id}).toString(),
                  kKindVat7D);

        ReturnInHand reread = logic->hand().emptied();
        ASSERT_TRUE(loadReturn(db(), reread, *layoutOfTemplate(c.templateId)).loaded);
        for (const QString &field : fieldsOf(vat7dEntryTemplate(c.templateId)))
            EXPECT_EQ(reread.text(field).trimmed(), logic->hand().text(field).trimmed()) << field.toStdString();
        EXPECT_EQ(reread.text(QString::fromLatin1(c.surnameBox)), QStringLiteral("Nowak"));
    }
}

// The exported window opens on the library's return, computes it again on
// "Oblicz" and then asks before closing; the return stays in hand.
TEST_F(Vat7dEntryWindowTest, TheExportedWindowComputesAndAsksBeforeClosing)
{
    returnInHand().startNew(17, kKindVat7D);
    returnInHand().setText(QStringLiteral("83"), QStringLiteral("Kowalska"));
    storeAdvances(june2013, "10", "20");
    const platform::runtime::ExportedProcedure *window = kesta4::exports().find(QStringLiteral("VAT_7D_17"));
    ASSERT_TRUE(window);
    bool seen = false;
    QTimer::singleShot(0, [&seen] {
        auto *open = qobject_cast<DeclarationEntryWindow *>(QApplication::activeModalWidget());
        ASSERT_TRUE(open);
        seen = true;
        EXPECT_EQ(open->windowTitle(), QStringLiteral("Deklaracja VAT-7D"));
        EXPECT_TRUE(open->annexButton(QStringLiteral("VAT-ZD")));
        open->computeClicked();
        // The computation keeps a filled signer box and reads the advances.
        EXPECT_EQ(qobject_cast<QLineEdit *>(open->control(QStringLiteral("83")))->text(), QStringLiteral("Kowalska"));
        EXPECT_EQ(qobject_cast<QLineEdit *>(open->control(QStringLiteral("59")))->text(), QStringLiteral("30"));
        EXPECT_EQ(qobject_cast<QRadioButton *>(open->control(QStringLiteral("80")))->group()->checkedId(), 2);
        dialogs().expectMessage(QStringLiteral("Czy chcesz zapisać deklarację?"), 2);
        open->cancelClicked();
    });
    window->call({QString::number(june2013), QStringLiteral("1")});
    EXPECT_TRUE(seen);
    // "Nie" lets the computation go: the return in hand is the one the window opened.
    EXPECT_EQ(returnInHand().text(QStringLiteral("83")), QStringLiteral("Kowalska"));
    EXPECT_TRUE(returnInHand().amount(QStringLiteral("59")).isZero());
    EXPECT_TRUE(returnInHand().text(QStringLiteral("80")).isEmpty());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM DEKLARACJE_NAG WHERE INFO_2 = 'VAT-7D'")).toInt(), 0);
}

// A form whose quarter or year is empty belongs to no period: "Zapisz" says so
// and stores nothing; once "Odśwież" has named the period it saves.
TEST_F(Vat7dEntryWindowTest, AReturnWithoutItsPeriodIsNotSaved)
{
    const auto stored = [this] { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM DEKLARACJE_NAG WHERE INFO_2 = 'VAT-7D'")).toInt(); };
    for (const char *empty : {"4", "5"}) {
        SCOPED_TRACE(empty);
        returnInHand().startNew(17);
        auto logic = entry(17, june2013);
        logic->refresh();
        logic->hand().setText(QString::fromLatin1(empty), QString());
        dialogs().expectMessage(QStringLiteral("Deklaracja nie ma okresu: kwartał i rok (pola 4 i 5) są puste."));
        EXPECT_FALSE(logic->save().saved());
        EXPECT_EQ(stored(), 0);
    }
    returnInHand().startNew(17);
    auto logic = entry(17, june2013);
    logic->refresh();
    EXPECT_EQ(logic->hand().text(QStringLiteral("4")).trimmed(), QStringLiteral("02"));
    EXPECT_EQ(logic->hand().text(QStringLiteral("5")).trimmed(), QStringLiteral("2013"));
    EXPECT_TRUE(logic->save().saved());
    EXPECT_EQ(stored(), 1);
}

// The annex buttons follow their boxes by each template's numbers; VAT-ZD
// of template 17 gets the quarter and sets boxes 80 and 81.
TEST_F(Vat7dEntryWindowTest, AnnexButtonsFollowTheirBoxesAndVatZdTakesTheQuarter)
{
    const struct {
        int templateId;
        const char *refundBox, *speedBox;
        bool vatZd;
    } cases[] = {{14, "73", "74", false}, {15, "77", "78", false}, {16, "77", "78", false}, {17, "77", "78", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.templateId);
        returnInHand().startNew(c.templateId);
        auto logic = entry(c.templateId, june2013, true);
        DeclarationEntryWindow window(*logic, kesta4::windowServices());
        EXPECT_FALSE(window.annexButton(QStringLiteral("ORD-ZU"))->isEnabled());
        EXPECT_TRUE(window.annexButton(QStringLiteral("VAT-ZZ"))->isEnabled());
        EXPECT_TRUE(window.annexButton(QStringLiteral("VAT-ZT"))->isEnabled());
        EXPECT_EQ(window.annexButton(QStringLiteral("VAT-ZD")) != nullptr, c.vatZd);
        choose(window, "7", 2);
        choose(window, c.refundBox, 2);
        choose(window, c.speedBox, 2);
        EXPECT_TRUE(window.annexButton(QStringLiteral("ORD-ZU"))->isEnabled());
        EXPECT_FALSE(window.annexButton(QStringLiteral("VAT-ZZ"))->isEnabled());
        EXPECT_FALSE(window.annexButton(QStringLiteral("VAT-ZT"))->isEnabled());
        // Choices made are edits: the stored return asks before it closes.
        EXPECT_FALSE(logic->saved());
    }

    returnInHand().startNew(17);
    returnInHand().setText(QStringLiteral("4"), QStringLiteral("02"));
    returnInHand().setText(QStringLiteral("5"), QStringLiteral("2013"));
    auto logic = entry(17, june2013, true);
    DeclarationEntryWindow window(*logic, kesta4::windowServices());
    AnnexButton annex = vat7dEntryTemplate(17).annexes.last();
    ASSERT_EQ(annex.caption, QStringLiteral("VAT-ZD"));
    for (int rows : {2, 0}) {
        annex.open = [rows](const EntryCall &call) {
            EXPECT_EQ(call.kind, kKindVat7D);
            EXPECT_EQ(returnInHand().annex(kAnnexZD, 5), QStringLiteral("02"));
            EXPECT_TRUE(returnInHand().annex(kAnnexZD, 4).isEmpty());
            returnInHand().GVZDQ.clear();
            for (int r = 1; r <= rows; ++r)
                returnInHand().GVZDQ.append(VatZdEntry{r, QStringLiteral("Dłużnik")});
            returnInHand().setAnnex(kAnnexZD, 7, QStringLiteral("01"));
        };
        window.annexClicked(annex);
        EXPECT_EQ(logic->hand().text(QStringLiteral("80")), rows ? QStringLiteral("1") : QStringLiteral("2"));
        EXPECT_EQ(logic->hand().text(QStringLiteral("81")), rows ? QStringLiteral("01") : QString());
        EXPECT_EQ(window.annexButton(QStringLiteral("VAT-ZD"))->isEnabled(), rows > 0);
        EXPECT_FALSE(logic->saved());
    }
}

// The refund windows read the refund boxes of a VAT-7D, not a VAT-7's; on 16
// and 17 typing a refund part sets the refund to the sum of the parts.
TEST_F(Vat7dEntryWindowTest, RefundAnnexesReadTheQuarterlyBoxes)
{
    const struct {
        int templateId;
        const char *refund, *monthlyRefund, *part;
        const char *summed; // the refund after typing 40 into the part; null: as it was
    } cases[] = {
        {14, "64", "58", "65", nullptr},
        {15, "67", "61", "68", nullptr},
        {16, "67", "61", "68", "40"},
        {17, "67", "61", "68", "40"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.templateId);
        returnInHand().startNew(c.templateId, kKindVat7D);
        returnInHand().setText(QString::fromLatin1(c.refund), QStringLiteral("500"));
        returnInHand().setText(QString::fromLatin1(c.monthlyRefund), QStringLiteral("100"));
        auto logic = entry(c.templateId, june2013, true);
        DeclarationEntryWindow window(*logic, kesta4::windowServices());
        bool opened = false;
        QTimer::singleShot(0, [&opened] {
            auto *annex = qobject_cast<kesta4::declarations::AnnexWindow *>(QApplication::activeModalWidget());
            ASSERT_TRUE(annex);
            opened = true;
            annex->closeButton()->click();
        });
        window.annexButton(QStringLiteral("VAT-ZZ"))->click();
        EXPECT_TRUE(opened);
        EXPECT_EQ(Decimal::fromText(logic->hand().annex(kAnnexZZ, 9)), Decimal(500));

        type(window.control(QString::fromLatin1(c.part)), QStringLiteral("40"));
        EXPECT_TRUE(window.commit());
        EXPECT_EQ(logic->hand().amount(QString::fromLatin1(c.refund)), Decimal(c.summed ? 40 : 500));
    }
}

// The print asks its parameters and prints a copy of what the window shows
// on the VAT-7D form of the template.
TEST_F(Vat7dEntryWindowTest, PrintIsOfTheWindowsReturn)
{
    for (int templateId : {14, 17}) {
        SCOPED_TRACE(templateId);
        returnInHand().startNew(templateId);
        auto logic = entry(templateId, june2013, true);
        DeclarationEntryWindow window(*logic, kesta4::windowServices());
        type(window.control(QStringLiteral("20")), QStringLiteral("7 654 321"));
        const QString file = path(QStringLiteral("vat-7d-%1.pdf").arg(templateId));
        annextest::answerPrintParameters(true);
        dialogs().expectFile(file);
        window.printClicked();
        const auto pages = testsupport::readPdf(file);
        ASSERT_EQ(pages.size(), 3);
        QString text;
        for (const auto &page : pages)
            text += page.text();
        EXPECT_TRUE(text.contains(QStringLiteral("VAT-7D")));
        EXPECT_TRUE(QString(text).remove(QLatin1Char(' ')).contains(QStringLiteral("7654321"))) << text.toStdString();
        EXPECT_TRUE(returnInHand().text(QStringLiteral("20")).isEmpty());
    }
}

} // namespace
