#include "core/AlarmList.h"

#include "core/ValueTexts.h"

namespace AlarmList {

std::vector<Row> Rows(std::uint32_t alarmFlags, std::uint32_t warningFlags)
{
    std::vector<Row> rows;
    QString text;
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

QString StatusLine(std::uint32_t status)
{
    QString text;
    StatusText(static_cast<std::int32_t>(status), text);
    return QStringLiteral("Actual Device Status: ") + text;
}

}  // namespace AlarmList
