// The usage rule of a run's outputs, tested in the process through the
// kvr_cli library: two outputs naming one file, however spelt, are refused
// with the first one's name; outputs not given take no part.
#include "cli/OutputChecks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/TempDir.h"

namespace kvr::cli {
namespace {

namespace fs = std::filesystem;

TEST(OutputChecks, OneFileNamedByTwoOutputsIsRefusedHoweverSpelt) {
  test::TTempDir dir;
  std::ofstream(dir.Path("log.txt")) << "x";
  fs::create_symlink(dir.Path("log.txt"), dir.Path("link.txt"));
  fs::create_hard_link(dir.Path("log.txt"), dir.Path("hard.txt"));
  fs::create_directory(dir.Path("sub"));
  const struct {
    const char* name;
    std::string findings;                  // the path beside --output log.txt
    std::optional<std::string> expected;  // the usage error
  } cases[] = {
      {"another file", dir.Path("other.txt"), std::nullopt},
      {"not given", "", std::nullopt},
      {"the same name", dir.Path("log.txt"),
       "--output e --findings indicam o mesmo arquivo: " + dir.Path("log.txt")},
      {"through a folder and back", dir.Path("sub/../log.txt"),
       "--output e --findings indicam o mesmo arquivo: " + dir.Path("log.txt")},
      {"a symbolic link", dir.Path("link.txt"),
       "--output e --findings indicam o mesmo arquivo: " + dir.Path("log.txt")},
      {"a hard link", dir.Path("hard.txt"),
       "--output e --findings indicam o mesmo arquivo: " + dir.Path("log.txt")},
  };
  for (const auto& c : cases)
    EXPECT_EQ(OutputsConflict({{"--output", dir.Path("log.txt")}, {"--findings", c.findings}}), c.expected)
        << c.name;
  // A new file, named twice by its folder and name.
  EXPECT_EQ(OutputsConflict({{"--output", dir.Path("new.txt")}, {"--findings", dir.Path("sub/../new.txt")}}),
            "--output e --findings indicam o mesmo arquivo: " + dir.Path("new.txt"));
}

}  // namespace
}  // namespace kvr::cli
