// The skeleton of the windows built of pages and refreshed on timers: the
// notebook of pages that fills the window, the window's named timers, and
// their start once the window turns out to be open.
#pragma once

#include <QString>
#include <initializer_list>

class QLayout;
class QObject;
class QTabWidget;
class QTimer;
class QWidget;
class TToolWindow;

struct WindowPage {
    QWidget* page;
    QString title;
};

// Lays `window` out as its notebook, named "PageControl1", of `pages` in
// order with page `shown` on top, and `below` (when given) under it.
QTabWidget* LayOutPages(QWidget* window, std::initializer_list<WindowPage> pages, int shown, QLayout* below = nullptr);

// A timer of `window`, named `name`, that fires every `intervalMs` once
// started; the window's close stops it (TToolWindow).
QTimer* NewWindowTimer(QObject* window, const char* name, int intervalMs);

// Starts `timers` unless `window` closed while it was created (the drive was
// not online then). True when the window is open.
bool StartTimersIfOpen(const TToolWindow& window, std::initializer_list<QTimer*> timers);
