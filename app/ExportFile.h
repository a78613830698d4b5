#pragma once
// The file the result is exported to.
//
// The bytes are written to a temporary file in the target's folder, which
// replaces the target only once every byte is on disk (with the target's
// mode, and never through another hard link of it; see
// platform/StagedFile.h). A failure of any
// kind (no right to write there, a folder of that name, a full disk part-way)
// leaves an earlier file of that name as it was and no partial file behind.
#include <QString>
#include <functional>
#include <string>

class QIODevice;

namespace kvr {

// Writes into the file what write puts into the device it is given; write
// returns false, with the reason, when it could not write everything (a
// failed write leaves the reason, in Portuguese, as the device's
// errorString). Raises kvr::Exception with the error of an output that
// cannot be written, which names the file and the reason:
//   Não foi possível gravar "<name>": <reason>
using TFileWriter = std::function<bool(QIODevice& file, QString& reason)>;
void WriteFileSafely(const QString& fileName, const TFileWriter& write);
// Raises that error.
[[noreturn]] void ThrowWriteError(const QString& fileName, const QString& reason);

// Writes every byte, or fails: a device may take fewer bytes than asked.
bool WriteAll(QIODevice& out, const char* data, qint64 size);
// Copies the open file sourceFd from its start to out, a block at a time
// (the source is never held in memory whole), leaving the file's offset as
// it was; false when a read or a write failed, with the reason in
// Portuguese: the system's for a read, out's errorString for a write.
bool CopyAll(int sourceFd, QIODevice& out, QString& reason);

// The name the save dialog returned, with "." + suffix added when it has no
// extension (some desktops' dialogs do not add the default suffix).
QString WithSuffix(const QString& fileName, const QString& suffix);

// True when the name is one the desktop opens as a plain text document: it
// ends in ".txt" (in any case). Any other name (".sh", ".desktop", ...)
// could make the desktop run the file instead of showing it.
bool IsTextDocumentName(const QString& fileName);

}  // namespace kvr
