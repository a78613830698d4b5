#pragma once
// Fixture for the table engine's tests: a temporary folder, fixed C-locale
// settings, and tables opened read-only and exclusively (as the system opens
// every table) on DBF bytes written there.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "table/dbf/DBFDataSet.h"
#include "tests/support/TempDir.h"

namespace kvr::test {

class TTableTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // Writes bytes to a file of the folder; returns its path.
  std::string Write(const std::string& bytes, const std::string& name = "t.dbf");
  // A table named tbDados opened on bytes (written to t.dbf).
  std::unique_ptr<TSmartDBF> Open(const std::string& bytes, bool setDeleted = false);
  // The message of the failed open of bytes; fails the test if it opens.
  std::string OpenError(const std::string& bytes);
  // A table named tbDados on path, not yet opened.
  static std::unique_ptr<TSmartDBF> TableOn(const std::string& path, bool setDeleted = false);

  TTempDir dir_;
};

// The record numbers a full walk of the cursor delivers, from First.
std::vector<uint32_t> WalkRecNos(TSmartDBF& table);

// A generic value as "Type:value" (dates as YYYY-MM-DD), for comparisons.
std::string Describe(const TValue& value);

}  // namespace kvr::test
