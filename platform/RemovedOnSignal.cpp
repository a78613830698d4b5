#include "platform/RemovedOnSignal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace kvr {

namespace {

// A run registers a handful of paths; the handler reads the slots without
// a lock (an atomic pointer load is safe in a signal handler).
constexpr int kSlots = 16;
std::atomic<char*> gSlots[kSlots];
// A slot's file identity, when it has one: set before `identified`.
struct TSlotIdentity {
  std::atomic<uint64_t> device{0}, inode{0};
  std::atomic<bool> identified{false};
};
TSlotIdentity gIdentities[kSlots];

// Whether the file of slot i may go: its name still leads to the file of
// its identity, if it was given one (lstat is safe in a signal handler).
bool MayRemove(int i, const char* path) {
  if (!gIdentities[i].identified.load()) return true;
  struct stat st;
  return ::lstat(path, &st) == 0 && uint64_t(st.st_dev) == gIdentities[i].device.load() &&
         uint64_t(st.st_ino) == gIdentities[i].inode.load();
}

constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGTERM, SIGPIPE};

void RemoveRegisteredAndEnd(int signal) {
  for (int i = 0; i < kSlots; ++i)
    if (const char* path = gSlots[i].load(); path && MayRemove(i, path)) ::unlink(path);
  for (std::atomic<char*>& slot : gSlots)
    if (const char* path = slot.load()) ::rmdir(path);
  std::signal(signal, SIG_DFL);
  std::raise(signal);  // delivered when the handler returns
}

}  // namespace

TRemovedOnSignal::TRemovedOnSignal(const std::string& path) {
  char* copy = ::strdup(path.c_str());
  for (std::atomic<char*>& slot : gSlots) {
    char* empty = nullptr;
    if (copy && slot.compare_exchange_strong(empty, copy)) {
      slot_ = &slot;
      return;
    }
  }
  std::free(copy);
}

TRemovedOnSignal::~TRemovedOnSignal() {
  if (!slot_) return;
  gIdentities[slot_ - gSlots].identified.store(false);
  std::free(slot_->exchange(nullptr));
}

void TRemovedOnSignal::OnlyWhileItIs(const TFileIdentity& identity) {
  if (!slot_) return;
  TSlotIdentity& slot = gIdentities[slot_ - gSlots];
  slot.device.store(identity.device);
  slot.inode.store(identity.inode);
  slot.identified.store(true);
}

void RemoveOnEndingSignals() {
  for (const int signal : kEndingSignals) {
    struct sigaction old {};
    ::sigaction(signal, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = RemoveRegisteredAndEnd;
    sigemptyset(&action.sa_mask);
    for (const int other : kEndingSignals) sigaddset(&action.sa_mask, other);
    ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace kvr
