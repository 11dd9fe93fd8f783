// Saving the drive's configuration to a parameter file.
#pragma once

#include <QLocale>
#include <QString>
#include <stdexcept>

class TThModComm;

// The file could not be created or written. Not caught by the save action:
// the application's general error display shows it.
class ParameterFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads configuration groups 2 to 11 from the drive and writes them to
// fileName, then shows "Parameters saved successfully." and returns true.
// At the first group read that fails it returns false with no file written
// (a file already there keeps its content). A read that failed with a message
// of its own gets no other; one the drive never answered is reported as
// "Parameters not saved: the drive did not answer while reading <group>.".
// Throws ParameterFileError when the file system fails.
bool SaveParameters(TThModComm& comm, const QString& fileName, const QLocale& locale = QLocale::system());
