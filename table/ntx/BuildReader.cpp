#include "table/ntx/BuildReader.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/Cp1252.h"
#include "platform/Exception.h"
#include "table/dbf/DBFRecordBuffer.h"

namespace kvr {

namespace {

// The read-ahead blocks of records in a chunk: a worker woken for a chunk
// has work enough to make the waking worth it.
constexpr size_t kBlocksPerChunk = 4;
// The chunks in flight: two per worker, at most this many.
constexpr size_t kMostChunks = 8;

// The records of a chunk: kBlocksPerChunk read-ahead blocks of them, fewer
// when their keys would take more than a block.
size_t ChunkRecords(const TSmartDBF& table, size_t keySize) {
  const size_t records = size_t(ReadAheadRecords(table.BufferSize, table.RecordLength()));
  return std::max<size_t>(1, std::min(kBlocksPerChunk * records, size_t(kReadAheadBytes) / keySize));
}

}  // namespace

TBuildReader::TBuildReader(TSmartDBF& table, std::vector<std::unique_ptr<TRecordKeys>>& keys,
                           int keySize, TWorkerPool& workers)
    : table_(table),
      keys_(keys),
      keySize_(size_t(keySize)),
      recordLength_(size_t(table.RecordLength())),
      chunkRecords_(ChunkRecords(table, keySize_)),
      workers_(workers),
      chunks_(std::clamp<size_t>(2 * size_t(workers.Workers()), 1, kMostChunks)) {}

// A chunk no worker has claimed is no worker's business any more.
TBuildReader::~TBuildReader() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (TChunk& chunk : chunks_)
    if (chunk.ticket && !TWorkerPool::Claim(chunk.ticket))
      evaluated_.wait(lock, [&chunk] { return chunk.done; });
}

void TBuildReader::Fail(TKeySort& sort, std::exception_ptr failure) {
  sort.WaitForRuns();
  std::rethrow_exception(failure);
}

// The next whole records from offset on into the chunk; false at the end of
// the file, and on a read error (the chunk then holds the error).
bool TBuildReader::ReadChunk(TChunk& chunk, int64_t& offset, uint32_t& recNo) {
  TProxyStream& data = table_.Stream();
  chunk.images.resize(chunkRecords_ * recordLength_);
  const int64_t got = data.Seek(offset, TSeekOrigin::soBeginning) == offset
                          ? data.Read(chunk.images.data(), int64_t(chunk.images.size()))
                          : -1;
  chunk.before = recNo;
  chunk.ticket = nullptr;
  chunk.records = got < 0 ? 0 : size_t(got) / recordLength_;
  chunk.evaluated = 0;
  chunk.failure = nullptr;
  if (got < 0) {
    chunk.failure = std::make_exception_ptr(Exception(
        fmt::format("TNTXIndex.CreateIndex: Read error \"{}\"", TextOfOsPath(table_.DBFFileName))));
    return false;
  }
  offset += int64_t(chunk.records * recordLength_);
  recNo += uint32_t(chunk.records);
  return chunk.records > 0;
}

void TBuildReader::Evaluate(TRecordKeys& keys, TChunk& chunk) const {
  chunk.keys.resize(chunk.records * keySize_);
  chunk.kept.resize(chunk.records);
  try {
    for (; chunk.evaluated < chunk.records; ++chunk.evaluated) {
      const size_t i = chunk.evaluated;
      chunk.kept[i] = keys.Evaluate(&chunk.images[i * recordLength_], &chunk.keys[i * keySize_]);
    }
  } catch (...) {
    chunk.failure = std::current_exception();
  }
}

void TBuildReader::Evaluated(TChunk& chunk) {
  std::lock_guard<std::mutex> lock(mutex_);
  chunk.done = true;
  evaluated_.notify_all();
}

void TBuildReader::Read(TKeySort& sort, const TProgress& progress, uint32_t step) {
  int64_t offset = table_.HeaderLength();
  uint32_t recNo = 0;
  uint64_t read = 0, taken = 0;  // chunks
  bool more = true;
  for (;;) {
    while (more && read - taken < chunks_.size()) {
      TChunk& chunk = chunks_[read % chunks_.size()];
      more = ReadChunk(chunk, offset, recNo);
      if (chunk.records == 0) {
        if (chunk.failure) ++read;  // taken in its turn, after the records before it
        break;
      }
      chunk.done = false;
      ++read;
      chunk.ticket = workers_.RunClaimable([this, &chunk](unsigned worker) {
        Evaluate(*keys_[worker], chunk);
        Evaluated(chunk);
      });
    }
    if (taken == read) break;
    TChunk& chunk = chunks_[taken++ % chunks_.size()];
    if (chunk.ticket && TWorkerPool::Claim(chunk.ticket)) {
      Evaluate(*keys_.back(), chunk);
      Evaluated(chunk);
    }
    {
      std::unique_lock<std::mutex> lock(mutex_);
      evaluated_.wait(lock, [&chunk] { return chunk.done; });
    }
    Take(chunk, sort, progress, step);
  }
  if (progress) Tell(sort, progress, recNo);
}

void TBuildReader::Tell(TKeySort& sort, const TProgress& progress, uint32_t read) {
  try {
    progress(read, table_.RecordCount());
  } catch (...) {
    Fail(sort, std::current_exception());
  }
}

void TBuildReader::Take(TChunk& chunk, TKeySort& sort, const TProgress& progress, uint32_t step) {
  for (size_t i = 0; i < chunk.records; ++i) {
    const uint32_t recNo = chunk.before + uint32_t(i) + 1;
    if (progress && recNo > 1 && (recNo - 1) % step == 0) Tell(sort, progress, recNo - 1);
    table_.NoteDeletionFlag(recNo, &chunk.images[i * recordLength_]);
    if (i == chunk.evaluated) Fail(sort, chunk.failure);
    if (chunk.kept[i]) sort.Add(recNo, &chunk.keys[i * keySize_]);
  }
  if (chunk.failure) Fail(sort, chunk.failure);  // a read error after the records read
}

}  // namespace kvr
