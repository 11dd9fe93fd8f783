// What differs between a parameter file and the drive: every configuration
// register a file holds, the file's value beside the drive's, both in
// engineering units. A value counts as equal when uploading the file would
// leave the drive's register as it is.
#pragma once

#include <QLocale>
#include <QString>
#include <cstdint>
#include <vector>

class TParameterFileReader;
class TRegisterImage;

struct CompareRow {
    std::uint16_t reg;
    QString name;       // as in the register map
    QString fileText;   // value and unit, or why there is none
    QString driveText;  // value and unit
    bool differs;
};

struct CompareResult {
    std::vector<CompareRow> rows;  // in file order: groups, then registers, ascending
    int differing = 0;
    QString CountText() const;  // "N of 76 differ"
};

// `drive` holds the configuration groups as just read from the drive.
CompareResult CompareWithDrive(const TParameterFileReader& file, const TRegisterImage& drive);

// The rows as tab-separated text with a header line, for the clipboard.
QString CompareTableText(const std::vector<CompareRow>& rows);
