#pragma once
// The file-access layer under a table or an index file: open, close, read,
// seek, write and truncate over one disk file. Reads return the number of
// bytes actually read (fewer at the end of the file, 0 past it, -1 on an I/O
// error); writes the number written (all of them) or -1. Both retry
// interrupted and partial transfers. Callers check the count. The stream
// keeps its own position: Seek only moves it (no system call for an offset
// from the beginning), and each read or write is one positioned transfer
// (pread / pwrite) from it, which then advances it.
// Exclusive sharing is an flock(LOCK_EX | LOCK_NB) taken at open, "others may
// read" (ShareDenyWrite) a shared flock: a second open of a held file, by
// this or another process, fails at once. Only regular files open; a
// directory, FIFO or device is refused without waiting. Only pstFile is
// implemented: the two memory kinds fail to open.
#include <cstdint>
#include <string>

#include "platform/ErrorContext.h"

namespace kvr {

// Access and share flags with the combined value OpenWrite = 1,
// OpenReadWrite = 2, ShareExclusive = 16, ShareDenyWrite = 32,
// ShareDenyNone = 64; OpenRead contributes 0 and is always set.
class TAccessMode {
 public:
  bool OpenRead = true;
  bool OpenWrite = false;
  bool OpenReadWrite = false;
  bool ShareExclusive = false;
  bool ShareDenyWrite = false;
  bool ShareDenyNone = false;

  int AccessMode() const;
  // Clears all six flags, sets OpenRead, then the flags whose bits are set.
  void SetAccessMode(int value);
};

enum class TProxyStreamType { pstFile, pstInnerStream, pstOuterStream };
enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TProxyStream {
 public:
  TProxyStream() = default;
  ~TProxyStream();
  TProxyStream(const TProxyStream&) = delete;
  TProxyStream& operator=(const TProxyStream&) = delete;

  std::string FileName;
  int AccessMode = 0;  // combined TAccessMode value
  TProxyStreamType StorageType = TProxyStreamType::pstFile;

  // Opens the existing file FileName. Returns false (stream closed) when it
  // cannot be opened or the exclusive lock is refused. Never follows the call
  // with a wait.
  bool Open();
  // Creates the file always (truncating), read and write, unshared. When
  // noFollow, a symbolic link of that name fails the create; an existing
  // file with other names (hard links) always does (OtherLinks), so that
  // no other name's file is written through this one.
  bool Create(bool noFollow = true);
  void Close();
  bool IsOpen() const { return handle_ > 0; }
  // Why the last Open or Create failed (a refused lock is
  // HeldByAnotherProgram, a symbolic link met by Create SymbolicLink).
  const TOsFailure& LastFailure() const { return failure_; }

  int64_t Read(void* buffer, int64_t count);
  int64_t Write(const void* buffer, int64_t count);
  int64_t Seek(int64_t offset, TSeekOrigin origin);  // new position, -1 on failure
  int64_t Size();
  bool Truncate(int64_t size);
  // Makes the file's bytes offset .. offset + length - 1 exist on disk (the
  // size grows to take them in when smaller), so stores into a mapping of
  // them cannot fail later; false when the disk is full or the file closed
  // (errno says why).
  bool Reserve(int64_t offset, int64_t length);
  // The open file's descriptor, for a mapping of it; -1 when closed.
  int Handle() const { return IsOpen() ? handle_ : -1; }

 private:
  int handle_ = -1;
  int64_t position_ = 0;  // where the next read or write starts
  TOsFailure failure_;
};

}  // namespace kvr
