// The live values file without a drive: its format in every locale, the
// interval rule, the link-lost line and write errors.
#include "comm/RegisterImage.h"
#include "params/LiveRecording.h"
#include "tests/support/RecordingFile.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>
#include <string>

namespace {

class LiveRecordingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        image.InitRegisterImage();
        metadata.toolVersion = QStringLiteral("1.0.0");
        metadata.firmwareVersion = QStringLiteral("1.23");
        metadata.port = QStringLiteral("1 (/dev/pts/7)");
        // The start time has a +1 h offset and 250 ms, so the start_time line must keep both the
        // milliseconds and the offset.
        metadata.startTime = QDateTime(QDate(2026, 12, 13), QTime(14, 25, 31, 250), Qt::OffsetFromUTC, 3600);
    }

    QString FilePath() const { return dir.filePath(QStringLiteral("live.csv")); }

    QStringList Lines() const
    {
        QFile file(FilePath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        // The split leaves an empty last piece only if the file ends in a newline. Anything else
        // means the last line was cut off.
        EXPECT_EQ(lines.takeLast(), QString()) << "the last line is whole";
        return lines;
    }

    QStringList DataRows() const
    {
        QStringList rows;
        for (const QString& line : Lines()) {
            // Comment lines, including a link-lost marker, and the header are skipped, leaving
            // only data rows.
            if (!line.startsWith(QLatin1Char('#')) && !line.startsWith(QLatin1String("time_s")))
                rows << line;
        }
        return rows;
    }

    // Polls every `stepMs` for `durationMs`; the rows' times.
    std::vector<std::int64_t> RecordPolls(int intervalMs, int stepMs, int durationMs)
    {
        // The interval goes into the metadata before Start, so it is fixed for the whole file.
        metadata.intervalMs = intervalMs;
        EXPECT_TRUE(recording.Start(FilePath(), metadata));
        // With a step of 11 and a duration of 2000, polls fall at 0, 11, …, 1991, which makes 182
        // polls.
        for (int t = 0; t < durationMs; t += stepMs)
            EXPECT_TRUE(recording.TakePollAt(image, t));
        recording.Stop();
        std::vector<std::int64_t> times;
        for (const QString& row : DataRows())
            times.push_back(static_cast<std::int64_t>(std::llround(row.section(QLatin1Char(','), 0, 0).toDouble() * 1000)));
        return times;
    }

    // QTemporaryDir deletes the folder and the file when each test ends.
    QTemporaryDir dir;
    TRegisterImage image;
    RecordingMetadata metadata;
    TLiveRecording recording;
};

TEST_F(LiveRecordingTest, FileStartsWithMetadataAndAHeaderOfTheMonitorRegisters)
{
    ASSERT_TRUE(recording.Start(FilePath(), metadata));
    ASSERT_TRUE(recording.TakePollAt(image, 0));
    recording.Stop();
    const QStringList lines = Lines();
    // Five metadata lines, the header and one data row make seven lines.
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], QStringLiteral("# tool_version: 1.0.0"));
    EXPECT_EQ(lines[1], QStringLiteral("# firmware_version: 1.23"));
    EXPECT_EQ(lines[2], QStringLiteral("# port: 1 (/dev/pts/7)"));
    EXPECT_EQ(lines[3], QStringLiteral("# start_time: 2026-12-13T14:25:31.250+01:00"));
    EXPECT_EQ(lines[4], QStringLiteral("# interval: Every poll"));
    // A UTC start time is written as .000+00:00, not with a Z suffix.
    metadata.startTime = QDateTime(QDate(2026, 12, 13), QTime(14, 25, 31), Qt::UTC);
    EXPECT_TRUE(RecordingMetadataLines(metadata).contains("# start_time: 2026-12-13T14:25:31.000+00:00\n"));

    const QStringList header = lines[5].split(QLatin1Char(','));
    // The header holds time_s plus 40 monitor columns, running from Firmware Version to Encoder
    // Errors.
    ASSERT_EQ(header.size(), 41);
    EXPECT_EQ(header[0], QStringLiteral("time_s"));
    EXPECT_EQ(header[1], QStringLiteral("Firmware Version"));
    EXPECT_EQ(header[2], QStringLiteral("Drive Status"));
    EXPECT_TRUE(header.contains(QStringLiteral("Encoder Position [pulses]")));
    EXPECT_TRUE(header.contains(QStringLiteral("DC Bus Voltage [V]")));
    EXPECT_EQ(header[40], QStringLiteral("Encoder Errors"));
    // After Stop, Bytes equals the file's size on disk.
    EXPECT_EQ(recording.Bytes(), QFile(FilePath()).size());
}

