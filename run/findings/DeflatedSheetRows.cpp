/*
 * Rows are packed into chunks on the caller's thread, turned into deflated XML there or on
 * workers, and appended to the scratch file in the order the chunks were filled. The chunks sit in
 * a fixed ring whose positions only the caller's thread touches; a handed chunk is the worker's
 * until Wait returns. StartSheet must come before the first Add, and Finish before the sheets'
 * totals or the mapped bytes are whole. A worker's exception travels in its chunk and is raised on
 * the caller's thread when that chunk is retired.
 */
#include "run/findings/DeflatedSheetRows.h"

#include <zlib.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#include "platform/ErrorContext.h"
#include "platform/Exception.h"
#include "platform/OutputGuard.h"
#include "platform/TemporaryFiles.h"
#include "run/findings/FindingRowXml.h"
#include "run/findings/FindingsFormat.h"

namespace kvr {

namespace {

constexpr size_t kChunksPerWorker = 2;
// The XML handed to zlib at once, and the room added to a chunk's output.
constexpr size_t kXmlPiece = 64 * 1024;
constexpr size_t kOutputRoom = 64 * 1024;

void AppendWord(std::string& out, uint32_t word) { out.append(reinterpret_cast<const char*>(&word), sizeof word); }

// Copied with memcpy because a word follows texts of any length and so may lie unaligned. The
// bytes are in the machine's own order, which suits data that is packed and unpacked in one
// process.
uint32_t TakeWord(const char*& at) {
  uint32_t word;
  std::memcpy(&word, at, sizeof word);
  at += sizeof word;
  return word;
}

// A packed row: its row and registro, then each column but registro as its
// size and its bytes.
void PackRow(std::string& out, uint32_t row, const TFinding& finding) {
  const TFindingColumns columns = FindingColumns(finding, {});
  AppendWord(out, row);
  AppendWord(out, finding.registro);
  for (size_t c = 0; c < columns.size(); ++c) {
    if (c == kRegistroColumn) continue;
    AppendWord(out, uint32_t(columns[c].size()));
    out += columns[c];
  }
}

// The columns are views into the packed bytes, good only until the chunk's packed text changes.
// The registro column is left untouched, since registro comes back as a number.
const char* UnpackRow(const char* at, uint32_t& row, uint32_t& registro, TFindingColumns& columns) {
  row = TakeWord(at);
  registro = TakeWord(at);
  for (size_t c = 0; c < columns.size(); ++c) {
    if (c == kRegistroColumn) continue;
    const uint32_t size = TakeWord(at);
    columns[c] = std::string_view(at, size);
    at += size;
  }
  return at;
}

[[noreturn]] void RaiseWriteError(const std::string& shownName, int osError) {
  Exception e = CannotWriteError(shownName, WriteReasonText(osError));
  e.Context().os = IoFailureOf(osError);
  throw e;
}

}  // namespace

struct TDeflatedSheetRows::TChunk {
  std::string packed;
  size_t sheet = 0;
  std::vector<unsigned char> deflated;  // its first deflatedSize bytes
  size_t deflatedSize = 0;
  uint32_t crc = 0;
  uint64_t length = 0;
  bool done = false;
  std::exception_ptr failure;
};

// A worker's zlib stream and XML room, kept from chunk to chunk.
class TDeflatedSheetRows::TChunkDeflater {
 public:
  TChunkDeflater() {
    // Negative window bits ask for raw deflate, with no zlib header or trailer; either would break
    // the joining of the chunks into one stream.
    if (deflateInit2(&stream_, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      throw std::bad_alloc();
  }
  ~TChunkDeflater() { deflateEnd(&stream_); }
  TChunkDeflater(const TChunkDeflater&) = delete;
  TChunkDeflater& operator=(const TChunkDeflater&) = delete;

  // The chunk's rows as XML, deflated and ended by a full flush.
  void Deflate(TChunk& chunk) {
    // Keeps zlib's memory and settings but forgets the chunk before, so the result depends on this
    // chunk's rows alone.
    deflateReset(&stream_);
    chunk.deflatedSize = 0;
    chunk.crc = crc32(0, nullptr, 0);
    chunk.length = 0;
    xml_.clear();
    TFindingColumns columns{};
    uint32_t row = 0, registro = 0;
    const char* const end = chunk.packed.data() + chunk.packed.size();
    for (const char* at = chunk.packed.data(); at < end;) {
      at = UnpackRow(at, row, registro, columns);
      AppendFindingRowXml(xml_, row, columns, registro, scratch_);
      if (xml_.size() >= kXmlPiece) Feed(chunk, Z_NO_FLUSH);
    }
    // Called even when no XML is left over, because the flush also pushes out what zlib still
    // holds from earlier pieces.
    Feed(chunk, Z_FULL_FLUSH);
  }

 private:
  void Feed(TChunk& chunk, int flush) {
    chunk.crc = crc32(chunk.crc, reinterpret_cast<const Bytef*>(xml_.data()), uInt(xml_.size()));
    chunk.length += xml_.size();
    stream_.next_in = reinterpret_cast<Bytef*>(xml_.data());
    stream_.avail_in = uInt(xml_.size());
    do {
      // The buffer only grows and is kept when the chunk is used again. With 60000 of 65536 bytes
      // used, 5536 are left, so it is resized to 125536.
      if (chunk.deflated.size() - chunk.deflatedSize < kOutputRoom)
        chunk.deflated.resize(chunk.deflatedSize + kOutputRoom);
      stream_.next_out = chunk.deflated.data() + chunk.deflatedSize;
      stream_.avail_out = uInt(chunk.deflated.size() - chunk.deflatedSize);
      deflate(&stream_, flush);
      // A call that fills the room completely may have left output inside zlib, so the loop goes
      // on with the same flush until some room remains.
      chunk.deflatedSize = chunk.deflated.size() - stream_.avail_out;
    } while (stream_.avail_out == 0);
    xml_.clear();
  }

  z_stream stream_{};
  std::string xml_, scratch_;
};

// Threads that deflate the chunks handed to them, in any order.
class TDeflatedSheetRows::TWorkers {
 public:
  explicit TWorkers(unsigned count) {
    for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { Work(); });
  }
  // Chunks still queued are dropped, while one being deflated is finished before its thread joins.
  // The flag is set under the mutex so that a worker about to sleep cannot miss it.
  ~TWorkers() {
    {
      std::lock_guard lock(mutex_);
      queue_.clear();
      stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

  void Hand(TChunk& chunk) {
    {
      std::lock_guard lock(mutex_);
      // Chunks are used again, so the flag from the last round must go before a Wait could see it.
      chunk.done = false;
      queue_.push_back(&chunk);
    }
    work_.notify_one();
  }

  void Wait(const TChunk& chunk) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&chunk] { return chunk.done; });
  }

