// The vocabulary of a parameter file: element and attribute names, the date
// text, and how a register element's text turns into a write-buffer value.
// Writer and reader both take their regional settings as a QLocale so that a
// file written under one set of settings can be checked under another.
#pragma once

#include "comm/RegisterImage.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace ParameterFile {

inline constexpr char RootElement[] = "Dizudi_RIDAroviParams";
inline constexpr char FirmwareVersionAttribute[] = "Firmware_Version";
inline constexpr char DateAttribute[] = "Date";

// A group or register name as an element name: the map's name without its spaces.
QString ElementName(const char* mapName);

// "Date" attribute: short date, one space, long time, under the given settings.
QString DateText(const QDateTime& moment, const QLocale& locale);
// Invalid QDateTime when the text does not follow the settings' formats.
QDateTime ParseDate(const QString& text, const QLocale& locale);

// Converts an element's text by the entry's Type and stores it in UValue,
// IValue or RValue. False, with the entry unchanged, for an empty text or one
// that does not convert (an entry of unknown Type included). Reals accept a
// point or a comma: the writer never groups digits, so either can only be the
// decimal separator.
bool StoreValueText(const QString& text, RegisterEntry& entry, const QLocale& locale);

// Registers an upload writes: the read-write entries of the configuration
// groups in the given image (75 with the drive's map).
int UploadStepCount(const TRegisterImage& image);

}  // namespace ParameterFile
