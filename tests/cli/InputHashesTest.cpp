// The input files' hashes, made on a thread beside the run: a file whose
// hash cannot be made, for a lack of memory or any other error, has none,
// and the others still have theirs (the error ended the process before).
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "cli/InputHashes.h"

namespace kvr::cli {
namespace {

TEST(InputHashes, AFileWhoseHashFailsHasNoneAndTheOthersKeepTheirs) {
  for (const bool outOfMemory : {true, false}) {
    TInputHashes hashes({"a.dbf", "b.dbf", "c.dbf"}, [outOfMemory](const std::string& path) {
      if (path != "b.dbf") return std::optional<std::string>("hash of " + path);
      if (outOfMemory) throw std::bad_alloc();
      throw std::length_error("vector::_M_realloc_insert");
    });
    const std::map<std::string, std::optional<std::string>> expected = {
        {"a.dbf", "hash of a.dbf"}, {"b.dbf", std::nullopt}, {"c.dbf", "hash of c.dbf"}};
    EXPECT_EQ(hashes.Take(), expected) << (outOfMemory ? "bad_alloc" : "length_error");
  }
}

}  // namespace
}  // namespace kvr::cli
