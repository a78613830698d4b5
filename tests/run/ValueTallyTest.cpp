// The drill-down's value counts: exact within a line's share, dropped and
// flagged when the share is outgrown, ranked by count then bytes, and the
// first findings kept in order.
#include "run/findings/ValueTally.h"

#include <gtest/gtest.h>

namespace kvr {
namespace {

TFinding FieldFinding(std::string_view campo, std::string_view valor, uint32_t registro = 1) {
  TFinding f;
  f.tabela = "RISCOS";
  f.registro = registro;
  f.campo = campo;
  f.verificacao = "dominio";
  f.valor = valor;
  return f;
}

struct TCounting : TFindingSink {
  int64_t count = 0;
  void Found(const TFinding&) override { ++count; }
};

TEST(ValueTally, CountsExactlyRanksByCountThenBytesAndHandsOn) {
  TCounting next;
  TValueTally tally(&next);
  tally.Plan(10);
  // 12 distinct values: "b" 3 times, "a" and "\xe9" twice, nine once.
  for (std::string_view v : {"b", "\xe9", "a", "b", "a", "\xe9", "b"}) tally.Found(FieldFinding("UF", v));
  for (char c = '0'; c <= '8'; ++c) tally.Found(FieldFinding("UF", std::string(1, c)));
  tally.Found(FieldFinding("CLASSE", "7"));
  EXPECT_EQ(next.count, 17);
  const std::optional<TDrillDownReport> uf = tally.RuleLine("RISCOS", "UF");
  ASSERT_TRUE(uf);
  EXPECT_TRUE(uf->counted);
  EXPECT_FALSE(uf->tooManyValues);
  std::vector<std::pair<std::string, int64_t>> got;
  for (const TValueCount& v : uf->topValues) got.emplace_back(v.value, v.count);
  // Equal counts by the value's bytes, unsigned: "\xe9" after the digits.
  const std::vector<std::pair<std::string, int64_t>> expected = {
      {"b", 3}, {"a", 2}, {"\xe9", 2}, {"0", 1}, {"1", 1}, {"2", 1}, {"3", 1}, {"4", 1}, {"5", 1}, {"6", 1}};
  EXPECT_EQ(got, expected);
  EXPECT_EQ(uf->samples.size(), TDrillDownReport::kSampleCount - 4);
  EXPECT_EQ(tally.RuleLine("RISCOS", "CLASSE")->topValues.size(), 1u);
  EXPECT_FALSE(tally.RuleLine("RISCOS", "ITEM"));
  EXPECT_FALSE(tally.RuleLine("SINISTROS", "UF"));
}

// A line that outgrows its share counts nothing (never an estimate); the
// others keep counting, and every line keeps its first findings.
TEST(ValueTally, ALineBeyondItsShareSaysSoAndTheOthersStayExact) {
  TValueTally tally;
  tally.Plan(size_t{1} << 20);  // a share of 64 bytes: not even one value fits
  const size_t share = tally.LineShare();
  EXPECT_EQ(share, TValueTally::kBudgetBytes >> 20);
  TValueTally wide;
  wide.Plan(2);
  for (uint32_t i = 1; i <= 30; ++i) {
    tally.Found(FieldFinding("UF", std::to_string(i), i));
    wide.Found(FieldFinding("UF", std::to_string(i % 3), i));
  }
  const std::optional<TDrillDownReport> narrow = tally.RuleLine("RISCOS", "UF");
  EXPECT_TRUE(narrow->tooManyValues);
  EXPECT_TRUE(narrow->topValues.empty());
  ASSERT_EQ(narrow->samples.size(), TDrillDownReport::kSampleCount);
  EXPECT_EQ(narrow->samples.front().registro, 1u);
  EXPECT_EQ(narrow->samples.back().registro, 20u);
  const std::optional<TDrillDownReport> counted = wide.RuleLine("RISCOS", "UF");
  EXPECT_FALSE(counted->tooManyValues);
  ASSERT_EQ(counted->topValues.size(), 3u);
  EXPECT_EQ(counted->topValues[0].count, 10);
}

// Criticisms count their combinations per table; the claims without policy
// keep samples only.
TEST(ValueTally, CriticismsAndClaimsWithoutPolicy) {
  TValueTally tally;
  tally.Plan(40);
  TFinding criticism = FieldFinding("", "tipo=1;classe=3;cobertura=170");
  criticism.verificacao = "critica 1";
  tally.Found(criticism);
  tally.Found(criticism);
  TFinding claim;
  claim.tabela = "SINISTROS";
  claim.verificacao = "sem_apolice";
  claim.apolice = "P9";
  tally.Found(claim);
  const std::optional<TDrillDownReport> first = tally.Criticism("RISCOS", 1);
  ASSERT_TRUE(first);
  ASSERT_EQ(first->topValues.size(), 1u);
  EXPECT_EQ(first->topValues[0].count, 2);
  EXPECT_FALSE(tally.Criticism("RISCOS", 2));
  const std::optional<TDrillDownReport> claims = tally.ClaimsWithoutPolicy();
  ASSERT_TRUE(claims);
  EXPECT_FALSE(claims->counted);
  EXPECT_TRUE(claims->topValues.empty());
  ASSERT_EQ(claims->samples.size(), 1u);
  EXPECT_EQ(claims->samples[0].apolice, "P9");
}

}  // namespace
}  // namespace kvr
