#pragma once
// The file the result is exported to.
//
// The bytes are written to a temporary file in the target's folder, which
// replaces the target only once every byte is on disk. A failure of any
// kind (no right to write there, a folder of that name, a full disk part-way)
// leaves an earlier file of that name as it was and no partial file behind.
#include <QString>
#include <string>

namespace kvr {

// Raises kvr::Exception with the file-creation error, which names the file
// and the system's reason: Cannot create file "<name>". <reason>
void WriteFileSafely(const QString& fileName, const std::string& bytes);

// The name the save dialog returned, with ".txt" added when it has no
// extension (some desktops' dialogs do not add the default suffix).
QString WithTextSuffix(const QString& fileName);

// True when the name is one the desktop opens as a plain text document: it
// ends in ".txt" (in any case). Any other name (".sh", ".desktop", ...)
// could make the desktop run the file instead of showing it.
bool IsTextDocumentName(const QString& fileName);

}  // namespace kvr
