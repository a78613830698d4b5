// Offsets put in the order of their keys in bounded memory, and the lines
// of a file read a block at a time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileLines.h"
#include "platform/OffsetSort.h"
#include "tests/support/TempDir.h"

namespace kvr {
namespace {

// Many pairs of few keys (bytes above 0x7f and the empty key among them),
// sorted from one batch and from runs of a pair or a few, both ways, against
// a stable sort of the pairs in the order added: equal keys keep it. A
// scratch file that cannot be made fails the sort with the system's errno.
TEST(OffsetSort, OrdersByKeyThenOffsetInAnyBudget) {
  const std::string keys[] = {"b", "", "\xe1", "a", "ab", "\x7f", "a"};
  std::vector<std::pair<std::string, uint64_t>> pairs;
  for (uint64_t i = 0; i < 500; ++i) pairs.emplace_back(keys[(i * 7 + i / 3) % std::size(keys)], i * 10);
  const struct {
    size_t memory;
    bool descending;
  } cases[] = {{1 << 20, false}, {1 << 20, true}, {1, false}, {1, true}, {200, false}, {200, true}};
  for (const auto& c : cases) {
    test::TTempDir scratch;
    auto expected = pairs;
    std::stable_sort(expected.begin(), expected.end(), [&c](const auto& a, const auto& b) {
      const auto ua = reinterpret_cast<const unsigned char*>(a.first.c_str());
      const auto ub = reinterpret_cast<const unsigned char*>(b.first.c_str());
      const auto less = [](const unsigned char* x, size_t nx, const unsigned char* y, size_t ny) {
        return std::lexicographical_compare(x, x + nx, y, y + ny);
      };
      return c.descending ? less(ub, b.first.size(), ua, a.first.size()) : less(ua, a.first.size(), ub, b.first.size());
    });
    TOffsetSort sort(scratch.Dir(), c.memory, c.descending);
    for (const auto& [key, offset] : pairs) ASSERT_TRUE(sort.Add(key, offset));
    ASSERT_TRUE(sort.Finish());
    std::vector<uint64_t> got, want;
    for (uint64_t offset; sort.Next(offset);) got.push_back(offset);
    for (const auto& pair : expected) want.push_back(pair.second);
    EXPECT_EQ(got, want) << c.memory << (c.descending ? " descending" : "");
  }
  TOffsetSort none("", 1, false);
  ASSERT_TRUE(none.Finish());
  uint64_t offset;
  EXPECT_FALSE(none.Next(offset));
  TOffsetSort nowhere("/nao-existe/", 1, false);
  ASSERT_TRUE(nowhere.Add("a", 1));
  EXPECT_FALSE(nowhere.Add("b", 2));  // the first run cannot be written
  EXPECT_EQ(errno, ENOENT);
}

// Lines split across blocks come whole with their starts; a last line
// without its LF is none.
TEST(FileLines, LinesWithTheirStartsAcrossBlocks) {
  test::TTempDir dir;
  const std::string text = "um\n\ndois longo\ntr\xeas\nsem fim";
  const int fd = ::open(dir.Path("linhas").c_str(), O_CREAT | O_RDWR, 0600);
  ASSERT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
  for (const size_t block : {size_t(1), size_t(4), size_t(1) << 20}) {
    TFileLines lines(fd, block);
    std::vector<std::pair<int64_t, std::string>> got;
    while (lines.NextBlock([&got](int64_t start, const std::string& line) { got.emplace_back(start, line); })) {
    }
    const std::vector<std::pair<int64_t, std::string>> want = {{0, "um"}, {3, ""}, {4, "dois longo"}, {15, "tr\xeas"}};
    EXPECT_EQ(got, want) << block;
    EXPECT_EQ(lines.Offset(), int64_t(text.size()));
  }
  ::close(fd);
}

}  // namespace
}  // namespace kvr
