#pragma once
// The file the result is exported to.
//
// The bytes are written to a temporary file in the target's folder, which
// replaces the target only once every byte is on disk. A failure of any
// kind (no right to write there, a folder of that name, a full disk part-way)
// leaves an earlier file of that name as it was and no partial file behind.
#include <QString>
#include <string>

class QIODevice;

namespace kvr {

// Raises kvr::Exception with the file-creation error, which names the file
// and the system's reason: Cannot create file "<name>". <reason>
void WriteFileSafely(const QString& fileName, const std::string& bytes);

// The same with the bytes of `source` from its start, copied a block at a
// time (the source is never read into memory whole).
void CopyFileSafely(const QString& fileName, QIODevice& source);

// The name the save dialog returned, with "." + suffix added when it has no
// extension (some desktops' dialogs do not add the default suffix).
QString WithSuffix(const QString& fileName, const QString& suffix);

// True when the name is one the desktop opens as a plain text document: it
// ends in ".txt" (in any case). Any other name (".sh", ".desktop", ...)
// could make the desktop run the file instead of showing it.
bool IsTextDocumentName(const QString& fileName);

}  // namespace kvr
