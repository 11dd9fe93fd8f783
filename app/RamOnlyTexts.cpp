/*
 * Builds the texts the main window shows for configuration writes held only in the drive's RAM,
 * all from a RamOnlySnapshot. These are the status panel text, a tooltip naming the registers, and
 * the question asked before closing.
 */
#include "app/RamOnlyTexts.h"

#include "core/Ridaroviregisters.h"

#include <QStringList>

namespace {

// The tooltip names at most this many registers; for example, 25 registers give 20 names and "and
// 5 more".
constexpr int ToolTipNames = 20;

QString RegisterName(std::uint16_t reg)
{
    const RegisterDescriptor* d = RegisterMap::Find(reg);
    // A register missing from the register map is shown by its number.
    return d != nullptr ? QString::fromLatin1(d->Name) : QString::number(reg);
}

}  // namespace

QString ChangesText(int count)
{
    return count == 1 ? QStringLiteral("1 change") : QStringLiteral("%1 changes").arg(count);
}

QString RamOnlyPanelText(const RamOnlySnapshot& changes)
{
    // A count of zero or less gives an empty string.
    if (changes.Count() <= 0)
        return {};
    return QStringLiteral("RAM only: ") + ChangesText(changes.Count());
}

QString RamOnlyToolTip(const RamOnlySnapshot& changes)
{
    QStringList lines;
    const int listed = std::min<int>(ToolTipNames, static_cast<int>(changes.registers.size()));
    for (int i = 0; i < listed; ++i)
        lines << RegisterName(changes.registers[static_cast<std::size_t>(i)]);
    const int more = static_cast<int>(changes.registers.size()) - listed;
    if (more > 0)
        lines << QStringLiteral("and %1 more").arg(more);
    return lines.join(QLatin1Char('\n'));
}

QString RamOnlyCloseQuestion(const RamOnlySnapshot& changes)
{
    // ChangesText already gives the singular or plural noun; "is" or "are" is chosen for each of
    // the two verbs, so a count of 1 reads "1 change is only ... and is lost".
    return QStringLiteral("%1 %2 only in the drive's RAM and %3 lost when it is switched off. Close anyway?")
        .arg(ChangesText(changes.Count()), changes.Count() == 1 ? QStringLiteral("is") : QStringLiteral("are"),
             changes.Count() == 1 ? QStringLiteral("is") : QStringLiteral("are"));
}
