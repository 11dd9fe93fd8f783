// A drive lost while online and answering again: the main window watches for
// it and connects by itself, writing nothing and reopening no window; and
// the failure box names the ports that could not be opened.
#include "app/QtUserPrompts.h"
#include "config/Frmhcomm.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/FileAccessOverride.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString WaitingText = QStringLiteral("offline \u2014 waiting for the drive");
const QString LostText = QStringLiteral("Connection Lost.");
const QString FailedText = QStringLiteral(
    "MODBUS-RTU Connection failed!\nCheck cable and powersupply\nDownload user manual from http://www.dizudi.com");

class ReconnectTest : public AppTest {
protected:
    QString Notice() const { return mainForm->findChild<QLabel*>(QStringLiteral("StatusNotice"))->text(); }
    bool Picture(const char* name) const
    {
        return mainForm->findChild<QLabel*>(QString::fromLatin1(name))->isVisible();
    }

    // Online, then the drive unplugged until the window waits for it.
    bool LoseTheDrive()
    {
        Drive().Unplug();
        return WaitForState(Offline) && WaitForStatus(WaitingText) && mainForm->Watching();
    }
};

TEST_F(ReconnectTest, BackOnlineWithoutUserActionWritingNothingAndReopeningNoWindow)
{
    sim::DriveSimulator& drive = Drive();
    ASSERT_TRUE(StartOnline());
    TfrmParams& monitor = OpenMonitor();
    Trigger("ShowCommParams");
    const QPointer<TToolWindow> commWindow = mainForm->ToolWindow("ShowCommParams");
    Trigger("ShowAlarms");
    ASSERT_NE(mainForm->ToolWindow("ShowAlarms"), nullptr);
    const std::weak_ptr<TThModComm> lost = mainForm->CurrentComm();
    drive.ClearWrites();

    ASSERT_TRUE(LoseTheDrive());
    EXPECT_TRUE(Picture("imgConnError"));
    EXPECT_FALSE(Picture("imgConnected"));
    EXPECT_EQ(mainForm->ToolWindow("ShowAlarms"), nullptr);
    drive.SetRegister(1045, 4321);
    ASSERT_TRUE(drive.Replug());

    ASSERT_TRUE(WaitForState(Online, 10000));
    ASSERT_TRUE(WaitForStatus(QStringLiteral("online")));
    EXPECT_FALSE(mainForm->Watching());
    EXPECT_NE(mainForm->CurrentComm(), lost.lock());
    // The monitor follows the new connection's polls.
    ASSERT_TRUE(WaitUntil([&] { return monitor.RowItem(39)->text(2).trimmed() == QStringLiteral("4321"); }, 5000));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Reconnected after \\d+\\.\\d s$")).match(Notice()).hasMatch())
        << Notice().toStdString();
    EXPECT_EQ(prompts.CountOf(LostText), 1);
    EXPECT_TRUE(prompts.Dismissed().contains(LostText));
    EXPECT_TRUE(drive.Writes().empty());
    // The alarms window stays closed; the monitor and the communication window stay open.
    EXPECT_EQ(mainForm->ToolWindow("ShowAlarms"), nullptr);
    EXPECT_EQ(mainForm->MdiArea()->subWindowList().size(), 2);

    // The communication window carries on with the new connection.
    ASSERT_FALSE(commWindow.isNull());
    auto* address = commWindow->findChild<QComboBox*>(QStringLiteral("cbCANAddress"));
    address->setCurrentIndex(5);
    emit address->activated(5);
    EXPECT_EQ(drive.Register(RegCanNodeId), 5);
}

TEST_F(ReconnectTest, ChangesOnlyInRamAtTheLossAreMentionedAndTheMarkerKeepsThem)
{
    ASSERT_TRUE(StartOnline());
    TThModComm& comm = *mainForm->CurrentComm();
    for (std::uint16_t reg : {RegCanNodeId, RegCanNodeId})
        ASSERT_TRUE(comm.WriteRegister(reg, [](RegisterEntry& e) { e.UValue = 3; }));
    ASSERT_TRUE(
        WaitUntil([&] { return !mainForm->findChild<QLabel*>(QStringLiteral("StatusPanel2"))->text().isEmpty(); }));

    ASSERT_TRUE(LoseTheDrive());
    ASSERT_TRUE(Drive().Replug());
    ASSERT_TRUE(WaitForState(Online, 10000));

    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^Reconnected after \\d+\\.\\d s \u2014 1 change may have been lost if the "
                                          "drive restarted$"))
            .match(Notice())
            .hasMatch())
        << Notice().toStdString();
    // The drive may still hold the value: the marker goes on counting it over the new connection.
    EXPECT_EQ(mainForm->findChild<QLabel*>(QStringLiteral("StatusPanel2"))->text(), QStringLiteral("RAM only: 1 change"));
}

