#pragma once
// Opening a file with the program the desktop associates with its type
// (QDesktopServices::openUrl, which hands the file to xdg-open), and the
// shell's failure messages for what can go wrong:
//   the file's folder does not exist  -> "The specified path was not found."
//   the file does not exist           -> "The specified file was not found."
//   the file cannot be read           -> the access-denied message
//   no program could be started       -> the no-association message
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <string>

namespace kvr {

using TUrlOpener = std::function<bool(const QUrl&)>;

// Opens the file through the opener; returns the message to show when that
// fails, nothing when the file was handed over.
std::optional<std::string> OpenWithDesktop(const QString& fileName, const TUrlOpener& openUrl);

}  // namespace kvr
