// Saving a simulated drive's configuration to a file.
#include "params/ParameterFileWriter.h"
#include "params/ParameterFormat.h"
#include "params/SaveParameters.h"
#include "tests/support/ConfigValues.h"
#include "tests/support/DriveHarness.h"
#include "tests/support/QtPrinting.h"
#include "tests/support/RecordingPrompts.h"

#include <gtest/gtest.h>
#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>

namespace {

// Tests SaveParameters against a connected simulated drive. SetUp loads distinctive values into
// the drive, and the file is compared with DocumentText of the image the reads leave behind, with
// the Date attribute removed. Failure cases break one read in different ways and check how many
// requests were sent, that an existing file is kept byte for byte, that no extra file is left
// behind, and that the user sees exactly one message. An unreachable folder must raise
// ParameterFileError with no message shown.
class SaveParametersToFile : public ConnectedDriveTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ConnectedDriveTest::SetUp());
        for (const ConfigValue& v : DistinctiveConfigValues()) {
            if (v.is32Bit)
                Drive().SetRegister32(v.reg, v.raw);
            else
                Drive().SetRegister(v.reg, static_cast<std::uint16_t>(v.raw));
        }
        // The read-only 2508 is saved with Powerstage too, so it also gets a known value.
        Drive().SetRegister(2508, 16000);
    }

    static QByteArray Contents(const QString& path)
    {
        QFile file(path);
        // Gives an empty array when the file cannot be opened, which then fails the content
        // comparisons.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    const QString path = QDir(WorkDir()).filePath(QStringLiteral("KVDriveParams.xml"));
};

TEST_F(SaveParametersToFile, WritesTheDrivesValuesAndSaysSo)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    ASSERT_TRUE(SaveParameters(*comm, path, german));

    const QList<RecordedMessage> messages = prompts.Messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].text, QLatin1String("Parameters saved successfully."));
    EXPECT_EQ(messages[0].caption, QLatin1String("Info"));
    EXPECT_EQ(messages[0].icon, MessageIcon::Information);

    // The file holds the writer's text for the image the reads left, date aside.
    const QByteArray text = Contents(path);
    const QRegularExpression date(QStringLiteral(" Date=\"[^\"]*\""));
    // The Date attribute holds the moment of saving, so it is cut from both texts; everything else
    // must be exactly the writer's output for comm's image.
    EXPECT_EQ(QString::fromUtf8(text).remove(date),
              QString::fromUtf8(ParameterFile::DocumentText(*comm, QDateTime(), german)).remove(date));
    EXPECT_TRUE(text.startsWith("<Dizudi_RIDAroviParams Firmware_Version=\"" +
                                QByteArray::number(Drive().Register(RegFirmwareVersion)) + "\" Date=\""));
    QDomDocument document;
    ASSERT_TRUE(document.setContent(text));
    const QDomElement root = document.documentElement();
    EXPECT_TRUE(ParameterFile::ParseDate(root.attribute(QStringLiteral("Date")), german).isValid());
    const auto value = [&](const char* group, const char* element) {
        return root.firstChildElement(QLatin1String(group)).firstChildElement(QLatin1String(element)).text();
    };
    EXPECT_EQ(value("Config-Powerstage", "PWMeffectivefreq."), QLatin1String("16"));
    // German was passed to SaveParameters, so the real value carries a comma.
    EXPECT_EQ(value("Config-Commutation", "ElectricAnglecorrection"), QLatin1String("-123,4"));
    EXPECT_EQ(value("Config-Motion", "SimpleTrajectoryPlannerDest.Pos."), QLatin1String("-123456789"));
    EXPECT_EQ(value("Config-PID", "MaxAllowedPositionError"), QLatin1String("3000000000"));
    EXPECT_EQ(value("Config-Motor", "Torquecompensationphaseshift"), QLatin1String("-45"));
}

// Right after connecting the Monitor poll may not have brought the firmware
// version yet: the file must still name the drive's.
TEST_F(SaveParametersToFile, FirmwareVersionIsTheDrivesBeforeTheFirstPoll)
{
    // Clearing the cached version means the header can show the drive's value only if saving reads
    // it itself.
    comm->RegisterImage[RegFirmwareVersion].UValue = 0;
    ASSERT_TRUE(SaveParameters(*comm, path, QLocale::c()));
    EXPECT_TRUE(Contents(path).startsWith("<Dizudi_RIDAroviParams Firmware_Version=\"" +
                                          QByteArray::number(Drive().Register(RegFirmwareVersion)) + "\""));
}

