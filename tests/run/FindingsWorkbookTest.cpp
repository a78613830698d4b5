// The findings workbook read back by workbook_check.py (openpyxl): with a
// lowered sheet limit the rows go on in the next sheets, hostile texts come
// back as they were (or cut at the cell's limit), nothing is a formula, and
// "Resumo" and "Execução" tell the report and the run's end. The rows made
// apart from the library are the XML the library itself writes for them,
// and the same bytes whatever the number of threads.
#include <gtest/gtest.h>
#include <unzip.h>
#include <xlsxwriter.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/Cp1252.h"
#include "run/RunReport.h"
#include "run/findings/FindingsFormat.h"
#include "run/findings/FindingsWorkbook.h"
#include "run/findings/WorkbookSplice.h"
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

// A finding of the row, registro given, with zeros and formula-like texts
// in its other columns.
TFinding FindingOf(const TRow& row, uint32_t registro) {
  TFinding f;
  f.tabela = row.tabela, f.arquivo = "/d/riscos.dbf", f.registro = registro;
  f.apolice = "0001000000", f.endosso = "000000", f.item = "0001";
  f.campo = row.campo, f.verificacao = row.verificacao, f.valor = row.valor, f.depende = "-A";
  f.mensagem = "@x";
  return f;
}

std::string CheckWorkbook(const std::string& arguments) {
  const test::TShellResult checked =
      test::RunShellCommand("/usr/bin/python3 -B " KVR_WORKBOOK_CHECK " " + arguments + " 2>&1");
  return checked.status == 0 ? "" : checked.out + "(failed)";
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
    workbook.Found(FindingOf(row, ++registro));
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
  EXPECT_EQ(CheckWorkbook("--xlsx '" + path + "' --expected '" + dir.Path("expected.json") + "'"), "");
}

