// Recording of the drive's live values to a CSV file: one row per Monitor
// poll taken (every poll, or the first poll at or after each tick of an
// interval), every register of the Monitor group decoded as the parameter
// monitor shows it. The same file format in every locale: comma separator,
// '.' decimal point, UTF-8, metadata lines starting with '#', then a header
// row `time_s,Name [unit],...`. Needs no widgets: the program's recording
// window and the command line both drive it.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class TRegisterImage;
class TRecordingWriter;
struct RegisterEntry;

struct RecordingMetadata {
    QString toolVersion;
    QString firmwareVersion;  // empty: taken from the first poll recorded
    QString port;
    QDateTime startTime;  // written in ISO 8601 with its UTC offset
    int intervalMs = 0;   // 0: every poll
    QString intervalText;  // when set, written as the interval in place of intervalMs's text
};

// The intervals offered, in ms; 0 records every poll.
inline constexpr int RecordingIntervalsMs[] = {0, 10, 100, 1000};
QString RecordingIntervalText(int intervalMs);  // "Every poll", "10 ms", "1 s"

// "# key: value" lines of the metadata, the header row and data rows, each
// line ending in '\n'.
QByteArray RecordingMetadataLines(const RecordingMetadata& metadata);
QByteArray RecordingHeaderRow(const QStringList& columns);
QByteArray RecordingDataRow(std::int64_t timeMs, const QStringList& values);
// The data row of `entries`, the copied entries of `registers`, appended to `row`.
void AppendRecordingRow(QByteArray& row, std::int64_t timeMs, const std::vector<std::uint32_t>& registers,
                        const std::vector<RegisterEntry>& entries);
QByteArray RecordingLinkLostLine(std::int64_t timeMs);
// Seconds with millisecond resolution: "12.345".
QByteArray RecordingTimeText(std::int64_t timeMs);
// The column of a register: its name, then its unit ("Encoder Position [pulses]").
QString RecordingColumnName(std::uint32_t reg);

// A whole file of one register's values, as the parameter monitor's chart
// export writes it; a point without a time (never sampled) gets an empty time.
struct TimedText {
    std::int64_t timeMs;  // negative: none
    QString text;
};
QByteArray FormatTimedValues(const RecordingMetadata& metadata, const QString& column,
                             const std::vector<TimedText>& points);

// "REC 00:12:34" style elapsed time: "00:12:34".
QString RecordingElapsedText(std::int64_t elapsedMs);

class TLiveRecording {
public:
    TLiveRecording();
    ~TLiveRecording();
    TLiveRecording(const TLiveRecording&) = delete;
    TLiveRecording& operator=(const TLiveRecording&) = delete;

    // Creates (or replaces) the file; the metadata and the header are written
    // with the first poll. False with the error to take when the file cannot
    // be created.
    bool Start(const QString& path, const RecordingMetadata& metadata);
    // A completed Monitor poll whose values are in `image`. The time comes
    // from the recording's monotonic clock, or is given (ms since the start).
    // The row is copied here and written by the recording's own thread within
    // a tenth of a second. False when a write error has stopped the recording.
    bool TakePoll(const TRegisterImage& image);
    bool TakePollAt(const TRegisterImage& image, std::int64_t timeMs);
    // The link to the drive is gone: writes "# link lost at <time_s>" once
    // (until the next poll) and keeps the file open for when it is back.
    bool MarkLinkLost();
    // For a timer, so that a write error is told while no poll comes: false
    // when one has stopped the recording.
    bool CheckWriter();
    // Writes what is waiting and closes the file.
    void Stop();

    bool IsRecording() const { return writer != nullptr; }
    QString Path() const { return path; }
    std::int64_t ElapsedMs() const { return IsRecording() ? clock.elapsed() : stoppedAfterMs; }
    std::int64_t Rows() const;   // data rows on disk
    std::int64_t Bytes() const;  // on disk
    const RecordingMetadata& Metadata() const { return metadata; }
    // The message of the write error that stopped the recording, once: empty
    // afterwards and when there was none.
    QString TakeError();

private:
    void HandOverHeader(const TRegisterImage& image);
    void EndWriter();  // closes the file; keeps the counts and the write error, if any

    std::unique_ptr<TRecordingWriter> writer;
    QString path;
    RecordingMetadata metadata;
    std::vector<std::uint32_t> registers;
    QElapsedTimer clock;
    std::int64_t nextTickMs = 0;
    std::int64_t stoppedAfterMs = 0;
    std::int64_t rowsAfterStop = 0;
    std::int64_t bytesAfterStop = 0;
    bool linkUp = true;
    bool headerDue = false;
    QString error;
};
