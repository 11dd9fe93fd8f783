/*
 * Runs each event delivery of the application inside a handler, so a std::exception escaping an
 * event handler is shown in an error box titled with the product name, and that event counts as
 * not handled.
 */
#include "app/ErrorDisplay.h"

#include "app/Product.h"
#include "core/UserPrompts.h"

#include <exception>

bool DeliverShowingErrors(const std::function<bool()>& deliver)
{
    try {
        return deliver();
    } catch (const std::exception& error) {
        // Only exceptions derived from std::exception are caught here.
        ShowUserMessage(QString::fromLocal8Bit(error.what()), QString::fromLatin1(Product::Name), MessageIcon::Error);
    }
    return false;
}

TRidaroviApplication::TRidaroviApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QString::fromLatin1(Product::Name));
}

bool TRidaroviApplication::notify(QObject* receiver, QEvent* event)
{
    return DeliverShowingErrors([&] { return QApplication::notify(receiver, event); });
}
