// The record statistics and the 18 coverage criticisms.
#include "run/RecordStatistics.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/Exception.h"
#include "table/dbf/DBFDataSet.h"
#include "tests/run/RunFixture.h"

namespace kvr {
namespace {

using test::ClaimRecord;
using test::RiskRecord;

// Each row gives TIPO, class, coverage and the expected criticism, 0 for none. Hits stand beside
// near misses: 180 gives 2 for 2/3 and 1/7 but 0 for 2/1 and 3/3, and neither 171 nor -170 may
// pass for 170.
TEST(CoverageCriticisms, ApplyByModalityClassAndCoverage) {
  const struct {
    int32_t tipo, classe, cobertura;
    int criticism;
  } cases[] = {
      {1, 0, 170, 1},   {2, 0, 170, 0},  {2, 3, 180, 2},  {2, 1, 180, 0},  {1, 7, 180, 2},
      {3, 3, 180, 0},   {3, 0, 800, 10}, {2, 0, 800, 0},  {1, 0, 800, 10}, {2, 5, 930, 17},
      {3, 1, 930, 17},  {1, 0, 930, 0},  {1, 0, 860, 15}, {1, 0, 870, 16}, {2, 3, 1060, 18},
      {1, 0, 640, 7},   {2, 3, 640, 0},  {1, 99, 9999, 0}, {0, 0, 0, 0},
      {1, 0, -170, 0},  {1, 0, 171, 0},  {2, 3, 1061, 0}, {1, 0, -2147483647 - 1, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CoverageCriticismOf(c.tipo, c.classe, c.cobertura), c.criticism)
        << c.tipo << "/" << c.classe << "/" << c.cobertura;

  // Reset must clear a dirtied count, here 9 back to 0. Labels are indexed by the criticism number
  // itself, so slot 1 belongs to coverage 170.
  TCoverageCriticisms criticisms;
  criticisms.riskCriticismCount[3] = 9;
  criticisms.Reset();
  EXPECT_EQ(criticisms.riskCriticismCount[3], 0);
  EXPECT_EQ(criticisms.criticismLabel[1], "Tipo=1; Cobertura=170");
  EXPECT_EQ(criticisms.criticismLabel[15], "Tipo=1; Cobertura=860");
  EXPECT_EQ(criticisms.criticismLabel[18], "(Tipo=1,2;Classe=*,03);Cob=1060");
  // Codes 2/3/180 are criticism 2 and 1/0/170 criticism 1. The zero for claims in slot 2 shows
  // that the risk did not spill over into the claim counts.
  criticisms.CountRiskCriticisms(2, 3, 180);
  criticisms.CountClaimCriticisms(1, 0, 170);
  EXPECT_EQ(criticisms.riskCriticismCount[2], 1);
  EXPECT_EQ(criticisms.claimCriticismCount[1], 1);
  EXPECT_EQ(criticisms.claimCriticismCount[2], 0);
}

// GoogleTest builds a new fixture for each test, so totals and counts start afresh. Results are
// read from state and criticisms, which outlive the statistics object local to Feed.
class Statistics : public ::testing::Test {
 protected:
  // Feeds every record of the file to the statistics of the kind.
  void Feed(bool risks, const std::vector<std::vector<std::string>>& records) {
    TSmartDBF data("tbDados");
    data.DBFFileName = folder.WriteData("d.dbf", risks ? test::RiskFields() : test::ClaimFields(), records);
    data.Open();
    // What the statistics object keeps between records ends with this call, but the sums stay in
    // state, so a test that feeds twice has to clear them in between.
    TRecordStatistics statistics(data, state, risks);
    for (; !data.Eof(); data.Next()) statistics.AddRecord();
  }
  // Returns the exception's message, so a comparison shows which conversion failed; a record that
  // goes through gives "no error" instead.
  std::string Fail(bool risks, const std::vector<std::string>& record) {
    try {
      Feed(risks, {record});
    } catch (const Exception& e) {
      return e.Message();
    }
    return "no error";
  }

  test::TRunFolder folder;
  TCoverageCriticisms criticisms;
  // The counts reach criticisms through state, so criticisms is declared first: members are built
  // in declaration order.
  TRunState state{criticisms};

  void SetUp() override {
    criticisms.Reset();
    state.periodStart = "20210101";
    state.periodEnd = "20211231";
  }
};

TEST_F(Statistics, RisksSumPremiumsInPeriodAndCountEveryRecord) {
  // After the first three arguments come TIPO, class, coverage, date and amount; A4 alone adds a
  // deductible code.
  Feed(true, {
                 RiskRecord("001", "A1", "1", "2", "3", "180", "20210101", "150.25"),  // period start
                 RiskRecord("001", "A2", "1", "2", "1", "180", "20211231", "10"),      // period end
                 RiskRecord("001", "A3", "1", "2", "1", "180", "20220101", "1000"),    // a day after
                 RiskRecord("001", "A4", "1", "1", "99", "9999", "20210601", "1.5", "5"),
                 RiskRecord("001", "A5", "1", "1", "7", "180", "20210601", ""),  // null PREMIO adds 0
                 RiskRecord("001", "A6", "1", "3", "2", "800", "20210601", "7"),
                 RiskRecord("001", "A7", "1", "4", "2", "800", "20210601", "7"),  // no modality
             });
  EXPECT_DOUBLE_EQ(state.premiumTotals[1], 1.5);
  // This is 150.25 + 10 from A1 and A2, each dated on a bound, so both bounds are inclusive.
  EXPECT_DOUBLE_EQ(state.premiumTotals[2], 160.25);
  // Only A6 adds here; the equal amount of A7 enters no total.
  EXPECT_DOUBLE_EQ(state.premiumTotals[3], 7);
  EXPECT_EQ(state.otherClassCount, 1);
  EXPECT_EQ(state.otherCoverageCount, 1);
  EXPECT_EQ(state.otherDeductibleCount, 1);
  EXPECT_EQ(criticisms.riskCriticismCount[2], 2);  // A1 and A5
  EXPECT_EQ(criticisms.riskCriticismCount[10], 1);  // A6
  EXPECT_EQ(criticisms.claimCriticismCount[2], 0);
}

TEST_F(Statistics, ClaimsSumIndemnitiesAndNeverCountTheDeductible) {
  Feed(false, {
                  ClaimRecord("001", "A1", "1", "1", "1", "170", "20210301", "100.5"),
                  ClaimRecord("001", "A2", "1", "3", "99", "930", "20210301", "20"),
                  ClaimRecord("001", "A3", "1", "3", "1", "930", "20201231", "20"),
              });
  EXPECT_DOUBLE_EQ(state.claimTotals[1], 100.5);
  // A3 is dated one day before the period, so only the 20 of A2 counts.
  EXPECT_DOUBLE_EQ(state.claimTotals[3], 20);
  EXPECT_EQ(state.otherClassCount, 1);
  EXPECT_EQ(state.otherDeductibleCount, 0);
  EXPECT_EQ(criticisms.claimCriticismCount[1], 1);
  // Criticisms ignore the period: A3 is counted although its amount was left out above.
  EXPECT_EQ(criticisms.claimCriticismCount[17], 2);
}

// The period bounds compare byte by byte, unsigned: a byte above '9' sorts
// after every digit.
TEST_F(Statistics, PeriodBoundsCompareUnsignedBytes) {
  // In the first date 0xE7 meets the '1' of the start 20210101 and is larger, while the fifth byte
  // '0' already puts it below the end 20211231, so the 5 counts. In the second, 0xE7 is the fifth
  // byte and passes the end. Read as signed, 0xE7 would be -25 and the first record would fall
  // before the start. The literals are split because a hex escape would otherwise swallow the
  // digits after it.
  Feed(true, {
                 RiskRecord("001", "A1", "1", "1", "1", "170", "20210\xe7" "01", "5"),
                 RiskRecord("001", "A2", "1", "1", "1", "170", "2021\xe7" "101", "7"),
             });
  EXPECT_DOUBLE_EQ(state.premiumTotals[1], 5);
}

TEST_F(Statistics, WithoutReferenceRowNothingLiesInThePeriod) {
  state.periodStart.clear();
  state.periodEnd.clear();
  Feed(true, {RiskRecord("001", "A1", "1", "1", "1", "170", "20210101", "5")});
  // Without bounds the 5 enters no total, yet codes 1/1/170 still count as criticism 1.
  EXPECT_DOUBLE_EQ(state.premiumTotals[1], 0);
  EXPECT_EQ(criticisms.riskCriticismCount[1], 1);
}

TEST_F(Statistics, ConversionsThatFailEndTheRun) {
  // A null premium raises for TIPO 2, whereas for the TIPO 1 risk A5 in the test of the risk sums
  // it adds 0. The next case shows a null claim amount raising with TIPO 1 too.
  EXPECT_EQ(Fail(true, RiskRecord("001", "A", "1", "2", "1", "1", "20210601", "")),
            "Could not convert variant of type (Null) into type (Double)");
  EXPECT_EQ(Fail(false, ClaimRecord("001", "A", "1", "1", "1", "1", "20210601", "")),
            "Could not convert variant of type (Null) into type (Double)");
  // The date lies after the period and the amount is valid, so it is the null TIPO that raises,
  // and in the next case the null class: codes are read outside the period too.
  EXPECT_EQ(Fail(true, RiskRecord("001", "A", "1", "", "1", "1", "20220601", "1")),
            "Could not convert variant of type (Null) into type (Integer)");
  EXPECT_EQ(Fail(false, ClaimRecord("001", "A", "1", "1", "", "1", "20220601", "1")),
            "Could not convert variant of type (Null) into type (Integer)");
  // A null TIPO outside the period reaches only the criticism count.
  EXPECT_EQ(Fail(true, RiskRecord("001", "A", "1", "1", "1", "", "20210601", "1")),
            "Could not convert variant of type (Null) into type (Integer)");
}

TEST_F(Statistics, ADataFileWithoutANamedFieldFails) {
  TSmartDBF data("tbDados");
  data.DBFFileName = folder.WriteData("d.dbf", {{"INICIO_VIG", 'C', 8}, {"TIPO", 'N', 1}},
                                      {{"20210601", "1"}});
  data.Open();
  // The constructor stays outside the try block, so the missing field is expected to surface only
  // when a record is added.
  TRecordStatistics statistics(data, state, true);
  try {
    statistics.AddRecord();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "tbDados: Field 'PREMIO' not found");
  }
}

// Many records repeating a few TIPO, Classe and Cobertura bytes in turn (the
// same number written with and without a leading zero too), so that their
// codes are both read afresh and found again from earlier records: every
// count and sum must be that of each record taken by itself.
TEST_F(Statistics, RepeatedCodesCountAsEachRecordAlone) {
  // The list lengths 4, 5 and 7 share no factor, so 420 records run through all 140 combinations
  // of codes three times.
  const char* const tipos[] = {"1", "2", "3", "4"};
  const char* const classes[] = {"1", "3", "03", "99", "7"};
  const char* const coberturas[] = {"170", "180", "0180", "800", "930", "9999", "1060"};
  const char* const dates[] = {"20210601", "20220601"};
  for (const bool risks : {true, false}) {
    criticisms.Reset();
    // The class and coverage counts serve both kinds, so without this the risk pass would leak
    // into the claim pass.
    state.premiumTotals = {}, state.claimTotals = {};
    state.otherClassCount = state.otherCoverageCount = 0;
    std::vector<std::vector<std::string>> records;
    // One extra slot lets modality and criticism numbers index directly; counts[0] gathers the
    // records without a criticism and is not compared.
    std::array<double, kModalityCount + 1> totals{};
    std::array<int32_t, kCoverageCriticismCount + 1> counts{};
    int otherClass = 0, otherCoverage = 0;
    for (int i = 0; i < 420; ++i) {
      // For i = 1 this gives TIPO 2, class 03, coverage 800, the date inside the period and the
      // amount 1.25.
      const std::string tipo = tipos[i % 4], classe = classes[i * 7 % 5],
                        cobertura = coberturas[i * 3 % 7], date = dates[i / 7 % 2];
      const std::string amount = std::to_string(i % 13) + ".25";
      records.push_back(risks ? RiskRecord("001", "A", "1", tipo, classe, cobertura, date, amount)
                              : ClaimRecord("001", "A", "1", tipo, classe, cobertura, date, amount));
      // std::stoi reads 03 as 3 and 0180 as 180, so both spellings are expected under one code.
      const int t = std::stoi(tipo), c = std::stoi(classe), k = std::stoi(cobertura);
      if (date == dates[0] && t <= kModalityCount) totals[t] += std::stod(amount);
      otherClass += c == 99;
      otherCoverage += k == 9999;
      ++counts[CoverageCriticismOf(t, c, k)];
    }
    Feed(risks, records);
    const auto& sums = risks ? state.premiumTotals : state.claimTotals;
    const auto& counted = risks ? criticisms.riskCriticismCount : criticisms.claimCriticismCount;
    // Amounts ending in .25 are exact in a double, so rounding cannot make the two sums differ.
    for (int m = 1; m <= kModalityCount; ++m) EXPECT_DOUBLE_EQ(sums[m], totals[m]) << m;
    EXPECT_EQ(state.otherClassCount, otherClass);
    EXPECT_EQ(state.otherCoverageCount, otherCoverage);
    for (int i = 1; i <= kCoverageCriticismCount; ++i) EXPECT_EQ(counted[i], counts[i]) << i;
  }
}

// A record whose codes cannot be read raises even after records whose codes
// were kept.
TEST_F(Statistics, UnreadableCodesRaiseAfterKeptOnes) {
  const auto record = [](const std::string& classe) {
    return RiskRecord("001", "A", "1", "1", classe, "170", "20220601", "1");
  };
  EXPECT_THROW(Feed(true, {record("1"), record("1"), record(""), record("1")}), Exception);
  // The first two records were counted before the blank class raised; the fourth is never reached.
  EXPECT_EQ(criticisms.riskCriticismCount[1], 2);
}

}  // namespace
}  // namespace kvr
