#pragma once
// Decoding of a DBF file's header and field descriptors into the engine's
// field definitions. Pure functions over bytes already read; the table
// (DBFDataSet.cpp) does the reading and checks the byte counts.
//
// Header, the first 32 bytes (little-endian):
//   0      version byte (accepted values below)
//   1..3   date of last update: years since 1900, month, day
//   4..7   record count as the writer stated it (kept for the report; the
//          file size counts the records the table delivers)
//   8..9   header length = offset of record 1
//   10..11 record length, deletion flag included
//   28     table flags: bit 0 HasGotIndex, bit 1 HasGotMemo, bit 2 ItIsDatabase
// dBASE VII files (0x04, 0x8C) carry 36 more header bytes, unused here.
//
// Descriptors follow, one after another, until one whose first byte is 0x0D:
//   32-byte form: name 0..10, type letter 11, extended type 12, length 16,
//                 decimals 17 (for 'C' the high byte of a 16-bit length),
//                 flags 18
//   48-byte form (dBASE VII, first at offset 68): name 0..31, letter 32,
//                 length 33, decimals 34, extended type 35, flags 37
#include <cstdint>

#include "table/dbf/DBFDataSet.h"

namespace kvr {

constexpr int kDbfHeaderSize = 32;
constexpr int kDbfVIIHeaderExtra = 36;
constexpr uint8_t kDescriptorTerminator = 0x0D;

struct TDBFHeader {
  uint8_t version = 0;
  uint8_t updateYear = 0, updateMonth = 0, updateDay = 0;  // as stored
  uint32_t statedRecords = 0;
  uint16_t headerLength = 0;
  uint16_t recordLength = 0;
  uint8_t tableFlags = 0;

  static TDBFHeader Decode(const uint8_t* bytes);  // kDbfHeaderSize bytes
};

// The DbfVersion of an accepted version byte; false for any other byte.
bool DecodeVersion(uint8_t versionByte, xBaseVersion& version);
TTableFlag DecodeTableFlags(uint8_t flags);

// Where the descriptors of a version start and how wide each one is.
struct TDescriptorForm {
  int size, firstOffset, nameWidth, letter, length, decimals, flags;
};
const TDescriptorForm& DescriptorFormOf(xBaseVersion version);

// Decodes one descriptor into a field definition placed at record offset
// `offset`. Raises the engine's version errors for letters the version does
// not allow. A letter the engine does not know gives DataType ftUnknown and
// keeps the descriptor's length, so the fields after it stay in place.
TDBFFieldDef DecodeDescriptor(const uint8_t* descriptor, const TDescriptorForm& form,
                              xBaseVersion version, int offset, int offsetHD);

}  // namespace kvr
