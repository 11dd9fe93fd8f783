// Opening a file or web address with the system's default handler. One place,
// so tests can watch what would be opened instead of launching a browser.
#pragma once

#include <QUrl>
#include <functional>

void OpenWithDefaultHandler(const QUrl& url);

// Replaces the system call; an empty function restores it.
void SetDefaultHandlerOpener(std::function<void(const QUrl&)> opener);
