// What the benchmark programs share: percentiles of measured times and
// running the event loop the way the program does.
#pragma once

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <vector>

// The value below which `fraction` of the values lie (nearest rank); 0 for none.
inline double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// Runs the event loop as the program does (a test wait sleeps between
// rounds, which would hold the poll back).
inline void RunEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