TEST_F(LiveRecordingTest, RowsUseADecimalPointUnderACommaLocale)
{
    // Both the Qt and C locales are saved so they can be restored before the checks, leaving later
    // tests unaffected.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const std::string previousC = std::setlocale(LC_ALL, nullptr);
    // Present where the locale is installed (scripts/install-deps makes it);
    // Qt's own default is changed in any case.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr) {
        char number[16];
        std::snprintf(number, sizeof number, "%.2f", 48.25);
        EXPECT_STREQ(number, "48,25") << "the C library formats with a decimal comma now";
    }

    // Values go straight into the register image instead of coming from a drive. Each register
    // uses the field of its type: RValue, IValue or UValue.
    image.RegisterImage[1038].RValue = 48.25;     // DC Bus Voltage [V]
    image.RegisterImage[1011].IValue = -1234567;  // Encoder Position
    image.RegisterImage[1001].UValue = 101;       // Drive Status: running
    image.RegisterImage[1000].UValue = 0x123;     // Firmware Version 1.23
    // With the version cleared, the recording takes it from register 1000. Both the row and the
    // metadata line then read 1.23.
    metadata.firmwareVersion.clear();             // taken from the poll
    ASSERT_TRUE(recording.Start(FilePath(), metadata));
    // A time of 1234567 ms must appear as 1234.567, with a point even under the German locale.
    ASSERT_TRUE(recording.TakePollAt(image, 1234567));
    recording.Stop();

    std::setlocale(LC_ALL, previousC.c_str());
    QLocale::setDefault(previous);

    const QStringList rows = DataRows();
    ASSERT_EQ(rows.size(), 1);
    const QStringList fields = rows[0].split(QLatin1Char(','));
    ASSERT_EQ(fields.size(), 41) << rows[0].toStdString();
    EXPECT_EQ(fields[0], QStringLiteral("1234.567"));
    const QStringList header = Lines()[5].split(QLatin1Char(','));
    EXPECT_EQ(fields[header.indexOf(QStringLiteral("DC Bus Voltage [V]"))], QStringLiteral("48.25"));
    EXPECT_EQ(fields[header.indexOf(QStringLiteral("Encoder Position [pulses]"))], QStringLiteral("-1234567"));
    // Drive Status is written as text, with 101 becoming Running, matching StatusLine.
    EXPECT_EQ(fields[header.indexOf(QStringLiteral("Drive Status"))], QStringLiteral("Running"));
    EXPECT_EQ(fields[header.indexOf(QStringLiteral("Firmware Version"))], QStringLiteral("1.23"));
    EXPECT_EQ(Lines()[1], QStringLiteral("# firmware_version: 1.23"));
    // The file must also load in the Python readers with this header and one row.
    ExpectPythonReadersLoad(FilePath(), header, 1);
}

TEST_F(LiveRecordingTest, IntervalKeepsTheFirstPollAtOrAfterEachTick)
{
    // Polls every 11 ms for 2 s, about the link's rate.
    struct Case {
        int intervalMs;
        std::size_t rows;
    };
    // 0 and 10 ms, both at or below the 11 ms step, keep all 182 polls. 100 ms keeps 20, one per
    // tick from 0 to 1900. 1000 ms keeps 2: the polls at 0 and 1001.
    for (const Case& c : {Case{0, 182}, Case{10, 182}, Case{100, 20}, Case{1000, 2}}) {
        const std::vector<std::int64_t> times = RecordPolls(c.intervalMs, 11, 2000);
        ASSERT_EQ(times.size(), c.rows) << c.intervalMs;
        for (std::size_t i = 1; i < times.size(); ++i) {
            EXPECT_GT(times[i], times[i - 1]);
            if (c.intervalMs == 0)
                continue;
            // A tick lies between the poll before the row's and the row's own.
            EXPECT_GT(times[i] / c.intervalMs, (times[i] - 11) / c.intervalMs) << c.intervalMs << " " << times[i];
        }
    }
}

TEST_F(LiveRecordingTest, LinkLossIsWrittenOnceAndTheRecordingGoesOn)
{
    ASSERT_TRUE(recording.Start(FilePath(), metadata));
    ASSERT_TRUE(recording.TakePollAt(image, 0));
    // The second mark still returns true but writes nothing. The result is one marker line between
    // the two rows, for nine lines in all.
    ASSERT_TRUE(recording.MarkLinkLost());
    ASSERT_TRUE(recording.MarkLinkLost());
    EXPECT_TRUE(recording.IsRecording());
    ASSERT_TRUE(recording.TakePollAt(image, 5000));
    recording.Stop();

    const QStringList lines = Lines();
    ASSERT_EQ(lines.size(), 9);
    EXPECT_TRUE(lines[6].startsWith(QLatin1String("0.000,")));
    EXPECT_TRUE(lines[7].startsWith(QLatin1String("# link lost at "))) << lines[7].toStdString();
    EXPECT_TRUE(lines[8].startsWith(QLatin1String("5.000,")));
    // The marker line is not counted as a row.
    EXPECT_EQ(recording.Rows(), 2);
}

