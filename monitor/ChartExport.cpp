/*
 * Asks the user, through the shared save dialog, for a file named with the current time in the
 * working folder. It then writes either a grab of a chart widget as PNG or the caller's CSV bytes,
 * and shows an error message when the write fails.
 */
#include "monitor/ChartExport.h"

#include "core/UserPrompts.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QWidget>

QString AskChartFileName(const QString& suffix, const QString& filter)
{
    FileDialogRequest request;
    request.title = QStringLiteral("Save Chart");
    request.defaultName = QDir::current().filePath(
        QStringLiteral("ridarovi-chart-%1.%2")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")), suffix));
    request.defaultSuffix = suffix;
    request.filter = filter;
    request.acceptLabel = QStringLiteral("Save");
    request.confirmOverwrite = true;
    return AskSaveFileName(request);
}

void SaveChartPicture(QWidget& chart)
{
    const QString path = AskChartFileName(QStringLiteral("png"), QStringLiteral("PNG pictures (*.png)"));
    if (path.isEmpty())
        return;
    // grab() renders the widget as it currently looks, including its child widgets.
    if (!chart.grab().save(path, "PNG"))
        ShowErrorMessage(QStringLiteral("Cannot write %1.").arg(QDir::toNativeSeparators(path)));
}

void SaveChartData(const QByteArray& data)
{
    // Empty data returns before the dialog, so the user is never asked for a file that would
    // receive nothing.
    if (data.isEmpty())
        return;
    const QString path = AskChartFileName(QStringLiteral("csv"), QStringLiteral("CSV files (*.csv)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    // The checks run in order, so a failed open, a short write and a failed flush all end in the
    // same message with the file's own error text.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size() || !file.flush())
        ShowErrorMessage(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
}
