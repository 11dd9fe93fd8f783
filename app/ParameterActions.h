// What the main window's "Save Parameters", "Load Parameters" and "EEpromSave"
// actions do: the checks made before anything is sent, the file dialogs, and
// the calls into the parameter file, the upload window and the thread.
#pragma once

#include "windowkit/ConnectionState.h"

#include <functional>
#include <memory>

class TThModComm;
class TfrmCfgLoad;

void SaveParametersFlow(ConnectionState state, const std::shared_ptr<TThModComm>& comm);

// refreshOpenWindows runs after the dialog unless the user cancelled it; it
// refreshes the IO signal and jog windows where those are open.
void LoadParametersFlow(ConnectionState state, const std::shared_ptr<TThModComm>& comm, TfrmCfgLoad& uploadWindow,
                        const std::function<void()>& refreshOpenWindows);

void EepromSaveFlow(ConnectionState state, const std::shared_ptr<TThModComm>& comm);
