// What a file of live values says about where its values come from, the same
// for the program's recording window, its chart export and the command line.
#pragma once

#include "params/LiveRecording.h"

class TThModComm;

// The tool's version, the drive's port (none without a connection), now as
// the start, and the interval. The firmware is left to the recording's first
// poll.
RecordingMetadata LiveValuesMetadata(const TThModComm* comm, int intervalMs);
