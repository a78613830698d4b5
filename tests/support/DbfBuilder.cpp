/*
 * Collects a DBF file piece by piece and joins header, body and trailer only when the bytes are
 * asked for. Records are formatted as they arrive, while header settings and overrides are
 * resolved at the end.
 */
#include "tests/support/DbfBuilder.h"

#include <fstream>
#include <string_view>

#include "platform/Exception.h"

namespace kvr::test {

TDbfBuilder& TDbfBuilder::Version(uint8_t version) {
  header_.version = version;
  return *this;
}

TDbfBuilder& TDbfBuilder::LongDescriptors(bool on) {
  longDescriptors_ = on;
  return *this;
}

TDbfBuilder& TDbfBuilder::Field(std::string name, char type, uint16_t length, uint8_t decimals) {
  header_.fields.push_back({std::move(name), type, length, decimals});
  return *this;
}

TDbfBuilder& TDbfBuilder::Record(const std::vector<std::string>& values, bool deleted) {
  const std::vector<std::string_view> views(values.begin(), values.end());
  // Formats with the fields declared so far, so the fields have to come before the records. If
  // there are too many values this raises before the record is counted.
  AppendRecord(header_.fields, views, deleted, body_);
  ++records_;
  return *this;
}

TDbfBuilder& TDbfBuilder::RawRecord(std::string bytes) {
  body_ += bytes;
  ++records_;
  return *this;
}

TDbfBuilder& TDbfBuilder::RecordCount(uint32_t count) {
  recordCount_ = count;
  return *this;
}

TDbfBuilder& TDbfBuilder::HeaderLength(uint16_t length) {
  header_.headerLength = length;
  return *this;
}

TDbfBuilder& TDbfBuilder::RecordLength(uint16_t length) {
  header_.recordLength = length;
  return *this;
}

TDbfBuilder& TDbfBuilder::NoTerminator() {
  header_.terminator = false;
  return *this;
}

TDbfBuilder& TDbfBuilder::Trailer(std::string bytes) {
  trailer_ = std::move(bytes);
  return *this;
}

std::string TDbfBuilder::Bytes() const {
  // Working on a copy leaves the builder unchanged, so it can be extended and asked again.
  TDbfHeaderSpec header = header_;
  // Resolved here rather than in Version, so an explicit choice wins whichever was called first.
  header.longDescriptors = longDescriptors_.value_or(UsesLongDescriptors(header.version));
  header.recordCount = recordCount_.value_or(records_);
  return EncodeHeader(header) + body_ + trailer_;
}

void TDbfBuilder::WriteTo(const std::string& path) const {
  const std::string bytes = Bytes();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the stream, so the check after it covers opening, writing and the final flush.
  out.close();
  if (!out) throw Exception("DBF fixture: cannot write \"" + path + "\"");
}

}  // namespace kvr::test
