#pragma once
// The bytes of a DBF file as the example data and the test fixtures write
// them, shared by the streaming writer (DbfWriter.h) and the tests' in-memory
// builder (tests/support/DbfBuilder.h).
//
// Layout written (little-endian):
//   header     32 bytes: version, last update YY MM DD, record count (u32),
//              header length (u16), record length (u16), 20 zero bytes;
//              the long form (versions 0x04 / 0x8C) adds 36 zero bytes.
//   descriptors one per field, 32 bytes (name 0-10, type 11, length 16,
//              decimals 17; a C field longer than 255 stores its length as
//              the word at 16-17) or, in the long form, 48 bytes (name 0-31,
//              type 32, length 33, decimals 34);
//   terminator 0x0D (optional, to build broken headers);
//   records    deletion flag (' ' or '*') and the field values back to back;
//   trailer    normally the end-of-file byte 0x1A.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kvr::examples {

// A constructor rather than an aggregate: GCC 12 at -O3 warns falsely about
// tables of aggregates that hold a string.
struct TDbfFieldSpec {
  TDbfFieldSpec() = default;
  TDbfFieldSpec(std::string name, char type = 'C', uint16_t length = 0, uint8_t decimals = 0)
      : name(std::move(name)), type(type), length(length), decimals(decimals) {}

  std::string name;
  char type = 'C';
  uint16_t length = 0;  // bytes in the record
  uint8_t decimals = 0;
};

struct TDbfHeaderSpec {
  uint8_t version = 0x03;
  std::vector<TDbfFieldSpec> fields;
  bool longDescriptors = false;  // 48-byte descriptors after a 68-byte header
  bool terminator = true;
  uint32_t recordCount = 0;
  // Stored as given instead of the computed values; the bytes written do not
  // change, so a test can make the header disagree with the file.
  std::optional<uint16_t> headerLength;
  std::optional<uint16_t> recordLength;
};

// Whether a version byte uses the 48-byte descriptors (0x04, 0x8C).
bool UsesLongDescriptors(uint8_t version);

// 1 (the deletion flag) plus the widths of the fields.
uint16_t ComputedRecordLength(const std::vector<TDbfFieldSpec>& fields);
// The header, the descriptors and the terminator, in bytes.
uint16_t ComputedHeaderLength(const TDbfHeaderSpec& spec);

// The header bytes: header, descriptors and (optionally) the terminator.
std::string EncodeHeader(const TDbfHeaderSpec& spec);

// Byte offset of the record count inside the header.
inline constexpr long kRecordCountOffset = 4;

// Appends one record to `out`: the deletion flag, then each value formatted
// into its field (C and the other letters left-aligned, N and F right-aligned,
// padded with blanks and cut to the width). Missing values are blank; more
// values than fields raise kvr::Exception.
void AppendRecord(const std::vector<TDbfFieldSpec>& fields,
                  std::span<const std::string_view> values, bool deleted, std::string& out);

}  // namespace kvr::examples
