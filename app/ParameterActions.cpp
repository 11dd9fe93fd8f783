/*
 * Carries out the parameter file actions of the main window. Each flow first checks that the
 * connection is Online and has a thread, and only then asks for a file name through the user
 * prompts. It then calls the parameter saving, the upload window, the thread's EEPROM save, or the
 * file reader and comparison. A failed check or read is reported in a message box and the flow
 * returns without writing to the drive. Only the load flow runs a caller's callback afterwards,
 * and the comparison returns its result instead of showing it.
 */
#include "app/ParameterActions.h"

#include "comm/Thmodcomm.h"
#include "core/UserPrompts.h"
#include "params/ConfigurationRead.h"
#include "params/Frmhconfigload.h"
#include "params/ParameterFileReader.h"
#include "params/SaveParameters.h"

#include <QtGlobal>
#include <exception>

namespace {

// Shorter names are taken for slips in the dialog, not for files.
constexpr qsizetype ShortestFileName = 5;

// The save, load and compare dialogs all share this filter.
const QString ParameterFileFilter = QStringLiteral("Dizudi DSP Servo XML configuration (*.xml)");

// Proposes a default name and asks before an existing file is overwritten.
FileDialogRequest SaveDialog()
{
    FileDialogRequest request;
    request.defaultName = QStringLiteral("KVDriveParams");
    request.defaultSuffix = QStringLiteral("xml");
    request.filter = ParameterFileFilter;
    request.acceptLabel = QStringLiteral("Save Parameters");
    request.confirmOverwrite = true;
    return request;
}

// Only an existing file can be chosen. The compare flow reuses this request with a different
// accept label.
FileDialogRequest LoadDialog()
{
    FileDialogRequest request;
    request.defaultSuffix = QStringLiteral("xml");
    request.filter = ParameterFileFilter;
    request.acceptLabel = QStringLiteral("Load Parameters");
    request.fileNameLabel = QStringLiteral("Servo Parameters File");
    request.mustExist = true;
    return request;
}

// Both conditions are needed because every flow dereferences comm after this check.
bool IsOnline(ConnectionState state, const std::shared_ptr<TThModComm>& comm)
{
    return state == Online && comm != nullptr;
}

}  // namespace

void SaveParametersFlow(ConnectionState state, const std::shared_ptr<TThModComm>& comm)
{
    if (!IsOnline(state, comm)) {
        ShowUserMessage(QStringLiteral("Connection must be active for parameters saving!"));
        return;
    }
    // A cancelled dialog returns an empty name, which is shorter than ShortestFileName, so nothing
    // is saved; a four-character name such as "a.xm" is skipped the same way.
    const QString fileName = AskSaveFileName(SaveDialog());
    // SaveParameters reports its own outcome; a file system error is left to
    // the application's general error display.
    if (fileName.size() >= ShortestFileName)
        SaveParameters(*comm, fileName);
}

void LoadParametersFlow(ConnectionState state, const std::shared_ptr<TThModComm>& comm, TfrmCfgLoad& uploadWindow,
                        const std::function<void()>& refreshOpenWindows)
{
    if (!IsOnline(state, comm)) {
        ShowErrorMessage(QStringLiteral("Connection must be active for parameters loading!"));
        return;
    }
    // The register image holds the status last read from the drive; an upload is refused while it
    // reports running.
    if (comm->RegisterImage[RegDriveStatus].UValue == DriveStatusRunning) {
        ShowErrorMessage(QStringLiteral("Configuration can't be uploaded while servo is ON!"));
        return;
    }
    const QString fileName = AskOpenFileName(LoadDialog());
    // A cancel returns before the refresh below. A chosen name too short to upload still reaches
    // the refresh.
    if (fileName.isEmpty())
        return;
    if (fileName.size() >= ShortestFileName) {
        // When the upload cannot start, the user sees a message; otherwise exec keeps the upload
        // window modal until it closes.
        if (uploadWindow.StartUpload(fileName, comm))
            uploadWindow.exec();
        else
            ShowUserMessage(QStringLiteral("Read config failed!"));
    }
    // The IO windows show functions the upload may have changed. A window that
    // cannot refresh must not turn a finished upload into an error: the upload
    // has been reported, and the window shows the drive's functions again once
    // it is reopened.
    if (refreshOpenWindows) {
        // Any exception from the refresh is logged and swallowed, so it never reaches the caller.
        try {
            refreshOpenWindows();
        } catch (const std::exception& error) {
            qWarning("Refreshing the IO windows after the upload failed, ignored: %s", error.what());
        } catch (...) {
            qWarning("Refreshing the IO windows after the upload failed, ignored: unknown error");
        }
    }
}

void EepromSaveFlow(ConnectionState state, const std::shared_ptr<TThModComm>& comm)
{
    // Unlike the other flows, this one returns without a message when offline.
    if (!IsOnline(state, comm))
        return;
    // A message appears only when SaveToEeprom returns true.
    if (comm->SaveToEeprom())
        ShowUserMessage(QStringLiteral("Config saved to EEPROM."));
}

std::optional<ComparedFile> CompareParametersFlow(ConnectionState state, const std::shared_ptr<TThModComm>& comm,
                                                  const QLocale& locale)
{
    if (!IsOnline(state, comm)) {
        ShowErrorMessage(QStringLiteral("Connection must be active for parameters comparing!"));
        return std::nullopt;
    }
    FileDialogRequest dialog = LoadDialog();
    dialog.acceptLabel = QStringLiteral("Compare");  // nothing is loaded into the drive
    const QString fileName = AskOpenFileName(dialog);
    if (fileName.size() < ShortestFileName)
        return std::nullopt;
    // The reader is given the caller's locale, which by default is the system locale.
    TParameterFileReader reader(locale);
    if (!reader.Load(fileName) || !reader.ReadHeader()) {
        ShowErrorMessage(QStringLiteral("[File Error!] ") + reader.ErrorText());
        return std::nullopt;
    }
    // The configuration groups are read again from FirstConfigGroup, so the comparison uses
    // current drive values rather than whatever the register image last held.
    if (!ReadConfigurationGroups(*comm, RegisterMap::FirstConfigGroup, QStringLiteral("Parameters not compared")))
        return std::nullopt;
    // Pairs the chosen file name with what CompareWithDrive found different.
    return ComparedFile{fileName, CompareWithDrive(reader, *comm)};
}
