// Reading the drive's configuration groups before a file is saved or compared.
#pragma once

#include <QString>

class TThModComm;

// Reads the groups from `firstGroup` to the last configuration group into the
// register image; false at the first read that fails. A group the drive never
// answered is reported as "<notDone>: the drive did not answer while reading
// <group>."; a read that failed with a message of its own gets no other.
bool ReadConfigurationGroups(TThModComm& comm, int firstGroup, const QString& notDone);
