#pragma once

#include "product/morlen/DeclarationPrintParameters.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

namespace testsupport {

// Accepts the declaration print-parameters dialog with the settings when it opens.
inline void acceptPrintParameters(const morlen::DeclarationPrintSettings &settings)
{
    QTimer::singleShot(0, [settings] {
        auto *window = qobject_cast<morlen::DeclarationPrintParametersWindow *>(QApplication::activeModalWidget());
        ASSERT_TRUE(window);
        window->setValues(settings);
        window->accept();
    });
}

} // namespace testsupport
