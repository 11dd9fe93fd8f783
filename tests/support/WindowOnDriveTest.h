// Fixture for a tool window driven against a simulated drive through
// FakeHost: the window is opened online, optionally with the Monitor group
// polled back to back as under the main window, and is gone after the test.
#pragma once

#include "tests/support/FakeHost.h"
#include "tests/support/RecordingPrompts.h"
#include "tests/support/SimulatedDriveTest.h"

#include <QPointer>
#include <stdexcept>
#include <utility>

template <typename Window>
class WindowOnDriveTest : public SimulatedDriveTest {
protected:
    void TearDown() override
    {
        host.Disconnect();
        delete window.data();
        SimulatedDriveTest::TearDown();
    }

    // Connects, starts the Monitor poll when `poll`, and opens the window.
    // Throws (the test fails and ends) when the drive or the window is not there.
    template <typename... Args>
    Window& OpenOnline(bool poll, Args&&... args)
    {
        if (!host.Connect())
            throw std::runtime_error("the simulated drive was not found");
        if (poll && !host.StartMonitorPoll())
            throw std::runtime_error("the Monitor poll did not start");
        window = host.Open<Window>(std::forward<Args>(args)...);
        if (window->IsClosed())
            throw std::runtime_error("the window closed itself at creation");
        return *window;
    }

    template <typename Child>
    Child* Find(const char* name) const
    {
        return window->template findChild<Child*>(QString::fromLatin1(name));
    }

    RecordingPrompts prompts;
    FakeHost host;
    QPointer<Window> window;
};
