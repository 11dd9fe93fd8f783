// A termination request from the system (SIGTERM, SIGINT, SIGHUP on Unix)
// runs `handler` once on the GUI thread, which ends the program the normal
// way: boxes dismissed, settings saved, link closed.
#pragma once

#include <functional>

class QObject;

// `context` owns the listener; the handler runs while it lives.
void OnTerminationSignal(QObject& context, std::function<void()> handler);
