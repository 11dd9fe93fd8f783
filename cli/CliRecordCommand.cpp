// record: the Monitor group's live values into a CSV file, polled back to back
// as the main window polls them and written by the same recording as the
// recording window's.
#include "cli/CliCommands.h"
#include "cli/CliLink.h"
#include "cli/CliReport.h"
#include "cli/ExitCodes.h"
#include "core/UserPrompts.h"
#include "params/LiveRecording.h"
#include "params/LiveValuesMetadata.h"

#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

namespace {

struct RecordArguments {
    QString fileName;
    // Rounded to whole milliseconds; at least 1 once parsing succeeds.
    std::int64_t durationMs = 0;
    int intervalMs = 0;  // 0: every poll
};

std::optional<RecordArguments> ParseRecordArguments(const QStringList& arguments, QString& error)
{
    RecordArguments parsed;
    bool hasSeconds = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const bool isSeconds = argument == QLatin1String("--seconds");
        if (isSeconds || argument == QLatin1String("--interval")) {
            // A flag given last gets an empty value, which then fails to parse and is reported.
            const QString value = i + 1 < arguments.size() ? arguments[++i] : QString();
            bool isNumber = false;
            if (isSeconds) {
                const double seconds = value.toDouble(&isNumber);
                // Rounds to the nearest millisecond. "1.5" gives 1500. "0.0004" gives 0.4 + 0.5 =
                // 0.9, which truncates to 0 and is refused, as is any negative number.
                parsed.durationMs = isNumber ? static_cast<std::int64_t>(seconds * 1000.0 + 0.5) : 0;
                if (parsed.durationMs < 1) {
                    error = QStringLiteral("--seconds takes a number of seconds greater than 0, not \"%1\"").arg(value);
                    return std::nullopt;
                }
                hasSeconds = true;
            } else {
                parsed.intervalMs = value.toInt(&isNumber);
                if (!isNumber || parsed.intervalMs < 0) {
                    error = QStringLiteral("--interval takes milliseconds (0: every poll), not \"%1\"").arg(value);
                    return std::nullopt;
                }
            }
        } else if (parsed.fileName.isEmpty() && !argument.startsWith(QLatin1Char('-'))) {
            parsed.fileName = argument;
        } else {
            error = QStringLiteral("record does not take %1").arg(argument);
            return std::nullopt;
        }
    }
    // Both the duration and the file are required; the interval is not.
    if (!hasSeconds || parsed.fileName.isEmpty()) {
        error = QStringLiteral("usage: ridarovi-cli record --seconds N [--interval MS] FILE");
        return std::nullopt;
    }
    return parsed;
}

enum class RecordEnd { TimeUp, LinkLost, WriteError };

// Feeds every Monitor poll to `recording` until the time is up, the link is
// lost or a write fails; a write error is noticed within a tenth of a second,
// whether polls come or not.
RecordEnd RecordPolls(TCliLink& link, TLiveRecording& recording, std::int64_t durationMs, const TCliReport& report)
{
    // A nested loop that runs until `finish` quits it, on the deadline, a lost link or a write
    // error.
    QEventLoop loop;
    RecordEnd end = RecordEnd::TimeUp;
    const auto finish = [&](RecordEnd reason) {
        end = reason;
        loop.quit();
    };
    link.StartMonitorPoll(
        [&](const TThModComm& polled) {
            if (!recording.TakePoll(polled))
                finish(RecordEnd::WriteError);
        },
        [&] { finish(recording.MarkLinkLost() ? RecordEnd::LinkLost : RecordEnd::WriteError); });
    // The last whole second shown, so progress appears at most once per second rather than on
    // every tick.
    std::int64_t shownSecond = 0;
    QTimer ticker;
    ticker.setInterval(100);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (!recording.CheckWriter())
            finish(RecordEnd::WriteError);
        else if (recording.ElapsedMs() / 1000 > shownSecond) {
            shownSecond = recording.ElapsedMs() / 1000;
            report.Progress(
                QStringLiteral("%1, %2 rows").arg(RecordingElapsedText(recording.ElapsedMs())).arg(recording.Rows()));
        }
    });
    // The recording's clock started before this timer: its rows span the whole time.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, [&] { finish(RecordEnd::TimeUp); });
    ticker.start();
    // Clamped because QTimer takes its interval as an int number of milliseconds.
    deadline.start(static_cast<int>(std::min<std::int64_t>(durationMs, std::numeric_limits<int>::max())));
    loop.exec();
    // The poll is stopped once the loop has ended, so no further polls reach `recording` after
    // this returns.
    link.StopMonitorPoll();
    return end;
}

}  // namespace

// Lets main refuse bad record arguments before it looks for a drive.
bool RecordArgumentsFit(const QStringList& arguments, QString& error)
{
    return ParseRecordArguments(arguments, error).has_value();
}

int RunRecord(CliContext& context)
{
    QString error;
    // Dereferenced without a check, relying on main having run RecordArgumentsFit on the same
    // arguments.
    const RecordArguments arguments = *ParseRecordArguments(context.arguments, error);
    TCliLink& link = *context.link;
    TLiveRecording recording;
    // A file that cannot be started fails before any poll is made.
    if (!recording.Start(arguments.fileName, LiveValuesMetadata(&link.Comm(), arguments.intervalMs))) {
        ShowErrorMessage(recording.TakeError());
        return ExitCode::BadFile;
    }
    context.report.Progress(QStringLiteral("Recording the Monitor group from %1 into %2 (%3)...")
                                .arg(link.PortText(), arguments.fileName, RecordingIntervalText(arguments.intervalMs)));
    const RecordEnd end = RecordPolls(link, recording, arguments.durationMs, context.report);
    recording.Stop();
    const double seconds = static_cast<double>(recording.ElapsedMs()) / 1000.0;
    context.report.Line(QStringLiteral("recorded %1 rows in %2 s into %3")
                            .arg(recording.Rows())
                            .arg(QString::fromLatin1(RecordingTimeText(recording.ElapsedMs())), arguments.fileName));
    // Filled in for every outcome, so the JSON also describes a recording that ended early.
    QJsonObject& json = context.report.Json();
    json[QStringLiteral("file")] = arguments.fileName;
    json[QStringLiteral("rows")] = static_cast<qint64>(recording.Rows());
    json[QStringLiteral("seconds")] = seconds;
    json[QStringLiteral("linkLost")] = end == RecordEnd::LinkLost;
    switch (end) {
    case RecordEnd::WriteError:
        ShowErrorMessage(recording.TakeError());
        return ExitCode::BadFile;
    case RecordEnd::LinkLost:
        ShowErrorMessage(QStringLiteral("The link to the drive was lost after %1 s; %2 holds what came before.")
                             .arg(QString::fromLatin1(RecordingTimeText(recording.ElapsedMs())), arguments.fileName));
        return ExitCode::NoDrive;
    case RecordEnd::TimeUp:
        break;
    }
    return ExitCode::Done;
}
