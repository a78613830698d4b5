// TProxyStream: the exclusive read-only open, refusal of what is not a
// regular file, checked transfers, and a create that neither follows links
// nor empties a file another stream holds.
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "table/dbf/ProxyStream.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

namespace kvr {
namespace {

// Neither write bit is set in 16, so it stands for OpenRead with ShareExclusive, as the second row
// of the table in CombinedValueRoundTrips checks.
constexpr int kReadExclusive = 16;

class ProxyStreamTest : public ::testing::Test {
 protected:
  std::string MakeFile(const std::string& name, const std::string& bytes) {
    const std::string path = dir_.Path(name);
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before a test opens it.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Name and mode are set before Open on every call, so one stream can be tried again with another
  // path or mode. The result is returned unchecked because many tests expect a refusal.
  static bool OpenOn(TProxyStream& stream, const std::string& path, int mode = kReadExclusive) {
    stream.FileName = path;
    stream.AccessMode = mode;
    return stream.Open();
  }
  test::TTempDir dir_;
};

TEST(AccessModeTest, CombinedValueRoundTrips) {
  struct Case { int value; bool write, readWrite, exclusive, denyWrite, denyNone; };
  // The values combine an access part with a sharing part: 1 | 32 is 33 and gives OpenWrite with
  // ShareDenyWrite, while 2 | 64 is 66 and gives OpenReadWrite with ShareDenyNone. OpenRead is
  // expected in every row, even where a write flag is set too.
  const Case cases[] = {
      {0, false, false, false, false, false},   {16, false, false, true, false, false},
      {1 | 32, true, false, false, true, false}, {2 | 64, false, true, false, false, true},
  };
  for (const Case& c : cases) {
    TAccessMode mode;
    mode.ShareDenyNone = true;  // cleared by the assignment unless its bit is set
    mode.SetAccessMode(c.value);
    EXPECT_TRUE(mode.OpenRead);
    EXPECT_EQ(mode.OpenWrite, c.write) << c.value;
    EXPECT_EQ(mode.OpenReadWrite, c.readWrite) << c.value;
    EXPECT_EQ(mode.ShareExclusive, c.exclusive) << c.value;
    EXPECT_EQ(mode.ShareDenyWrite, c.denyWrite) << c.value;
    EXPECT_EQ(mode.ShareDenyNone, c.denyNone) << c.value;
    // The flags have to combine back into the number they came from, so no bit of these values may
    // be lost on the way.
    EXPECT_EQ(mode.AccessMode(), c.value);
  }
}

TEST_F(ProxyStreamTest, RefusesWhatCannotOrMustNotBeOpened) {
  const std::string fifo = dir_.Path("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string unreadable = MakeFile("secret", "x");
  ::chmod(unreadable.c_str(), 0);
  const bool root = ::geteuid() == 0;  // root reads regardless of the mode

  // A missing name, a directory, a FIFO without a writer and an empty name each get a fresh
  // stream. A plain blocking open of the FIFO for reading would wait for a writer and stall the
  // whole test run.
  for (const std::string& path : {dir_.Path("missing"), dir_.Dir(), fifo, std::string()}) {
    TProxyStream stream;
    EXPECT_FALSE(OpenOn(stream, path)) << path;  // a FIFO must not hang either
    EXPECT_FALSE(stream.IsOpen());
  }
  TProxyStream stream;
  // The expected result is the value of root itself: with mode 0 the open succeeds for root and is
  // refused for other users.
  EXPECT_EQ(OpenOn(stream, unreadable), root);
}

// Both streams belong to one process, so the exclusion must hold between two opens of the same
// process. POSIX record locks belong to the process and would let the second open through.
TEST_F(ProxyStreamTest, ExclusiveOpenExcludesASecondOneUntilClosed) {
  const std::string path = MakeFile("t.dbf", "abc");
  TProxyStream first, second;
  ASSERT_TRUE(OpenOn(first, path));
  EXPECT_FALSE(OpenOn(second, path));
  EXPECT_FALSE(OpenOn(second, path, 32));  // a shared open too
  first.Close();
  // The same object was refused twice above, so a failed open must leave the stream fit for
  // another try.
  EXPECT_TRUE(OpenOn(second, path));
}

TEST_F(ProxyStreamTest, SharedOpensAdmitEachOtherButNotAnExclusiveOne) {
  const std::string path = MakeFile("t.dbf", "abc");
  TProxyStream a, b, c;
  ASSERT_TRUE(OpenOn(a, path, 32));
  EXPECT_TRUE(OpenOn(b, path, 32));
  EXPECT_FALSE(OpenOn(c, path, kReadExclusive));
}

TEST_F(ProxyStreamTest, ReadsReportTheBytesTransferred) {
  TProxyStream stream;
  ASSERT_TRUE(OpenOn(stream, MakeFile("t.dbf", "0123456789")));
  char buffer[16] = {};
  EXPECT_EQ(stream.Size(), 10);
  EXPECT_EQ(stream.Seek(4, TSeekOrigin::soBeginning), 4);
  EXPECT_EQ(stream.Read(buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "4567");
  // Three bytes before the end of a ten-byte file is offset 7, so the next read can deliver only 3
  // of the 16 bytes asked for.
  EXPECT_EQ(stream.Seek(-3, TSeekOrigin::soEnd), 7);
  EXPECT_EQ(stream.Read(buffer, 16), 3);  // fewer at the end
  EXPECT_EQ(stream.Read(buffer, 16), 0);  // none past it
  EXPECT_EQ(stream.Seek(-1, TSeekOrigin::soCurrent), 9);
  EXPECT_EQ(stream.Write("x", 1), -1);  // opened for reading only
  stream.Close();
  // A closed stream answers -1, which callers can tell from the 0 that a read at the end of the
  // file gives.
  EXPECT_EQ(stream.Read(buffer, 1), -1);
  EXPECT_EQ(stream.Seek(0, TSeekOrigin::soBeginning), -1);
}

// Reads and writes start where the last seek or transfer left the stream;
// a refused seek leaves the position alone.
TEST_F(ProxyStreamTest, TransfersMoveTheStreamsOwnPosition) {
  const std::string path = dir_.Path("p.ntx");
  TProxyStream stream;
  stream.FileName = path;
  ASSERT_TRUE(stream.Create());
  char buffer[8] = {};
  EXPECT_EQ(stream.Write("abcdef", 6), 6);
  // Seeking by 0 from the current position moves nothing and reports where the stream stands.
  EXPECT_EQ(stream.Seek(0, TSeekOrigin::soCurrent), 6);
  EXPECT_EQ(stream.Seek(2, TSeekOrigin::soBeginning), 2);
  EXPECT_EQ(stream.Write("XY", 2), 2);
  // The two bytes written at offset 2 moved the position to 4, so this read gets "ef" without a
  // seek in between.
  EXPECT_EQ(stream.Read(buffer, 2), 2);
  EXPECT_EQ(std::string(buffer, 2), "ef");
  EXPECT_EQ(stream.Seek(-1, TSeekOrigin::soBeginning), -1);
  // From position 6, and likewise from the end of the six-byte file, -7 would lead to offset -1,
  // so both seeks are refused.
  EXPECT_EQ(stream.Seek(-7, TSeekOrigin::soCurrent), -1);
  EXPECT_EQ(stream.Seek(-7, TSeekOrigin::soEnd), -1);
  EXPECT_EQ(stream.Seek(0, TSeekOrigin::soCurrent), 6);
  EXPECT_EQ(stream.Seek(10, TSeekOrigin::soBeginning), 10);  // past the end: nothing to read
  EXPECT_EQ(stream.Read(buffer, 1), 0);
  stream.Close();
  // "XY" replaced "cd" in place, and the seek to 10 did not lengthen the file, since nothing was
  // written there.
  EXPECT_EQ(test::ReadFileBytes(path), "abXYef");
  ASSERT_TRUE(OpenOn(stream, path));  // a new open starts at the beginning
  EXPECT_EQ(stream.Read(buffer, 3), 3);
  EXPECT_EQ(std::string(buffer, 3), "abX");
}

TEST_F(ProxyStreamTest, CreateTruncatesWritesAndTruncatesAgain) {
  const std::string path = MakeFile("i.ntx", "old contents");
  TProxyStream stream;
  stream.FileName = path;
  ASSERT_TRUE(stream.Create());
  EXPECT_EQ(stream.Size(), 0);
  EXPECT_EQ(stream.Write("abcdef", 6), 6);
  // Six bytes were written and 4 are kept, so the file ends up as "abcd".
  EXPECT_TRUE(stream.Truncate(4));
  stream.Close();
  EXPECT_EQ(test::ReadFileBytes(path), "abcd");
}

TEST_F(ProxyStreamTest, CreateNeverWritesThroughALink) {
  const std::string target = MakeFile("target", "keep me");
  const std::string link = dir_.Path("apolice.ntx");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  TProxyStream stream;
  stream.FileName = link;
  EXPECT_FALSE(stream.Create(/*noFollow=*/true));
  // The return value alone would not show that the target was spared: a create that followed the
  // link and emptied the file before failing would be caught only here.
  EXPECT_EQ(test::ReadFileBytes(target), "keep me");
}

TEST_F(ProxyStreamTest, CreateLeavesAHeldFileAlone) {
  const std::string path = MakeFile("i.ntx", "held");
  TProxyStream holder, creator;
  // The holder has the file open for reading only, yet that must be enough to stop a create.
  // Opening with O_TRUNC would empty the file before any lock could be tried, so the content is
  // compared as well.
  ASSERT_TRUE(OpenOn(holder, path));
  creator.FileName = path;
  EXPECT_FALSE(creator.Create());
  EXPECT_EQ(test::ReadFileBytes(path), "held");
}

}  // namespace
}  // namespace kvr
