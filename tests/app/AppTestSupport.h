// What the main window and monitor tests share: the simulated-drive fixture
// (own working directory, own simulator behind port 1), recorded prompts, the
// main window under test and a few ways to drive it like a user.
#pragma once

#include "app/Mainform.h"
#include "tests/support/RecordingPrompts.h"
#include "tests/support/Screenshots.h"
#include "tests/support/SimulatedDriveTest.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>
#include <stdexcept>

constexpr int ConnectWaitMs = 20000;

class AppTest : public SimulatedDriveTest {
protected:
    void TearDown() override
    {
        mainForm.reset();
        SimulatedDriveTest::TearDown();
    }

    TMainForm& StartMainForm()
    {
        mainForm = std::make_unique<TMainForm>();
        mainForm->show();
        return *mainForm;
    }

    bool WaitForState(ConnectionState wanted, int timeoutMs = ConnectWaitMs)
    {
        return WaitUntil([&] { return mainForm->State() == wanted; }, timeoutMs);
    }

    bool StartOnline()
    {
        StartMainForm();
        return WaitForState(Online);
    }

    QAction* Action(const char* name) const { return mainForm->findChild<QAction*>(QString::fromLatin1(name)); }

    // Runs an action the way the user can: once the connection monitor has enabled it.
    void Trigger(const char* name)
    {
        QAction* action = Action(name);
        ASSERT_NE(action, nullptr) << name;
        ASSERT_TRUE(WaitUntil([&] { return action->isEnabled(); }, 2000)) << name;
        action->trigger();
    }

    QString StatusText() const { return mainForm->findChild<QLabel*>(QStringLiteral("StatusPanel0"))->text(); }
    bool WaitForStatus(const QString& text, int timeoutMs = ConnectWaitMs)
    {
        return WaitUntil([&] { return StatusText() == text; }, timeoutMs);
    }

    // Online, then the link lost while the Show action `name` is still
    // enabled: the connection monitor enables actions only every 500 ms, so
    // a user can still pick one for a moment after the link has gone.
    QAction* ActionStillEnabledAfterLinkLoss(const char* name)
    {
        if (!StartOnline())
            return nullptr;
        QAction* show = Action(name);
        if (!WaitUntil([&] { return show->isEnabled(); }, 2000))
            return nullptr;
        mainForm->findChild<QTimer*>(QStringLiteral("tmrConnMonitor"))->stop();
        Drive().Unplug();
        if (!WaitForState(Offline) || !show->isEnabled())
            return nullptr;
        return show;
    }

    // Closes a child window the way the user does: through its frame.
    static void CloseChild(QWidget* window)
    {
        auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        ASSERT_NE(frame, nullptr);
        frame->close();
    }

    TfrmParams& OpenMonitor()
    {
        bool taken[3];
        for (int slot = 0; slot < 3; ++slot)
            taken[slot] = mainForm->Monitor(slot) != nullptr;
        Trigger("ShowMonitor");
        for (int slot = 0; slot < 3; ++slot) {
            if (!taken[slot] && mainForm->Monitor(slot) != nullptr)
                return *mainForm->Monitor(slot);
        }
        throw std::runtime_error("no monitor opened");
    }

    RecordingPrompts prompts;
    std::unique_ptr<TMainForm> mainForm;
};

// Port 1 names a device that does not exist: the scan fails at once.
class NoDriveTest : public AppTest {
protected:
    int DefaultDrivePort() const override { return 0; }
    void SetUp() override
    {
        AppTest::SetUp();
        AddMissingPort(1);
    }
};
