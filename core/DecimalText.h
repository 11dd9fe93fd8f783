// Numbers typed by the user or stored in files. Parsing never depends on the
// process's C locale, which Qt sets from the environment on Unix, so "2.5"
// means the same under every regional setting.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// A number that is the whole text (spaces around it allowed), with "," or "."
// as decimal separator; the writer of such texts never groups digits, so both
// can only mean one number.
std::optional<double> ParseDecimal(const QString& text);

// The leading decimal number of a text, point as separator, the rest ignored
// ("400abc" gives 400), as a "%lf" scan takes it.
std::optional<double> ParseLeadingDecimal(const QString& text);

// The leading whole number of a text as a "%d" scan takes it: blanks skipped,
// an optional sign, digits, the rest ignored ("12.5" gives 12). Values beyond
// 64 bits are held at the nearest limit.
std::optional<std::int64_t> ParseLeadingInteger(const QString& text);
