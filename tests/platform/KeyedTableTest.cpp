/*
 * Puts rows in a keyed table and checks the order of a walk, the row a look-up lands on and where
 * the cursor stands afterwards. The fixture adds two keys before a test appends its rows;
 * SetCurrentKey picks one, before or after appending, and Walk collects the ids in that order.
 * Format settings outlive the table, so TearDown puts the C ones back.
 */
#include "platform/KeyedTable.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/Locale.h"

namespace kvr {
namespace {

struct TRow {
  std::optional<int32_t> number;
  std::string name;
  int id;
};

TKeyPart NumberOf(const TRow& r) { return r.number ? TKeyPart::Number(*r.number) : TKeyPart::Null(); }

class KeyedTable : public ::testing::Test {
 protected:
  void SetUp() override {
    table.AddKey("byName", {{[](const TRow& r) { return TKeyPart::Text(r.name); }, 4}});
    table.AddKey("byNumberName", {{NumberOf}, {[](const TRow& r) { return TKeyPart::Text(r.name); }, 4}});
  }
  void TearDown() override { SetFormatSettings(TFormatSettings::C()); }

  // Moves the cursor and leaves it at Eof, so a test needing a current row must position the table
  // again.
  std::vector<int> Walk() {
    std::vector<int> ids;
    for (table.First(); !table.Eof(); table.Next()) ids.push_back(table.Current().id);
    return ids;
  }

  TKeyedTable<TRow> table;
};

TEST_F(KeyedTable, WalksInKeyOrderNullsFirstEqualKeysInAppendOrder) {
  table.Append({2, "b", 1});
  table.Append({std::nullopt, "c", 2});
  table.Append({1, "b", 3});
  table.Append({2, "a", 4});
  table.Append({2, "a", 5});
  table.SetCurrentKey("byName");
  // Ids 4 and 5 share "a", 1 and 3 share "b": each pair keeps its append order.
  EXPECT_EQ(Walk(), (std::vector<int>{4, 5, 1, 3, 2}));
  table.SetCurrentKey("byNumberName");
  EXPECT_EQ(Walk(), (std::vector<int>{2, 3, 4, 5, 1}));
}

TEST_F(KeyedTable, OrdersTextsByTheLocaleCollation) {
  TFormatSettings settings = TFormatSettings::Brazilian();
  // A collation that puts lower case before upper case, unlike byte order.
  settings.CompareText = [](std::string_view a, std::string_view b) {
    auto flip = [](std::string s) {
      // Flipping bit 0x20 swaps the case of ASCII letters: "SIN" compares as "sin" and "ris" as
      // "RIS", so id 2 comes first, where plain bytes put 'S' (0x53) before 'r' (0x72).
      for (char& c : s) c = static_cast<char>(c ^ 0x20);
      return s;
    };
    return flip(std::string(a)).compare(flip(std::string(b)));
  };
  SetFormatSettings(settings);
  table.SetCurrentKey("byName");
  table.Append({1, "SIN", 1});
  table.Append({1, "ris", 2});
  EXPECT_EQ(Walk(), (std::vector<int>{2, 1}));
}

TEST_F(KeyedTable, LocateFindsTheFirstExactMatchInKeyOrder) {
  table.SetCurrentKey("byNumberName");
  table.Append({1, "ab", 1});
  table.Append({1, "ab ", 2});
  table.Append({1, "ab", 3});
  table.Append({2, "ABCD", 4});

  const struct {
    std::optional<int32_t> number;
    const char* name;
    int found;  // 0: not found
  } cases[] = {
      {1, "ab", 1},     {1, "ab ", 2},  // a trailing blank is significant
      {1, "AB", 0},     {2, "ABCD", 4},  // so is case
      {2, "ABCDxyz", 4},  // the search text is cut to the column's width
      {3, "ab", 0},     {std::nullopt, "ab", 0},
  };
  for (const auto& c : cases) {
    const TKeyPart number = c.number ? TKeyPart::Number(*c.number) : TKeyPart::Null();
    table.First();  // key order is ids 1, 3, 2, 4: stand on id 3
    table.Next();
    // Starting on id 3 tells both outcomes apart: "ab" must go back to id 1, and a failed search
    // must stay on 3.
    const int before = table.Current().id;
    const bool found = table.Locate({number, TKeyPart::Text(c.name)});
    EXPECT_EQ(found, c.found != 0) << c.name;
    EXPECT_EQ(table.Current().id, found ? c.found : before) << c.name;
  }
}

TEST_F(KeyedTable, NextAfterLocateContinuesInKeyOrder) {
  table.SetCurrentKey("byName");
  // Names run d, c, b, a, so key order reverses append order: after "b" comes "c", not the "a"
  // appended next.
  for (int i = 0; i < 4; ++i) table.Append({i, std::string(1, static_cast<char>('d' - i)), i});
  ASSERT_TRUE(table.Locate({TKeyPart::Text("b")}));
  table.Next();
  EXPECT_EQ(table.Current().name, "c");
  table.Next();
  table.Next();
  EXPECT_TRUE(table.Eof());
}

TEST_F(KeyedTable, ClearRemovesRowsAndKeys) {
  table.Append({1, "a", 1});
  table.Clear();
  // Clear dropped the fixture's keys too, so a new one is added.
  table.AddKey("k", {{NumberOf}});
  EXPECT_EQ(table.Count(), 0u);
  table.First();
  EXPECT_TRUE(table.Eof());
  EXPECT_FALSE(table.Locate({TKeyPart::Number(1)}));
}

}  // namespace
}  // namespace kvr
