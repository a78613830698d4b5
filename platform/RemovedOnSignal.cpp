#include "platform/RemovedOnSignal.h"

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

constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGTERM, SIGPIPE};

void RemoveRegisteredAndEnd(int signal) {
  for (std::atomic<char*>& slot : gSlots)
    if (const char* path = slot.load()) ::unlink(path);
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
  if (slot_) std::free(slot_->exchange(nullptr));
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
