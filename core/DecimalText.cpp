/*
 * Parses numbers from text through the C locale, so the decimal point never depends on regional
 * settings. ParseDecimal and ParseLeadingDecimal both finish in Finite, which refuses non-finite
 * results. ParseLeadingInteger scans its digits itself so it can saturate instead of failing on
 * overflow.
 */
#include "core/DecimalText.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

std::optional<double> Finite(const QString& cText)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(cText, &ok);
    // A result that is not finite, such as from "1e999", is refused, not passed on.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<double> ParseDecimal(const QString& text)
{
    QString normalised = text.trimmed();
    // "2,5" becomes "2.5". Grouped digits such as "1,000.5" end up with two points and are
    // refused.
    normalised.replace(QLatin1Char(','), QLatin1Char('.'));
    return Finite(normalised);
}

std::optional<double> ParseLeadingDecimal(const QString& text)
{
    // "  -.5e3xyz" captures "-.5e3", which gives -500. An exponent without digits is left out, so
    // "1.e" captures "1.".
    static const QRegularExpression leadingNumber(QStringLiteral(R"(^\s*([+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?))"));
    const QRegularExpressionMatch match = leadingNumber.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return Finite(match.captured(1));
}

std::optional<std::int64_t> ParseLeadingInteger(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    const qsizetype firstDigit = i;
    constexpr std::uint64_t Limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
    std::uint64_t magnitude = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        const unsigned digit = static_cast<unsigned>(text[i].unicode() - u'0');
        // Once the value would pass 2^63 it sticks there. This lets "-9223372036854775808" map
        // exactly to the lowest value while larger magnitudes saturate.
        magnitude = magnitude > (Limit - digit) / 10 ? Limit : magnitude * 10 + digit;
    }
    // A sign with no digits after it, as in "-x", gives none.
    if (i == firstDigit)
        return std::nullopt;
    if (negative)
        return magnitude >= Limit ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude);
    return magnitude >= Limit ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(magnitude);
}
