#pragma once
// Files and folders that a process makes for the length of a run and removes
// at its end (the temporary files of its outputs, the policy index and its
// private folder). A signal that ends the process first (a hang-up, an
// interrupt, a termination, a pipe whose reader has gone) would leave them
// behind: once RemoveOnEndingSignals has been called, such a signal removes
// every path registered at that moment (files first, then folders; a file
// given its identity only while its name still leads to it) and then ends
// the process as it would have (same signal, same status). A signal the
// process was started ignoring stays ignored. Paths are the file system's
// names.
#include <atomic>
#include <string>

#include "platform/SameFile.h"

namespace kvr {

// Registers a path for the lifetime of the object. Best effort: beyond a
// fixed number of paths registered at once, a path is not registered.
class TRemovedOnSignal {
 public:
  explicit TRemovedOnSignal(const std::string& path);
  ~TRemovedOnSignal();
  // From now on the file is removed only while its name still leads to the
  // file of that identity (one made by the process: another program may
  // have put a file of its own under the name since).
  void OnlyWhileItIs(const TFileIdentity& identity);
  TRemovedOnSignal(const TRemovedOnSignal&) = delete;
  TRemovedOnSignal& operator=(const TRemovedOnSignal&) = delete;

 private:
  std::atomic<char*>* slot_ = nullptr;
};

// Installs the handlers, once, at the start of a program.
void RemoveOnEndingSignals();

}  // namespace kvr
