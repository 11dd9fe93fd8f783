#include "params/ConfigurationRead.h"

#include "comm/Thmodcomm.h"
#include "core/UserPrompts.h"

bool ReadConfigurationGroups(TThModComm& comm, int firstGroup, const QString& notDone)
{
    for (int group = firstGroup; group <= RegisterMap::LastConfigGroup; ++group) {
        switch (comm.ReadGroupWithResult(group)) {
        case GroupReadResult::Read:
            continue;
        case GroupReadResult::NotAnswered:
            // The user asked for a file; an action that ends without a word looks like one that worked.
            ShowErrorMessage(QStringLiteral("%1: the drive did not answer while reading %2.")
                                 .arg(notDone, QString::fromLatin1(RegisterMap::Groups[group].Name)));
            return false;
        case GroupReadResult::Refused:
            return false;  // the read has said why
        }
    }
    return true;
}
