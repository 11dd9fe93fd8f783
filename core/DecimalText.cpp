#include "DecimalText.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace {

std::optional<double> Finite(const QString& cText)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(cText, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<double> ParseDecimal(const QString& text)
{
    QString normalised = text.trimmed();
    normalised.replace(QLatin1Char(','), QLatin1Char('.'));
    return Finite(normalised);
}

std::optional<double> ParseLeadingDecimal(const QString& text)
{
    static const QRegularExpression leadingNumber(
        QStringLiteral(R"(^\s*([+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?))"));
    const QRegularExpressionMatch match = leadingNumber.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return Finite(match.captured(1));
}
