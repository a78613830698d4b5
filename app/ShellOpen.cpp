/*
 * Tests the file step by step before handing it over; the first test that fails picks the message.
 */
#include "app/ShellOpen.h"

#include <QDir>
#include <QFileInfo>

namespace kvr {

std::optional<std::string> OpenWithDesktop(const QString& fileName, const TUrlOpener& openUrl) {
  const QFileInfo file(fileName);
  // Comes first because a missing folder makes the file missing too, which would give the other
  // message.
  if (!file.absoluteDir().exists()) return "The specified path was not found.";
  if (!file.exists()) return "The specified file was not found.";
  if (!file.isReadable())
    return "Windows 95 only: The operating system denied access to the specified file.";
  if (!openUrl(QUrl::fromLocalFile(file.absoluteFilePath())))
    return "There is no application associated with the given filename extension.";
  return std::nullopt;
}

}  // namespace kvr
