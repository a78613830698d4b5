// The buffered forward cursor: records from the file size (not the header's
// count), whole records only, refills across buffer loads, deleted records
// hidden or shown, the end flag, and the index engine's access by number.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "platform/Exception.h"
#include "tests/dbf/TableFixture.h"
#include "tests/support/DbfBuilder.h"

namespace kvr::test {
namespace {

using CursorTest = TTableTest;
using RecNos = std::vector<uint32_t>;

TDbfBuilder Letters(const std::string& marks) {
  TDbfBuilder b;
  b.Field("L", 'C', 1);
  for (char mark : marks) b.RawRecord(std::string(1, mark) + "x");
  return b;
}

TEST_F(CursorTest, EmptyTableOpensAtTheEnd) {
  auto table = Open(Letters("").Bytes());
  EXPECT_TRUE(table->Eof());
  EXPECT_TRUE(table->Bof());
  EXPECT_EQ(table->RecNo(), 0u);
  EXPECT_EQ(table->RecordCount(), 0u);
  table->First();
  EXPECT_TRUE(table->Eof());
}

TEST_F(CursorTest, RecordsFollowFromTheFileSize) {
  struct Case { const char* what; std::string bytes; RecNos expected; };
  const Case cases[] = {
      {"header claims 100 of 3", Letters("   ").RecordCount(100).Bytes(), {1, 2, 3}},
      {"header claims 0 of 3", Letters("   ").RecordCount(0).Bytes(), {1, 2, 3}},
      {"half a record at the end", Letters("  ").Trailer(" ").Bytes(), {1, 2}},
      {"no end-of-file byte", Letters("  ").Trailer("").Bytes(), {1, 2}},
      {"file shorter than its header length", Letters("").HeaderLength(500).Bytes(), {}},
  };
  for (const Case& c : cases) {
    auto table = Open(c.bytes);
    EXPECT_EQ(WalkRecNos(*table), c.expected) << c.what;
    EXPECT_EQ(table->RecordCount(), c.expected.size()) << c.what;
  }
}

TEST_F(CursorTest, DeletedRecordsHiddenOnlyWhenAsked) {
  struct Case { const char* marks; bool setDeleted; RecNos expected; };
  const Case cases[] = {
      {"***", true, {}},          {"***", false, {1, 2, 3}},
      {"* *", true, {2}},         {"?*\x1a", true, {1, 3}},  // any mark but '*' is live
      {" **", true, {1}},         {"** ", true, {3}},
  };
  for (const Case& c : cases) {
    auto table = Open(Letters(c.marks).Bytes(), c.setDeleted);
    EXPECT_EQ(table->Eof(), c.expected.empty()) << c.marks;
    EXPECT_EQ(WalkRecNos(*table), c.expected) << c.marks << " " << c.setDeleted;
    EXPECT_EQ(table->RecordCount(), 3u);  // deleted ones included
  }
}

TEST_F(CursorTest, NextAtTheEndKeepsTheLastRecordAndFirstStartsAgain) {
  auto table = Open(TDbfBuilder().Field("N", 'C', 3).Record({"one"}).Record({"two"}).Bytes());
  EXPECT_TRUE(table->Bof());
  EXPECT_EQ(table->RecNo(), 1u);
  table->Next();
  EXPECT_FALSE(table->Bof());
  table->Next();
  EXPECT_TRUE(table->Eof());
  table->Next();
  EXPECT_TRUE(table->Eof());
  EXPECT_EQ(table->RecNo(), 2u);
  EXPECT_EQ(table->Fields(0).AsString(), "two");
  table->First();
  EXPECT_FALSE(table->Eof());
  EXPECT_EQ(table->Fields(0).AsString(), "one");
}

TEST_F(CursorTest, LastHiddenRecordsLeaveTheLastVisibleCurrent) {
  auto table = Open(TDbfBuilder().Field("N", 'C', 1).Record({"a"}).Record({"b"}, true).Bytes(), true);
  table->Next();
  EXPECT_TRUE(table->Eof());
  EXPECT_EQ(table->Fields(0).AsString(), "a");
}

// 1,000 records of 100 bytes take 25 buffer loads of 40 records; deleted
// ones at and around the load boundaries must not disturb the order.
TEST_F(CursorTest, ManyRecordsArriveInFileOrderAcrossRefills) {
  TDbfBuilder b;
  b.Field("NUM", 'N', 9).Field("PAD", 'C', 90);
  for (int i = 1; i <= 1000; ++i) b.Record({std::to_string(i), "p"}, i % 40 == 0 || i % 40 == 1);
  const std::string bytes = b.Bytes();
  for (bool setDeleted : {false, true}) {
    auto table = Open(bytes, setDeleted);
    RecNos expected;
    for (uint32_t i = 1; i <= 1000; ++i)
      if (!setDeleted || (i % 40 != 0 && i % 40 != 1)) expected.push_back(i);
    RecNos seen, values;
    for (; !table->Eof(); table->Next()) {
      seen.push_back(table->RecNo());
      values.push_back(static_cast<uint32_t>(table->FieldByName("num").AsInteger()));
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(values, expected);
  }
}

// A table may ask for a buffer of one record; reads still bring whole
// records, and the walk skips the deleted one as usual.
TEST_F(CursorTest, ABufferOneRecordLongOpensAndWalks) {
  auto table = TableOn(Write(Letters("  * ").Bytes()), true);
  table->BufferSize = 2;
  table->Open();
  EXPECT_EQ(WalkRecNos(*table), (RecNos{1, 2, 4}));
}

TEST_F(CursorTest, ClosedTableRefusesToMove) {
  auto table = TableOn(Write(Letters(" ").Bytes()));
  EXPECT_TRUE(table->Eof());
  try {
    table->Next();
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "tbDados: Cannot perform this operation on a closed dataset");
  }
}

TEST_F(CursorTest, RecordsByNumberForTheIndexEngine) {
  auto table = Open(TDbfBuilder().Field("N", 'C', 2)
                        .Record({"r1"}).Record({"r2"}, true).Record({"r3"}).Bytes(), true);
  std::vector<uint8_t> image(table->RecordLength());
  EXPECT_TRUE(table->ReadRecord(2, image.data()));
  EXPECT_EQ(std::string(image.begin(), image.end()), "*r2");
  EXPECT_FALSE(table->ReadRecord(0, image.data()));
  EXPECT_FALSE(table->ReadRecord(4, image.data()));
  EXPECT_EQ(table->RecNo(), 1u);  // reading by number does not move

  EXPECT_TRUE(table->RecordAccepted(1));
  EXPECT_FALSE(table->RecordAccepted(2));
  EXPECT_FALSE(table->RecordAccepted(4));

  table->GoToRecord(3);
  EXPECT_EQ(table->Fields(0).AsString(), "r3");
  EXPECT_TRUE(table->RecordAccepted(1));  // the jump takes the record asked for, not the last read
  table->GoToRecord(3);
  EXPECT_EQ(table->Fields(0).AsString(), "r3");
  EXPECT_THROW(table->GoToRecord(2), Exception);
  EXPECT_THROW(table->GoToRecord(9), Exception);
  table->GoToRecord(1);
  table->Next();  // the cursor goes on from the record jumped to
  EXPECT_EQ(table->RecNo(), 3u);

  image.assign({' ', 'o', 'v'});
  table->SetRecordImageOverride(image.data());
  EXPECT_EQ(table->Fields(0).AsString(), "ov");
  table->SetRecordImageOverride(nullptr);
  EXPECT_EQ(table->Fields(0).AsString(), "r3");
}

// Sparse files stand in for data files of several GiB.
std::string SparseTable(const std::string& path, int64_t size) {
  const std::string header = TDbfBuilder().Field("A", 'C', 1).Trailer("").Bytes();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  EXPECT_EQ(::write(fd, header.data(), header.size()), static_cast<ssize_t>(header.size()));
  EXPECT_EQ(::ftruncate(fd, size), 0);
  ::close(fd);
  return path;
}

TEST_F(CursorTest, RecordCountBeyond31BitsIsExact) {
  const int64_t size = 65 + 2LL * 3'000'000'000LL;  // header 65 bytes, records of 2
  auto table = TableOn(SparseTable(dir_.Path("big.dbf"), size));
  table->Open();
  EXPECT_EQ(table->RecordCount(), 3'000'000'000u);
  table->GoToRecord(3'000'000'000u);
  EXPECT_EQ(table->RecNo(), 3'000'000'000u);
  table->Next();
  EXPECT_TRUE(table->Eof());
}

TEST_F(CursorTest, MoreRecordsThanBookmarksCanNumberAreRefused) {
  const std::string path = SparseTable(dir_.Path("huge.dbf"), 65 + 2LL * 4'294'967'296LL);
  auto table = TableOn(path);
  try {
    table->Open();
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(),
              "TSmartDBF.InternalOpen: File \"" + path + "\" holds more than 4294967295 records");
  }
}

}  // namespace
}  // namespace kvr::test
