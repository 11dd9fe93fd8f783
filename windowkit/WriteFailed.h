// The message a configuration window shows when the drive did not take a
// value it wrote.
#pragma once

inline constexpr const char* WriteFailedText = "Write parameter failed! (ModBus Thread Info)";
