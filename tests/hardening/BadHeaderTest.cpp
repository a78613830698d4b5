// Odd but whole headers and records by name: each opens with exactly the
// records that are whole, never a crash or a read outside the file or the
// record. (The headers refused, each with the engine's error, are one table
// in tests/dbf/OpenTest.cpp.)
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/hardening/TableProbe.h"
#include "tests/support/DbfBuilder.h"
#include "tests/support/TempDir.h"

namespace kvr::test {
namespace {

TDbfBuilder Name5() { return TDbfBuilder().Field("NOME", 'C', 5); }

class BadHeaderTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& bytes) {
    const std::string path = dir_.Path("dados.dbf");
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  TTempDir dir_;
};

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
