// The application's general error display: an error escaping an event handler
// ends that handler, is shown to the user, and the program keeps running.
#pragma once

#include <QApplication>
#include <functional>

// Runs a delivery; an exception escaping it is shown through the user prompts
// and the delivery counts as not handled.
bool DeliverShowingErrors(const std::function<bool()>& deliver);

class TRidaroviApplication : public QApplication {
public:
    TRidaroviApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
