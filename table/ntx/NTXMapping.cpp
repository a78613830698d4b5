#include "table/ntx/NTXMapping.h"

#include <sys/mman.h>

#include <algorithm>

namespace kvr {

namespace {

// Page offsets are 32-bit, so no NTX file is larger.
constexpr size_t kMappedBytes = size_t(1) << 32;
// The smallest reservation step; a step is also at least an eighth of the
// file, so a growing file is reserved a few dozen times, not per page.
constexpr int64_t kReserveStep = int64_t(1) << 20;

}  // namespace

std::unique_ptr<TNTXMapping> TNTXMapping::Map(TProxyStream& stream) {
  const int64_t size = stream.Size();
  if (stream.Handle() < 0 || size < 0 || sizeof(void*) < 8) return nullptr;
  void* base = ::mmap(nullptr, kMappedBytes, PROT_READ | PROT_WRITE, MAP_SHARED, stream.Handle(), 0);
  if (base == MAP_FAILED) return nullptr;
  return std::unique_ptr<TNTXMapping>(new TNTXMapping(stream, static_cast<uint8_t*>(base), size));
}

TNTXMapping::~TNTXMapping() { ::munmap(base_, kMappedBytes); }

bool TNTXMapping::Reserve(int64_t end) {
  if (end <= reserved_) return true;
  const int64_t target = std::min<int64_t>(
      std::max({end, reserved_ + kReserveStep, reserved_ + reserved_ / 8}), int64_t(kMappedBytes));
  if (end > target || !stream_.Reserve(reserved_, target - reserved_)) return false;
  reserved_ = target;
  return true;
}

bool TNTXMapping::Trim(int64_t size) {
  // The header is written through the stream, so the file may have grown
  // past what the mapping reserved: ask it.
  if (stream_.Size() != size && !stream_.Truncate(size)) return false;
  reserved_ = size;
  return true;
}

}  // namespace kvr