 private:
  void Work() {
    std::unique_ptr<TChunkDeflater> deflater;
    std::unique_lock lock(mutex_);
    for (;;) {
      work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      TChunk& chunk = *queue_.front();
      queue_.pop_front();
      lock.unlock();
      try {
        // Made on the worker's first chunk and inside the try, so that a failed allocation reaches
        // the caller through the chunk instead of ending the program.
        if (!deflater) deflater = std::make_unique<TChunkDeflater>();
        deflater->Deflate(chunk);
      } catch (...) {
        chunk.failure = std::current_exception();
      }
      lock.lock();
      // Set after a failure too, or Wait would never return. Setting it under the mutex also makes
      // the chunk's results visible to the waiting thread.
      chunk.done = true;
      done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable work_, done_;
  std::deque<TChunk*> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

TDeflatedSheetRows::TDeflatedSheetRows(unsigned threads, std::string shownName)
    : shownName_(std::move(shownName)) {
  if (!file_.Create(SystemTemporaryFolder())) RaiseWriteError(shownName_, errno);
  // One chunk more than may be in flight is made, the one being filled: 4 threads give 8 + 1 = 9.
  // With one thread the ring has a single chunk, so each Submit retires it at once.
  const size_t chunks = threads <= 1 ? 0 : kChunksPerWorker * threads;
  for (size_t i = 0; i <= chunks; ++i) ring_.push_back(std::make_unique<TChunk>());
  if (threads <= 1)
    inline_ = std::make_unique<TChunkDeflater>();
  else
    workers_ = std::make_unique<TWorkers>(threads);
}

// Members go in reverse order of declaration, so the workers are joined before the ring whose
// chunks they point to is freed.
TDeflatedSheetRows::~TDeflatedSheetRows() = default;

// The slot after those in flight: with 5 chunks, oldest_ 3 and inFlight_ 3, it is 6 % 5 = 1. It is
// free because Submit never returns normally with the whole ring in flight.
TDeflatedSheetRows::TChunk& TDeflatedSheetRows::Filling() { return *ring_[(oldest_ + inFlight_) % ring_.size()]; }

void TDeflatedSheetRows::StartSheet() {
  // The rows held so far go out under the old sheet's index, so no chunk mixes sheets. Before the
  // first sheet the chunk is empty and Submit returns before it takes an index.
  Submit();
  sheets_.emplace_back();
}

void TDeflatedSheetRows::Add(uint32_t row, const TFinding& finding) {
  TChunk& chunk = Filling();
  PackRow(chunk.packed, row, finding);
  // Tested after the row is packed, so a chunk may pass the limit by part of its last row; a row
  // is never split.
  if (chunk.packed.size() >= kChunkBytes) Submit();
}

void TDeflatedSheetRows::Finish() {
  Submit();
  while (inFlight_ > 0) RetireOldest();
}

// Hands the chunk being filled on; when every chunk of the ring is then in
// flight, the oldest is waited for, so that the next one is free.
void TDeflatedSheetRows::Submit() {
  TChunk& chunk = Filling();
  if (chunk.packed.empty()) return;
  chunk.sheet = sheets_.size() - 1;
  if (workers_)
    workers_->Hand(chunk);
  else
    inline_->Deflate(chunk);
  if (++inFlight_ == ring_.size()) RetireOldest();
}

// Waits for the oldest chunk and puts it in the scratch file, after its
// sheet's earlier rows.
void TDeflatedSheetRows::RetireOldest() {
  TChunk& chunk = *ring_[oldest_];
  if (workers_) workers_->Wait(chunk);
  // The slot is released before anything below can throw, so the ring's positions stay consistent
  // after an error.
  oldest_ = (oldest_ + 1) % ring_.size();
  --inFlight_;
  chunk.packed.clear();
  // The exchange empties the slot's failure, so a later use of the chunk does not raise it again.
  if (chunk.failure) std::rethrow_exception(std::exchange(chunk.failure, nullptr));
  // Cleared so that an old error is not reported; a failed append that leaves errno at 0 is told
  // as a full disk.
  errno = 0;
  if (!file_.Append(chunk.deflated.data(), chunk.deflatedSize)) RaiseWriteError(shownName_, errno ? errno : ENOSPC);
  TDeflatedRows& sheet = sheets_[chunk.sheet];
  // Joining needs the XML length of the second part, not its deflated size, and holds only when
  // chunks are joined in row order.
  sheet.crc = uint32_t(crc32_combine(sheet.crc, chunk.crc, z_off_t(chunk.length)));
  sheet.size += chunk.deflatedSize;
  sheet.length += chunk.length;
}

}  // namespace kvr
