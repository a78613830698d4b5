/*
 * Turns DBF bytes into tables for the engine's tests and turns results into plain values that
 * compare easily. Bytes go to a file in the fixture's folder, a table is configured on that path,
 * and only then is it opened; a refused open comes back as its message.
 */
#include "tests/dbf/TableFixture.h"

#include <fstream>

#include "platform/Exception.h"
#include "platform/Locale.h"

namespace kvr::test {

// Runs before each test, so a fixture that overrides SetUp has to call this one, as ExprTest does.
void TTableTest::SetUp() { SetFormatSettings(TFormatSettings::C()); }

std::string TTableTest::Write(const std::string& bytes, const std::string& name) {
  const std::string path = dir_.Path(name);
  // The temporary stream closes the file within this statement, before a table opens it
  // exclusively.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  return path;
}

std::unique_ptr<TSmartDBF> TTableTest::TableOn(const std::string& path, bool setDeleted) {
  auto table = std::make_unique<TSmartDBF>("tbDados");
  table->DBFFileName = path;
  table->AccessMode.SetAccessMode(16);  // OpenRead + ShareExclusive
  table->SetDeleted = setDeleted;
  return table;
}

std::unique_ptr<TSmartDBF> TTableTest::Open(const std::string& bytes, bool setDeleted) {
  auto table = TableOn(Write(bytes), setDeleted);
  table->Open();
  return table;
}

std::string TTableTest::OpenError(const std::string& bytes) {
  auto table = TableOn(Write(bytes));
  try {
    table->Open();
  } catch (const Exception& e) {
    EXPECT_FALSE(table->Active());
    return e.Message();
  }
  // ADD_FAILURE records the failure and carries on, which a function returning a value needs; the
  // ASSERT macros return without one.
  ADD_FAILURE() << "the open succeeded";
  return {};
}

std::vector<uint32_t> WalkRecNos(TSmartDBF& table) {
  std::vector<uint32_t> seen;
  // The walk leaves the table at its end, so callers must reposition it before reading a record.
  for (table.First(); !table.Eof(); table.Next()) seen.push_back(table.RecNo());
  return seen;
}

std::string Describe(const TValue& value) {
  switch (value.Type()) {
    case TVarType::Null: return "Null";
    case TVarType::Boolean: return value.ToBool() ? "Bool:true" : "Bool:false";
    case TVarType::Integer: return "Int:" + std::to_string(value.ToInt32());
    case TVarType::Int64: return "Int64:" + std::to_string(value.ToInt64());
    case TVarType::Double: return "Dbl:" + FloatToStr(value.ToDouble(), '.');
    case TVarType::String: return "Str:" + std::string(value.StringRef());
    case TVarType::Date: {
      int y, m, d;
      DecodeDate(value.ToDate(), y, m, d);
      char text[16];
      std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
      return std::string("Date:") + text;
    }
  }
  return "?";
}

}  // namespace kvr::test
