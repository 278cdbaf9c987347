#include "Fixtures.h"
#include "ScriptedDialogs.h"

#include "platform/sql/ProgramObjects.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Appends each skipped test, with its reason, to the file ZQ_TEST_SKIPS names,
// for the test command's summary: CTest counts a skipped test as passed.
// Shards append at once, each line in one write.
class SkipLog : public ::testing::EmptyTestEventListener {
public:
    explicit SkipLog(QString path) : m_path(std::move(path)) {}

    void OnTestPartResult(const ::testing::TestPartResult &result) override
    {
        if (result.skipped() && m_reason.empty())
            m_reason = result.message();
    }
    void OnTestEnd(const ::testing::TestInfo &test) override
    {
        if (test.result()->Skipped()) {
            std::string reason = m_reason.substr(0, m_reason.find('\n'));
            QByteArray line = QByteArray(test.test_suite_name()) + '.' + test.name() + ": "
                + QByteArray::fromStdString(reason.empty() ? std::string("(no reason given)") : reason) + '\n';
            QFile file(m_path);
            if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
                file.write(line);
        }
        m_reason.clear();
    }

private:
    QString m_path;
    std::string m_reason;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("ZQ-Telvo-Tests"));
    QApplication::setApplicationName(QStringLiteral("zq-telvo-tests"));
    platform::ui::Dialogs::setInstance(&testsupport::dialogs());
    // The tables tests make by hand for a stored text to work on stand for
    // the program's own; any other table made by hand stays none of them.
    platform::sql::ProgramObjects objects = platform::sql::programObjects();
    objects.isProgramRelation = [program = objects.isProgramRelation](const QString &name) {
        return name.startsWith(QLatin1String("ZQ_TEST_")) || name.startsWith(QLatin1String("ZQ_T_")) || (program && program(name));
    };
    platform::sql::setProgramObjects(std::move(objects));
    ::testing::InitGoogleTest(&argc, argv);
    if (const QString skips = qEnvironmentVariable("ZQ_TEST_SKIPS"); !skips.isEmpty())
        ::testing::UnitTest::GetInstance()->listeners().Append(new SkipLog(skips));
    const int result = RUN_ALL_TESTS();
    testsupport::cleanupDatabases();
    platform::ui::Dialogs::setInstance(nullptr);
    return result;
}
