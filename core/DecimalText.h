// Numbers typed by the user or stored in files. Parsing never depends on the
// process's C locale, which Qt sets from the environment on Unix, so "2.5"
// means the same under every regional setting.
#pragma once

#include <QString>
#include <optional>

// A number that is the whole text (spaces around it allowed), with "," or "."
// as decimal separator; the writer of such texts never groups digits, so both
// can only mean one number.
std::optional<double> ParseDecimal(const QString& text);

// The leading decimal number of a text, point as separator, the rest ignored
// ("400abc" gives 400), as a "%lf" scan takes it.
std::optional<double> ParseLeadingDecimal(const QString& text);
