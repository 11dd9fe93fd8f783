#include "params/SaveParameters.h"

#include "comm/Thmodcomm.h"
#include "core/UserPrompts.h"
#include "params/ConfigurationRead.h"
#include "params/ParameterFileWriter.h"

#include <QDateTime>
#include <QSaveFile>

namespace {

[[noreturn]] void Fail(const QString& fileName, const QString& reason)
{
    throw ParameterFileError(
        QStringLiteral("Cannot write the parameter file \"%1\": %2").arg(fileName, reason).toStdString());
}

// Through a temporary file renamed at the end, so a failure half way leaves
// an existing file as it was.
void WriteFile(const QString& fileName, const QByteArray& text)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        Fail(fileName, file.errorString());
    if (file.write(text) != text.size())
        Fail(fileName, file.errorString());
    if (!file.commit())
        Fail(fileName, file.errorString());
}

}  // namespace

bool SaveParameters(TThModComm& comm, const QString& fileName, const QLocale& locale)
{
    const QDateTime moment = QDateTime::currentDateTime();
    // The file names the firmware the Monitor poll brings; a save right after
    // connecting, before the first poll has been decoded, reads it itself.
    const bool firmwareKnown = comm.RegisterImage[RegFirmwareVersion].UValue != 0;
    static_assert(GroupMonitor + 1 == RegisterMap::FirstConfigGroup);
    if (!ReadConfigurationGroups(comm, firmwareKnown ? RegisterMap::FirstConfigGroup : GroupMonitor,
                                 QStringLiteral("Parameters not saved")))
        return false;
    WriteFile(fileName, ParameterFile::DocumentText(comm, moment, locale));
    ShowUserMessage(QStringLiteral("Parameters saved successfully."), QStringLiteral("Info"), MessageIcon::Information);
    return true;
}
