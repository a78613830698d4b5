/*
 * Tests fixed candidate paths in order of preference and recognises the guide afterwards by its
 * path ending alone, so the two functions share no state.
 */
#include "app/HelpFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/ProgramFolders.h"

namespace kvr {

namespace {

constexpr const char* kHelpFile = "KVRComp.chm";
constexpr const char* kGuide = "ajuda/index.html";

}  // namespace

QString HelpFile(const QString& executableFolder) {
  const QDir program(executableFolder);
  const QString chm = program.filePath(kHelpFile);
  // A folder of this name fails isFile, so the search goes on to the guide.
  if (QFileInfo(chm).isFile()) return chm;
  const QString installed =
      QFile::decodeName(InstalledDataFolder(QFile::encodeName(executableFolder).toStdString()).c_str());
  for (const QString& guide : {program.filePath(kGuide), QDir(installed).filePath(kGuide)})
    if (QFileInfo(guide).isFile()) return QDir::cleanPath(guide);
  return chm;
}

// cleanPath leaves this ending intact, so a guide from either folder matches.
bool IsUserGuide(const QString& helpFile) { return helpFile.endsWith(kGuide); }

}  // namespace kvr
