// The fast scope's drawing: up to four traces in their own colours with a
// legend, a time axis in milliseconds, a value axis scaled to what is shown,
// a gap wherever a trace has one, and the trigger's place in a held capture.
#pragma once

#include "monitor/FastScopeLogic.h"

#include <QColor>
#include <QStringList>
#include <QWidget>

class TScopePlot : public QWidget {
    Q_OBJECT
public:
    static const QColor TraceColours[MaxSampledRegisters];

    explicit TScopePlot(QWidget* parent = nullptr);

    // What to draw at the next paint; `triggerAtMs` negative: no trigger mark.
    void Show(std::vector<ScopeTrace> traces, QStringList names, double windowMs, double triggerAtMs);

protected:
    void paintEvent(class QPaintEvent* event) override;

private:
    std::vector<ScopeTrace> traces;
    QStringList names;
    double windowMs = 1000.0;
    double triggerAtMs = -1.0;
};
