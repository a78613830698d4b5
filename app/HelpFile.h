#pragma once
// The file the help button opens: KVRComp.chm beside the program when that
// file is there; otherwise the user guide (ajuda/index.html, in Portuguese)
// beside the program, as in the build tree, else in the installed data
// folder (platform/ProgramFolders.h), opened in the desktop's browser. When neither
// is there the answer is KVRComp.chm beside the program again, so the user
// is told that the help file was not found.
#include <QString>

namespace kvr {

QString HelpFile(const QString& executableFolder);

// True when the help file HelpFile gave is the user guide.
bool IsUserGuide(const QString& helpFile);

}  // namespace kvr
