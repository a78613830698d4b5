// Paths that are not plain readable DBF files, and files at the engine's
// size limits: each open is refused at once with the open error (nothing
// waits on a FIFO or reads a device forever), or opens with the right record
// count.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "platform/Exception.h"
#include "table/dbf/DBFDataSet.h"
#include "tests/hardening/TableProbe.h"
#include "tests/support/DbfBuilder.h"
#include "tests/support/TempDir.h"

namespace kvr::test {
namespace {

constexpr uid_t kNobody = 65534;

std::string OpenErrorText(const std::string& path) {
  return "TSmartDBF.InternalOpen: Open error \"" + path + "\"";
}

class SpecialFileTest : public ::testing::Test {
 protected:
  std::string WriteDbf(const std::string& name) {
    const std::string path = dir_.Path(name);
    TDbfBuilder().Field("NOME", 'C', 5).Record({"abcde"}).WriteTo(path);
    return path;
  }
  TTempDir dir_;
};

// The error's context gives the system's reason.
TEST_F(SpecialFileTest, NonRegularFilesAreRefusedAtOnce) {
  const std::string fifo = dir_.Path("fila.dbf");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string link = dir_.Path("elo.dbf");
  ASSERT_EQ(::symlink(fifo.c_str(), link.c_str()), 0);
  const std::string folder = "o nome \xe9 de uma pasta, n\xe3o de um arquivo";
  const std::string notRegular = "o nome n\xe3o \xe9 de um arquivo comum";
  const struct {
    std::string path, reason;
  } cases[] = {
      {dir_.Dir(), folder},        {fifo, notRegular},
      {link, notRegular},          {"/dev/zero", notRegular},
      {"/dev/null", notRegular},   {dir_.Path("ausente.dbf"), "o arquivo n\xe3o existe"},
  };
  for (const auto& c : cases) {
    // In a child with an alarm: a FIFO that blocked the open would otherwise
    // hang the suite instead of failing it.
    const int status = InChild([&] {
      return OpenError(c.path) == OpenErrorText(c.path) && OpenRefusalReason(c.path) == c.reason ? 0 : 1;
    });
    EXPECT_EQ(status, 0) << c.path;
  }
}

TEST_F(SpecialFileTest, UnreadableFileGivesTheOpenError) {
  const std::string path = WriteDbf("fechado.dbf");
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  ASSERT_EQ(::chmod(dir_.Dir().c_str(), 0755), 0);
  // Root reads every file: the child gives up its privileges first.
  const int status = InChild([&] {
    if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) return 2;
    return OpenError(path) == OpenErrorText(path) && OpenRefusalReason(path) == "permiss\xe3o negada" ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
}

TEST_F(SpecialFileTest, AnyFileNameOpensAndIsQuotedAsAWindows1252Text) {
  // A path is the file system's name (bytes) and opens as it is; an error
  // quotes it as a Windows-1252 text, "?" for what the code page cannot hold.
  const struct {
    std::string osName, shown;
  } names[] = {
      {"arquivo de riscos.dbf", "arquivo de riscos.dbf"},
      {" ap\xc3\xb3lice  .dbf", " ap\xf3lice  .dbf"},
      {"sinistros \xc3\xa7\xc3\xa3o \xe2\x82\xac.dbf", "sinistros \xe7\xe3o \x80.dbf"},
      {"riscos \xe6\x97\xa5\xe6\x9c\xac.dbf", "riscos ??.dbf"},  // CJK letters
      {"\xf0\x9f\x98\x80.dbf", "?.dbf"},                         // an emoji
      {"latin1 \xe9.dbf", "latin1 ?.dbf"},                       // a byte that is no UTF-8
  };
  for (const auto& name : names) {
    WriteDbf(name.osName);
    const TTableOutcome outcome = ReadTable(dir_.Path(name.osName));
    EXPECT_EQ(outcome.error, "") << name.shown;
    EXPECT_EQ(outcome.texts, std::vector<std::string>{"abcde"}) << name.shown;
    const std::string missing = dir_.Path("n\xc3\xa3o " + name.osName);
    EXPECT_EQ(OpenError(missing), OpenErrorText(dir_.Path("n\xe3o " + name.shown))) << name.shown;
  }
}

// A sparse file of `records` one-byte records (the deletion flag only)
// after a header without fields; false when the file system refuses the
// size.
bool WriteSparse(const std::string& path, uint64_t records, const std::string& lastRecord) {
  std::string header = TDbfBuilder().RecordLength(1).Trailer("").Bytes();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return false;
  const off_t size = static_cast<off_t>(header.size() + records);
  bool ok = ::pwrite(fd, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size()) &&
            ::ftruncate(fd, size) == 0 &&
            ::pwrite(fd, lastRecord.data(), 1, size - 1) == 1;
  return ::close(fd) == 0 && ok;
}

TEST_F(SpecialFileTest, FourGibibyteSparseFileCountsItsRecordsWithoutOverflow) {
  const std::string path = dir_.Path("grande.dbf");
  const uint64_t most = UINT32_MAX;
  if (!WriteSparse(path, most, "*")) GTEST_SKIP() << "no sparse 4 GiB file here";
  TSmartDBF table("tbDados");
  table.DBFFileName = path;
  table.AccessMode.SetAccessMode(16);
  table.Open();
  EXPECT_EQ(table.RecordCount(), UINT32_MAX);
  uint8_t last = 0;
  ASSERT_TRUE(table.ReadRecord(UINT32_MAX, &last));
  EXPECT_EQ(last, '*');
  EXPECT_FALSE(table.ReadRecord(0, &last));
  table.GoToRecord(UINT32_MAX);  // the last record, marked deleted
  EXPECT_EQ(table.RecNo(), UINT32_MAX);
  table.Next();
  EXPECT_TRUE(table.Eof());
  EXPECT_EQ(table.RecNo(), UINT32_MAX);
  table.SetDeleted = true;
  EXPECT_FALSE(table.RecordAccepted(UINT32_MAX));
  EXPECT_TRUE(table.RecordAccepted(UINT32_MAX - 1));
}

TEST_F(SpecialFileTest, MoreRecordsThanARecordNumberHoldsAreRefused) {
  const std::string path = dir_.Path("grande.dbf");
  if (!WriteSparse(path, uint64_t{UINT32_MAX} + 1, " ")) GTEST_SKIP() << "no sparse file here";
  EXPECT_EQ(OpenError(path),
            "TSmartDBF.InternalOpen: File \"" + path + "\" holds more than 4294967295 records");
}

}  // namespace
}  // namespace kvr::test
