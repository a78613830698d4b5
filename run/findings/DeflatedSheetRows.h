#pragma once
// The findings sheets' rows as sheet XML (FindingRowXml.h), made and
// deflated while the run goes on, for a workbook whose sheets the library
// writes with their header rows alone (FindingsWorkbook.h).
//
// Rows are packed as they come into chunks of about kChunkBytes; worker
// threads make each chunk's XML and deflate it on its own, as raw deflate
// ended by a full flush (byte-aligned, no reference to an earlier chunk), so
// that the chunks' streams, one after the other, form one deflate stream
// that a last piece may finish; each chunk's CRC-32 joins its sheet's
// (crc32_combine). The chunks go in order into one unnamed scratch file, a
// sheet's after the one before. A chunk ends by its bytes alone, never by
// timing, so the scratch file is the same byte for byte whatever the number
// of threads. Memory is bounded: a few chunks per worker are in flight, the
// caller waiting for the oldest when they all are.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ScratchFile.h"
#include "run/findings/Finding.h"

namespace kvr {

// One findings sheet's rows in the scratch file.
struct TDeflatedRows {
  uint64_t size = 0;    // deflated bytes; each sheet's follow the sheet before's
  uint32_t crc = 0;     // CRC-32 of the XML
  uint64_t length = 0;  // bytes of the XML
};

class TDeflatedSheetRows {
 public:
  static constexpr size_t kChunkBytes = 128 * 1024;  // packed rows per chunk
  static constexpr int kLevel = 1;                   // zlib's

  // threads: 1 deflates on the caller's thread, more start that many
  // workers. The scratch file is made in the system's temporary folder;
  // shownName names the workbook in the errors raised (CannotWriteError,
  // platform/OutputGuard.h, with the system's reason) when it cannot be
  // made or written.
  TDeflatedSheetRows(unsigned threads, std::string shownName);
  // Stops the workers; rows not finished are dropped.
  ~TDeflatedSheetRows();
  TDeflatedSheetRows(const TDeflatedSheetRows&) = delete;
  TDeflatedSheetRows& operator=(const TDeflatedSheetRows&) = delete;

  // The rows that follow belong to a new sheet (the first one too).
  void StartSheet();
  // Row `row` (1-based) of the current sheet.
  void Add(uint32_t row, const TFinding& finding);
  // Deflates what is left and waits for every chunk; then Sheets and Map
  // tell the whole rows.
  void Finish();
  const std::vector<TDeflatedRows>& Sheets() const { return sheets_; }
  // The scratch file's bytes, mapped; nullptr when it is empty.
  const uint8_t* Map() { return file_.Map(); }

 private:
  struct TChunk;
  class TChunkDeflater;
  class TWorkers;

  TChunk& Filling();
  void Submit();
  void RetireOldest();

  std::string shownName_;
  TScratchFile file_;
  std::vector<TDeflatedRows> sheets_;
  std::vector<std::unique_ptr<TChunk>> ring_;  // the chunks in flight, then the one being filled
  size_t oldest_ = 0, inFlight_ = 0;
  std::unique_ptr<TChunkDeflater> inline_;  // with one thread
  std::unique_ptr<TWorkers> workers_;       // with more
};

}  // namespace kvr
