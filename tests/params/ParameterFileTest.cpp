// The parameter file as text: what the writer produces from a register image
// and what the reader accepts, without a drive.
#include "comm/RegisterImage.h"
#include "params/ParameterFileReader.h"
#include "params/ParameterFileWriter.h"
#include "params/ParameterFormat.h"
#include "tests/support/ConfigValues.h"
#include "tests/support/QtPrinting.h"

#include <gtest/gtest.h>
#include <QDomDocument>
#include <QRegularExpression>
#include <QStringList>

namespace {

// Tests the parameter file as text, in both directions. WrittenFile renders an image filled by
// FillConfigImage through ParameterFile::DocumentText, then checks the raw lines and the parsed
// DOM. FileRoundTrip feeds that text back through the reader and StoreValueText into a fresh image
// and compares raw words. ValueText, Reader and ReaderHeader probe single conversions and the
// reader's lookup and header rules; LoadText or Load comes first, and ReadHeader and RegisterText
// work on what it loaded. SavedAt has no time spec, so it is local time, and its DateText depends
// only on the locale passed.
const QDateTime SavedAt(QDate(2024, 3, 5), QTime(14, 7, 9));

class WrittenFile : public ::testing::Test {
protected:
    // The version argument 0x0123 is 291 in decimal, which is why the header tests expect
    // Firmware_Version="291".
    void SetUp() override { FillConfigImage(image, 0x0123); }
    QString Text(const QLocale& locale = QLocale::c()) const
    {
        // DocumentText returns bytes; they are decoded as UTF-8 so the tests can work on QString
        // lines.
        return QString::fromUtf8(ParameterFile::DocumentText(image, SavedAt, locale));
    }
    QDomElement Root(const QLocale& locale = QLocale::c())
    {
        // The parse lands in the fixture's document member. A parse failure is only reported, so
        // the test goes on with a null root and empty texts.
        EXPECT_TRUE(document.setContent(Text(locale)));
        return document.documentElement();
    }
    static QString ElementText(const QDomElement& root, const char* group, const char* reg)
    {
        // If either the group or the register element is missing, the chain yields a null element
        // and text() gives an empty string, so a wrong name shows up as a mismatch rather than a
        // crash.
        return root.firstChildElement(QString::fromLatin1(group)).firstChildElement(QString::fromLatin1(reg)).text();
    }

