/*
 * Compares a parameter file with a register image read from the drive, register by register over
 * the configuration groups. Each file value is stored into a scratch image the way an upload would
 * store it. For writable registers it is then encoded and compared with the drive's raw words;
 * read-only registers are compared by their shown text. The result holds one row per compared
 * register and counts the rows that differ.
 */
#include "params/ParameterCompare.h"

#include "comm/RegisterImage.h"
#include "params/ParameterFileReader.h"
#include "params/ParameterFormat.h"

#include <optional>

namespace {

QString WithUnit(const QString& value, const RegisterEntry& entry)
{
    const QString unit = QString::fromLatin1(entry.Unit);
    return unit.isEmpty() ? value : value + QLatin1Char(' ') + unit;
}

// The register's raw value in the drive: one word, or both of a 32-bit register.
std::uint32_t DriveRaw(const TRegisterImage& drive, std::uint32_t reg)
{
    // For a 32-bit register the next word is the upper half: a low word 0x0001 and a high word
    // 0x0002 give 0x00020001.
    std::uint32_t raw = drive.RawRegisters[reg];
    if (drive.RegisterImage[reg].Is32Bit == 1)
        raw |= static_cast<std::uint32_t>(drive.RawRegisters[reg + 1]) << 16;
    return raw;
}

}  // namespace

QString CompareResult::CountText() const
{
    return QStringLiteral("%1 of %2 differ").arg(differing).arg(rows.size());
}

CompareResult CompareWithDrive(const TParameterFileReader& file, const TRegisterImage& drive)
{
    // Both sides are shown with the file's decimal separator, so equal values read the same.
    const QChar point = file.Locale().decimalPoint().at(0);
    TRegisterImage scratch;  // the file's values are encoded here as an upload would
    CompareResult result;
    for (int group = RegisterMap::FirstConfigGroup; group <= RegisterMap::LastConfigGroup; ++group) {
        const RegisterGroup& g = RegisterMap::Groups[group];
        for (std::uint32_t reg = g.Start; reg < static_cast<std::uint32_t>(g.Start) + g.Count; ++reg) {
            const RegisterEntry& driveEntry = drive.RegisterImage[reg];
            // Upper words of 32-bit registers and undefined entries get no row of their own;
            // DriveRaw already includes the upper word with its lower register.
            if (driveEntry.Access == AccessHighWord || driveEntry.Access == AccessUndefined)
                continue;
            // A row starts out as differing; only a parsed value that matches clears the flag.
            CompareRow row{static_cast<std::uint16_t>(reg),
                           QString::fromLatin1(driveEntry.Name),
                           {},
                           WithUnit(RegisterValueFileText(driveEntry, point), driveEntry),
                           true};
            RegisterEntry& fileEntry = scratch.WriteBuffer[reg];
            const std::optional<QString> text = file.RegisterText(group, driveEntry.Name);
            if (!text) {
                row.fileText = QStringLiteral("missing in file");
            } else if (!ParameterFile::StoreValueText(*text, fileEntry, file.Locale())) {
                row.fileText = QStringLiteral("not a value: \"%1\"").arg(*text);
            } else {
                row.fileText = WithUnit(RegisterValueFileText(fileEntry, point), fileEntry);
                if (fileEntry.Access == AccessReadWrite) {
                    // No encoded value means the file's value does not fit the register, and that
                    // counts as a difference.
                    const std::optional<std::uint32_t> raw = scratch.EncodedValue(reg);
                    row.differs = !raw || *raw != DriveRaw(drive, reg);
                    if (!raw)
                        row.fileText += QStringLiteral(" (does not fit)");
                } else {
                    // Read-only: nothing would be written; the values as shown decide.
                    row.differs = row.fileText != row.driveText;
                }
            }
            result.differing += row.differs ? 1 : 0;
            result.rows.push_back(std::move(row));
        }
    }
    return result;
}

QString CompareTableText(const std::vector<CompareRow>& rows)
{
    QString text = QStringLiteral("Parameter\t#\tFile\tDrive\n");
    for (const CompareRow& row : rows)
        text += QStringLiteral("%1\t%2\t%3\t%4\n").arg(row.name).arg(row.reg).arg(row.fileText, row.driveText);
    return text;
}
