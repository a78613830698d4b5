#include "table/ntx/NTXMapping.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

namespace kvr {

namespace {

// Page offsets are 32-bit, so no NTX file is larger.
constexpr size_t kMappedBytes = size_t(1) << 32;
// The smallest reservation step; a step is also at least an eighth of the
// file, so a growing file is reserved a few dozen times, not per page.
constexpr int64_t kReserveStep = int64_t(1) << 20;

// The live mappings, as the fault handler sees them: a slot's base is
// nonzero while its mapping lives. The handler reads them without a lock.
struct TLiveMapping {
  std::atomic<uintptr_t> base{0};
  std::atomic<bool> faulted{false};
};
constexpr int kLiveSlots = 64;
TLiveMapping gLive[kLiveSlots];
uintptr_t gSystemPage = 4096;
struct sigaction gPrevious;

// A page of zeros in place of the faulting page of a live mapping; any
// other fault goes back to the disposition that was there before, which
// takes it again as the access is repeated. The mapping is marked first:
// a thread that reads the zeros (any thread, not only the one that
// faulted) then finds the mark when it checks after its reads.
void OnBusError(int, siginfo_t* info, void*) {
  const auto at = reinterpret_cast<uintptr_t>(info->si_addr);
  for (TLiveMapping& slot : gLive) {
    const uintptr_t base = slot.base.load();
    if (base == 0 || at - base >= kMappedBytes) continue;
    slot.faulted.store(true);
    void* page = reinterpret_cast<void*>(at & ~(gSystemPage - 1));
    if (::mmap(page, gSystemPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
               0) == MAP_FAILED)
      break;
    return;
  }
  ::sigaction(SIGBUS, &gPrevious, nullptr);
}

void InstallHandler() {
  gSystemPage = uintptr_t(::sysconf(_SC_PAGESIZE));
  struct sigaction action {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, &gPrevious);
}

// A free slot for a mapping at base; nullptr when all are taken.
TLiveMapping* Enlist(uint8_t* base) {
  static std::once_flag installed;
  std::call_once(installed, InstallHandler);
  for (TLiveMapping& slot : gLive) {
    uintptr_t free = 0;
    if (!slot.base.compare_exchange_strong(free, reinterpret_cast<uintptr_t>(base))) continue;
    slot.faulted.store(false);  // nothing touches the mapping before Map returns
    return &slot;
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<TNTXMapping> TNTXMapping::Map(TProxyStream& stream) {
  const int64_t size = stream.Size();
  if (stream.Handle() < 0 || size < 0 || sizeof(void*) < 8) return nullptr;
  void* base = ::mmap(nullptr, kMappedBytes, PROT_READ | PROT_WRITE, MAP_SHARED, stream.Handle(), 0);
  if (base == MAP_FAILED) return nullptr;
  TLiveMapping* slot = Enlist(static_cast<uint8_t*>(base));
  if (!slot) {  // no fault could be caught: the cache reads the file itself
    ::munmap(base, kMappedBytes);
    return nullptr;
  }
  return std::unique_ptr<TNTXMapping>(
      new TNTXMapping(stream, static_cast<uint8_t*>(base), size, &slot->faulted));
}

// The slot is let go first: once unmapped, the addresses may be another
// mapping's.
TNTXMapping::~TNTXMapping() {
  for (TLiveMapping& slot : gLive)
    if (&slot.faulted == faulted_) slot.base.store(0);
  ::munmap(base_, kMappedBytes);
}

bool TNTXMapping::Reserve(int64_t end) {
  if (end <= reserved_) return true;
  const int64_t target = std::min<int64_t>(
      std::max({end, reserved_ + kReserveStep, reserved_ + reserved_ / 8}), int64_t(kMappedBytes));
  if (end > target || !stream_.Reserve(reserved_, target - reserved_)) return false;
  Populate(reserved_, target);
  reserved_ = target;
  return true;
}

// The whole pages of bytes from .. to - 1 made writable in one call, rather
// than a fault at the first store to each. Only advice: a page the call
// cannot populate (the file cut short meanwhile) faults at its store, as
// without it.
void TNTXMapping::Populate(int64_t from, int64_t to) const {
  const int64_t page = int64_t(gSystemPage);
  const int64_t begin = (from + page - 1) / page * page, end = to / page * page;
  if (begin < end) ::madvise(base_ + begin, size_t(end - begin), MADV_POPULATE_WRITE);
}

bool TNTXMapping::Trim(int64_t size) {
  // The header is written through the stream, so the file may have grown
  // past what the mapping reserved: ask it.
  const int64_t held = stream_.Size();
  if (held < size || (held != size && !stream_.Truncate(size))) return false;
  reserved_ = size;
  return true;
}

}  // namespace kvr
