// Builds the text of a parameter file from the register image: the root with
// the firmware version and the date, one element per configuration group and
// one per register (upper words of 32-bit registers have none), one tab per
// level, CR LF line ends, no XML declaration.
#pragma once

#include "comm/RegisterImage.h"

#include <QByteArray>
#include <QDateTime>
#include <QLocale>

namespace ParameterFile {

// The values are those RegisterImage holds; reals use the locale's decimal separator.
QByteArray DocumentText(const TRegisterImage& image, const QDateTime& moment, const QLocale& locale);

}  // namespace ParameterFile
