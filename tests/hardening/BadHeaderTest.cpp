// Hostile headers and records by name: each gives the engine's error (or
// opens with exactly the records that are whole), never a crash or a read
// outside the file or the record.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/hardening/TableProbe.h"
#include "tests/support/DbfBuilder.h"
#include "tests/support/TempDir.h"

namespace kvr::test {
namespace {

constexpr const char* kPathMark = "<path>";

TDbfBuilder Name5() { return TDbfBuilder().Field("NOME", 'C', 5); }

// A header of one C(5) field ("NOME"): 32 + 32 + 1 bytes.
constexpr uint16_t kName5HeaderLength = 65;

std::string WithPath(std::string text, const std::string& path) {
  if (auto at = text.find(kPathMark); at != std::string::npos) text.replace(at, 6, path);
  return text;
}

std::string Patched(std::string bytes, size_t at, std::string with) {
  bytes.replace(at, with.size(), with);
  return bytes;
}

class BadHeaderTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& bytes) {
    const std::string path = dir_.Path("dados.dbf");
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  TTempDir dir_;
};

TEST_F(BadHeaderTest, RefusedWithTheEnginesError) {
  const std::string notDbf = "TSmartDBF.InternalOpen: File \"<path>\" is not DBF file";
  const std::string tooSmall = "TSmartDBF.InternalOpen: BufferSize too small!";
  const std::string valid = Name5().Record({"abcde"}).Bytes();
  struct Case { const char* what; std::string bytes, error; };
  const Case cases[] = {
      {"a file of 0 bytes", "", notDbf},
      {"header length 0", Name5().HeaderLength(0).Record({"abcde"}).Bytes(), notDbf},
      {"header length 31", Name5().HeaderLength(31).Record({"abcde"}).Bytes(), notDbf},
      {"header length 32: the records would start on the descriptors",
       Name5().HeaderLength(32).Record({"abcde"}).Bytes(), notDbf},
      {"header length on the terminator", Name5().HeaderLength(kName5HeaderLength - 1).Bytes(),
       notDbf},
      {"more descriptors than the header length holds",
       Name5().Field("B", 'C', 1).Field("C", 'C', 1).HeaderLength(kName5HeaderLength).Bytes(),
       notDbf},
      {"no 0x0D terminator, the file ends", Name5().NoTerminator().Trailer("").Bytes(), notDbf},
      {"no 0x0D terminator, records follow",
       Name5().NoTerminator().HeaderLength(0xFFFF).Record({"abcde"}).Bytes(), notDbf},
      {"record length 0", Name5().RecordLength(0).Record({"abcde"}).Bytes(),
       "TSmartDBF.InternalOpen: File \"<path>\" has record length 0"},
      {"record length 4097", TDbfBuilder().Field("A", 'C', 4096).Bytes(), tooSmall},
      {"record length 65535, the largest 16 bits hold",
       TDbfBuilder().Field("A", 'C', 65534).Bytes(), tooSmall},
      {"fields adding up to more than 65535 bytes",
       TDbfBuilder().Field("A", 'C', 40000).Field("B", 'C', 40000).RecordLength(4000).Bytes(),
       "TSmartDBF.InternalOpen: File \"<path>\": field \"A\" does not fit in the record "
       "length 4000"},
      {"a C field beyond the record", Name5().Field("B", 'C', 10).RecordLength(8).Bytes(),
       "TSmartDBF.InternalOpen: File \"<path>\": field \"B\" does not fit in the record "
       "length 8"},
      {"an N field of width 255 in a shorter record",
       Name5().Field("N", 'N', 255).RecordLength(200).Bytes(),
       "TSmartDBF.InternalOpen: File \"<path>\": field \"N\" does not fit in the record "
       "length 200"},
      {"version byte 0x00", Patched(valid, 0, std::string(1, '\0')), notDbf},
      {"dBASE VII header cut inside its extra 36 bytes",
       TDbfBuilder().Version(0x04).Bytes().substr(0, 60), notDbf},
  };
  for (const Case& c : cases) {
    const std::string path = Write(c.bytes);
    EXPECT_EQ(ReadTable(path).error, WithPath(c.error, path)) << c.what;
  }
}

TEST_F(BadHeaderTest, OddButWholeFilesDeliverTheirWholeRecords) {
  const std::string nines(255, '9');
  struct Case { const char* what; std::string bytes; std::vector<std::string> texts; };
  const Case cases[] = {
      {"header length beyond the file", Name5().HeaderLength(0xFFFF).Record({"abcde"}).Bytes(),
       {}},
      {"header record count 0xFFFFFFFF on two records",
       Name5().RecordCount(0xFFFFFFFF).Record({"a"}).Record({"b"}).Bytes(),
       {"a    ", "b    "}},
      {"truncated last record",
       Name5().Record({"a"}).Record({"b"}).Trailer("\x20xy").Bytes(), {"a    ", "b    "}},
      {"a C field of width 0", TDbfBuilder().Field("Z", 'C', 0).Field("B", 'C', 2).Record(
           {"", "xy"}).Bytes(), {""}},
      {"a C field of width 0 after the last byte of the record",
       TDbfBuilder().Field("B", 'C', 2).Field("Z", 'C', 0).Record({"xy", ""}).Bytes(), {"xy"}},
      {"an N field of width 255 (a large integer that overflows)",
       TDbfBuilder().Field("N", 'N', 255).Record({nines}).Bytes(), {""}},
      {"an N field of width 255 holding 42", TDbfBuilder().Field("N", 'N', 255).Record(
           {"42"}).Bytes(), {"42"}},
      {"an N field of width 255 with 3 decimals", TDbfBuilder().Field("N", 'N', 255, 3).Record(
           {"-15"}).Bytes(), {"-15"}},
      {"a record length larger than its fields",
       TDbfBuilder().Field("A", 'C', 3).RecordLength(4096).RawRecord(" abc" + std::string(
           4092, 'z')).Bytes(), {"abc"}},
  };
  for (const Case& c : cases) {
    const TTableOutcome outcome = ReadTable(Write(c.bytes));
    EXPECT_EQ(outcome.error, "") << c.what;
    EXPECT_EQ(outcome.texts, c.texts) << c.what;
  }
}

}  // namespace
}  // namespace kvr::test