struct FailedReadCase {
    const char* name;
    std::function<void(sim::DriveSimulator&, TThModComm&)> breakRead;
    std::uint64_t requests;   // requests sent before saving gave up
    RecordedMessage message;  // the one message the user sees
};

class FailedGroupRead : public SaveParametersToFile, public ::testing::WithParamInterface<FailedReadCase> {};

TEST_P(FailedGroupRead, WritesNothingAndKeepsAnOldFile)
{
    {
        QFile old(path);
        // The old file is closed when the block ends, before the save tries to replace it.
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content");
    }
    GetParam().breakRead(Drive(), *comm);
    const std::uint64_t before = Drive().RequestCount();

    EXPECT_FALSE(SaveParameters(*comm, path));

    EXPECT_EQ(Drive().RequestCount() - before, GetParam().requests);
    // A failed save leaves the earlier content in place, and the directory listing shows no
    // temporary file left behind.
    EXPECT_EQ(Contents(path), QByteArray("old content"));
    EXPECT_EQ(QDir(WorkDir()).entryList(QDir::Files | QDir::NoSymLinks), QStringList({"KVDriveParams.xml"}));
    const QList<RecordedMessage> messages = prompts.Messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].text, GetParam().message.text);
    EXPECT_EQ(messages[0].caption, GetParam().message.caption);
    EXPECT_EQ(messages[0].icon, GetParam().message.icon);
}

INSTANTIATE_TEST_SUITE_P(
    Reads, FailedGroupRead,
    ::testing::Values(
        // Group 7 "Config - Powerstage" fails after groups 2 to 6; 8 to 11 are never read.
        FailedReadCase{"PowerstageDoesNotDecode",
                       [](sim::DriveSimulator&, TThModComm& comm) { comm.RegisterImage[2505].Is32Bit = 5; },
                       6,
                       {QStringLiteral("Failed read parameter: 2505"), QString(), MessageIcon::None}},
        // Group 2 gets no answer in any of its attempts (after the first
        // failure each attempt is a marker the drive does not answer).
        FailedReadCase{"DriveStopsAnswering",
                       [](sim::DriveSimulator& drive, TThModComm&) {
                           // Every one of the SyncAttempts requests goes unanswered, so the count
                           // equals SyncAttempts, and the error names the first group, Config -
                           // Misc.
                           drive.InjectFault(sim::FaultKind::NoReply, TThModComm::SyncAttempts);
                       },
                       TThModComm::SyncAttempts,
                       {QStringLiteral("Parameters not saved: the drive did not answer while reading Config - Misc."),
                        QStringLiteral("Error!"), MessageIcon::Error}},
        // Every attempt is refused by the drive: it answers, but not with the group.
        FailedReadCase{"DriveRefusesTheRead",
                       [](sim::DriveSimulator& drive, TThModComm&) {
                           // Exception replies use up all the attempts in the same way, so the
                           // count and the message match the no-reply case.
                           drive.InjectFault(sim::FaultKind::ExceptionReply, TThModComm::SyncAttempts);
                       },
                       TThModComm::SyncAttempts,
                       {QStringLiteral("Parameters not saved: the drive did not answer while reading Config - Misc."),
                        QStringLiteral("Error!"), MessageIcon::Error}}),
    [](const ::testing::TestParamInfo<FailedReadCase>& info) { return std::string(info.param.name); });

TEST_F(SaveParametersToFile, FileSystemErrorPropagatesWithoutSuccessMessage)
{
    const QString unreachable = QDir(WorkDir()).filePath(QStringLiteral("no/such/folder/KVDriveParams.xml"));
    try {
        SaveParameters(*comm, unreachable);
        // Reached only if SaveParameters returned instead of throwing.
        ADD_FAILURE() << "no error raised";
    } catch (const ParameterFileError& error) {
        EXPECT_TRUE(QString::fromStdString(error.what()).contains(unreachable)) << error.what();
    }
    // The error leaves the call before any prompt, so no message, not even the success one, is
    // recorded.
    EXPECT_TRUE(prompts.Texts().isEmpty());
    EXPECT_FALSE(QFile::exists(unreachable));
}

}  // namespace
