// The findings a run hands out, read from a collecting sink: their values
// also where the field checks replay a verdict kept for repeated bytes, the
// record numbers counting deleted records, and the report's invalid dates.
#include <gtest/gtest.h>

#include "platform/Locale.h"
#include "run/CriticismRun.h"
#include "run/RunReport.h"
#include "run/Verdict.h"
#include "run/findings/Finding.h"
#include "tests/run/RunFixture.h"

namespace kvr {
namespace {

using test::RiskRecord;

// Each finding as one text, made while its views are valid.
struct TCollected : TFindingSink {
  std::vector<std::string> findings;
  void Found(const TFinding& f) override {
    std::string text(f.tabela);
    const std::string registro = std::to_string(f.registro);
    for (std::string_view part :
         {std::string_view(registro), f.apolice, f.item, f.campo, f.verificacao, f.valor, f.depende,
          f.mensagem})
      (text += '|') += part;
    findings.push_back(text);
  }
};

TEST(FindingsRun, RepeatedValuesKeepTheirTextsAndRecordNumbers) {
  SetFormatSettings(TFormatSettings::Brazilian());
  test::TRunFolder folder;
  std::vector<test::TRuleSpec> rules = test::RulesFor("RISCOS", test::RiskFields());
  for (auto& rule : rules) {
    if (rule.campo == "INICIO_VIG") rule.data = rule.zeros = "1";
    if (rule.campo == "PREMIO") rule.nulo = "0";
    if (rule.campo == "CLASSE") rule.dominio = "1", rule.depende = "TIPO";
  }
  folder.WriteCatalogue(rules, {{"RISCOS", "CLASSE", "3", "1"}});
  folder.WriteReference({{"00123", "SEGURADORA", "1", "1", "1", "1", "1", "1"}});
  // Records 2 and 3 repeat record 1's failing bytes: their failures are
  // replayed, their texts still read.
  const auto bad = RiskRecord("00123", "P1", "0001", "1", "7", "170", "20210230", "", "1");
  std::vector<std::vector<std::string>> records = {bad, bad, bad,
      RiskRecord("00123", "P4", "0002", "1", "3", "100", "20210101", "1,5", "1")};
  records[1][1] = "P2";
  const std::string risks = folder.WriteData("riscos.dbf", test::RiskFields(), records);
  test::TFakeHost host(folder.Folder());
  TCriticismRun run(host);
  TCollected sink;
  TRunReport report;
  run.Execute(risks, "", {&sink, &report});
  std::vector<std::string> expected;
  for (const char* record : {"1|P1", "2|P2", "3|P1"}) {
    const std::string prefix = std::string("RISCOS|") + record + "|0001|";
    expected.push_back(prefix + "CLASSE|dominio|7|TIPO=1|CLASSE \"7\" fora do dom\xednio para TIPO=1");
    expected.push_back(prefix + "INICIO_VIG|data|20210230||INICIO_VIG \"20210230\" n\xe3o \xe9 uma data v\xe1lida");
    expected.push_back(prefix + "PREMIO|nulo|||PREMIO sem valor");
    expected.push_back(prefix + "|critica 1|tipo=1;classe=7;cobertura=170||Cr\xedtica 1: tipo 1, classe 7, cobertura 170");
  }
  EXPECT_EQ(sink.findings, expected);
  EXPECT_EQ(host.messages.size(), 3u);
  ASSERT_EQ(report.passes.size(), 1u);
  EXPECT_EQ(report.passes[0].invalidDates, 3);
  EXPECT_EQ(report.fieldFailures, 9);
  // Only a risks file was named: with faults, and rejected for the claims file it lacks.
  EXPECT_EQ(report.failuresByKind, (TFailureCounts{3, 0, 3, 3}));
  EXPECT_EQ(JudgeRun(report, {}, std::nullopt).situation, TSituation::Rejected);
  SetFormatSettings(TFormatSettings::C());
}

}  // namespace
}  // namespace kvr
