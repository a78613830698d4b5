#include "platform/Host.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kvr {
namespace {

TEST(ErrorBoxText, AppendsFullStopOnlyAfterCharactersSortingAfterIt) {
  const struct {
    const char* message;
    const char* shown;
  } cases[] = {
      {"TSmartDBF.InternalOpen: BufferSize too small!", "TSmartDBF.InternalOpen: BufferSize too small!"},
      {"Field 'X' not found", "Field 'X' not found."},
      {"List index out of bounds (3)", "List index out of bounds (3)"},
      {"Open error \"a.dbf\"", "Open error \"a.dbf\""},
      {"ends in a dot.", "ends in a dot."},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorBoxText(c.message), c.shown) << c.message;
}

TEST(ResultLog, ExportsEveryLineWithCrLfAndReplacesByIndex) {
  TResultLog log;
  log.Add("a");
  log.Add("");
  log.Add("c\xe7");
  log.Replace(1, "b");
  log.Replace(7, "ignored");
  EXPECT_EQ(log.ExportText(), "a\r\nb\r\nc\xe7\r\n");
  log.Clear();
  EXPECT_EQ(log.ExportText(), "");
}

// With a sink each final line leaves the log at once; the lines from the
// hold mark on stay, replaceable, until Settle passes them on.
TEST(ResultLog, StreamsFinalLinesAndHoldsTheOnesThatMayChange) {
  TResultLog log;
  std::vector<std::string> out;
  std::vector<std::pair<TResultLog::Change, std::size_t>> told;
  log.SetListener([&](TResultLog::Change c, std::size_t i) {
    told.emplace_back(c, i);
    if (c != TResultLog::Change::Cleared) {
      EXPECT_GE(i, log.First()) << "told of a line no longer kept";
    }
  });
  log.Add("kept before the sink");
  log.SetSink([&](const std::string& line) { out.push_back(line); });
  EXPECT_EQ(out, std::vector<std::string>{"kept before the sink"});
  log.Clear();
  out.clear();
  log.HoldFrom(2);
  for (const char* line : {"a", "b", "", "d"}) log.Add(line);
  EXPECT_EQ(out, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(log.First(), 2u);
  EXPECT_EQ(log.Count(), 4u);
  log.Replace(2, "c");
  log.Replace(0, "too late");  // already passed on: nothing changes
  EXPECT_EQ(log[2], "c");
  log.Settle();
  log.Add("e");
  EXPECT_EQ(out, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  EXPECT_EQ(log.First(), log.Count());
  EXPECT_EQ(told.back(), std::make_pair(TResultLog::Change::Added, std::size_t(4)));
  // Clearing starts the count again and lifts the mark.
  log.Clear();
  log.Add("f");
  EXPECT_EQ(out.back(), "f");
  EXPECT_EQ(log.Count(), 1u);
}

// A sink that raises keeps the line it refused: nothing is lost.
TEST(ResultLog, ALineTheSinkRefusesStaysKept) {
  TResultLog log;
  bool refuse = true;
  std::vector<std::string> out;
  log.SetSink([&](const std::string& line) {
    if (refuse) throw std::runtime_error("full");
    out.push_back(line);
  });
  EXPECT_THROW(log.Add("x"), std::runtime_error);
  EXPECT_EQ(log.First(), 0u);
  refuse = false;
  log.Add("y");
  EXPECT_EQ(out, (std::vector<std::string>{"x", "y"}));
}

}  // namespace
}  // namespace kvr
