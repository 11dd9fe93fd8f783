// Every raw word of every real register survives decode -> encode, directly and
// through the text a parameter file stores, so a saved configuration uploads
// back exactly as it was read.
#include "comm/RegisterImage.h"

#include <gtest/gtest.h>
#include <QLocale>

#include <set>

namespace {

std::set<double> ScalesInMap()
{
    std::set<double> scales;
    // Walks the descriptor table up to the entry with undefined access. The set keeps each
    // distinct scale once, so each scale gets one test instance.
    for (const RegisterDescriptor* d = RegisterMap::Descriptors; d->Access != AccessUndefined; ++d) {
        if (d->Scaled)
            scales.insert(d->Scale);
    }
    return scales;
}

class RealRoundTrip : public ::testing::TestWithParam<double> {
protected:
    // Register 2301 is a 16-bit signed real; give it each scale of the map in turn.
    static constexpr std::uint32_t Reg = 2301;

    void SetUp() override
    {
        // Both entries get the scale: decoding uses RegisterImage's and encoding uses
        // WriteBuffer's.
        image.RegisterImage[Reg].Scale = GetParam();
        image.WriteBuffer[Reg].Scale = GetParam();
    }

    TRegisterImage image;
};

TEST_P(RealRoundTrip, EveryRawWordComesBack)
{
    int mismatches = 0;
    // A 32-bit counter lets the loop cover all 65536 words and end. Only the first five mismatches
    // are reported, while the count keeps them all.
    for (std::uint32_t raw = 0; raw <= 0xFFFF; ++raw) {
        image.RawRegisters[Reg] = static_cast<std::uint16_t>(raw);
        ASSERT_TRUE(image.DecodeRegister(Reg));
        image.WriteBuffer[Reg].RValue = image.RegisterImage[Reg].RValue;
        ASSERT_TRUE(image.EncodeRegister(Reg));
        if (image.RawWriteRegisters[Reg] != raw && ++mismatches <= 5)
            ADD_FAILURE() << "raw " << raw << " came back as " << image.RawWriteRegisters[Reg];
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_P(RealRoundTrip, EveryRawWordComesBackThroughTheFileText)
{
    for (QChar separator : {QLatin1Char('.'), QLatin1Char(',')}) {
        // The German locale parses the comma as the decimal separator, matching the text written
        // with ','.
        const QLocale locale(separator == QLatin1Char('.') ? QLocale::English : QLocale::German);
        int mismatches = 0;
        for (std::uint32_t raw = 0; raw <= 0xFFFF; ++raw) {
            image.RawRegisters[Reg] = static_cast<std::uint16_t>(raw);
            ASSERT_TRUE(image.DecodeRegister(Reg));
            const QString text = RegisterValueFileText(image.RegisterImage[Reg], separator);
            bool ok = false;
            // ok stays false if the text is not a number in the chosen locale, which stops the
            // test before encoding.
            image.WriteBuffer[Reg].RValue = locale.toDouble(text, &ok);
            ASSERT_TRUE(ok) << text.toStdString();
            ASSERT_TRUE(image.EncodeRegister(Reg));
            if (image.RawWriteRegisters[Reg] != raw && ++mismatches <= 5)
                ADD_FAILURE() << "raw " << raw << " via \"" << text.toStdString() << "\" came back as "
                              << image.RawWriteRegisters[Reg];
        }
        EXPECT_EQ(mismatches, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(ScalesOfTheMap, RealRoundTrip, ::testing::ValuesIn(ScalesInMap()));

struct FileTextCase {
    std::uint32_t reg;
    std::uint16_t low;
    std::uint16_t high;
    QChar separator;
    const char* text;
};

class FileText : public ::testing::TestWithParam<FileTextCase> {};

TEST_P(FileText, IsPlainDecimal)
{
    const FileTextCase& c = GetParam();
    TRegisterImage image;
    image.RawRegisters[c.reg] = c.low;
    image.RawRegisters[c.reg + 1] = c.high;
    ASSERT_TRUE(image.DecodeRegister(c.reg));
    EXPECT_EQ(RegisterValueFileText(image.RegisterImage[c.reg], c.separator).toStdString(), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Types, FileText,
    ::testing::Values(FileTextCase{2508, 16000, 0, QLatin1Char('.'), "16"},  // whole real, no separator
                      FileTextCase{2301, static_cast<std::uint16_t>(-123), 0, QLatin1Char('.'), "-12.3"},
                      FileTextCase{2301, static_cast<std::uint16_t>(-123), 0, QLatin1Char(','), "-12,3"},
                      FileTextCase{2101, 1, 0, QLatin1Char('.'), "0.01"},
                      FileTextCase{2508, 1, 0, QLatin1Char(','), "0,001"},
                      FileTextCase{2801, 0x7960, 0xFFFE, QLatin1Char('.'), "-100000"},
                      FileTextCase{2617, 0x2800, 0xEE6B, QLatin1Char('.'), "4000000000"},
                      FileTextCase{2010, 0, 0, QLatin1Char('.'), "0"},
                      FileTextCase{2301, 0, 0, QLatin1Char('.'), "0"}));

TEST(FileText, UnknownTypeIsMarked)
{
    RegisterEntry entry;
    entry.Type = 5;
    // Type 5 has no text form, so the file gets the marker in its place.
    EXPECT_EQ(RegisterValueFileText(entry, QLatin1Char('.')), QStringLiteral("--UNKNOWN_DT--"));
}

}  // namespace
