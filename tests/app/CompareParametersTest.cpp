// Comparing a parameter file with the drive, through the main window's flow,
// against a simulated drive: what differs is listed, nothing is written.
#include "app/ParameterActions.h"
#include "params/SaveParameters.h"
#include "tests/support/DriveHarness.h"
#include "tests/support/RecordingPrompts.h"

#include <gtest/gtest.h>
#include <QFile>

#include <algorithm>

namespace {

// Each comparison runs against the connected simulated drive: writes are cleared first and checked
// to be empty afterwards, since comparing must never write.
class CompareParameters : public ConnectedDriveTest {
protected:
    // A file saved from the simulated drive as it is now.
    QString SavedFile()
    {
        // Saved in the C locale from the drive's present values. The prompts are cleared
        // afterwards, so the save's own dialogs are not counted by the tests.
        const QString path = QDir(WorkDir()).filePath(QStringLiteral("known-good.xml"));
        EXPECT_TRUE(SaveParameters(*comm, path, QLocale::c()));
        prompts.Clear();
        return path;
    }

    std::optional<ComparedFile> Compare(const QString& fileName)
    {
        // The queued answer is taken by the file dialog the comparison flow opens.
        prompts.QueueFileAnswer(fileName);
        // Clearing the write log first makes the empty check below cover only this comparison.
        Drive().ClearWrites();
        std::optional<ComparedFile> compared = CompareParametersFlow(Online, comm, QLocale::c());
        EXPECT_TRUE(Drive().Writes().empty());
        return compared;
    }

