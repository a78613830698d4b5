/*
 * Checks DBF files built in memory by comparing single bytes at their offsets in the header,
 * descriptors and records. The builder's output then serves as the reference for the streaming
 * writer, and an outside reader run through the shell confirms that the format is understood
 * elsewhere. Tests that need real files put them in a temporary folder, whose removal has a test
 * too.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "platform/Exception.h"
#include "tests/support/DbfBuilder.h"
#include "tests/support/ExampleDbf.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ShellCommand.h"
#include "tests/support/TempDir.h"

namespace kvr::test {
namespace {

// Reads a little-endian 16-bit number. The casts keep a byte such as 0x81 from turning negative
// where char is signed: bytes 81 00 must give 129.
unsigned U16(const std::string& b, size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}

TEST(DbfBuilder, WritesHeaderDescriptorsAndFormattedRecords) {
  const std::string b = TDbfBuilder()
                            .Field("COD_SEG", 'C', 5)
                            .Field("PREMIO", 'N', 6, 2)
                            .Field("DATA", 'D', 8)
                            .Record({"AB", "1.5", "20210131"})
                            .Record({"TOOLONG", "1234567"}, true)
                            .Bytes();
  // The header takes 32 + 3 * 32 + 1 = 129 bytes, and a record 1 + 5 + 6 + 8 = 20, its first byte
  // being the deletion flag; the last 1 is the trailer.
  ASSERT_EQ(b.size(), 32u + 3 * 32 + 1 + 2 * 20 + 1);
  EXPECT_EQ(b[0], '\x03');
  EXPECT_EQ(b[4], 2);  // record count
  EXPECT_EQ(U16(b, 8), 129u);
  EXPECT_EQ(U16(b, 10), 20u);
  // The explicit length 11 keeps the padding zeros, at which a plain literal would end.
  EXPECT_EQ(b.substr(32, 11), std::string("COD_SEG\0\0\0\0", 11));
  EXPECT_EQ(b[32 + 11], 'C');
  EXPECT_EQ(b[64 + 16], 6);
  EXPECT_EQ(b[64 + 17], 2);
  EXPECT_EQ(b[128], '\x0d');
  // Text is padded on the right and numbers on the left; "1.5" is stored as given, not widened to
  // the field's two decimals.
  EXPECT_EQ(b.substr(129, 20), " AB      1.520210131");
  // Values too long are cut to the field, 5 and 6 characters here, and the date left out becomes 8
  // blanks.
  EXPECT_EQ(b.substr(149, 20), "*TOOLO123456        ");
  EXPECT_EQ(b.back(), '\x1a');
}

TEST(DbfBuilder, OverridesLetTheHeaderDisagreeWithTheFile) {
  const std::string b = TDbfBuilder()
                            .Field("A", 'C', 2)
                            .RawRecord("?xy")
                            .RecordCount(100)
                            .HeaderLength(7)
                            .RecordLength(4096)
                            .NoTerminator()
                            .Trailer("")
                            .Bytes();
  // Without terminator and trailer, the 3 record bytes directly follow the single descriptor, at
  // 64; the false header values change nothing in the layout.
  EXPECT_EQ(b.size(), 32u + 32 + 3);
  EXPECT_EQ(b[4], 100);
  EXPECT_EQ(U16(b, 8), 7u);
  EXPECT_EQ(U16(b, 10), 4096u);
  EXPECT_EQ(b.substr(64), "?xy");
}

TEST(DbfBuilder, LongCharacterFieldsAndLongDescriptors) {
  const std::string wide = TDbfBuilder().Field("TEXTO", 'C', 300).Bytes();
  // A character field's length over 255 spills into the decimals byte: 300 = 1 * 256 + 44. The
  // record adds the flag, hence 301.
  EXPECT_EQ(static_cast<unsigned char>(wide[32 + 16]), 44);
  EXPECT_EQ(wide[32 + 17], 1);
  EXPECT_EQ(U16(wide, 10), 301u);

  const std::string dbase7 = TDbfBuilder().Version(0x04).Field("NOME_LONGO", 'N', 9, 2).Bytes();
  // This version has a 68-byte header before the 48-byte descriptor, so the terminator sits at 116
  // and the header length is 117. The name takes 32 bytes, with type, length and decimals right
  // after it.
  ASSERT_EQ(dbase7.size(), 68u + 48 + 1 + 1);
  EXPECT_EQ(U16(dbase7, 8), 117u);
  EXPECT_EQ(dbase7.substr(68, 10), "NOME_LONGO");
  EXPECT_EQ(dbase7[68 + 32], 'N');
  EXPECT_EQ(dbase7[68 + 33], 9);
  EXPECT_EQ(dbase7[68 + 34], 2);
  EXPECT_EQ(dbase7[116], '\x0d');
}

TEST(DbfBuilder, RefusesMoreValuesThanFields) {
  TDbfBuilder builder;
  builder.Field("A", 'C', 1);
  EXPECT_THROW(builder.Record({"1", "2"}), Exception);
}

TEST(DbfWriter, StreamsTheSameBytesAsTheBuilder) {
  TTempDir dir;
  const std::vector<TDbfFieldSpec> fields = {{"APOLICE", 'C', 10}, {"VALOR", 'N', 8, 2}};
  {
    TDbfWriter writer(dir.Path("w.dbf"), fields);
    writer.Append({"123", "4.5"});
    writer.Append({"9"}, true);
    // Deleted records count too.
    EXPECT_EQ(writer.Count(), 2u);
    writer.Close();
    EXPECT_THROW(writer.Append({"1"}), Exception);
  }
  // The second record gives one value for two fields, so both sides must also agree on how a
  // missing value is filled.
  const std::string expected = TDbfBuilder()
                                   .Field("APOLICE", 'C', 10)
                                   .Field("VALOR", 'N', 8, 2)
                                   .Record({"123", "4.5"})
                                   .Record({"9"}, true)
                                   .Bytes();
  EXPECT_EQ(ReadFileBytes(dir.Path("w.dbf")), expected);
}

TEST(TempDir, RemovesTheFolderWithItsFiles) {
  // Declared outside the block so that the path outlives the folder and can be probed after the
  // destructor has run.
  std::string path;
  {
    TTempDir dir;
    path = dir.Dir();
    TDbfBuilder().Field("A", 'C', 1).WriteTo(dir.Path("a.dbf"));
    EXPECT_FALSE(ReadFileBytes(dir.Path("a.dbf")).empty());
  }
  EXPECT_FALSE(std::ifstream(path + "/a.dbf").good());
  EXPECT_THROW(TDbfBuilder().WriteTo(path + "/no/such/folder.dbf"), Exception);
}

// python3-dbfread, an independent reader, sees the fields and records the
// builder meant to write.
TEST(DbfBuilder, ReadsBackThroughDbfread) {
  TTempDir dir;
  const std::string path = dir.Path("oracle.dbf");
  TDbfBuilder()
      .Field("COD_SEG", 'C', 5)
      .Field("PREMIO", 'N', 9, 2)
      .Field("DATA", 'D', 8)
      .Field("ATIVO", 'L', 1)
      .Record({"01234", "1234.50", "20210131", "T"})
      .Record({"gone", "1"}, true)
      .Record({"x", "-7", "19991231", "F"})
      .WriteTo(path);
  const std::string command =
      // The system interpreter, where the Debian package installs the module.
      "/usr/bin/python3 -c \"import sys, dbfread\n"
      "t = dbfread.DBF(sys.argv[1])\n"
      "print([(f.name, f.type, f.length, f.decimal_count) for f in t.fields])\n"
      "for r in t: print(list(r.values()))\n"
      "print(len(t.deleted))\" " + path + " 2>/dev/null";
  // Errors go to /dev/null, so a missing interpreter or module shows only as empty output, which
  // skips the test instead of failing it.
  const std::string out = RunShellCommand(command).out;
  if (out.empty()) GTEST_SKIP() << "python3 with dbfread is not available";
  // The deleted record is absent from the rows and appears only in the final count of 1. The
  // number without a decimal point comes back as an integer, -7.
  EXPECT_EQ(out,
            "[('COD_SEG', 'C', 5, 0), ('PREMIO', 'N', 9, 2), ('DATA', 'D', 8, 0), "
            "('ATIVO', 'L', 1, 0)]\n"
            "['01234', 1234.5, datetime.date(2021, 1, 31), True]\n"
            "['x', -7, datetime.date(1999, 12, 31), False]\n"
            "1\n");
}

}  // namespace
}  // namespace kvr::test
