/*
 * Decides where the settings file and the user guide live. DirectoryIsWritable and
 * RunsFromInstallTree supply the facts, and ChooseSettingsFile makes the choice from them without
 * touching the disk. SettingsFileFor feeds it this process's working directory, program folder and
 * per-user configuration folder. UserGuideFolder looks for index.html first in the installed data
 * folder and then in the source-tree guide.
 */
#include "app/InstallPlaces.h"

#include "app/Product.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

const char* const SettingsBelowBase = "Configuration/config.xml";
const char* const SettingsInUserFolder = "config.xml";

QString InstalledDataFolder(const QString& programDirectory)
{
    // The result is PROGRAM/../share/<data folder> with the ".." left unresolved, so /usr/bin
    // gives /usr/bin/../share/<data folder>; isDir and exists still follow it.
    return QDir(programDirectory)
        .absoluteFilePath(QStringLiteral("../share/") + QString::fromLatin1(Product::DataFolder));
}

}  // namespace

bool DirectoryIsWritable(const QString& directory)
{
    // QTemporaryFile replaces the XXXXXX tail with unique characters, so probes do not collide. A
    // directory that does not exist also makes open fail, which gives false.
    QTemporaryFile probe(QDir(directory).filePath(QStringLiteral(".ridarovi-write-test-XXXXXX")));
    return probe.open();  // removed again as it goes out of scope
}

bool RunsFromInstallTree(const QString& programDirectory)
{
    return QFileInfo(programDirectory).fileName() == QLatin1String("bin") &&
           QFileInfo(InstalledDataFolder(programDirectory)).isDir();
}

QString ChooseSettingsFile(const QString& baseDirectory, bool baseWritable, bool installed,
                           const QString& userConfigFolder)
{
    // For example, a writable /home/u/build that is not installed gives
    // /home/u/build/Configuration/config.xml. An installed program goes to the user folder's
    // config.xml even when its working directory is writable.
    if (baseWritable && !installed)
        return QDir(baseDirectory).filePath(QString::fromLatin1(SettingsBelowBase));
    return QDir(userConfigFolder).filePath(QString::fromLatin1(SettingsInUserFolder));
}

QString SettingsFileFor(const QString& baseDirectory)
{
    const QString userFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    const QString file = ChooseSettingsFile(baseDirectory, DirectoryIsWritable(baseDirectory),
                                            RunsFromInstallTree(QCoreApplication::applicationDirPath()), userFolder);
    // Only the per-user folder is created here; the prefix test tells whether that branch was
    // taken.
    if (file.startsWith(userFolder))
        QDir().mkpath(userFolder);
    return file;
}

QString UserGuideFolder()
{
    const QString installed =
        QDir(InstalledDataFolder(QCoreApplication::applicationDirPath())).filePath(QStringLiteral("guide"));
    // The installed guide is tried first. The compile-time source path lets a program run from its
    // build folder still find a guide.
    for (const QString& folder : {installed, QStringLiteral(RIDAROVI_GUIDE_SOURCE_DIR)}) {
        if (QFileInfo::exists(QDir(folder).filePath(QStringLiteral("index.html"))))
            return QDir(folder).absolutePath();
    }
    return {};
}