    TRegisterImage image;
    QDomDocument document;
};

TEST_F(WrittenFile, StartsWithTheRootAndItsTwoAttributesWithoutDeclaration)
{
    // The text must begin directly with the root tag, with Firmware_Version before Date and a CR
    // LF after, so no XML declaration may precede it.
    const QString expected = QStringLiteral("<Dizudi_RIDAroviParams Firmware_Version=\"291\" Date=\"%1\">\r\n")
                                 .arg(ParameterFile::DateText(SavedAt, QLocale::c()));
    EXPECT_TRUE(Text().startsWith(expected)) << Text().left(120).toStdString();
}

// The Date attribute: the regional short date, one space, the regional long
// time, worked out by hand for three regions. A moment in UTC keeps the zone
// name the long time carries the same on every machine.
TEST(DateText, IsTheShortDateASpaceAndTheLongTimeOfTheRegion)
{
    // Fixing the zone to UTC keeps the zone name printed by the long time format at "UTC"
    // regardless of the machine's zone.
    const QDateTime moment(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC);
    const std::pair<QLocale, const char*> cases[] = {
        {QLocale::c(), "5 Mar 2024 14:07:09 UTC"},
        {QLocale(QLocale::German, QLocale::Germany), "05.03.24 14:07:09 UTC"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "3/5/24 2:07:09 PM UTC"},
    };
    for (const auto& [locale, text] : cases) {
        EXPECT_EQ(ParameterFile::DateText(moment, locale), QString::fromUtf8(text)) << locale.name().toStdString();
        // Read back, the text converts (its value is not used further).
        EXPECT_TRUE(ParameterFile::ParseDate(QString::fromUtf8(text), locale).isValid()) << text;
    }
}

TEST_F(WrittenFile, IndentsWithOneTabPerLevelAndEndsEveryLineWithCrLf)
{
    const QString text = Text();
    ASSERT_TRUE(text.endsWith(QLatin1String("</Dizudi_RIDAroviParams>\r\n")));
    // Equal counts mean every LF is preceded by CR, so no bare LF line ending exists anywhere.
    EXPECT_EQ(text.count(QLatin1Char('\n')), text.count(QLatin1String("\r\n")));
    QStringList lines = text.split(QLatin1String("\r\n"));
    // Splitting on the final CR LF leaves one empty trailing piece, which is dropped here.
    lines.removeLast();  // after the final CR LF
    // One root opening line, an opening and a closing line for each of the 10 groups, 76 register
    // lines and the root closing line: 1 + 20 + 76 + 1 = 98.
    ASSERT_EQ(lines.size(), 1 + 10 * 2 + 76 + 1);
    // Two tabs, an opening tag, text free of '<', then the closing tag; the backreference \1
    // forces the closing name to equal the opening one.
    const QRegularExpression registerLine(QStringLiteral("^\t\t<([^>]+)>[^<]*</\\1>$"));
    int groupLines = 0;
    int registerLines = 0;
    // The root's first and last lines are skipped; everything between is either a group line or a
    // register line.
    for (const QString& line : lines.mid(1, lines.size() - 2)) {
        if (line.startsWith(QLatin1String("\t\t"))) {
            EXPECT_TRUE(registerLine.match(line).hasMatch()) << line.toStdString();
            ++registerLines;
        } else {
            // A group line has exactly one tab and is an opening or closing tag whose name uses
            // only letters and hyphens.
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^\t</?[A-Za-z-]+>$")).match(line).hasMatch())
                << line.toStdString();
            ++groupLines;
        }
    }
    EXPECT_EQ(groupLines, 20);
    EXPECT_EQ(registerLines, 76);
    EXPECT_EQ(lines.last(), QLatin1String("</Dizudi_RIDAroviParams>"));
    // The first register follows the Config-Misc opening line directly, with no blank line or
    // comment between them.
    EXPECT_TRUE(text.contains(QLatin1String("\t<Config-Misc>\r\n\t\t<CANNodeID>")));
}

TEST_F(WrittenFile, HoldsTheTenGroupsInTableOrderAndSkipsUpperWords)
{
    const QDomElement root = Root();
    QStringList groups;
    QList<int> counts;
    QStringList names;
    // Walks the root's element children as groups and their element children as registers, keeping
    // one count per group.
    for (QDomElement g = root.firstChildElement(); !g.isNull(); g = g.nextSiblingElement()) {
        groups << g.tagName();
        counts << 0;
        for (QDomElement r = g.firstChildElement(); !r.isNull(); r = r.nextSiblingElement()) {
            ++counts.last();
            names << r.tagName();
            EXPECT_FALSE(r.hasAttributes());
            // Each register is a leaf: a bare element holding only its text.
            EXPECT_TRUE(r.firstChildElement().isNull());
        }
    }
    EXPECT_EQ(groups,
              QStringList({"Config-Misc", "Config-Motor", "Config-Feedback", "Config-Commutation", "Config-Reference",
                           "Config-Powerstage", "Config-PID", "Config-AutoTune", "Config-Motion", "Config-InOut"}));
    // Feedback, PID and Motion each lose the upper word of their 32-bit register
    // (2202, 2618, 2802); Powerstage keeps the read-only 2508.
    EXPECT_EQ(counts, QList<int>({1, 12, 3, 2, 4, 9, 18, 5, 6, 16}));
    EXPECT_EQ(names.size(), 76);
    // Feedback's three elements must appear in this order next to each other.
    EXPECT_EQ(names.mid(names.indexOf(QStringLiteral("FeedbackType")), 3),
              QStringList({"FeedbackType", "Feedbackpulsesperrevolution", "FeedbackNegationConfig"}));
    // Each of these names occurs exactly once across all groups, so a name is never repeated
    // between groups.
    for (const char* name : {"CANNodeID", "Torquecompensationamplitude", "PeakCurr.InegralCoeff.", "PWMeffectivefreq.",
                             "MaxAllowedPositionError", "SimpleTrajectoryPlannerDest.Pos.", "Input0-Configuration"})
        EXPECT_EQ(names.count(QString::fromLatin1(name)), 1) << name;
}

TEST_F(WrittenFile, WritesValuesByType)
{
    const QDomElement root = Root();
    // The expected texts follow the values FillConfigImage stores. 131077 and 3000000000 exceed
    // 65535, so each comes from a register spanning two words and is written as one number;
    // 3000000000 also exceeds the signed 32-bit range, so it is written unsigned.
    EXPECT_EQ(ElementText(root, "Config-Powerstage", "PWMeffectivefreq."), QLatin1String("16"));
    EXPECT_EQ(ElementText(root, "Config-Commutation", "ElectricAnglecorrection"), QLatin1String("-123.4"));
    EXPECT_EQ(ElementText(root, "Config-Motion", "SimpleTrajectoryPlannerDest.Pos."), QLatin1String("-123456789"));
    EXPECT_EQ(ElementText(root, "Config-PID", "MaxAllowedPositionError"), QLatin1String("3000000000"));
    EXPECT_EQ(ElementText(root, "Config-Feedback", "Feedbackpulsesperrevolution"), QLatin1String("131077"));
    EXPECT_EQ(ElementText(root, "Config-Motor", "Torquecompensationamplitude"), QLatin1String("-300"));
}

TEST_F(WrittenFile, WritesTheRegionalDecimalSeparator)
{
    const QDomElement root = Root(QLocale(QLocale::German, QLocale::Germany));
    // Under German only the real value changes to a comma; the whole number 16 has no separator to
    // localise.
    EXPECT_EQ(ElementText(root, "Config-Commutation", "ElectricAnglecorrection"), QLatin1String("-123,4"));
    EXPECT_EQ(ElementText(root, "Config-Powerstage", "PWMeffectivefreq."), QLatin1String("16"));
    EXPECT_EQ(root.attribute(QStringLiteral("Date")),
              ParameterFile::DateText(SavedAt, QLocale(QLocale::German, QLocale::Germany)));
}

TEST_F(WrittenFile, WritesAnEntryOfUnknownTypeAsUnknown)
{
    // 9 is none of the types the writer formats, so the element gets the unknown marker instead of
    // a number.
    image.RegisterImage[2010].Type = 9;
    EXPECT_EQ(ElementText(Root(), "Config-Misc", "CANNodeID"), QLatin1String("--UNKNOWN_DT--"));
}

// Writer, reader and encoder together give back every raw word, under either separator.
class FileRoundTrip : public ::testing::TestWithParam<QLocale::Language> {};

TEST_P(FileRoundTrip, EveryUploadedRegisterGetsItsRawWordsBack)
{
    // Both the writing and the reading use the same locale, so the German run round-trips comma
    // decimals.
    const QLocale locale(GetParam());
    TRegisterImage saved;
    FillConfigImage(saved, 0x0123);
    TParameterFileReader reader(locale);
    ASSERT_TRUE(reader.LoadText(ParameterFile::DocumentText(saved, SavedAt, locale)))
        << reader.ErrorText().toStdString();
    ASSERT_TRUE(reader.ReadHeader()) << reader.ErrorText().toStdString();
    EXPECT_EQ(reader.FirmwareVersion(), 0x0123u);

    TRegisterImage target;
    int checked = 0;
    // Each register of every configuration group is visited, but only read-write entries are
    // restored, as an upload would.
    for (int group = RegisterMap::FirstConfigGroup; group <= RegisterMap::LastConfigGroup; ++group) {
        const RegisterGroup& g = RegisterMap::Groups[group];
        for (int reg = g.Start; reg < g.Start + g.Count; ++reg) {
            RegisterEntry& entry = target.WriteBuffer[reg];
            if (entry.Access != AccessReadWrite)
                continue;
            // The lookup takes the entry's own display name from the fresh target image; the
            // Reader tests show "CAN Node ID" finding the element <CANNodeID>.
            const std::optional<QString> text = reader.RegisterText(group, entry.Name);
            ASSERT_TRUE(text.has_value()) << reg;
            ASSERT_TRUE(ParameterFile::StoreValueText(*text, entry, locale)) << reg << " " << text->toStdString();
            ASSERT_TRUE(target.EncodeRegister(reg));
            // The comparison is on the raw 16-bit words, so a real value that parses back slightly
            // off would fail here even if it prints alike.
            EXPECT_EQ(target.RawWriteRegisters[reg], saved.RawRegisters[reg]) << reg;
            // For a 32-bit entry the following register holds the second word, so it is compared
            // too.
            if (entry.Is32Bit == 1) {
                EXPECT_EQ(target.RawWriteRegisters[reg + 1], saved.RawRegisters[reg + 1]) << reg;
            }
            ++checked;
        }
    }
    // 76 elements are written, but Powerstage's read-only 2508 is skipped by the access check,
    // leaving 75.
    EXPECT_EQ(checked, 75);
    EXPECT_EQ(ParameterFile::UploadStepCount(target), 75);
}

INSTANTIATE_TEST_SUITE_P(Locales, FileRoundTrip, ::testing::Values(QLocale::C, QLocale::German));

// Element texts by type, as the upload converts them.
struct ValueCase {
    const char* name;
    std::int32_t type;
    const char* text;
    QLocale::Language language;
    bool ok;
    // Compared as double, so one field covers unsigned, signed and real results.
    double expected;  // the stored field, whichever the type
};

class ValueText : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValueText, ConvertsByTypeOrLeavesTheEntryAlone)
{
    const ValueCase& c = GetParam();
    RegisterEntry entry;
    entry.Type = c.type;
    // All three fields start at 77, so a rejected text can be seen to leave the entry untouched.
    entry.UValue = 77;
    entry.IValue = 77;
    entry.RValue = 77.0;
    ASSERT_EQ(ParameterFile::StoreValueText(QString::fromUtf8(c.text), entry, QLocale(c.language)), c.ok);
    // An unknown type such as 7 falls through to RValue, which must then still hold 77.
    const double stored = c.type == TypeUnsigned ? entry.UValue : c.type == TypeSigned ? entry.IValue : entry.RValue;
    EXPECT_DOUBLE_EQ(stored, c.ok ? c.expected : 77.0);
}

