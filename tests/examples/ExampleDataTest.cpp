// The committed example files are what the generator writes: a change to the
// generator that would alter them shows here, so that examples/data is
// regenerated with it (kvr-example-data examples/data) in the same change.
#include <gtest/gtest.h>

#include "examples/ExampleData.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

namespace kvr::test {
namespace {

TEST(ExampleData, RegeneratingGivesTheCommittedBytes) {
  TTempDir dir;
  examples::WriteExampleData(dir.Dir() + "/", 3000, 1500);
  for (const char* name : {"tabelas.dbf", "anexos.dbf", "DadosQdl.DBF", "riscos.dbf", "sinistros.dbf"}) {
    const std::string committed = ReadFileBytes(std::string(KVR_EXAMPLES_DIR) + "/" + name);
    ASSERT_FALSE(committed.empty()) << name;
    EXPECT_TRUE(ReadFileBytes(dir.Path(name)) == committed) << name << " differs from examples/data";
  }
}

}  // namespace
}  // namespace kvr::test
