#pragma once
// A streaming DBF writer for large fixtures (benchmarks, example data):
// each record is formatted into one reused buffer and written through a
// large stdio buffer, so memory does not grow with the number of records.
// The header's record count is patched in at Close(). Layout in DbfLayout.h.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "examples/DbfLayout.h"

namespace kvr::examples {

class TDbfWriter {
 public:
  // Creates (or replaces) the file and writes the header with a count of 0;
  // raises kvr::Exception when the file cannot be created.
  TDbfWriter(const std::string& path, std::vector<TDbfFieldSpec> fields, uint8_t version = 0x03);
  ~TDbfWriter();  // closes if still open, swallowing errors
  TDbfWriter(const TDbfWriter&) = delete;
  TDbfWriter& operator=(const TDbfWriter&) = delete;

  // Formats and writes one record (DbfLayout.h, AppendRecord); raises
  // kvr::Exception after Close().
  void Append(const std::vector<std::string_view>& values, bool deleted = false);
  uint32_t Count() const { return count_; }
  // Writes the 0x1A trailer, patches the record count and closes the file;
  // raises kvr::Exception when any write failed. Later calls do nothing.
  void Close();

 private:
  void Write(std::string_view bytes);

  std::string path_;
  std::vector<TDbfFieldSpec> fields_;
  std::FILE* file_ = nullptr;
  std::vector<char> streamBuffer_;
  std::string record_;
  uint32_t count_ = 0;
  bool failed_ = false;
};

}  // namespace kvr::examples
