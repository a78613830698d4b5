#include "table/ntx/KeySort.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "platform/ByteOrder.h"
#include "platform/Exception.h"
#include "table/ntx/NTXKeyOrder.h"

namespace kvr {

namespace {

// The entries of a run are written out through a buffer of this size.
constexpr size_t kRunWriteBytes = size_t(1) << 18;

// A run's entry: the record number (4 bytes, little-endian), then the key.
constexpr size_t kRecNoBytes = 4;

}  // namespace

TKeySort::TKeySort(int keySize, size_t memoryBytes, bool descending, bool unique,
                   std::string scratchFolder, std::string fileName)
    : batch_(keySize, memoryBytes / (size_t(keySize) + 28), descending, unique),
      descending_(descending),
      unique_(unique),
      scratchFolder_(std::move(scratchFolder)),
      fileName_(std::move(fileName)) {}

void TKeySort::FailWrite() const {
  throw Exception(fmt::format("TNTXBuffers.Flash: Write error in \"{}\"", fileName_),
                  TErrorContext::OfFile(fileName_));
}

void TKeySort::Add(uint32_t recNo, const uint8_t* key) {
  if (batch_.Full()) WriteRun();
  batch_.Add(recNo, key);
}

void TKeySort::WriteRun() {
  if (!scratch_.IsOpen() && !scratch_.Create(scratchFolder_)) FailWrite();
  batch_.Sort();
  const size_t stride = Stride(), keySize = size_t(batch_.KeySize());
  std::vector<uint8_t> out;
  out.reserve(std::max(kRunWriteBytes, stride));
  for (size_t i = 0; i < batch_.Count(); ++i) {
    if (out.size() + stride > out.capacity()) {
      if (!scratch_.Append(out.data(), out.size())) FailWrite();
      out.clear();
    }
    const size_t at = out.size();
    out.resize(at + stride);
    WriteLE32(&out[at], batch_.RecNo(i));
    std::memcpy(&out[at + kRecNoBytes], batch_.Key(i), keySize);
  }
  if (!scratch_.Append(out.data(), out.size())) FailWrite();
  runEnds_.push_back(scratch_.Size());
  batch_.Clear();
}

uint64_t TKeySort::Finish() {
  if (runEnds_.empty()) {
    batch_.Sort();
    nextInBatch_ = 0;
    return batch_.Count();
  }
  if (batch_.Count() > 0) WriteRun();
  if (!(mapped_ = scratch_.Map())) FailWrite();
  StartMerge();
  if (!unique_) return scratch_.Size() / Stride();
  // Equal keys of different runs are dropped as they meet: a first pass
  // counts the entries kept.
  uint64_t count = 0;
  uint32_t recNo = 0;
  const uint8_t* key = nullptr;
  while (NextMerged(recNo, key)) ++count;
  StartMerge();
  return count;
}

void TKeySort::StartMerge() {
  heap_.clear();
  uint64_t begin = 0;
  const size_t keySize = size_t(batch_.KeySize());
  for (const uint64_t end : runEnds_) {
    const uint8_t* at = mapped_ + begin;
    heap_.push_back(TCursor{NTXKeyPrefix(at + kRecNoBytes, int(keySize)), at, mapped_ + end});
    begin = end;
  }
  for (size_t i = heap_.size(); i-- > 0;) SiftDown(i);
  lastKey_ = nullptr;
}

// Equal keys come out in record order, whichever runs hold them.
bool TKeySort::Before(const TCursor& a, const TCursor& b) const {
  if (a.prefix != b.prefix) return (a.prefix < b.prefix) != descending_;
  const int d = batch_.KeySize() > 16 ? CompareNTXKeys(a.at + kRecNoBytes, b.at + kRecNoBytes,
                                                       batch_.KeySize(), descending_)
                                      : 0;
  return d != 0 ? d < 0 : ReadLE32(a.at) < ReadLE32(b.at);
}

void TKeySort::SiftDown(size_t i) {
  const size_t n = heap_.size();
  for (;;) {
    size_t least = i;
    for (const size_t child : {2 * i + 1, 2 * i + 2})
      if (child < n && Before(heap_[child], heap_[least])) least = child;
    if (least == i) return;
    std::swap(heap_[i], heap_[least]);
    i = least;
  }
}

bool TKeySort::NextMerged(uint32_t& recNo, const uint8_t*& key) {
  const int keySize = batch_.KeySize();
  while (!heap_.empty()) {
    TCursor& top = heap_.front();
    recNo = ReadLE32(top.at);
    key = top.at + kRecNoBytes;
    top.at += Stride();
    if (top.at == top.end) {
      top = heap_.back();
      heap_.pop_back();
    } else {
      top.prefix = NTXKeyPrefix(top.at + kRecNoBytes, keySize);
    }
    if (!heap_.empty()) SiftDown(0);
    if (unique_ && lastKey_ && CompareNTXKeys(key, lastKey_, keySize, descending_) == 0) continue;
    lastKey_ = key;
    return true;
  }
  return false;
}

bool TKeySort::Next(uint32_t& recNo, const uint8_t*& key) {
  if (mapped_) return NextMerged(recNo, key);
  if (nextInBatch_ == batch_.Count()) return false;
  recNo = batch_.RecNo(nextInBatch_);
  key = batch_.Key(nextInBatch_);
  ++nextInBatch_;
  return true;
}

}  // namespace kvr
