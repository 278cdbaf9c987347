#pragma once

#include "support/Fixtures.h"
#include "support/PrintGlobals.h"
#include "support/ScratchFiles.h"

#include "kesta4/declarations/VatZdRowEditor.h"
#include "kesta4/vat7/ReturnInHand.h"
#include "product/morlen/DeclarationPrintParameters.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace annextest {

// Answers the print-parameters dialog when it opens: to a PDF file, or declined.
inline void answerPrintParameters(bool print)
{
    QTimer::singleShot(0, [print] {
        auto *window = qobject_cast<morlen::DeclarationPrintParametersWindow *>(QApplication::activeModalWidget());
        ASSERT_TRUE(window);
        if (!print) {
            window->close();
            return;
        }
        window->setValues({1, 0, 0, true, false, 1});
        window->accept();
    });
}

// Answers the VAT-ZD row editor when it opens: a debtor's row the e-declaration takes, saved.
inline void answerVatZdRowEditor()
{
    QTimer::singleShot(0, [] {
        auto *editor = qobject_cast<kesta4::declarations::VatZdRowEditor *>(QApplication::activeModalWidget());
        ASSERT_TRUE(editor);
        editor->nameEntry()->setText(QStringLiteral("Dłużnik Handel Sp. z o.o."));
        editor->nipEntry()->setText(QStringLiteral("526-000-12-46"));
        editor->documentEntry()->setText(QStringLiteral("FV/10/2012"));
        editor->dateEntry()->setText(QStringLiteral("01-10-2012"));
        editor->dueEntry()->setText(QStringLiteral("31-10-2012"));
        editor->baseEntry()->setText(QStringLiteral("1000,00"));
        editor->taxEntry()->setText(QStringLiteral("230,00"));
        editor->saveClicked();
    });
}

// The demonstration firm signed in, an empty return in hand, the print settings put back after.
class AnnexTest : public testsupport::DbTest, protected testsupport::ScratchFiles {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
        globals = std::make_unique<testsupport::PrintGlobals>();
        kesta4::vat7::returnInHand().clearValues();
    }
    void TearDown() override
    {
        globals.reset();
        kesta4::vat7::returnInHand().clearValues();
        DbTest::TearDown();
    }

    std::unique_ptr<testsupport::PrintGlobals> globals;
};

} // namespace annextest
