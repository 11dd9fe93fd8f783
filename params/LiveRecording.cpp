/*
 * Formats live values as CSV text and runs a recording of them through a TRecordingWriter. The
 * free functions build the pieces: '#' metadata lines, the header row, data rows whose first field
 * is the time in seconds, and the link-lost marker. TLiveRecording holds the state between Start
 * and Stop. Start opens the writer and starts the clock. The first poll taken afterwards hands
 * over the metadata and header, and each later due poll hands over a copied row. EndWriter saves
 * the counts, the elapsed time and any write error before the writer is dropped. IsRecording just
 * tests whether a writer exists, so every method checks it before touching the writer.
 */
#include "params/LiveRecording.h"

#include "comm/RegisterImage.h"
#include "core/Ridaroviregisters.h"
#include "params/RecordingWriter.h"

namespace {

// A field as CSV readers expect it: quoted only when it holds a separator,
// a quote or a line break.
QByteArray CsvField(const QString& text)
{
    QByteArray field = text.toUtf8();
    if (!field.contains(',') && !field.contains('"') && !field.contains('\n') && !field.contains('\r'))
        return field;
    // Inner quotes are doubled before the outer pair is added, so a"b becomes "a""b".
    field.replace('"', "\"\"");
    return '"' + field + '"';
}

QByteArray CsvRow(const QByteArray& first, const QStringList& rest)
{
    // The first field is written as given and never quoted; callers pass either "time_s" or a time
    // text.
    QByteArray row = first;
    for (const QString& text : rest) {
        row += ',';
        row += CsvField(text);
    }
    row += '\n';
    return row;
}

QByteArray MetadataLine(const char* key, const QString& value)
{
    QString text = value;
    // A line break inside a value would end the comment line early, so it becomes a space.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QByteArray("# ") + key + ": " + text.toUtf8() + '\n';
}

}  // namespace

QString RecordingIntervalText(int intervalMs)
{
    // Zero and negative both mean every poll, which matches TakePollAt: it only advances the tick
    // for a positive interval.
    if (intervalMs <= 0)
        return QStringLiteral("Every poll");
    // Whole seconds are shown in seconds: 1000 gives "1 s", 100 gives "100 ms" and 1500 gives
    // "1500 ms".
    if (intervalMs % 1000 == 0)
        return QStringLiteral("%1 s").arg(intervalMs / 1000);
    return QStringLiteral("%1 ms").arg(intervalMs);
}

QByteArray RecordingMetadataLines(const RecordingMetadata& metadata)
{
    // Converting to a fixed offset makes the ISO text carry that offset, for example +02:00; an
    // offset of zero comes out with a trailing Z, which the next step rewrites.
    const QDateTime start = metadata.startTime.toOffsetFromUtc(metadata.startTime.offsetFromUtc());
    QString startText = start.toString(Qt::ISODateWithMs);
    // The offset in numbers at UTC too, as everywhere else.
    if (startText.endsWith(QLatin1Char('Z')))
        startText = startText.chopped(1) + QStringLiteral("+00:00");
    // The keys always come in this order; an explicit intervalText replaces the text derived from
    // intervalMs.
    return MetadataLine("tool_version", metadata.toolVersion) +
           MetadataLine("firmware_version", metadata.firmwareVersion) + MetadataLine("port", metadata.port) +
           MetadataLine("start_time", startText) +
           MetadataLine("interval", metadata.intervalText.isEmpty() ? RecordingIntervalText(metadata.intervalMs)
                                                                    : metadata.intervalText);
}

QByteArray RecordingHeaderRow(const QStringList& columns)
{
    return CsvRow("time_s", columns);
}

QByteArray RecordingTimeText(std::int64_t timeMs)
{
    // Sign and magnitude are split because % keeps the sign in C++: -1500 would otherwise give
    // "-1.-500", and -500 would lose its sign as "0.-500". With the split they give "-1.500" and
    // "-0.500".
    const QByteArray sign = timeMs < 0 ? QByteArray("-") : QByteArray();
    const std::int64_t ms = timeMs < 0 ? -timeMs : timeMs;
    // Milliseconds are padded to three digits: 12345 gives "12.345" and 7 gives "0.007".
    return sign + QByteArray::number(static_cast<qlonglong>(ms / 1000)) + '.' +
           QByteArray::number(static_cast<qlonglong>(ms % 1000)).rightJustified(3, '0');
}

QByteArray RecordingDataRow(std::int64_t timeMs, const QStringList& values)
{
    return CsvRow(RecordingTimeText(timeMs), values);
}

void AppendRecordingRow(QByteArray& row, std::int64_t timeMs, const std::vector<std::uint32_t>& registers,
                        const std::vector<RegisterEntry>& entries)
{
    QStringList values;
    // Only as many values are written as both vectors hold; a shorter entries vector gives a row
    // with fewer columns than the header.
    for (std::size_t i = 0; i < registers.size() && i < entries.size(); ++i)
        values << DisplayValueOf(static_cast<std::int32_t>(registers[i]), entries[i]);
    row += RecordingDataRow(timeMs, values);
}

QByteArray RecordingLinkLostLine(std::int64_t timeMs)
{
    return "# link lost at " + RecordingTimeText(timeMs) + '\n';
}

QString RecordingColumnName(std::uint32_t reg)
{
    // A register without a descriptor is named by its number alone.
    const RegisterDescriptor* descriptor = RegisterMap::Find(reg);
    if (descriptor == nullptr)
        return QString::number(reg);
    const QString name = QString::fromLatin1(descriptor->Name);
    const QString unit = QString::fromLatin1(descriptor->Unit);
    if (unit.isEmpty())
        return name;
    // The register map writes units in brackets already ("[V]").
    return name + QLatin1Char(' ') + (unit.startsWith(QLatin1Char('[')) ? unit : QLatin1Char('[') + unit + QLatin1Char(']'));
}

