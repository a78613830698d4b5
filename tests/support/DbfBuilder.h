#pragma once
// A fluent builder of a whole DBF file in memory, for fixtures small enough
// to hold: fields, formatted or raw records, and overrides that make the
// header lie about the file (record count, header length, record length,
// missing terminator, other trailer). Layout in DbfLayout.h.
//
//   const std::string bytes = TDbfBuilder()
//       .Field("COD_SEG", 'C', 5).Field("PREMIO", 'N', 12, 2)
//       .Record({"01234", "10.50"}).Record({"01234", "1"}, /*deleted=*/true)
//       .Bytes();
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ExampleDbf.h"

namespace kvr::test {

class TDbfBuilder {
 public:
  // The version byte; 0x04 and 0x8C switch to the 48-byte descriptors
  // unless LongDescriptors() says otherwise.
  TDbfBuilder& Version(uint8_t version);
  TDbfBuilder& LongDescriptors(bool on);
  TDbfBuilder& Field(std::string name, char type, uint16_t length, uint8_t decimals = 0);
  // Values formatted into the fields (DbfLayout.h, AppendRecord).
  TDbfBuilder& Record(const std::vector<std::string>& values, bool deleted = false);
  // Exact record bytes, the deletion flag included.
  TDbfBuilder& RawRecord(std::string bytes);
  // Stored in the header instead of the computed values.
  TDbfBuilder& RecordCount(uint32_t count);
  TDbfBuilder& HeaderLength(uint16_t length);
  TDbfBuilder& RecordLength(uint16_t length);
  // Leaves out the 0x0D that ends the descriptors.
  TDbfBuilder& NoTerminator();
  // The bytes after the last record; "\x1a" unless set.
  TDbfBuilder& Trailer(std::string bytes);

  std::string Bytes() const;
  // Writes Bytes() to a file, replacing it; raises kvr::Exception on failure.
  void WriteTo(const std::string& path) const;

 private:
  TDbfHeaderSpec header_;
  std::optional<bool> longDescriptors_;
  std::optional<uint32_t> recordCount_;
  uint32_t records_ = 0;
  std::string body_;
  std::string trailer_ = "\x1a";
};

}  // namespace kvr::test
