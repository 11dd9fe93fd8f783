/*
 * Buffers result lines or a JSON object and writes one of them to standard output in Print, while
 * progress goes to standard error at once unless `quiet` is set.
 */
#include "cli/CliReport.h"

#include <QJsonDocument>
#include <cstdio>

void TCliReport::Progress(const QString& text) const
{
    if (quiet)
        return;
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

void TCliReport::Print() const
{
    // With no lines in text mode, nothing is written, not even an empty line.
    const QByteArray text =
        json ? QJsonDocument(document).toJson(QJsonDocument::Indented)
             : (lines.isEmpty() ? QByteArray() : (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLocal8Bit());
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
    std::fflush(stdout);
}
