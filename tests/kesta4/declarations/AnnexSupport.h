#pragma once

#include "product/morlen/DeclarationPrintParameters.h"

#include <QApplication>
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

} // namespace annextest
