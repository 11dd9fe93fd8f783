// Every control of a window carries its name as object name, by which tests
// and assistive tools find it.
#pragma once

#include <QString>
#include <utility>

// A new `Widget` built from `args`, named `name`.
template <typename Widget, typename... Args>
Widget* NewNamed(const char* name, Args&&... args)
{
    auto* widget = new Widget(std::forward<Args>(args)...);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}
