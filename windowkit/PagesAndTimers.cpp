/*
 * Builds the frame that page-based windows share: a tab notebook filling the window, with an
 * optional layout beneath it, and timers owned by the window. Their start is skipped for a window
 * that closed while it was created.
 */
#include "windowkit/PagesAndTimers.h"

#include "windowkit/NamedWidget.h"
#include "windowkit/ToolWindow.h"

#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

QTabWidget* LayOutPages(QWidget* window, std::initializer_list<WindowPage> pages, int shown, QLayout* below)
{
    auto* notebook = NewNamed<QTabWidget>("PageControl1");
    for (const WindowPage& page : pages)
        notebook->addTab(page.page, page.title);
    notebook->setCurrentIndex(shown);

    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(4, 4, 4, 4);
    // A stretch of 1 gives the notebook all the spare height; `below` keeps its natural size.
    layout->addWidget(notebook, 1);
    if (below != nullptr)
        layout->addLayout(below);
    return notebook;
}

QTimer* NewWindowTimer(QObject* window, const char* name, int intervalMs)
{
    auto* timer = new QTimer(window);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setInterval(intervalMs);
    return timer;
}

bool StartTimersIfOpen(const TToolWindow& window, std::initializer_list<QTimer*> timers)
{
    // A closed window has already stopped its timers once, so a timer started now would never be
    // stopped.
    if (window.IsClosed())
        return false;
    for (QTimer* timer : timers)
        timer->start();
    return true;
}