TEST_F(LiveRecordingTest, RowsReachTheDiskWhileTheRecordingGoesOn)
{
    // A crash must not take more than a moment of data with it.
    ASSERT_TRUE(recording.Start(FilePath(), metadata));
    ASSERT_TRUE(recording.TakePollAt(image, 0));
    ASSERT_TRUE(recording.TakePollAt(image, 11));
    // The counts follow the file: what they say is on disk.
    EXPECT_TRUE(WaitUntil(
        [&] { return DataRows().size() == 2 && recording.Rows() == 2 && recording.Bytes() == QFileInfo(FilePath()).size(); },
        2000));
    EXPECT_TRUE(recording.IsRecording());
}

TEST_F(LiveRecordingTest, WriteErrorStopsTheRecordingWithAMessageNamingTheFile)
{
    // A folder that cannot hold the file: refused at the start.
    EXPECT_FALSE(recording.Start(dir.filePath(QStringLiteral("missing/live.csv")), metadata));
    EXPECT_FALSE(recording.IsRecording());
    EXPECT_TRUE(recording.TakeError().contains(QLatin1String("missing/live.csv")));

    // A full disk: the first write fails, told at the next check.
    TLiveRecording full;
    // /dev/full opens normally but every write to it fails with "No space left on device".
    ASSERT_TRUE(full.Start(QStringLiteral("/dev/full"), metadata));
    EXPECT_TRUE(full.TakePollAt(image, 0));
    // TakePollAt still succeeds because the failed write is found later. CheckWriter is polled
    // until it reports the failure.
    EXPECT_TRUE(WaitUntil([&] { return !full.CheckWriter(); }));
    EXPECT_FALSE(full.IsRecording());
    // Rows stays 0 because nothing reached the disk.
    EXPECT_EQ(full.Rows(), 0) << "a row counts once it is on disk";
    const QString fullMessage = full.TakeError();
    EXPECT_TRUE(fullMessage.contains(QLatin1String("/dev/full"))) << fullMessage.toStdString();
    EXPECT_TRUE(fullMessage.contains(QLatin1String("No space left on device"))) << fullMessage.toStdString();
    // TakeError empties the message, so a second call returns nothing.
    EXPECT_TRUE(full.TakeError().isEmpty()) << "told once";

    // A file removed while it records: noticed at the next write.
    ASSERT_TRUE(recording.Start(FilePath(), metadata));
    ASSERT_TRUE(recording.TakePollAt(image, 0));
    ASSERT_TRUE(QFile::remove(FilePath()));
    std::int64_t t = 0;
    // Each call moves the time on by 11 ms, and TakePollAt returns false on the call that finds
    // the file removed.
    EXPECT_TRUE(WaitUntil([&] { return !recording.TakePollAt(image, t += 11); }));
    EXPECT_FALSE(recording.IsRecording());
    const QString removedMessage = recording.TakeError();
    EXPECT_TRUE(removedMessage.contains(FilePath())) << removedMessage.toStdString();
    EXPECT_TRUE(removedMessage.contains(QLatin1String("removed"))) << removedMessage.toStdString();
}

TEST_F(LiveRecordingTest, FieldsWithSeparatorsAreQuotedAndTimesHaveMilliseconds)
{
    // A field holding a comma or a quote is wrapped in quotes, with inner quotes doubled. The time
    // field is written without quotes.
    EXPECT_EQ(RecordingDataRow(0, {QStringLiteral("1,5"), QStringLiteral("say \"hi\"")}),
              QByteArray("0.000,\"1,5\",\"say \"\"hi\"\"\"\n"));
    // Milliseconds become seconds with three decimals, so 1 gives 0.001 and 61001 gives 61.001.
    EXPECT_EQ(RecordingTimeText(1), QByteArray("0.001"));
    EXPECT_EQ(RecordingTimeText(61001), QByteArray("61.001"));
    // Elapsed time is hh:mm:ss with milliseconds dropped, so 999 ms is lost. Hours do not wrap at
    // 24, so 25 hours reads 25:00:00.
    EXPECT_EQ(RecordingElapsedText((12 * 60 + 34) * 1000 + 999), QStringLiteral("00:12:34"));
    EXPECT_EQ(RecordingElapsedText(3600 * 1000 * 25), QStringLiteral("25:00:00"));
}

}  // namespace
