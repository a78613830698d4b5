// The earlier report --compare-with reads: versions 1 to the current one,
// anything else refused with the file's name; and the comparison it makes.
#include "run/findings/PreviousReport.h"

#include <gtest/gtest.h>

#include "platform/Exception.h"

namespace kvr {
namespace {

// A report with one risks pass of two rule lines, made up to `version`
// (0: without versao_esquema).
std::string Report(int version, const std::string& code = "00123", const std::string& fimvig = "20201231") {
  // The code is followed by two blanks for the trimming to remove. ANTIGA has a null relatorio,
  // the case of a pass without a report.
  std::string text = "{";
  if (version > 0) text += "\"versao_esquema\": " + std::to_string(version) + ", ";
  text += R"("inicio": "2026-12-01T10:00:00+00:00", "seguradora": {"codigo": ")" + code +
          R"(  ", "nome": "X"}, "periodo_referencia": {"inivig": "20200101", "fimvig": ")" + fimvig +
          R"("}, "arquivos": [{"tabela": "RISCOS", "total_registros": 90, "relatorio": {
            "regras": [{"campo": "UF", "erro_nulo": 1, "erro_dom": 4}, {"campo": "ITEM", "erro_nulo": 0, "erro_dom": 2}],
            "criticas": [{"numero": 1, "quantidade": 7}],
            "comparacao": [{"valor_qdl": 10.5, "valor_arquivo": 9.25}]}},
           {"tabela": "ANTIGA", "total_registros": 3, "relatorio": null}],
          "sinistros_sem_apolice": {"quantidade": 5}})";
  return text;
}

// Version 0 makes a report without versao_esquema, which must be read as version 1; hence the max
// in the first check.
TEST(PreviousReport, ReadsEveryVersionUpToTheCurrentOne) {
  for (int version = 0; version <= kReportSchemaVersion; ++version) {
    const TPreviousReport report = ParsePreviousReport(Report(version), "r.json");
    EXPECT_EQ(report.version, std::max(version, 1));
    EXPECT_EQ(report.companyCode, "00123");  // trimmed
    // Stops here on a wrong count, as the lines below index both passes.
    ASSERT_EQ(report.passes.size(), 2u);
    EXPECT_EQ(report.passes[0].rules[0].counts.erroDom, 4);
    EXPECT_EQ(report.passes[0].criticisms, std::vector<int64_t>{7});
    EXPECT_FALSE(report.passes[1].reported);
    EXPECT_EQ(report.claimsWithoutPolicy, 5);
  }
}

// A missing version is accepted above, but a written 0 is refused, as are a text, a fraction and a
// number past the current one. The other cases damage one field of a good report or cut it in
// half.
TEST(PreviousReport, AnythingElseIsRefusedNamingTheFile) {
  const std::string valid = Report(kReportSchemaVersion);
  const std::string later = std::to_string(kReportSchemaVersion + 1);
  // Report gives the same text for the same arguments, so a position found in one copy holds in
  // the next. The lengths given to replace must match the texts sought, such as 10 for "arquivos"
  // with its quotes.
  const std::string refused[] = {
      "",
      "not json",
      "[1, 2]",
      "{}",
      "{\"versao_esquema\": " + later + "}",
      "{\"versao_esquema\": 0}",
      "{\"versao_esquema\": \"2\"}",
      "{\"versao_esquema\": 1.5}",
      Report(1).replace(Report(1).find("\"arquivos\""), 10, "\"ficheiros\""),
      Report(1).replace(Report(1).find("90"), 2, "-9"),
      Report(1).replace(Report(1).find("\"regras\": ["), 11, "\"regras\": {"),
      Report(1).replace(Report(1).find("9.25"), 4, "\"9\""),
      valid.substr(0, valid.size() / 2),
  };
  for (const std::string& text : refused) {
    try {
      ParsePreviousReport(text, "antes.json");
      // Reached only when the text was accepted. An exception of another type is not caught below
      // and fails the test too.
      ADD_FAILURE() << "accepted: " << text;
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find("\"antes.json\" n\xe3o pode ser comparado"), std::string::npos) << e.Message();
    }
  }
}

// Shares UF with the earlier report, while CLASSE is only here and ITEM only there. It has 18
// criticisms and 3 comparison rows against one of each there, so most have no earlier figure.
TRunReport ThisRun(const std::string& inivig) {
  TRunReport report;
  report.companyCode = "00123";
  report.periodStart = inivig;
  TPassReport& pass = report.passes.emplace_back();
  pass.tabela = "RISCOS";
  pass.recordCount = 100;
  TFileBlockReport& block = pass.block.emplace();
  block.rules.resize(2);
  block.rules[0].campo = "UF";
  block.rules[1].campo = "CLASSE";
  block.criticisms.resize(18);
  block.comparison.resize(3);
  report.claimsWithoutPolicy.emplace();
  return report;
}

TEST(PreviousReport, TheComparisonPutsEachEarlierFigureBesideThisRunsAndSaysWhatDiffers) {
  // The period follows when it starts the day after the earlier one ends: 20201231 to 20210101
  // does, to 20210102 leaves a day out. If either end is no date, as the seven digits of 2021010
  // or 31/12/2020, the answer is nullopt and not false.
  const struct {
    std::string code, fimvig, inivig;
    bool sameInsurer;
    std::optional<bool> follows;
  } cases[] = {
      {"00123", "20201231", "20210101", true, true},
      {"00123", "20201231", "20210102", true, false},
      {"00999", "20201231", "2021010", false, std::nullopt},  // no date
      {"00123", "31/12/2020", "20210101", true, std::nullopt},
  };
  for (const auto& c : cases) {
    TRunReport report = ThisRun(c.inivig);
    CompareWithPrevious(report, ParsePreviousReport(Report(1, c.code, c.fimvig), "a.json"), "a.json");
    ASSERT_TRUE(report.comparison);
    EXPECT_EQ(report.comparison->sameInsurer, c.sameInsurer) << c.code;
    EXPECT_EQ(report.comparison->periodFollows, c.follows) << c.fimvig << " " << c.inivig;
    EXPECT_EQ(report.comparison->onlyHere, std::vector<std::string>{"RISCOS.CLASSE"});
    // A rule missing here is named by table and field, but a whole pass missing here by its table
    // alone.
    EXPECT_EQ(report.comparison->onlyThere, (std::vector<std::string>{"RISCOS.ITEM", "ANTIGA"}));
    const TPassReport& pass = report.passes[0];
    EXPECT_EQ(pass.previousRecordCount, 90);
    // Must stop the test when empty, since the next line dereferences it.
    ASSERT_TRUE(pass.block->rules[0].previous);
    EXPECT_EQ(pass.block->rules[0].previous->erroDom, 4);
    EXPECT_FALSE(pass.block->rules[1].previous);
    // Criticism numero 1 belongs to index 0. The earlier report has no numero 2, so index 1 stays
    // empty instead of showing 0.
    EXPECT_EQ(pass.block->criticisms[0].previous, 7);
    EXPECT_FALSE(pass.block->criticisms[1].previous);
    // 9.25 is exact in binary, so comparing for equality is sound.
    EXPECT_EQ(pass.block->comparison[0].previous->valorArquivo, 9.25);
    EXPECT_EQ(report.claimsWithoutPolicy->previous, 5);
  }
}

}  // namespace
}  // namespace kvr
