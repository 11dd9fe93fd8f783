// Configuration values that live only in the drive's RAM: registers whose
// value in the drive differs from the first value the tool saw for them in
// this run, until a successful EEPROM save makes the drive's values the new
// reference. One object serves the whole run, fed by every connection, so a
// reconnect keeps what the drive may still hold. A power cycle of the drive
// loses these values.
#pragma once

#include <QMutex>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

struct RamOnlySnapshot {
    std::vector<std::uint16_t> registers;  // each changed register once, in the order first changed
    int Count() const { return static_cast<int>(registers.size()); }
};

class TRamOnlyChanges {
public:
    // Thread-safe: the upload worker and the GUI thread both feed it.
    // The drive answered a read: its value, both words of a 32-bit register.
    void Seen(std::uint16_t reg, std::uint32_t value);
    // The drive took a write of `value`. A register whose value before the
    // write the tool never saw counts as changed until the next EEPROM save.
    void Written(std::uint16_t reg, std::uint32_t value);
    // The drive stored its configuration in EEPROM.
    void Saved();
    // True when every read-write register of the group has a reference value.
    bool KnowsGroup(int group) const;
    RamOnlySnapshot Snapshot() const;

private:
    struct Value {
        std::optional<std::uint32_t> reference;  // first seen, or stored by the latest EEPROM save
        std::uint32_t current = 0;
    };
    void Update(std::uint16_t reg, const Value& value);  // mutex held

    mutable QMutex mutex;
    std::map<std::uint16_t, Value> values;
    std::vector<std::uint16_t> changed;  // in the order first changed
};
