// What the alarms window lists, apart from its widgets: one row per active
// alarm bit, then one per active warning bit, and the drive status line.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace AlarmList {

// The window's image list, by index.
enum Icon : int {
    IconReset = 0,    // "Alarm Reset" button
    IconWarning = 1,  // warning row
    IconAlarm = 2,    // alarm row
    IconHistory = 3,  // "History Clear" button
};

struct Row {
    Icon icon;
    QString description;
    bool operator==(const Row&) const = default;
};

// Alarm rows for the set bits of `alarmFlags` in ascending bit order, then
// warning rows for the set bits of `warningFlags`; bits without a text read
// "Unknown?".
std::vector<Row> Rows(std::uint32_t alarmFlags, std::uint32_t warningFlags);

// "2 alarms, 1 warning", "1 alarm", "3 warnings": how many bits are set;
// empty when none is.
QString Summary(std::uint32_t alarmFlags, std::uint32_t warningFlags);

// "Actual Device Status: " and the text of drive status `status`.
QString StatusLine(std::uint32_t status);

}  // namespace AlarmList
