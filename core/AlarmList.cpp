/*
 * Builds the alarms window's rows, count summary and status line from the drive's alarm and
 * warning bit words. Each text comes from AlarmText, WarningText or StatusText.
 */
#include "core/AlarmList.h"

#include "core/ValueTexts.h"

#include <QStringList>
#include <bit>

namespace AlarmList {

std::vector<Row> Rows(std::uint32_t alarmFlags, std::uint32_t warningFlags)
{
    std::vector<Row> rows;
    QString text;
    // Bits are taken from 0 upward, alarms before warnings: alarm flags 0x5 give rows for bits 0
    // and 2.
    for (int bit = 0; bit < 32; ++bit) {
        if ((alarmFlags >> bit) & 1u) {
            AlarmText(bit, text);
            rows.push_back({IconAlarm, text});
        }
    }
    for (int bit = 0; bit < 32; ++bit) {
        if ((warningFlags >> bit) & 1u) {
            WarningText(bit, text);
            rows.push_back({IconWarning, text});
        }
    }
    return rows;
}

QString Summary(std::uint32_t alarmFlags, std::uint32_t warningFlags)
{
    const auto counted = [](int count, const char* one, const char* many) {
        // Alarm flags 0b11 with warning flags 0b1000 give "2 alarms, 1 warning".
        return QStringLiteral("%1 %2").arg(count).arg(QString::fromLatin1(count == 1 ? one : many));
    };
    QStringList parts;
    if (const int alarms = std::popcount(alarmFlags); alarms > 0)
        parts << counted(alarms, "alarm", "alarms");
    if (const int warnings = std::popcount(warningFlags); warnings > 0)
        parts << counted(warnings, "warning", "warnings");
    return parts.join(QStringLiteral(", "));
}

QString StatusLine(std::uint32_t status)
{
    QString text;
    // The status word is passed to StatusText reinterpreted as signed.
    StatusText(static_cast<std::int32_t>(status), text);
    return QStringLiteral("Actual Device Status: ") + text;
}

}  // namespace AlarmList
