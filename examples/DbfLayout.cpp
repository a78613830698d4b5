/*
 * Encodes DBF headers and records into strings, without touching a file. EncodeHeader writes the
 * fixed part, one descriptor for each field and the terminator, taking the two lengths from the
 * Computed functions unless the spec overrides them. AppendRecord uses the same field list, so
 * records have the width the computed length announces.
 */
#include "examples/DbfLayout.h"

#include "platform/Exception.h"

namespace kvr::examples {

namespace {

constexpr size_t kShortHeader = 32;
constexpr size_t kLongHeader = 68;
constexpr size_t kShortDescriptor = 32;
constexpr size_t kLongDescriptor = 48;

// Low byte first whatever the machine: 300 (0x012C) is stored as 2C 01.
void PutU16(std::string& bytes, size_t at, uint16_t v) {
  bytes[at] = static_cast<char>(v & 0xFF);
  bytes[at + 1] = static_cast<char>(v >> 8);
}

void PutU32(std::string& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The descriptor of one field, in the 32- or the 48-byte form.
std::string EncodeDescriptor(const TDbfFieldSpec& f, bool longForm) {
  // Starts as zeros, so a short name is zero-padded and the unused bytes need no writing.
  std::string d(longForm ? kLongDescriptor : kShortDescriptor, '\0');
  const size_t nameWidth = longForm ? 32 : 11;
  // Takes out as many bytes as it puts in, so d keeps its size. A name of 12 letters is cut to 11
  // in the short form, with no zero after it.
  d.replace(0, std::min(f.name.size(), nameWidth), f.name, 0, nameWidth);
  if (longForm) {
    d[32] = f.type;
    d[33] = static_cast<char>(f.length & 0xFF);
    d[34] = static_cast<char>(f.decimals);
  } else {
    d[11] = f.type;
    // This fills byte 17 as well, so the decimals must be stored after it: N 14,2 ends as 0E 02,
    // while C 300 keeps 2C 01.
    PutU16(d, 16, f.length);
    // Only C fields carry a length above 255 (the high byte is byte 17).
    if (f.type != 'C' || f.length <= 255) d[17] = static_cast<char>(f.decimals);
  }
  return d;
}

bool RightAligned(char type) { return type == 'N' || type == 'F'; }

}  // namespace

bool UsesLongDescriptors(uint8_t version) { return version == 0x04 || version == 0x8C; }

uint16_t ComputedRecordLength(const std::vector<TDbfFieldSpec>& fields) {
  size_t length = 1;
  for (const auto& f : fields) length += f.length;
  return static_cast<uint16_t>(length);
}

// Three fields in the short form with a terminator give 32 + 3 * 32 + 1 = 129.
uint16_t ComputedHeaderLength(const TDbfHeaderSpec& spec) {
  const size_t header = spec.longDescriptors ? kLongHeader : kShortHeader;
  const size_t descriptor = spec.longDescriptors ? kLongDescriptor : kShortDescriptor;
  return static_cast<uint16_t>(header + descriptor * spec.fields.size() + (spec.terminator ? 1 : 0));
}

// version and longDescriptors are taken as given and not compared; TDbfWriter derives the second
// from the first.
std::string EncodeHeader(const TDbfHeaderSpec& spec) {
  std::string bytes(spec.longDescriptors ? kLongHeader : kShortHeader, '\0');
  bytes[0] = static_cast<char>(spec.version);
  bytes[1] = 124;  // last update 2024-01-01
  bytes[2] = 1;
  bytes[3] = 1;
  PutU32(bytes, kRecordCountOffset, spec.recordCount);
  PutU16(bytes, 8, spec.headerLength.value_or(ComputedHeaderLength(spec)));
  PutU16(bytes, 10, spec.recordLength.value_or(ComputedRecordLength(spec.fields)));
  for (const auto& f : spec.fields) bytes += EncodeDescriptor(f, spec.longDescriptors);
  if (spec.terminator) bytes += '\x0d';
  return bytes;
}

void AppendRecord(const std::vector<TDbfFieldSpec>& fields,
                  std::span<const std::string_view> values, bool deleted, std::string& out) {
  // Raised before anything is appended, so out is left as it was.
  if (values.size() > fields.size())
    throw Exception("DBF fixture: " + std::to_string(values.size()) + " values for " +
                    std::to_string(fields.size()) + " fields");
  out += deleted ? '*' : ' ';
  // Runs over the fields, not the values, so a record has its full width even when values are
  // missing.
  for (size_t i = 0; i < fields.size(); ++i) {
    const size_t width = fields[i].length;
    const std::string_view value = i < values.size() ? values[i].substr(0, width) : "";
    const size_t pad = width - value.size();
    // In a width of 5, "42" becomes three blanks and 42 for N, and 42 and three blanks for C.
    if (RightAligned(fields[i].type)) out.append(pad, ' ');
    out += value;
    if (!RightAligned(fields[i].type)) out.append(pad, ' ');
  }
}

}  // namespace kvr::examples
