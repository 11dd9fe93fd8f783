// Writes to the drive's configuration that live only in its RAM: every
// successful write to a register of the configuration groups since the
// connection began or since the last successful EEPROM save. A power cycle
// of the drive loses them.
#pragma once

#include <QMutex>
#include <cstdint>
#include <vector>

struct RamOnlySnapshot {
    int writes = 0;                        // every successful write counts
    std::vector<std::uint16_t> registers;  // each written register once, in the order first written
};

class TRamOnlyChanges {
public:
    // True for a register of the groups a parameter file holds.
    static bool IsConfigRegister(std::uint32_t reg);

    // Thread-safe: the upload worker and the GUI thread both write.
    void Record(std::uint16_t reg);
    void Clear();
    RamOnlySnapshot Snapshot() const;

private:
    mutable QMutex mutex;
    RamOnlySnapshot changes;
};
