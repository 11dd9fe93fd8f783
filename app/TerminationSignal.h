// A termination request from the system (SIGTERM, SIGINT, SIGHUP on Unix)
// closes the main window the normal way: settings saved, link closed.
#pragma once

class QWidget;

void CloseOnTerminationSignal(QWidget& window);
