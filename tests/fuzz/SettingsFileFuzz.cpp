/*
 * Writes each fuzz input as the settings file Configuration/config.xml in a temporary directory
 * that lasts for the whole process, then loads it through TAppSettings and checks that every
 * monitor window still gets a non-empty steps-per-unit text. It then stores a new value for
 * monitor 1, writes the document into memory as indented XML, parses that back and checks that
 * each monitor's entry comes back holding either the stored value or the text shown before.
 */
#include "app/AppSettings.h"
#include "tests/fuzz/FuzzTargets.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

void FuzzSettingsFile(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir base;
    QDir(base.path()).mkpath(QStringLiteral("Configuration"));
    const QString path = QDir(base.path()).filePath(QStringLiteral("Configuration/config.xml"));
    // Removes any ".broken" file beside the settings file, so each input starts from the same
    // folder contents.
    QFile::remove(path + QStringLiteral(".broken"));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }

    TAppSettings settings(base.path());
    settings.Load();
    // Whatever the file held, every monitor finds a steps-per-unit entry.
    QString shown[TAppSettings::MonitorWindowCount];
    for (int n = 0; n < TAppSettings::MonitorWindowCount; ++n) {
        shown[n] = settings.MonitorStepsText(n);
        FUZZ_CHECK(!shown[n].isEmpty());
    }
    FUZZ_CHECK(settings.StoreMonitorSteps(1, 2500.25));

    // What is written at exit reads back with the same entries.
    QBuffer written;
    written.open(QIODevice::WriteOnly);
    FUZZ_CHECK(WriteIndentedXml(written, settings.Document()));
    QDomDocument reread;
    FUZZ_CHECK(reread.setContent(written.data()));
    for (int n = 0; n < TAppSettings::MonitorWindowCount; ++n) {
        const QDomElement steps = FindMonitorStepsElement(reread.documentElement(), n);
        FUZZ_CHECK(!steps.isNull());
        FUZZ_CHECK(steps.text() == (n == 1 ? QStringLiteral("2500.25") : settings.MonitorStepsText(n)));
    }
}
