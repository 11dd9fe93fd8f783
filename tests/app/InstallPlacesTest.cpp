// Where the settings file goes: below the working directory for a start from
// a build folder or a chosen directory, in the user's configuration folder
// for an installed program or a working directory that cannot be written.
#include "app/InstallPlaces.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

namespace {

TEST(InstallPlacesTest, SettingsFileByWritabilityAndInstallation)
{
    const QString base = QStringLiteral("/work/bench");
    const QString user = QStringLiteral("/home/eng/.config/RIDArovi Manager");
    struct Case {
        bool writable;
        bool installed;
        QString file;
    } const cases[] = {
        {true, false, base + QStringLiteral("/Configuration/config.xml")},
        {false, false, user + QStringLiteral("/config.xml")},
        {true, true, user + QStringLiteral("/config.xml")},
        {false, true, user + QStringLiteral("/config.xml")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseSettingsFile(base, c.writable, c.installed, user), c.file)
            << "writable " << c.writable << ", installed " << c.installed;
}

TEST(InstallPlacesTest, WritabilityIsFoundByCreatingAFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_TRUE(DirectoryIsWritable(dir.path()));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << "the probe file stays behind";
    // Not writable for anyone, root included.
    EXPECT_FALSE(DirectoryIsWritable(QStringLiteral("/proc")));
    EXPECT_FALSE(DirectoryIsWritable(dir.filePath(QStringLiteral("missing"))));
}

TEST(InstallPlacesTest, InstallTreeIsBinBesideTheProgramsData)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    QDir tree(prefix.path());
    ASSERT_TRUE(tree.mkpath(QStringLiteral("bin")));
    ASSERT_TRUE(tree.mkpath(QStringLiteral("app")));
    EXPECT_FALSE(RunsFromInstallTree(tree.filePath(QStringLiteral("bin"))));  // no data beside it

    ASSERT_TRUE(tree.mkpath(QStringLiteral("share/ridarovi-manager")));
    EXPECT_TRUE(RunsFromInstallTree(tree.filePath(QStringLiteral("bin"))));
    EXPECT_FALSE(RunsFromInstallTree(tree.filePath(QStringLiteral("app"))));  // a build folder
}

}  // namespace