// An entry of a zip file, inflated; empty when there is none.
std::string EntryOf(const std::string& zip, const std::string& name) {
  std::string text;
  unzFile file = unzOpen64(zip.c_str());
  if (!file) return text;
  unz_file_info64 info;
  if (unzLocateFile(file, name.c_str(), 1) == UNZ_OK &&
      unzGetCurrentFileInfo64(file, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK &&
      unzOpenCurrentFile(file) == UNZ_OK) {
    text.resize(size_t(info.uncompressed_size));
    if (unzReadCurrentFile(file, text.data(), unsigned(text.size())) != int(text.size())) text.clear();
    unzCloseCurrentFile(file);
  }
  unzClose(file);
  return text;
}

// A sheet's XML from its dimension to the end of its rows, the header row's
// cells left out (their style is the workbook's).
std::string DimensionAndRowsOf(const std::string& sheet) {
  const size_t dimension = sheet.find("<dimension"), rows = sheet.find("</row>"), end = sheet.find("</sheetData>");
  if (dimension == std::string::npos || rows == std::string::npos || end == std::string::npos) return "no sheet";
  return sheet.substr(dimension, sheet.find("/>", dimension) - dimension) + sheet.substr(rows, end - rows);
}

// The library writes the same rows cell by cell (its constant-memory mode,
// texts made as the workbook makes them): the sheet's rows are its XML byte
// for byte, and so is the dimension.
TEST(FindingsWorkbook, RowsAreTheXmlTheLibraryWritesForThem) {
  const std::vector<TRow> rows = {
      {"RISCOS", "APOLICE", "nulo", ""},
      {"RISCOS", "", "tamanho", " lead"},
      {"RISCOS", "OBS", "data", "trail\t"},
      {"RISCOS", "OBS", "dominio", "\nx\n"},
      {"RISCOS", "OBS", "dominio", "a&b<c>d\"e'f ]]> \x80\x9f\xa0\xff"},
      {"RISCOS", "OBS", "dominio", std::string("\x00\x01\r\x0b\x1f_x0041_ _x12_", 18)},
      {"RISCOS", "OBS", "critica 1", std::string(65535, '&')},
      {"RISCOS", "OBS", "critica 1", std::string(kCellCharacters, ' ')},
      {"SINISTROS", "", "sem_apolice", "=HYPERLINK(\"http://x\")"},
  };
  test::TTempDir dir;
  TFindingsWorkbook workbook(dir.Path("f.xlsx"), "f.xlsx", kSheetRows, 2);
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  lxw_workbook* library = workbook_new_opt(dir.Path("library.xlsx").c_str(), &options);
  lxw_worksheet* sheet = workbook_add_worksheet(library, "Ocorr\xc3\xaancias");
  std::string cell;
  const auto write = [&](uint32_t row, uint16_t column, std::string_view text) {
    MakeCellText(text, cell);
    ASSERT_EQ(worksheet_write_string(sheet, row, column, cell.c_str(), nullptr), LXW_NO_ERROR);
  };
  for (uint16_t c = 0; c < kFindingColumnCount; ++c) write(0, c, kFindingColumns[c]);
  for (uint32_t r = 1; r <= rows.size(); ++r) {
    const TFinding finding = FindingOf(rows[r - 1], r * 1000003u);
    workbook.Found(finding);
    const TFindingColumns columns = FindingColumns(finding, {});
    for (uint16_t c = 0; c < kFindingColumnCount; ++c)
      if (c == kRegistroColumn)
        worksheet_write_number(sheet, r, c, finding.registro, nullptr);
      else
        write(r, c, columns[c]);
  }
  workbook.Finish(ReportOfTwoFiles(), {"9.9", {}});
  ASSERT_EQ(workbook_close(library), LXW_NO_ERROR);
  const std::string ours = EntryOf(dir.Path("f.xlsx"), "xl/worksheets/sheet1.xml");
  EXPECT_EQ(DimensionAndRowsOf(ours), DimensionAndRowsOf(EntryOf(dir.Path("library.xlsx"), "xl/worksheets/sheet1.xml")));
  EXPECT_NE(ours.find("<autoFilter ref=\"A1:L10\"/>"), std::string::npos);
}

// Rows over many chunks and three sheets, deflated on the caller's thread
// and by four workers: the two files are the same bytes (but the library's
// creation time), whole for a zip reader, and hold every row.
TEST(FindingsWorkbook, OneThreadAndManyWriteTheSameBytes) {
  constexpr uint32_t kSheet = 1500, kRows = 4000;
  test::TTempDir dir;
  json expected = {{"sheet_rows", kSheet}, {"rows", json::array()}};
  for (const unsigned threads : {1u, 4u}) {
    TFindingsWorkbook workbook(dir.Path(std::to_string(threads) + ".xlsx"), "f.xlsx", kSheet, threads);
    for (uint32_t registro = 1; registro <= kRows; ++registro) {
      const std::string valor = std::to_string(registro * 7919u) + (registro % 3 ? " \xe9&" : std::string(300, 'v'));
      workbook.Found(FindingOf({"RISCOS", "UF", "dominio", valor}, registro));
      if (threads == 1)
        expected["rows"].push_back({"RISCOS", "/d/riscos.dbf", registro, "0001000000", "000000", "0001", "UF",
                                    "dominio", Cp1252ToUtf8(valor), "-A", "@x", "falha"});
    }
    workbook.Finish(ReportOfTwoFiles(), {"9.9", {}});
  }
  const json none;
  expected["resumo"] = {
      {"RISCOS", "APOLICE", 1, 3, 0, 0, 0, none},
      {"RISCOS", "UF", 0, 0, 0, 0, kRows, none},
      {"RISCOS", "Cr\u00edtica 1 - (Tipo=1)", none, none, none, none, none, 2},
      {"RISCOS", "Cr\u00edtica 2 - (Tipo=2)", none, none, none, none, none, 0},
      {"SINISTROS", "Sinistros sem ap\u00f3lice", none, none, none, none, none, 1}};
  expected["execucao"] = {{"Ocorr\u00eancias", kRows}};
  std::ofstream(dir.Path("expected.json")) << expected.dump();
  EXPECT_EQ(CheckWorkbook("--xlsx '" + dir.Path("4.xlsx") + "' --same-as '" + dir.Path("1.xlsx") + "' --expected '" +
                          dir.Path("expected.json") + "'"),
            "");
}

// Until Finish the workbook is only in scratch files.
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

// The library's failures are told in Portuguese, naming the workbook; the
// system's reason follows only an error of a file or the zip (errno may be
// stale after any other), the library's text only a code without words.
TEST(FindingsWorkbook, WriteErrorsArePortuguese) {
  const std::string cannot = "N\xe3o foi poss\xedvel gravar \"f.xlsx\": ";
  const struct {
    int library, os;
    std::string reason;
    bool systemsReason;
  } cases[] = {
      {LXW_ERROR_ZIP_FILE_OPERATION, ENOSPC, "erro ao compactar a planilha: sem espa\xe7o no dispositivo", true},
      {LXW_ERROR_ZIP_CLOSE, 0, "erro ao compactar a planilha", false},
      {LXW_ERROR_CREATING_XLSX_FILE, ENOENT, "o arquivo n\xe3o p\xf4" "de ser criado: a pasta n\xe3o existe", true},
      {LXW_ERROR_MEMORY_MALLOC_FAILED, ENOMEM, "mem\xf3ria insuficiente", true},
      {LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED, ENOENT,
       std::string("erro da biblioteca de planilhas: ") + lxw_strerror(LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED), false},
  };
  for (const auto& c : cases) {
    const Exception e = WorkbookWriteError("f.xlsx", c.library, c.os);
    EXPECT_EQ(e.Message(), cannot + c.reason) << c.library;
    EXPECT_EQ(e.Context().os.has_value(), c.systemsReason) << c.library;
  }
}

}  // namespace
}  // namespace kvr
