#include "app/DesktopOpen.h"

#include <QDesktopServices>

namespace {

std::function<void(const QUrl&)>& Opener()
{
    static std::function<void(const QUrl&)> opener;
    return opener;
}

}  // namespace

void OpenWithDefaultHandler(const QUrl& url)
{
    if (Opener()) {
        Opener()(url);
        return;
    }
    // The result is not looked at: a missing help file or browser shows nothing.
    QDesktopServices::openUrl(url);
}

void SetDefaultHandlerOpener(std::function<void(const QUrl&)> opener)
{
    Opener() = std::move(opener);
}
