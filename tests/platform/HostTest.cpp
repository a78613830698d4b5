#include "platform/Host.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kvr
