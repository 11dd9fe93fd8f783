// What the main window's "Save Parameters", "Load Parameters" and "EEpromSave"
// actions do: the checks made before anything is sent, the file dialogs, and
// the calls into the parameter file, the upload window and the thread.
#pragma once

#include "params/ParameterCompare.h"
#include "windowkit/ConnectionState.h"

#include <QLocale>
#include <functional>
#include <memory>
#include <optional>

class TThModComm;
class TfrmCfgLoad;

void SaveParametersFlow(ConnectionState state, const std::shared_ptr<TThModComm>& comm);

// refreshOpenWindows runs after the dialog unless the user cancelled it; it
// refreshes the IO signal and jog windows where those are open.
void LoadParametersFlow(ConnectionState state, const std::shared_ptr<TThModComm>& comm, TfrmCfgLoad& uploadWindow,
                        const std::function<void()>& refreshOpenWindows);

void EepromSaveFlow(ConnectionState state, const std::shared_ptr<TThModComm>& comm);

// The file the user compared with the drive and what differs.
struct ComparedFile {
    QString fileName;
    CompareResult result;
};

// Asks for a parameter file as the load does, reads the configuration groups
// from the drive and compares them; writes nothing. Empty when the user
// cancelled or a failure was shown (the file's or the drive's).
std::optional<ComparedFile> CompareParametersFlow(ConnectionState state, const std::shared_ptr<TThModComm>& comm,
                                                  const QLocale& locale = QLocale::system());
