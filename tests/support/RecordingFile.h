// Reading back a recording of live values from a simulated drive, for the
// recording window's and the command line's tests alike.
#pragma once

#include <gtest/gtest.h>
#include <QFile>
#include <QString>
#include <QStringList>

// The file's lines; the last one must end in a line break.
inline QStringList RecordingFileLines(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    EXPECT_EQ(lines.takeLast(), QString());
    return lines;
}

// Every row has a field per column, a time after the previous row's, and the
// simulated drive's values: firmware 1.23, "Ready", and the Encoder Errors
// the test set to 77.
inline void ExpectRowsOfSimulatedDrive(const QStringList& header, const QStringList& rows)
{
    const int status = static_cast<int>(header.indexOf(QStringLiteral("Drive Status")));
    const int errors = static_cast<int>(header.indexOf(QStringLiteral("Encoder Errors")));
    ASSERT_GT(status, 0);
    ASSERT_GT(errors, 0);
    double previous = -1.0;
    for (const QString& row : rows) {
        const QStringList fields = row.split(QLatin1Char(','));
        ASSERT_EQ(fields.size(), header.size()) << row.toStdString();
        const double time = fields[0].toDouble();
        EXPECT_GT(time, previous) << row.toStdString();
        previous = time;
        EXPECT_EQ(fields[1], QStringLiteral("1.23"));
        EXPECT_EQ(fields[status], QStringLiteral("Ready"));
        EXPECT_EQ(fields[errors], QStringLiteral("77"));
    }
}