// Unsigned accepts 0 to 4294967295 and trims surrounding whitespace; German group separators are
// refused. Signed refuses fractions and values past 2147483647. Reals accept either point or comma
// under either locale, but not both together, nor infinity, NaN or blank text.
INSTANTIATE_TEST_SUITE_P(
    Texts, ValueText,
    ::testing::Values(ValueCase{"UnsignedMax", TypeUnsigned, "4294967295", QLocale::C, true, 4294967295.0},
                      ValueCase{"UnsignedZero", TypeUnsigned, "0", QLocale::C, true, 0},
                      ValueCase{"UnsignedSurroundedBySpaces", TypeUnsigned, "\r\n\t12 ", QLocale::C, true, 12},
                      ValueCase{"UnsignedTooLarge", TypeUnsigned, "4294967296", QLocale::C, false, 0},
                      ValueCase{"UnsignedNegative", TypeUnsigned, "-1", QLocale::C, false, 0},
                      ValueCase{"UnsignedLetters", TypeUnsigned, "abc", QLocale::C, false, 0},
                      ValueCase{"UnsignedEmpty", TypeUnsigned, "", QLocale::C, false, 0},
                      ValueCase{"UnsignedUnknownMark", TypeUnsigned, "--UNKNOWN_DT--", QLocale::C, false, 0},
                      ValueCase{"UnsignedGrouped", TypeUnsigned, "1.000", QLocale::German, false, 0},
                      ValueCase{"SignedMin", TypeSigned, "-2147483648", QLocale::C, true, -2147483648.0},
                      ValueCase{"SignedTooLarge", TypeSigned, "2147483648", QLocale::C, false, 0},
                      ValueCase{"SignedFraction", TypeSigned, "1.5", QLocale::C, false, 0},
                      ValueCase{"RealPointUnderPoint", TypeReal, "-123.4", QLocale::C, true, -123.4},
                      ValueCase{"RealCommaUnderPoint", TypeReal, "-123,4", QLocale::C, true, -123.4},
                      ValueCase{"RealCommaUnderComma", TypeReal, "2,25", QLocale::German, true, 2.25},
                      ValueCase{"RealPointUnderComma", TypeReal, "2.25", QLocale::German, true, 2.25},
                      ValueCase{"RealWhole", TypeReal, "16", QLocale::German, true, 16},
                      ValueCase{"RealTwoSeparators", TypeReal, "1.000,5", QLocale::German, false, 0},
                      ValueCase{"RealLetters", TypeReal, "abc", QLocale::C, false, 0},
                      ValueCase{"RealInfinite", TypeReal, "inf", QLocale::C, false, 0},
                      ValueCase{"RealNotANumber", TypeReal, "nan", QLocale::C, false, 0},
                      ValueCase{"RealEmpty", TypeReal, " ", QLocale::C, false, 0},
                      ValueCase{"UnknownType", 7, "1", QLocale::C, false, 0}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

// What the reader requires of a file and what it ignores.
class Reader : public ::testing::Test {
protected:
    QByteArray File(const QString& rootAttributes, const QString& body, const QString& root = "Dizudi_RIDAroviParams")
    {
        // Builds "<root attributes>body</root>" with no declaration or line breaks, encoded as
        // UTF-8.
        return QStringLiteral("<%1 %2>%3</%1>").arg(root, rootAttributes, body).toUtf8();
    }
    QString Header(const char* version = "291") const
    {
        // The date is formatted under the C locale to match the fixture's reader.
        return QStringLiteral("Firmware_Version=\"%1\" Date=\"%2\"")
            .arg(QLatin1String(version), ParameterFile::DateText(SavedAt, QLocale::c()));
    }
    TParameterFileReader reader{QLocale::c()};
};

TEST_F(Reader, AcceptsAnyRootNameAByteOrderMarkAndADeclaration)
{
    // The UTF-8 byte order mark and declaration come before a root whose name differs from what
    // the writer uses; none of them stops the load.
    const QByteArray file = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" +
                            File(Header(), "<Config-Misc><CANNodeID>5</CANNodeID></Config-Misc>", "AnyRoot");
    ASSERT_TRUE(reader.LoadText(file)) << reader.ErrorText().toStdString();
    ASSERT_TRUE(reader.ReadHeader()) << reader.ErrorText().toStdString();
    EXPECT_EQ(reader.FirmwareVersion(), 291u);
    EXPECT_EQ(reader.RegisterText(GroupConfigMisc, "CAN Node ID"), QStringLiteral("5"));
}

TEST_F(Reader, FindsElementsByExactNameInAnyOrderAndIgnoresTheRest)
{
    // The Monitor group and the Junk element are ignored. The lowercase motortype does not match
    // MotorType, and of the two MotorType elements the first one, 3, wins.
    const QString body = QStringLiteral(
        "<Monitor><DriveStatus>101</DriveStatus></Monitor>"
        "<Config-Motor><motortype>9</motortype><Junk a='1'/><MotorType>3</MotorType><MotorType>4</MotorType>"
        "<MotorRatedCurrent>1.5</MotorRatedCurrent></Config-Motor>"
        "<Config-Misc><CANNodeID>5</CANNodeID></Config-Misc>");
    ASSERT_TRUE(reader.LoadText(File(Header(), body)));
    EXPECT_EQ(reader.RegisterText(GroupConfigMotor, "Motor Type"), QStringLiteral("3"));
    EXPECT_EQ(reader.RegisterText(GroupConfigMotor, "Motor Rated Current"), QStringLiteral("1.5"));
    EXPECT_EQ(reader.RegisterText(GroupConfigMisc, "CAN Node ID"), QStringLiteral("5"));
    // A group element that exists but lacks the register gives nullopt, as does a group element
    // that does not exist at all.
    EXPECT_EQ(reader.RegisterText(GroupConfigMotor, "Motor Pole Pairs"), std::nullopt);
    EXPECT_EQ(reader.RegisterText(GroupConfigPid, "iq Reg. Kp"), std::nullopt);  // no group element
}

struct HeaderCase {
    const char* name;
    const char* attributes;  // %1 is a date under the C locale
    const char* cause;       // part of the error text
};

class ReaderHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(ReaderHeader, RejectsAMissingOrUnconvertibleAttributeNamingIt)
{
    TParameterFileReader reader{QLocale::c()};
    const QString attributes =
        QString::fromLatin1(GetParam().attributes).arg(ParameterFile::DateText(SavedAt, QLocale::c()));
    // An empty root named R loads, so each failure comes from ReadHeader alone.
    ASSERT_TRUE(reader.LoadText(QStringLiteral("<R %1/>").arg(attributes).toUtf8()));
    EXPECT_FALSE(reader.ReadHeader());
    EXPECT_TRUE(reader.ErrorText().contains(QLatin1String(GetParam().cause))) << reader.ErrorText().toStdString();
}

// The last case is an ISO-style date, which the C locale's short-date and long-time form does not
// accept.
INSTANTIATE_TEST_SUITE_P(Attributes, ReaderHeader,
                         ::testing::Values(HeaderCase{"NoDate", "Firmware_Version=\"291\"", "Date missing"},
                                           HeaderCase{"NoVersion", "Date=\"%1\"", "Firmware_Version missing"},
                                           HeaderCase{"VersionNotANumber", "Firmware_Version=\"1.2\" Date=\"%1\"",
                                                      "Firmware_Version \"1.2\""},
                                           HeaderCase{"DateOfOtherSettings",
                                                      "Firmware_Version=\"291\" Date=\"2024-03-05T14:07:09\"",
                                                      "Date \"2024-03-05T14:07:09\""}),
                         [](const ::testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

TEST_F(Reader, ReadsTheDateUnderItsOwnRegionalSettingsOnly)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    TParameterFileReader germanReader(german);
    const QString attributes = QStringLiteral("Firmware_Version=\"1\" Date=\"%1\"");
    // The date is written in German form; the German reader accepts it and the C-locale fixture
    // reader refuses the same text.
    ASSERT_TRUE(germanReader.LoadText(File(attributes.arg(ParameterFile::DateText(SavedAt, german)), {})));
    EXPECT_TRUE(germanReader.ReadHeader()) << germanReader.ErrorText().toStdString();
    ASSERT_TRUE(reader.LoadText(File(attributes.arg(ParameterFile::DateText(SavedAt, german)), {})));
    EXPECT_FALSE(reader.ReadHeader());
}

TEST_F(Reader, NamesTheCauseWhenTheFileCannotBeLoaded)
{
    // LoadText reports a parse failure with this prefix. Load also fails on a path that cannot be
    // opened, and its error text names that path.
    EXPECT_FALSE(reader.LoadText("this is not XML"));
    EXPECT_TRUE(reader.ErrorText().startsWith(QLatin1String("Not an XML file: "))) << reader.ErrorText().toStdString();
    EXPECT_FALSE(reader.Load(QStringLiteral("/nonexistent/KVDriveParams.xml")));
    EXPECT_TRUE(reader.ErrorText().contains(QLatin1String("/nonexistent/KVDriveParams.xml")));
}

}  // namespace
