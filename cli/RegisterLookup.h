// Naming a register on the command line: by its number, or by its name as a
// parameter file writes it ("MotorRatedSpeed") or as the register map has it
// ("Motor Rated Speed"), either without regard to case.
#pragma once

#include "core/Ridaroviregisters.h"

#include <QString>

// Nothing (nullptr) for an unknown name or number.
const RegisterDescriptor* LookUpRegister(const QString& nameOrNumber);

// The first register group that holds `reg`; -1 when none does.
int GroupHolding(std::uint32_t reg);
