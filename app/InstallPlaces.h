// Where the program finds its settings file and its user guide.
//
// The settings file: a start from a build folder or from any
// working directory the user picked keeps Configuration/config.xml below
// that directory. An installed program started from the desktop's menu has
// "/" or the home folder as its working directory, where that file does not
// belong: when the working directory cannot be written, or when the program
// runs from its installed place, the settings go to the user's configuration
// folder instead.
#pragma once

#include <QString>

// Whether a file can be created in `directory`, found by creating (and
// removing) one. Permission bits alone would say yes to root on a read-only
// mount and no to a user whose group may write.
bool DirectoryIsWritable(const QString& directory);

// Whether the program in `programDirectory` runs from an installed tree
// (PREFIX/bin beside PREFIX/share/ridarovi-manager), not from a build folder.
bool RunsFromInstallTree(const QString& programDirectory);

// The settings file for a start in `baseDirectory` by the program in
// `programDirectory`; `userConfigFolder` is the per-user place.
QString ChooseSettingsFile(const QString& baseDirectory, bool baseWritable, bool installed,
                           const QString& userConfigFolder);

// The same, for this process: its working directory's writability, its own
// folder and the user's configuration folder (QStandardPaths). The per-user
// folder is created when it is chosen.
QString SettingsFileFor(const QString& baseDirectory);

// The folder (inside the installed data) that holds the user guide's
// index.html, or the guide in the source tree the program was built from;
// empty when neither is there.
QString UserGuideFolder();
