// Every seed of the fuzz corpora and every input of a past finding, run
// through its target's body in the ordinary build (and so under the
// sanitizers in CI). A finding's input is kept in regressions/<target>/
// once its fault is fixed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzInputs.h"

namespace kvr::test {
namespace {

namespace fs = std::filesystem;

struct TTarget {
  const char* name;
  void (*body)(const uint8_t*, size_t);
};

const TTarget kTargets[] = {
    {"dbf", fuzz::DbfInput},
    {"expr", fuzz::ExprInput},
    {"findings", fuzz::FindingsInput},
    {"manifest", fuzz::ManifestInput},
    {"ntx", fuzz::NtxInput},
    {"previous", fuzz::PreviousReportInput},
    {"run", fuzz::RunInput},
};

std::vector<fs::path> InputsOf(const std::string& target) {
  std::vector<fs::path> inputs;
  for (const char* root : {KVR_FUZZ_CORPUS_DIR, KVR_FUZZ_REGRESSIONS_DIR}) {
    const fs::path folder = fs::path(root) / target;
    if (!fs::is_directory(folder)) continue;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.is_regular_file()) inputs.push_back(entry.path());
  }
  return inputs;
}

TEST(FuzzReplayTest, SeedsAndPastFindingsRunCleanly) {
  for (const TTarget& target : kTargets) {
    const std::vector<fs::path> inputs = InputsOf(target.name);
    EXPECT_FALSE(inputs.empty()) << target.name << " has no seeds";
    for (const fs::path& input : inputs) {
      SCOPED_TRACE(input.string());
      std::ifstream file(input, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(file)), {});
      target.body(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
  }
}

}  // namespace
}  // namespace kvr::test
