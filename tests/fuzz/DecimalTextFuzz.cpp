/*
 * Feeds arbitrary bytes, read as UTF-8, to the three decimal parsers and checks that accepted
 * numbers are finite, that whole numbers parse back unchanged from 17 significant digits, and that
 * the leading integer matches strtoll on plain ASCII.
 */
#include "core/DecimalText.h"
#include "tests/fuzz/FuzzTargets.h"

#include <QString>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

void FuzzDecimalText(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const std::optional<double> whole = ParseDecimal(text);
    if (whole) {
        FUZZ_CHECK(std::isfinite(*whole));
        // What the tool writes back reads as the same number.
        const std::optional<double> again = ParseDecimal(QString::number(*whole, 'g', 17));
        FUZZ_CHECK(again && *again == *whole);
    }
    const std::optional<double> leading = ParseLeadingDecimal(text);
    if (leading)
        FUZZ_CHECK(std::isfinite(*leading));

    // The integer scan agrees with the C library's on plain ASCII text.
    const std::optional<std::int64_t> integer = ParseLeadingInteger(text);
    bool ascii = true;
    // A NUL byte would end strtoll's scan at c_str() while the QString goes on, and bytes from
    // 0x80 may not map one to one under UTF-8 decoding, so only inputs free of both are compared.
    for (std::size_t i = 0; i < size; ++i)
        ascii = ascii && data[i] != 0 && data[i] < 0x80;
    if (ascii) {
        const std::string bytes(reinterpret_cast<const char*>(data), size);
        char* end = nullptr;
        errno = 0;
        const long long c = std::strtoll(bytes.c_str(), &end, 10);
        // strtoll leaves end at the start when it consumes no digits, so cFound tells whether any
        // number was read; it saturates on overflow, so the equality also pins
        // ParseLeadingInteger's result there.
        const bool cFound = end != bytes.c_str();
        FUZZ_CHECK(integer.has_value() == cFound);
        if (integer && cFound)
            FUZZ_CHECK(*integer == c);
    }
}
