/*
 * Converts between register values and their text in a parameter file under given regional
 * settings. It covers element names made from map names, the date stamp, and the parsing of value
 * text into a register entry by its type. It also counts the read-write registers of the
 * configuration groups in an image's write buffer.
 */
#include "params/ParameterFormat.h"

#include "core/DecimalText.h"

#include <cmath>

namespace ParameterFile {

QString ElementName(const char* mapName)
{
    // Spaces are removed, so "Max Speed" becomes the element name "MaxSpeed".
    return QString::fromLatin1(mapName).remove(QLatin1Char(' '));
}

namespace {

QString DateTimeFormat(const QLocale& locale)
{
    // DateText and ParseDate share this format, so a date written under one locale parses back
    // under the same locale.
    return locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') + locale.timeFormat(QLocale::LongFormat);
}

// Regional settings with a separator other than a point or a comma write
// their own; it is mapped onto the point before the text is parsed.
std::optional<double> ToReal(QString text, const QLocale& locale)
{
    const QString own = locale.decimalPoint();
    // A point or a comma is passed on to ParseDecimal as it is; any other single-character
    // separator is first rewritten to a point.
    if (own.size() == 1 && own != QLatin1String(".") && own != QLatin1String(","))
        text.replace(own, QLatin1String("."));
    return ParseDecimal(text);
}

}  // namespace

QString DateText(const QDateTime& moment, const QLocale& locale)
{
    return locale.toString(moment, DateTimeFormat(locale));
}

QDateTime ParseDate(const QString& text, const QLocale& locale)
{
    return locale.toDateTime(text, DateTimeFormat(locale));
}

bool StoreValueText(const QString& rawText, RegisterEntry& entry, const QLocale& locale)
{
    // Blank text is refused before any type is tried.
    const QString text = rawText.trimmed();
    if (text.isEmpty())
        return false;
    bool ok = false;
    switch (entry.Type) {
    case TypeUnsigned: {
        // The entry changes only when parsing succeeds; on failure it keeps its earlier value.
        const std::uint32_t value = text.toUInt(&ok, 10);
        if (ok)
            entry.UValue = value;
        return ok;
    }
    case TypeSigned: {
        const std::int32_t value = text.toInt(&ok, 10);
        if (ok)
            entry.IValue = value;
        return ok;
    }
    case TypeReal: {
        const std::optional<double> value = ToReal(text, locale);
        if (!value)
            return false;
        entry.RValue = *value;
        return true;
    }
    // Any type other than unsigned, signed or real is never stored.
    default:
        return false;
    }
}

int UploadStepCount(const TRegisterImage& image)
{
    int count = 0;
    for (int group = RegisterMap::FirstConfigGroup; group <= RegisterMap::LastConfigGroup; ++group) {
        const RegisterGroup& g = RegisterMap::Groups[group];
        for (int reg = g.Start; reg < g.Start + g.Count; ++reg)
            count += image.WriteBuffer[reg].Access == AccessReadWrite ? 1 : 0;
    }
    return count;
}

}  // namespace ParameterFile
