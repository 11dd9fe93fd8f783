// Every stored fuzz input, the seeds and the inputs that once broke a
// property, run again through its target in the normal build.
#include "tests/fuzz/FuzzTargets.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

#include <functional>
#include <string>
#include <vector>

// Records a failed fuzz property as a non-fatal gtest failure, so the replay goes on and every
// stored input that breaks a property gets reported, not only the first.
void FuzzFailed(const char* what)
{
    ADD_FAILURE() << what;
}

namespace {

struct Target {
    // The same text also names the test instance once its hyphens are removed.
    const char* name;  // folder below tests/fuzz/corpus and tests/fuzz/regressions
    void (*run)(const std::uint8_t*, std::size_t);
};

const Target Targets[] = {
    {"decimal-text", FuzzDecimalText},
    {"rtu-request", FuzzRtuRequest},
    {"settings-file", FuzzSettingsFile},
    {"parameter-upload", FuzzParameterUpload},
};

class FuzzReplayTest : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzReplayTest, StoredInputsKeepEveryProperty)
{
    const Target& target = GetParam();
    int inputs = 0;
    // A folder that does not exist only gives an empty file list, so the check after the loop is
    // what catches a target with no stored inputs at all.
    for (const char* kind : {"corpus", "regressions"}) {
        const QDir folder(
            QStringLiteral(RIDAROVI_FUZZ_DIR "/%1/%2").arg(QLatin1String(kind), QLatin1String(target.name)));
        for (const QString& name : folder.entryList(QDir::Files)) {
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
            const QByteArray bytes = file.readAll();
            // Any failure raised inside target.run is reported together with the path of the input
            // file that caused it.
            SCOPED_TRACE(folder.filePath(name).toStdString());
            target.run(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                       static_cast<std::size_t>(bytes.size()));
            ++inputs;
        }
    }
    EXPECT_GT(inputs, 0) << "no stored inputs for " << target.name;
}

// Test names may only hold letters, digits and underscores, so the hyphens are dropped:
// "decimal-text" becomes "decimaltext".
INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplayTest, ::testing::ValuesIn(Targets),
                         [](const ::testing::TestParamInfo<Target>& info) {
                             std::string name = info.param.name;
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
