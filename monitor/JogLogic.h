// The jog and IO window's rules, apart from its widgets: the nine signal
// rows with their connector pins, the icons of their cells, the function
// names, and which manual control register and bit belong to a row.
#pragma once

#include "core/IoSignals.h"
#include "core/Ridaroviregisters.h"

#include <QString>
#include <cstdint>

namespace JogLogic {

using IoSignals::InputCount;
using IoSignals::OutputCount;
using IoSignals::RowCount;  // inputs first, then outputs

struct Signal {
    bool output;
    unsigned number;  // input or output number
    const char* pin;  // connector pin(s)
};
// The signal of list row `row` (0 to RowCount - 1).
const Signal& SignalOf(int row);

// Cell icons of the IO list, by image list index.
enum Icon : int {
    IconManual = 0,        // "Manual": under manual control
    IconAutomatic = 1,     // "Manual": driven by the drive
    IconInputActive = 2,   // "State" of an active input
    IconInactive = 3,      // "State" of an inactive input or output
    IconOutputActive = 5,  // "State" of an active output
};

// The words the icons come from, as the register image holds them.
struct IoWords {
    std::uint32_t inputs;         // 1006 "Digital Inputs"
    std::uint32_t outputs;        // 1007 "Digital Outputs"
    std::uint32_t inputsManual;   // 4002 "Inputs in manual control"
    std::uint32_t outputsManual;  // 4000 "Outputs in manual control"
};

struct RowIcons {
    Icon manual;
    Icon state;
};
RowIcons IconsOf(int row, const IoWords& words);

using IoSignals::ConfigRegister;
using IoSignals::FunctionText;

// Where a row's signal is put under manual control and forced.
struct ManualControl {
    std::uint16_t manualRegister;  // 4002 for inputs, 4000 for outputs
    std::uint16_t stateRegister;   // 4003 for inputs, 4001 for outputs
    std::uint32_t bit;             // the signal's bit in both
};
ManualControl ManualControlOf(int row);

}  // namespace JogLogic
