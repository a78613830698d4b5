// The findings workbook read back by workbook_check.py (openpyxl): with a
// lowered sheet limit the rows go on in the next sheets, hostile texts come
// back as they were (or cut at the cell's limit), nothing is a formula, and
// "Resumo" and "Execução" tell the report and the run's end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/Cp1252.h"
#include "run/RunReport.h"
#include "run/findings/FindingsWorkbook.h"
#include "tests/support/ShellCommand.h"
#include "tests/support/TempDir.h"

namespace kvr {
namespace {

using nlohmann::json;

struct TRow {
  std::string tabela, campo, verificacao, valor;
};

TRuleLineReport Rule(std::string campo, int32_t erroNulo, int32_t erroDom) {
  TRuleLineReport rule;
  rule.campo = std::move(campo), rule.erroNulo = erroNulo, rule.erroDom = erroDom;
  return rule;
}

TCriticismReport Criticism(std::string label, int32_t count) {
  TCriticismReport criticism;
  criticism.label = std::move(label), criticism.count = count;
  return criticism;
}

TRunReport ReportOfTwoFiles() {
  TRunReport report;
  report.companyCode = "00123";
  report.companyName = "SEGURADORA   ";
  report.periodLine = "Per\xedodo de an\xe1lise: 01/01/2021 a 31/12/2021";
  TPassReport& risks = report.passes.emplace_back();
  risks.tabela = "RISCOS", risks.risks = true, risks.arquivo = "/d/riscos.dbf";
  risks.block.emplace();
  risks.block->rules = {Rule("APOLICE", 1, 3), Rule("UF", 0, 0)};
  risks.block->criticisms = {Criticism("(Tipo=1)", 2), Criticism("(Tipo=2)", 0)};
  TPassReport& claims = report.passes.emplace_back();
  claims.tabela = "SINISTROS", claims.arquivo = "/d/sinistros.dbf";
  report.claimsWithoutPolicy.emplace().missing = 1;
  return report;
}

TEST(FindingsWorkbook, SheetsGoOnPastTheRowLimitAndKeepEveryText) {
  const std::string longText(65535, '\xe9');
  std::string escapesAtTheEnd(kCellCharacters - 5, 'a');
  escapesAtTheEnd += "\x01\x02";
  const std::vector<TRow> rows = {
      {"RISCOS", "APOLICE", "nulo", ""},
      {"RISCOS", "APOLICE", "tamanho", "=1+1"},
      {"RISCOS", "APOLICE", "data", std::string("\x00\x01x\x1f\x7f", 5)},
      {"RISCOS", "APOLICE", "dominio", "a\rb\nc\td _x0041_ _x12_"},
      {"RISCOS", "OBS", "critica 1", longText},
      {"RISCOS", "OBS", "critica 1", std::string(kCellCharacters, 'b')},
      {"RISCOS", "OBS", "critica 2", escapesAtTheEnd},
      {"SINISTROS", "", "sem_apolice", "\x81=HYPERLINK(\"http://x\")"},
  };
  test::TTempDir dir;
  const std::string path = dir.Path("f.xlsx");
  TFindingsWorkbook workbook(path, "f.xlsx", 4);
  json expected = {{"sheet_rows", 4}, {"rows", json::array()}};
  uint32_t registro = 0;
  for (const TRow& row : rows) {
    TFinding f;
    f.tabela = row.tabela, f.arquivo = "/d/riscos.dbf", f.registro = ++registro;
    f.apolice = "0001000000", f.endosso = "000000", f.item = "0001";
    f.campo = row.campo, f.verificacao = row.verificacao, f.valor = row.valor, f.depende = "-A";
    f.mensagem = "@x";
    workbook.Found(f);
    expected["rows"].push_back({row.tabela, "/d/riscos.dbf", registro, "0001000000", "000000", "0001",
                                row.campo, row.verificacao, Cp1252ToUtf8(row.valor), "-A", "@x", "falha"});
  }
  EXPECT_EQ(workbook.Count(), 8);
  workbook.Finish(ReportOfTwoFiles(), {"9.9", "Erro no registro 9"});
  const json none;
  expected["resumo"] = {
      {"RISCOS", "APOLICE", 1, 3, 1, 1, 1, none},
      {"RISCOS", "UF", 0, 0, 0, 0, 0, none},
      {"RISCOS", "Cr\u00edtica 1 - (Tipo=1)", none, none, none, none, none, 2},
      {"RISCOS", "Cr\u00edtica 2 - (Tipo=2)", none, none, none, none, none, 0},
      {"SINISTROS", "Sinistros sem ap\u00f3lice", none, none, none, none, none, 1}};
  expected["execucao"] = {{"Seguradora", "00123 - SEGURADORA"},
                          {"Per\u00edodo de an\u00e1lise", "01/01/2021 a 31/12/2021"},
                          {"Arquivo (RISCOS)", "/d/riscos.dbf"},
                          {"Arquivo (SINISTROS)", "/d/sinistros.dbf"},
                          {"Fim", ""},
                          {"Vers\u00e3o do programa", "9.9"},
                          {"Ocorr\u00eancias", 8},
                          {"Erro", "Erro no registro 9"}};
  std::ofstream(dir.Path("expected.json")) << expected.dump();
  const test::TShellResult checked = test::RunShellCommand(
      "/usr/bin/python3 -B " KVR_WORKBOOK_CHECK " --xlsx '" + path + "' --expected '" +
      dir.Path("expected.json") + "' 2>&1");
  EXPECT_EQ(checked.status, 0) << checked.out;
}

// Until Finish the workbook is only in the library's temporary files.
TEST(FindingsWorkbook, UnfinishedWritesNoFile) {
  test::TTempDir dir;
  {
    TFindingsWorkbook workbook(dir.Path("f.xlsx"), "f.xlsx");
    workbook.Found(TFinding{});
  }
  EXPECT_FALSE(std::filesystem::exists(dir.Path("f.xlsx")));
}

TEST(FindingsWorkbook, NameAsksForTheForm) {
  for (const char* name : {"a.xlsx", "B.XLSX", "c.d.Xlsx"}) EXPECT_TRUE(IsWorkbookName(name)) << name;
  for (const char* name : {"xlsx", "a.xls", "a.xlsx.csv", ""}) EXPECT_FALSE(IsWorkbookName(name)) << name;
}

}  // namespace
}  // namespace kvr
