// The field checks, hasFullLength and isValidDate.
#include "run/FieldChecks.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/AsciiCase.h"
#include "platform/Exception.h"
#include "platform/Locale.h"
#include "platform/Trim.h"
#include "run/ColumnText.h"
#include "table/dbf/DBFDataSet.h"
#include "tests/run/RunFixture.h"

namespace kvr {
namespace {

using test::TDbfFieldSpec;

TEST(HasFullLength, MeasuresTheTrimmedText) {
  EXPECT_TRUE(hasFullLength("00000123", 8));
  EXPECT_FALSE(hasFullLength("  123   ", 8));
  EXPECT_TRUE(hasFullLength("\t12 ", 2));
  EXPECT_FALSE(hasFullLength("123", 0));
  EXPECT_TRUE(hasFullLength("", 0));
}

TEST(IsValidDate, ReadsYearMonthDayByPositionLeniently) {
  test::TFakeHost host("");
  host.now = EncodeDateTime(2024, 6, 1, 0, 0, 0);
  const struct {
    const char* text;
    bool valid;
    bool message;
  } cases[] = {
      {"20210131", true, false},
      {"20240229", true, false},   // leap year
      {"20210230", false, true},   // 30 February: the message
      {"20211301", false, true},   // month 13
      {"20210100", false, true},   // day 0
      {"18991231", false, false},  // before 1900
      {"19000101", true, false},
      {"20290101", true, false},   // current year + 5
      {"20300101", false, false},  // current year + 6
      {"2021013 ", false, false},  // day part unreadable
      {"        ", false, false},
      {"", false, false},
      {"202101", false, false},          // no day part
      {"2021013199", true, false},       // characters after the 8th ignored
      {"  210101", false, false},        // year "  21": below 1900
      {"2021+1+1", true, false},         // signs accepted
      {"2021x1x1", true, false},         // hexadecimal prefixes accepted
      {"2021\x30" "A01", false, false},  // "0A" is no number
  };
  for (const auto& c : cases) {
    host.messages.clear();
    EXPECT_EQ(isValidDate(c.text, host), c.valid) << c.text;
    if (c.message)
      EXPECT_EQ(host.messages, std::vector<std::string>{std::string("Data Inv\xe1lida : ") + c.text});
    else
      EXPECT_TRUE(host.messages.empty()) << c.text;
  }
}

// One field F under test at position 1 and a field D of width 2 at position
// 2 that a domain may depend on.
struct TCheckCase {
  const char* name;
  TDbfFieldSpec field = {};
  // Rule flags of F: nulo, zerosesq, data, zeros, dominio, depende.
  const char* nulo = "";
  const char* zerosesq = "";
  const char* data = "";
  const char* zeros = "";
  const char* dominio = "";
  const char* depende = "";
  std::vector<std::pair<std::string, std::string>> domain = {};  // valor1, valor2
  std::string value = {};
  std::string dependsValue = {};
  int erroNulo = 0;
  int erroDom = 0;
  int messages = 0;
};

// The catalogue of a run folder loaded, then a data file written into the
// folder opened with the field checks of table 1 on it; the counters land in
// the catalogue's rules, the messages in the host.
struct TCheckedFile {
  explicit TCheckedFile(test::TRunFolder& folder) : folder(folder) {
    loadRuleCatalogue(folder.Folder(), tbTabelas, tbAnexos, catalogue);
  }
  void Open(const std::vector<TDbfFieldSpec>& fields, const std::vector<std::vector<std::string>>& records) {
    data.DBFFileName = folder.WriteData("d.dbf", fields, records);
    data.Open();
    checks.emplace(data, catalogue, 1, host, counters);
  }
  void CheckEveryRecord() {
    for (; !data.Eof(); data.Next()) checks->checkRecordFields();
  }

  test::TRunFolder& folder;
  TSmartDBF tbTabelas{"tbTabelas"}, tbAnexos{"tbAnexos"}, data{"tbDados"};
  TRuleCatalogue catalogue;
  test::TFakeHost host{""};
  TRuleCounterSink counters;
  std::optional<TFieldChecks> checks;
};

class FieldChecks : public ::testing::Test {
 protected:
  void TearDown() override { SetFormatSettings(TFormatSettings::C()); }

  test::TRunFolder folder_;