QByteArray FormatTimedValues(const RecordingMetadata& metadata, const QString& column,
                             const std::vector<TimedText>& points)
{
    QByteArray data = RecordingMetadataLines(metadata) + RecordingHeaderRow({column});
    for (const TimedText& point : points)
        data += CsvRow(point.timeMs >= 0 ? RecordingTimeText(point.timeMs) : QByteArray(), {point.text});
    return data;
}

QString RecordingElapsedText(std::int64_t elapsedMs)
{
    // Hours are not wrapped at 24: 90061000 ms gives "25:01:01".
    const std::int64_t seconds = elapsedMs / 1000;
    return QString::asprintf("%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                             static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
}

// ---- The recording --------------------------------------------------------------

TLiveRecording::TLiveRecording() = default;

TLiveRecording::~TLiveRecording()
{
    // Closes a recording that is still running, so the writer finishes before the object goes.
    Stop();
}

bool TLiveRecording::Start(const QString& filePath, const RecordingMetadata& startMetadata)
{
    Stop();
    error.clear();
    path = filePath;
    metadata = startMetadata;
    // The register list is fixed for the whole recording; the header and every row follow its
    // order.
    registers = MonitorValueRegisters();
    rowsAfterStop = 0;
    bytesAfterStop = 0;
    // With the tick at 0, the first poll is always due.
    nextTickMs = 0;
    linkUp = true;
    // The writer is kept only once it has opened; otherwise writer stays null, IsRecording stays
    // false and the message waits for TakeError.
    auto opened = std::make_unique<TRecordingWriter>(path, registers);
    QString reason;
    if (!opened->Open(reason)) {
        error = QStringLiteral("Cannot record into %1: %2").arg(path, reason);
        return false;
    }
    writer = std::move(opened);
    clock.start();
    // The header waits for the first poll so it can take the firmware version from the drive.
    headerDue = true;
    return true;
}

bool TLiveRecording::TakePoll(const TRegisterImage& image)
{
    // When not recording, the time does not matter, because TakePollAt returns before using it.
    return TakePollAt(image, IsRecording() ? clock.elapsed() : 0);
}

bool TLiveRecording::TakePollAt(const TRegisterImage& image, std::int64_t timeMs)
{
    // A failure found here ends the recording and returns false once; later calls see IsRecording
    // false and return true.
    if (!CheckWriter())
        return false;
    if (!IsRecording())
        return true;
    // Any poll, due or not, marks the link as up again, so a later MarkLinkLost writes once more.
    linkUp = true;
    if (timeMs < nextTickMs)
        return true;
    if (metadata.intervalMs > 0)
        nextTickMs = (timeMs / metadata.intervalMs + 1) * metadata.intervalMs;
    if (headerDue)
        HandOverHeader(image);
    // This runs in every poll's hand-off: a copy, the formatting is the writer's.
    std::vector<RegisterEntry> entries;
    entries.reserve(registers.size());
    for (std::uint32_t reg : registers)
        entries.push_back(image.RegisterImage[reg]);
    writer->HandOverRow(timeMs, std::move(entries));
    return true;
}

void TLiveRecording::HandOverHeader(const TRegisterImage& image)
{
    // The firmware is known for certain once the drive has answered a poll.
    headerDue = false;
    // A firmware version given in the metadata is kept; only an empty one is filled from this
    // poll, and Metadata() then reports it.
    if (metadata.firmwareVersion.isEmpty())
        metadata.firmwareVersion = image.DisplayValue(RegFirmwareVersion);
    QStringList columns;
    for (std::uint32_t reg : registers)
        columns << RecordingColumnName(reg);
    writer->HandOverLine(RecordingMetadataLines(metadata) + RecordingHeaderRow(columns));
}

bool TLiveRecording::MarkLinkLost()
{
    if (!CheckWriter())
        return false;
    // Nothing is written when not recording, when the loss is already marked, or before the first
    // poll, so a link-lost line never comes before the header.
    if (!IsRecording() || !linkUp || headerDue)
        return true;
    linkUp = false;
    // The time comes from the recording's own clock, even when polls pass their times through
    // TakePollAt.
    writer->HandOverLine(RecordingLinkLostLine(clock.elapsed()));
    return true;
}

bool TLiveRecording::CheckWriter()
{
    if (!IsRecording() || !writer->Failure())
        return true;
    EndWriter();
    return false;
}

void TLiveRecording::Stop()
{
    if (IsRecording())
        EndWriter();
}

void TLiveRecording::EndWriter()
{
    // Close comes first, so the failure and the counts read below include what was written while
    // closing.
    writer->Close();
    // The last rows may meet the error too; it is there to take, nobody is asked.
    if (const std::optional<QString> failure = writer->Failure())
        error = QStringLiteral("Recording stopped: cannot write %1: %2").arg(path, *failure);
    bytesAfterStop = writer->BytesWritten();
    rowsAfterStop = writer->RowsWritten();
    // ElapsedMs keeps reporting this value once the writer is gone.
    stoppedAfterMs = clock.elapsed();
    writer.reset();
}

std::int64_t TLiveRecording::Rows() const
{
    return IsRecording() ? writer->RowsWritten() : rowsAfterStop;
}

std::int64_t TLiveRecording::Bytes() const
{
    return IsRecording() ? writer->BytesWritten() : bytesAfterStop;
}

QString TLiveRecording::TakeError()
{
    QString taken = error;
    error.clear();
    return taken;
}
