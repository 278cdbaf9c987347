#include "platform/runtime/OutsidePrograms.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::runtime::OutsidePrograms;

class OutsideProgramsTest : public ::testing::Test {
protected:
    void SetUp() override { OutsidePrograms::setFolder(m_folder.path()); }
    void TearDown() override { OutsidePrograms::setFolder({}); }

    // A program that writes each argument on a line of its own and ends with 3.
    void install(const QString &name)
    {
        QFile file(m_folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"%1\"\nexit 3\n")
                       .arg(m_folder.filePath(QStringLiteral("argumenty.txt")))
                       .toUtf8());
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }
    QStringList received()
    {
        QFile file(m_folder.filePath(QStringLiteral("argumenty.txt")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir m_folder;
};

TEST_F(OutsideProgramsTest, AProgramThatIsNotInstalledIsReportedAndNothingRuns)
{
    const auto result = OutsidePrograms::run(QStringLiteral("xml_lusor.exe"), {QStringLiteral("a")});
    EXPECT_EQ(result.status, OutsidePrograms::Status::NotInstalled);
    EXPECT_TRUE(result.message.contains(QStringLiteral("xml_lusor.exe"))) << result.message.toStdString();
    EXPECT_TRUE(result.message.contains(m_folder.path())) << result.message.toStdString();
    // A name never reaches outside the folder.
    install(QStringLiteral("wyjscie"));
    EXPECT_EQ(OutsidePrograms::locate(QStringLiteral("../gdzie/indziej/wyjscie")), m_folder.filePath(QStringLiteral("wyjscie")));
    EXPECT_TRUE(OutsidePrograms::locate(QStringLiteral("/bin/sh")).isEmpty());
}

TEST_F(OutsideProgramsTest, ArgumentsReachTheProgramAsTheyAreAndItIsWaitedFor)
{
    install(QStringLiteral("xml_lusor")); // the Linux build of xml_lusor.exe
    const QStringList arguments{QString(), QStringLiteral("baza firmy.sqlite"), QStringLiteral("ADM"), QStringLiteral("1"),
                                QStringLiteral("2"), QStringLiteral("7; rm -rf $HOME `id`")};
    const auto result = OutsidePrograms::run(QStringLiteral("xml_lusor.exe"), arguments);
    ASSERT_EQ(result.status, OutsidePrograms::Status::Finished) << result.message.toStdString();
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(received(), arguments.mid(1)) << "the empty server name is an empty argument";
}
