// Reading back a recording of live values from a simulated drive, for the
// recording window's and the command line's tests alike.
#pragma once

#include <gtest/gtest.h>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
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

// What Python's csv module and pandas.read_csv(path, comment='#') make of the
// file, as support/read_recording.py reports it.
inline QJsonObject LoadWithPythonReaders(const QString& path)
{
    QProcess python;
    python.start(QStringLiteral(RIDAROVI_PYTHON3), {QStringLiteral(RIDAROVI_RECORDING_READERS), path});
    const bool finished = python.waitForFinished(60000);
    EXPECT_TRUE(finished && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0)
        << python.readAllStandardError().constData();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// Both readers load the file as it is: the header as written, `rows` rows of
// a field each per column, times that never go back, and a number in every
// column that has a unit. (Two polls of a drive without wire timing may fall
// within one millisecond; on the wire a poll takes several.)
inline void ExpectPythonReadersLoad(const QString& path, const QStringList& header, qsizetype rows)
{
    const QJsonObject seen = LoadWithPythonReaders(path);
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen[QStringLiteral("csv_header")].toVariant().toStringList(), header);
    EXPECT_EQ(seen[QStringLiteral("pandas_columns")].toVariant().toStringList(), header);
    EXPECT_EQ(seen[QStringLiteral("csv_rows")].toInteger(), rows);
    EXPECT_EQ(seen[QStringLiteral("pandas_rows")].toInteger(), rows);
    EXPECT_EQ(seen[QStringLiteral("csv_row_widths")].toArray(), QJsonArray{static_cast<qint64>(header.size())});
    double previous = -1.0;
    for (const QJsonValue time : seen[QStringLiteral("pandas_time_s")].toArray()) {
        EXPECT_GE(time.toDouble(), previous);
        previous = time.toDouble();
    }
    const QStringList numeric = seen[QStringLiteral("pandas_numeric_columns")].toVariant().toStringList();
    EXPECT_TRUE(numeric.contains(QStringLiteral("time_s")));
    for (const QString& column : header) {
        if (column.contains(QLatin1String(" ["))) {
            EXPECT_TRUE(numeric.contains(column)) << column.toStdString() << " is read as text";
        }
    }
}
