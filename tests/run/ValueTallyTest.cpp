// The drill-down's value counts: exact within a line's share, dropped and
// flagged when the share is outgrown, ranked by count then bytes, and the
// first findings kept in order.
#include "run/findings/ValueTally.h"

#include <gtest/gtest.h>

namespace kvr {
namespace {

// Counts the value as the recorder does, and keeps the finding while the
// line wants one of its first.
void Found(TValueTally& tally, TValueTally::TLine& line, std::string_view valor, uint32_t registro = 1) {
  tally.CountValue(line, valor);
  TFinding f;
  f.registro = registro;
  f.valor = valor;
  TValueTally::Sample(line, f);
}

std::vector<std::pair<std::string, int64_t>> Top(const TDrillDownReport& report) {
  std::vector<std::pair<std::string, int64_t>> got;
  for (const TValueCount& v : report.topValues) got.emplace_back(v.value, v.count);
  return got;
}

const int kUf = 0, kClasse = 0, kItem = 0;  // stand-ins for three rules

TEST(ValueTally, CountsExactlyAndRanksByCountThenBytes) {
  TValueTally tally;
  tally.Plan(10);
  // 12 distinct values: "b" 3 times, "a" and "\xe9" twice, nine once.
  for (std::string_view v : {"b", "\xe9", "a", "b", "a", "\xe9", "b"}) Found(tally, tally.RuleLine(&kUf), v);
  for (char c = '0'; c <= '8'; ++c) Found(tally, tally.RuleLine(&kUf), std::string(1, c));
  Found(tally, tally.RuleLine(&kClasse), "7");
  const std::optional<TDrillDownReport> uf = tally.RuleReport(&kUf);
  ASSERT_TRUE(uf);
  EXPECT_TRUE(uf->counted);
  EXPECT_FALSE(uf->tooManyValues);
  // Equal counts by the value's bytes, unsigned: "\xe9" after the digits.
  const std::vector<std::pair<std::string, int64_t>> expected = {
      {"b", 3}, {"a", 2}, {"\xe9", 2}, {"0", 1}, {"1", 1}, {"2", 1}, {"3", 1}, {"4", 1}, {"5", 1}, {"6", 1}};
  EXPECT_EQ(Top(*uf), expected);
  EXPECT_EQ(uf->samples.size(), TDrillDownReport::kSampleCount - 4);
  EXPECT_EQ(tally.RuleReport(&kClasse)->topValues.size(), 1u);
  EXPECT_FALSE(tally.RuleReport(&kItem));
}

// A line that outgrows its share counts nothing (never an estimate); the
// others keep counting, and every line keeps its first findings.
TEST(ValueTally, ALineBeyondItsShareSaysSoAndTheOthersStayExact) {
  TValueTally narrow, wide;
  narrow.Plan(size_t{1} << 20);  // a share of 64 bytes: not even one value fits
  EXPECT_EQ(narrow.LineShare(), TValueTally::kBudgetBytes >> 20);
  wide.Plan(2);
  for (uint32_t i = 1; i <= 30; ++i) {
    Found(narrow, narrow.RuleLine(&kUf), std::to_string(i), i);
    Found(wide, wide.RuleLine(&kUf), std::to_string(i % 3), i);
  }
  const std::optional<TDrillDownReport> dropped = narrow.RuleReport(&kUf);
  EXPECT_TRUE(dropped->tooManyValues);
  EXPECT_TRUE(dropped->topValues.empty());
  ASSERT_EQ(dropped->samples.size(), TDrillDownReport::kSampleCount);
  EXPECT_EQ(dropped->samples.front().registro, 1u);
  EXPECT_EQ(dropped->samples.back().registro, 20u);
  const std::optional<TDrillDownReport> counted = wide.RuleReport(&kUf);
  EXPECT_FALSE(counted->tooManyValues);
  ASSERT_EQ(counted->topValues.size(), 3u);
  EXPECT_EQ(counted->topValues[0].count, 10);
}

// Criticisms count their combinations per kind of file, over its passes as
// the report's counts do, shown as the findings' valor and ranked by that
// text; the claims without policy keep samples only.
TEST(ValueTally, CriticismsPerKindOfFileAndClaimsWithoutPolicy) {
  TValueTally tally;
  tally.Plan(40);
  tally.BeginPass(/*risks=*/true);
  tally.CountCodes(tally.CriticismLine(1), 1, 3, 170);
  EXPECT_EQ(tally.CriticismReport(1)->topValues.size(), 1u);
  tally.BeginPass(false);
  tally.CountCodes(tally.CriticismLine(1), 2, 10, 9);
  EXPECT_EQ(tally.CriticismReport(1)->topValues.size(), 1u);
  tally.BeginPass(false);  // the claims file under a second table
  tally.CountCodes(tally.CriticismLine(1), 2, 10, 9);
  tally.CountCodes(tally.CriticismLine(1), 2, 1, 170);
  tally.CountCodes(tally.CriticismLine(1), 1, 99, 170);
  TValueTally::CountClaim(tally.ClaimsLine());
  TFinding claim;
  claim.apolice = "P9";
  TValueTally::Sample(tally.ClaimsLine(), claim);
  const std::optional<TDrillDownReport> first = tally.CriticismReport(1);
  ASSERT_TRUE(first);
  EXPECT_EQ(Top(*first), (std::vector<std::pair<std::string, int64_t>>{{"tipo=2;classe=10;cobertura=9", 2},
                                                                    {"tipo=1;classe=99;cobertura=170", 1},
                                                                    {"tipo=2;classe=1;cobertura=170", 1}}));
  EXPECT_FALSE(tally.CriticismReport(2));
  const std::optional<TDrillDownReport> claims = tally.ClaimsReport();
  ASSERT_TRUE(claims);
  EXPECT_FALSE(claims->counted);
  EXPECT_TRUE(claims->topValues.empty());
  ASSERT_EQ(claims->samples.size(), 1u);
  EXPECT_EQ(claims->samples[0].apolice, "P9");
}

}  // namespace
}  // namespace kvr