  // Runs the checks of the case on a file of its record `repeat` times: every
  // record counts and shows its messages.
  void Check(const TCheckCase& c, int repeat = 1) {
    test::TRunFolder folder;
    const std::vector<TDbfFieldSpec> fields = {c.field, {"D", 'C', 2}};
    std::vector<test::TRuleSpec> rules = test::RulesFor("T", fields);
    test::TRuleSpec& r = rules[0];
    r.nulo = c.nulo, r.zerosesq = c.zerosesq, r.data = c.data, r.zeros = c.zeros;
    r.dominio = c.dominio, r.depende = c.depende;
    std::vector<test::TDomainSpec> domains;
    for (const auto& [v1, v2] : c.domain) domains.push_back({"T", c.field.name, v1, v2});
    folder.WriteCatalogue(rules, domains);
    TCheckedFile file(folder);
    file.Open(fields, std::vector<std::vector<std::string>>(repeat, {c.value, c.dependsValue}));
    file.CheckEveryRecord();
    const TRuleRow* rule = file.catalogue.FindRule(1, 1);
    EXPECT_EQ(rule->erroNulo, c.erroNulo * repeat) << c.name;
    EXPECT_EQ(rule->erroDom, c.erroDom * repeat) << c.name;
    EXPECT_EQ(static_cast<int>(file.host.messages.size()), c.messages * repeat) << c.name;
  }
};

std::vector<TCheckCase> CheckCases() {
  const TDbfFieldSpec c8{"F", 'C', 8}, n9{"F", 'N', 9}, n92{"F", 'N', 9, 2};
  return {
      {.name = "blank character, nulo 0", .field = c8, .nulo = "0", .value = "", .erroNulo = 1},
      {.name = "blank character, nulo blank", .field = c8, .value = ""},
      {.name = "blank character, nulo 1", .field = c8, .nulo = "1", .value = ""},
      {.name = "blank number, nulo 0", .field = n9, .nulo = "0", .value = "", .erroNulo = 1},
      {.name = "letters in a number are not blank", .field = n9, .nulo = "0", .value = "abc"},
      {.name = "zerosesq on a number", .field = n9, .zerosesq = "1", .value = "123", .erroDom = 1},
      {.name = "123 between blanks", .field = c8, .zerosesq = "1", .value = "  123", .erroDom = 1},
      {.name = "00000123", .field = c8, .zerosesq = "1", .value = "00000123"},
      {.name = "eight zeros", .field = c8, .data = "1", .zeros = "1", .value = "00000000"},
      {.name = "30 February", .field = c8, .data = "1", .zeros = "1", .value = "20210230",
       .erroDom = 1, .messages = 1},
      {.name = "1899", .field = c8, .data = "1", .zeros = "1", .value = "18991231", .erroDom = 1},
      {.name = "eighth blank", .field = c8, .data = "1", .zeros = "1", .value = "2021013", .erroDom = 1},
      {.name = "blank date", .field = c8, .data = "1", .zeros = "1", .value = "", .erroDom = 1},
      {.name = "data without zeros", .field = c8, .data = "1", .value = "xx"},
      {.name = "lower case finds upper-case domain", .field = c8, .dominio = "1",
       .domain = {{"ABC", ""}}, .value = "abc"},
      {.name = "10 letters by their first 8", .field = {"F", 'C', 10}, .dominio = "1",
       .domain = {{"ABCDEFGH", ""}}, .value = "abcdefghij"},
      {.name = "lower-case domain never matches", .field = c8, .dominio = "1",
       .domain = {{"abc", ""}}, .value = "abc", .erroDom = 1},
      {.name = "depende of one character", .field = c8, .dominio = "1", .depende = "D",
       .domain = {{"X", "1"}}, .value = "X", .dependsValue = "1"},
      {.name = "depende of another value", .field = c8, .dominio = "1", .depende = "D",
       .domain = {{"X", "1"}}, .value = "X", .dependsValue = "2", .erroDom = 1},
      {.name = "numeric 170", .field = n9, .dominio = "1", .domain = {{"170", ""}}, .value = "170"},
      {.name = "2.5 looked up as 2", .field = n92, .dominio = "1", .domain = {{"2", ""}}, .value = "2.5"},
      {.name = "3.5 looked up as 4", .field = n92, .dominio = "1", .domain = {{"3", ""}},
       .value = "3.5", .erroDom = 1},
      {.name = "blank with nulo and dominio", .field = c8, .nulo = "0", .dominio = "1",
       .domain = {{"A", ""}}, .value = "", .erroNulo = 1, .erroDom = 1},
      {.name = "fails all three", .field = c8, .zerosesq = "1", .data = "1", .zeros = "1",
       .dominio = "1", .domain = {{"A", ""}}, .value = "1899", .erroDom = 3},
  };
}

TEST_F(FieldChecks, CountEachCheckIndependently) {
  for (const auto& c : CheckCases()) Check(c);
}

// The same bytes in record after record are judged alike every time: the
// same failures, and the date message again.
TEST_F(FieldChecks, RepeatedRecordsCountEveryTime) {
  for (const auto& c : CheckCases()) Check(c, 3);
}

TEST_F(FieldChecks, ConversionsWithoutValueEndTheRun) {
  const TDbfFieldSpec n9{"F", 'N', 9};
  const TCheckCase cases[] = {
      {.name = "length of a blank number", .field = n9, .zerosesq = "1", .value = ""},
      {.name = "domain of a blank number", .field = n9, .dominio = "1", .value = ""},
      {.name = "date on a number", .field = n9, .data = "1", .zeros = "1", .value = "20210101"},
  };
  for (const auto& c : cases) EXPECT_THROW(Check(c), Exception) << c.name;
  TCheckCase missing{.name = "depende names no field", .field = {"F", 'C', 2}, .dominio = "1",
                     .depende = "NADA", .value = "A"};
  try {
    Check(missing);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "tbDados: Field 'NADA' not found");
  }
}

// Many records repeating a few field bytes in turn, so that verdicts are
// both found afresh and given back from earlier records: the failures must be
// those of the catalogue's own look-up of every record's key (valor1 and
// valor2 trimmed, upper-cased a to z, padded to 8 and 2), whatever the order.
TEST_F(FieldChecks, RepeatedBytesGetTheVerdictsOfTheCatalogueLookUp) {
  const std::vector<TDbfFieldSpec> fields = {{"F", 'C', 6}, {"D", 'C', 2}};
  std::vector<test::TRuleSpec> rules = test::RulesFor("T", fields);
  rules[0].dominio = "1", rules[0].depende = "D";
  folder_.WriteCatalogue(rules, {{"T", "F", "A", "1"}, {"T", "F", "AB", "2"},
                                 {"T", "F", "ab", "1"}, {"T", "F", "ABCDEF", "1"},
                                 {"T", "F", "X", ""}, {"T", "F", "\xe7", "1"},
                                 {"T", "F", "\xc7", "1"}});
  const char* const values[] = {"A",        "a",          " A",   "ab",       "AB",
                                "Ab",       "abcdef",     "ABCDE",   "X", "",
                                "\xe7",     "\xc7",        "A\t",  "A B"};
  const char* const depends[] = {"1", " 1", "2", "", "x", "1 "};
  std::vector<std::vector<std::string>> records;
  for (int round = 0; round < 3; ++round)
    for (size_t v = 0; v < std::size(values); ++v)
      for (size_t d = 0; d < std::size(depends); ++d)
        records.push_back({values[(v * 5 + round) % std::size(values)],
                           depends[(d + v + round) % std::size(depends)]});
  TCheckedFile file(folder_);
  const auto key = [](std::string_view text, size_t width) {
    const std::string part = AsciiUpperText(CutText(TrimView(text), width));
    return part + std::string(width - part.size(), ' ');
  };
  int expected = 0;
  for (const auto& r : records)
    expected += !file.catalogue.HasDomainValue(1, 1, key(r[0], 8), key(r[1], 2));
  file.Open(fields, records);
  file.CheckEveryRecord();
  EXPECT_EQ(file.catalogue.FindRule(1, 1)->erroDom, expected);
  EXPECT_GT(expected, 0);
  EXPECT_LT(expected, static_cast<int>(records.size()));
}

// A value that cannot be looked up raises on every record that holds it,
// not only on the first.
TEST_F(FieldChecks, UnreadableNumberRaisesAtEachRecord) {
  const std::vector<TDbfFieldSpec> fields = {{"F", 'N', 4}};
  std::vector<test::TRuleSpec> rules = test::RulesFor("T", fields);
  rules[0].dominio = "1";
  folder_.WriteCatalogue(rules, {{"T", "F", "1", ""}});
  TCheckedFile file(folder_);
  file.Open(fields, {{"1"}, {"ab"}, {"1"}, {"ab"}, {"2"}});
  int raised = 0;
  for (; !file.data.Eof(); file.data.Next()) {
    try {
      file.checks->checkRecordFields();
    } catch (const Exception&) {
      ++raised;
    }
  }
  EXPECT_EQ(raised, 2);
  EXPECT_EQ(file.catalogue.FindRule(1, 1)->erroDom, 1);
}

}  // namespace
}  // namespace kvr