    // Keeps the result's row order, so tests can index the rows.
    static std::vector<CompareRow> Differing(const ComparedFile& compared)
    {
        std::vector<CompareRow> rows;
        std::copy_if(compared.result.rows.begin(), compared.result.rows.end(), std::back_inserter(rows),
                     [](const CompareRow& row) { return row.differs; });
        return rows;
    }
};

TEST_F(CompareParameters, FileSavedFromTheDriveComparesEqual)
{
    const std::optional<ComparedFile> compared = Compare(SavedFile());
    ASSERT_TRUE(compared);
    // 76 rows in all, one per compared parameter.
    EXPECT_EQ(compared->result.rows.size(), 76u);
    EXPECT_EQ(compared->result.CountText(), QStringLiteral("0 of 76 differ"));
    EXPECT_TRUE(prompts.Messages().isEmpty());
    ASSERT_EQ(prompts.Dialogs().size(), 1);
    // Exactly one dialog was shown, so a matching file raises no message.
    EXPECT_EQ(prompts.Dialogs()[0].acceptLabel, QStringLiteral("Compare"));  // the upload's dialog, with its own button
}

TEST_F(CompareParameters, ThreeChangedRegistersAreListedWithBothValues)
{
    const QString file = SavedFile();
    const std::uint16_t current = Drive().Register(2101);
    Drive().SetRegister(2101, static_cast<std::uint16_t>(current + 25));  // rated current +0.25 A
    // -7 stored as the word 65529 must come back as a signed "-7".
    Drive().SetRegister(2109, static_cast<std::uint16_t>(-7));            // a signed word
    Drive().SetRegister32(2617, 123456);                                  // a 32-bit pair
    const std::optional<ComparedFile> compared = Compare(file);
    ASSERT_TRUE(compared);
    EXPECT_EQ(compared->result.CountText(), QStringLiteral("3 of 76 differ"));
    const std::vector<CompareRow> rows = Differing(*compared);
    // The indexes follow the result's row order, here ascending register.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].reg, 2101);
    EXPECT_EQ(rows[0].name, QStringLiteral("Motor Rated Current"));
    EXPECT_EQ(rows[0].fileText, QStringLiteral("%1 [A]").arg(current * 0.01));
    EXPECT_EQ(rows[0].driveText, QStringLiteral("%1 [A]").arg((current + 25) * 0.01));
    EXPECT_EQ(rows[1].reg, 2109);
    EXPECT_EQ(rows[1].driveText, QStringLiteral("-7 []"));
    EXPECT_EQ(rows[2].reg, 2617);
    EXPECT_EQ(rows[2].driveText, QStringLiteral("123456 []"));
}

TEST_F(CompareParameters, RegisterMissingFromTheFileIsSaidSo)
{
    QFile file(SavedFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    const int at = text.indexOf("<MotorRatedVoltage>");
    ASSERT_GE(at, 0);
    // The 20 is the length of "</MotorRatedVoltage>", so the whole element is cut from its opening
    // tag to the end of its closing tag.
    text.remove(at, text.indexOf("</MotorRatedVoltage>") + 20 - at);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();

    const std::optional<ComparedFile> compared = Compare(file.fileName());
    ASSERT_TRUE(compared);
    const std::vector<CompareRow> rows = Differing(*compared);
    ASSERT_EQ(rows.size(), 1u);
    // The element removed above belongs to register 2102, and its row alone differs.
    EXPECT_EQ(rows[0].reg, 2102);
    EXPECT_EQ(rows[0].fileText, QStringLiteral("missing in file"));
}

TEST_F(CompareParameters, BrokenFileGivesTheReadersErrorAndNoComparison)
{
    const QString path = QDir(WorkDir()).filePath(QStringLiteral("broken.xml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The root and a group are opened but never closed, so the reader has to fail.
    file.write("<Dizudi_RIDAroviParams Firmware_Version=\"291\"><Config-Misc>");
    file.close();
    // A failed read gives no comparison, and Compare still checks that nothing was written.
    EXPECT_FALSE(Compare(path));
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_TRUE(prompts.Messages()[0].text.startsWith(QStringLiteral("[File Error!] Not an XML file")))
        << prompts.Messages()[0].text.toStdString();
    EXPECT_EQ(prompts.Messages()[0].caption, QStringLiteral("Error!"));
}

TEST_F(CompareParameters, DriveThatStopsAnsweringIsNamed)
{
    const QString file = SavedFile();
    // The fault is injected after SavedFile, so the saved file is complete and only the comparison
    // meets the silent drive.
    Drive().InjectFault(sim::FaultKind::NoReply, 1000);
    EXPECT_FALSE(Compare(file));
    Drive().ClearFaults();
    // The message names the group being read when the drive went silent.
    EXPECT_EQ(prompts.Texts(), QStringList({"Parameters not compared: the drive did not answer while reading "
                                            "Config - Misc."}));
}

}  // namespace

#include "config/Frmhcompare.h"
#include "tests/app/AppTestSupport.h"

namespace {

using CompareFromTheMainWindow = AppTest;

// Through the main window's actions: a second comparison replaces the first window rather than
// adding one, and the window stays open after the link is lost.
TEST_F(CompareFromTheMainWindow, OpensOneWindowThatSurvivesTheLinkAndIsReplacedByTheNext)
{
    ASSERT_TRUE(StartOnline());
    const QString file = QDir(WorkDir()).filePath(QStringLiteral("saved.xml"));
    prompts.QueueFileAnswer(file);
    // The file saved here is the one both comparisons below read.
    Trigger("SaveParms");
    ASSERT_TRUE(QFile::exists(file));
    for (int round = 0; round < 2; ++round) {
        prompts.QueueFileAnswer(file);
        Trigger("CompareParms");
        // Checked each round: after the second comparison there is still exactly one window.
        ASSERT_TRUE(WaitUntil([&] { return mainForm->findChildren<TfrmCompare*>().size() == 1; }, 5000)) << round;
    }
    TfrmCompare* window = mainForm->findChildren<TfrmCompare*>().constFirst();
    EXPECT_EQ(window->Result().CountText(), QStringLiteral("0 of 76 differ"));
    // Unplugging drops the link, and the main window's state goes offline.
    Drive().Unplug();
    ASSERT_TRUE(WaitForState(Offline));
    EXPECT_FALSE(window->IsClosed());  // a report of a moment: the lost link does not take it away
}

}  // namespace
