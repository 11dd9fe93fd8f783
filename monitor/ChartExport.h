// Saving what a chart shows: the question for the file (through the dialog
// seam), a picture of the chart as PNG, and its data as written by the caller.
#pragma once

#include <QByteArray>
#include <QString>

class QWidget;

// "ridarovi-chart-YYYYMMDD-HHMMSS.<suffix>" in the working folder proposed;
// empty when the user cancels.
QString AskChartFileName(const QString& suffix, const QString& filter);
// Asks for a PNG file and writes `chart` into it; says so when it cannot.
void SaveChartPicture(QWidget& chart);
// Asks for a CSV file and writes `data` into it; says so when it cannot.
// Nothing happens for empty data.
void SaveChartData(const QByteArray& data);
