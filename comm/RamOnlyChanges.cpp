/*
 * Keeps a reference value and a current value for each configuration register, and lists the
 * registers where the two differ. Seen sets the reference only the first time a register is read.
 * Written never sets it, so a register first touched by a write stays listed. Saved makes every
 * current value the reference and empties the list.
 */
#include "comm/RamOnlyChanges.h"

#include "core/Ridaroviregisters.h"

#include <QMutexLocker>
#include <algorithm>

void TRamOnlyChanges::Seen(std::uint16_t reg, std::uint32_t value)
{
    if (!RegisterMap::IsConfigRegister(reg))
        return;
    QMutexLocker lock(&mutex);
    // Works on a copy and writes it back in Update. The map's operator[] creates an empty entry
    // for a register not seen before.
    Value v = values[reg];
    if (!v.reference)
        v.reference = value;
    v.current = value;
    Update(reg, v);
}

void TRamOnlyChanges::Written(std::uint16_t reg, std::uint32_t value)
{
    if (!RegisterMap::IsConfigRegister(reg))
        return;
    QMutexLocker lock(&mutex);
    Value v = values[reg];
    v.current = value;
    Update(reg, v);
}

void TRamOnlyChanges::Saved()
{
    QMutexLocker lock(&mutex);
    for (auto& [reg, v] : values)
        v.reference = v.current;
    changed.clear();
}

bool TRamOnlyChanges::KnowsGroup(int group) const
{
    if (group < 0 || group >= RegisterMap::GroupCount)
        return false;
    const RegisterGroup& g = RegisterMap::Groups[group];
    QMutexLocker lock(&mutex);
    // Counts in 32 bits so that a group ending at register 65535 does not wrap the loop variable.
    for (std::uint32_t reg = g.Start; reg < static_cast<std::uint32_t>(g.Start) + g.Count; ++reg) {
        const RegisterDescriptor* d = RegisterMap::Find(reg);
        if (d == nullptr || d->Access != AccessReadWrite)
            continue;
        const auto it = values.find(static_cast<std::uint16_t>(reg));
        if (it == values.end() || !it->second.reference)
            return false;
    }
    return true;
}

RamOnlySnapshot TRamOnlyChanges::Snapshot() const
{
    QMutexLocker lock(&mutex);
    return RamOnlySnapshot{changed};
}

void TRamOnlyChanges::Update(std::uint16_t reg, const Value& value)
{
    values[reg] = value;
    // A missing reference counts as a difference. For example, Seen 10 followed by Written 12
    // lists the register, and a later Written 10 removes it again.
    const bool differs = !value.reference || *value.reference != value.current;
    const auto listed = std::find(changed.begin(), changed.end(), reg);
    if (differs && listed == changed.end())
        changed.push_back(reg);
    else if (!differs && listed != changed.end())
        changed.erase(listed);
}
