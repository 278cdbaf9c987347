#include "Fixtures.h"
#include "ScriptedDialogs.h"

#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("ZQ-Telvo-Tests"));
    QApplication::setApplicationName(QStringLiteral("zq-telvo-tests"));
    platform::ui::Dialogs::setInstance(&testsupport::dialogs());
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    testsupport::cleanupDatabases();
    platform::ui::Dialogs::setInstance(nullptr);
    return result;
}
