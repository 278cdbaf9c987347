/*
 * Covers saving a printout as PDF and the window that asks for a declaration's print parameters.
 * The PDF tests print a small report, queue the file dialog and messages, and then look at the
 * return value and the file on disk. The parameter tests first check settings on their own and
 * then drive the real modal window from a timer. Both halves work through the vessa globals, which
 * select the PDF mode and receive the accepted settings.
 */
#include "support/Fixtures.h"
#include "support/PdfText.h"
#include "support/PrintGlobals.h"
#include "support/ScratchFiles.h"
#include "support/ScriptedDialogs.h"

#include "product/kesta1/PdfAndSend.h"
#include "product/morlen/DeclarationPrintParameters.h"

#include <QApplication>
#include <QFileInfo>
#include <QSpinBox>
#include <QTimer>

using morlen::DeclarationPrintSettings;
using testsupport::dialogs;

namespace {

// Prints one band holding one line of text and closes the page before the pages are taken. The
// same text is later looked for in the saved PDF.
QList<platform::report::Page> onePage()
{
    using namespace platform::report;
    ReportLayout layout;
    layout.detail = QRectF(500, 500, 7000, 10000);
    Band band{QStringLiteral("STRONA1"), 500};
    band.controls = {text(0, 0, 3000, QStringLiteral("Próbna strona"))};
    layout.bands = {band};
    Report report(layout);
    report.print(QStringLiteral("STRONA1"));
    report.endPage();
    return report.pages();
}

} // namespace

class PdfAndSendTest : public testsupport::ZqTest, protected testsupport::ScratchFiles {
protected:
    testsupport::PrintGlobals globals;
};

TEST_F(PdfAndSendTest, SavesUnderTheChosenNameOrSaysWhyNot)
{
    vessa::GGG_EMAILPDFSAVEAS = 1;
    // The chosen name has no extension; the file is then found as wydruk.pdf, so the suffix is
    // added on saving.
    dialogs().expectFile(path(QStringLiteral("wydruk")));
    EXPECT_TRUE(kesta1::MAKEPDFANDSEND(onePage(), QStringLiteral("Prn/VAT:7")));
    EXPECT_EQ(testsupport::readPdf(path(QStringLiteral("wydruk.pdf"))).value(0).text(), QStringLiteral("Próbna strona"));
    // The name proposed in the dialog comes from the title: "Prn/VAT:7" has its slash and colon
    // turned into underscores, since neither can stand in a file name on every platform.
    EXPECT_TRUE(dialogs().shown().last().file.path.endsWith(QStringLiteral("Prn_VAT_7.pdf")));

    dialogs().expectFile(QString()); // the user cancels the file dialog
    EXPECT_FALSE(kesta1::MAKEPDFANDSEND(onePage()));

    // The folder "brak" is not created here, so writing fails after the dialog was answered: the
    // user gets a message and the call returns false.
    const QString blocked = path(QStringLiteral("brak/wydruk.pdf"));
    dialogs().expectFile(blocked);
    dialogs().expectMessage(QStringLiteral("Nie można zapisać pliku"));
    EXPECT_FALSE(kesta1::MAKEPDFANDSEND(onePage()));
    EXPECT_FALSE(QFileInfo::exists(blocked));

    // Mailing is not available: the user is told, and the file is saved.
    vessa::GGG_EMAILPDFSAVEAS = 2;
    // The message is queued before the file dialog, in the order the user meets them.
    dialogs().expectMessage(QStringLiteral("pocztą elektroniczną nie jest dostępne"));
    dialogs().expectFile(path(QStringLiteral("poczta.pdf")));
    EXPECT_TRUE(kesta1::MAKEPDFANDSEND(onePage()));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("poczta.pdf"))));
}

class DeclarationPrintParametersTest : public testsupport::ZqTest {
protected:
    testsupport::PrintGlobals globals;
};

TEST_F(DeclarationPrintParametersTest, SettingsThatCannotBeUsedNameTheirField)
{
    struct Case {
        DeclarationPrintSettings settings;
        const char *field; // empty: usable
    } cases[] = {
        {{1, 10, 10, true, false, 0}, ""},
        {{99, 0, 100, false, true, 0}, ""},
        {{0, 10, 10, true, false, 0}, "copies"},
        {{100, 10, 10, true, false, 0}, "copies"},
        {{1, -1, 10, true, false, 0}, "xpos"},
        {{1, 10, 101, true, false, 0}, "ypos"},
        {{1, 10, 10, false, false, 1}, "pdf"},
        {{1, 10, 10, true, false, 3}, "pdf"},
    };
    // The rows probe the edges: 1 and 99 copies pass while 0 and 100 do not, and positions run
    // from 0 to 100 inclusive. PDF mode 1 is refused with both flags off, and mode 3 even with the
    // first flag on. Usable settings must leave both the problem text and the field name empty.
    for (const Case &c : cases) {
        QString field;
        const QString problem = c.settings.check(&field);
        EXPECT_EQ(problem.isEmpty(), QByteArray(c.field).isEmpty()) << c.field;
        EXPECT_EQ(field, QString::fromLatin1(c.field));
    }
}

TEST_F(DeclarationPrintParametersTest, AcceptingStoresTheSettingsAndAnswersOne)
{
    vessa::DEKLARACJE_XPOS = 10;
    // PARAM_PRN_DEKLAR blocks until its window closes, so the steps are scheduled before the call
    // and run inside the window's own event loop.
    QTimer::singleShot(0, [] {
        auto *window = qobject_cast<morlen::DeclarationPrintParametersWindow *>(QApplication::activeModalWidget());
        ASSERT_TRUE(window);
        // The window opens with the value that was put in the global above.
        EXPECT_EQ(window->values().xpos, 10);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Parametry wydruku deklaracji VAT-7"));
        EXPECT_GE(window->width(), platform::ui::titleWidth(window->windowTitle())) << "the title is shown whole";
        DeclarationPrintSettings wanted{0, 12, 8, true, true, 1};
        window->setValues(wanted);
        // Queued before accept(), which raises the message while it is still running.
        dialogs().expectMessage(QStringLiteral("Liczba kopii"));
        window->accept(); // refused: no copies
        EXPECT_TRUE(window->isVisible());
        // With copies corrected from 0 to 3 the second accept() closes the window, and the blocked
        // call returns 1.
        wanted.copies = 3;
        window->setValues(wanted);
        window->accept();
    });
    EXPECT_EQ(morlen::PARAM_PRN_DEKLAR(QStringLiteral("VAT-7")), 1);
    EXPECT_EQ(vessa::GGG_NUMCOPY, 3);
    EXPECT_EQ(vessa::DEKLARACJE_XPOS, 12);
    EXPECT_EQ(vessa::DEKLARACJE_YPOS, 8);
    EXPECT_EQ(vessa::DEKLARACJE_NADRUK, 1);
    EXPECT_EQ(vessa::GGG_EMAILPDFSAVEAS, 1);

    QTimer::singleShot(0, [] {
        auto *window = qobject_cast<morlen::DeclarationPrintParametersWindow *>(QApplication::activeModalWidget());
        ASSERT_TRUE(window);
        // The spin box is found by its object name, the same word check() reports for that field.
        window->findChild<QSpinBox *>(QStringLiteral("copies"))->setValue(7);
        window->reject();
    });
    EXPECT_EQ(morlen::PARAM_PRN_DEKLAR(QStringLiteral("VAT-ZT")), 2);
    // The 7 typed before rejecting is dropped: the call answers 2 and the global keeps the 3
    // accepted earlier.
    EXPECT_EQ(vessa::GGG_NUMCOPY, 3);
}
