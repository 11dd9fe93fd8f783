#include "comm/RamOnlyChanges.h"

#include "core/Ridaroviregisters.h"

#include <QMutexLocker>
#include <algorithm>

bool TRamOnlyChanges::IsConfigRegister(std::uint32_t reg)
{
    for (int group = RegisterMap::FirstConfigGroup; group <= RegisterMap::LastConfigGroup; ++group) {
        const RegisterGroup& g = RegisterMap::Groups[group];
        if (reg >= g.Start && reg < static_cast<std::uint32_t>(g.Start) + g.Count)
            return true;
    }
    return false;
}

void TRamOnlyChanges::Record(std::uint16_t reg)
{
    if (!IsConfigRegister(reg))
        return;
    QMutexLocker lock(&mutex);
    ++changes.writes;
    if (std::find(changes.registers.begin(), changes.registers.end(), reg) == changes.registers.end())
        changes.registers.push_back(reg);
}

void TRamOnlyChanges::Clear()
{
    QMutexLocker lock(&mutex);
    changes = RamOnlySnapshot{};
}

RamOnlySnapshot TRamOnlyChanges::Snapshot() const
{
    QMutexLocker lock(&mutex);
    return changes;
}
