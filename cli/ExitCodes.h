// What the command line's exit status means; scripts rely on these numbers.
#pragma once

namespace ExitCode {

inline constexpr int Done = 0;
inline constexpr int Usage = 1;
inline constexpr int NoDrive = 2;     // no drive, a lost link, or a port in use
inline constexpr int BadFile = 3;     // an unreadable or non-parameter file, or an unwritable recording
inline constexpr int Differs = 4;     // compare found differences
inline constexpr int Incomplete = 5;  // some register not written or refused

}  // namespace ExitCode