TEST_F(ReconnectTest, ConnectDuringTheWatchEndsItAndScansAsBefore)
{
    ASSERT_TRUE(StartOnline());
    ASSERT_TRUE(LoseTheDrive());

    Trigger("Connect");
    EXPECT_FALSE(mainForm->Watching());
    ASSERT_TRUE(WaitForStatus(QStringLiteral("offline")));  // the drive is still away: the scan fails
    EXPECT_EQ(prompts.CountOf(FailedText), 1);
    EXPECT_FALSE(mainForm->Watching());

    ASSERT_TRUE(Drive().Replug());
    Trigger("Connect");
    ASSERT_TRUE(WaitForState(Online));
}

TEST_F(ReconnectTest, SwitchedOffInTheSettingsTheWindowStaysOffline)
{
    QDir().mkdir(QStringLiteral("Configuration"));
    QFile file(QStringLiteral("Configuration/config.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<Dizudi_RIDAroviManager><ReconnectAutomatically>0</ReconnectAutomatically></Dizudi_RIDAroviManager>");
    file.close();
    ASSERT_TRUE(StartOnline());

    Drive().Unplug();
    ASSERT_TRUE(WaitForState(Offline));
    ASSERT_TRUE(WaitForStatus(QStringLiteral("offline")));
    EXPECT_FALSE(mainForm->Watching());
    EXPECT_EQ(prompts.CountOf(LostText), 1);
}

// Real boxes: only the tool itself can close the one it showed.
class ReconnectBoxTest : public ReconnectTest {
protected:
    void SetUp() override
    {
        ReconnectTest::SetUp();
        SetUserPrompts(&boxes);
    }
    void TearDown() override
    {
        SetUserPrompts(&prompts);
        ReconnectTest::TearDown();
    }
    TQtUserPrompts boxes;
};

TEST_F(ReconnectBoxTest, TheLostBoxClosesByItselfWhenTheDriveIsBack)
{
    ASSERT_TRUE(StartOnline());
    QString shown;
    bool replugged = false;
    // The box runs its own loop inside the loss notification; the drive comes
    // back from inside it. A box still open after 20 s is closed to end the test.
    QTimer watchBox;
    watchBox.setInterval(5);
    QElapsedTimer openFor;
    QObject::connect(&watchBox, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        if (!replugged) {
            shown = box->text();
            replugged = Drive().Replug();
            openFor.start();
        } else if (openFor.elapsed() > 20000) {
            box->reject();
        }
    });
    watchBox.start();
    Drive().Unplug();
    ASSERT_TRUE(WaitUntil([&] { return replugged && QApplication::activeModalWidget() == nullptr; }, 30000));
    EXPECT_EQ(shown, LostText);
    EXPECT_LT(openFor.elapsed(), 20000);
    EXPECT_EQ(mainForm->State(), Online);
}

// Port 1 is a pseudo-terminal whose mode denies access, port 2 one held by
// another program, port 3 not there at all.
class UnopenablePortsTest : public AppTest {
protected:
    int DefaultDrivePort() const override { return 0; }
    void SetUp() override
    {
        AppTest::SetUp();
        sim::DriveSimulatorOptions silent;
        silent.silent = true;
        ASSERT_NE(AddDrive(1, silent), nullptr);
        ASSERT_NE(AddDrive(2, silent), nullptr);
        AddMissingPort(3);
        ASSERT_EQ(chmod(DriveAt(1).PtyPath().c_str(), 0), 0);
        held = open(QFile::encodeName(PortPath(2)).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(held, 0);
        ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    }
    void TearDown() override
    {
        if (held >= 0)
            close(held);
        AppTest::TearDown();
    }
    int held = -1;
};

TEST_F(UnopenablePortsTest, TheFailureBoxNamesEachPortThatCouldNotBeOpenedAndWhy)
{
    {
        const WithoutFileAccessOverride asAUser;
        if (!asAUser.Effective())
            GTEST_SKIP() << "running as root without the right to drop CAP_DAC_OVERRIDE";
        StartMainForm();  // the communication thread starts without the override
    }
    ASSERT_TRUE(WaitForStatus(QStringLiteral("offline")));
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(
        prompts.Messages()[0].text,
        FailedText + QStringLiteral("\n%1: permission denied (add your user to the group dialout and log in again)"
                                    "\n%2: in use by another program")
                         .arg(PortPath(1), PortPath(2)));
    EXPECT_FALSE(mainForm->Watching());  // a failed scan starts no watch
}

}  // namespace
