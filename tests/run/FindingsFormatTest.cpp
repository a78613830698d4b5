// The two forms of a findings row: CSV quoting and JSON escaping of texts
// converted from Windows-1252.
#include <gtest/gtest.h>

#include "run/findings/FindingsFormat.h"

namespace kvr {
namespace {

TFinding FindingWith(std::string_view valor) {
  TFinding f;
  f.tabela = "RISCOS";
  f.arquivo = "C:\\dados\\ris\xe7os.dbf";  // ç in Windows-1252
  f.registro = 42;
  f.campo = "APOLICE";
  f.verificacao = "tamanho";
  f.valor = valor;
  f.mensagem = "APOLICE com tamanho 3, esperado 10";
  return f;
}

// The ending is matched in either case and only at the end of the name: "x.csv.gz" and a bare
// "csv" without a dot give no format.
TEST(FindingsFormat, FormFollowsTheFileName) {
  EXPECT_EQ(FindingsFormatOf("a/b.csv"), TFindingsFormat::Csv);
  EXPECT_EQ(FindingsFormatOf("B.CSV"), TFindingsFormat::Csv);
  EXPECT_EQ(FindingsFormatOf("x.jsonl"), TFindingsFormat::JsonLines);
  for (const char* other : {"x.json", "x.txt", "csv", "x.csv.gz", ""})
    EXPECT_EQ(FindingsFormatOf(other), std::nullopt) << other;
}

TEST(FindingsFormat, CsvStartsWithMarkAndHeader) {
  EXPECT_EQ(FindingsPreamble(TFindingsFormat::Csv),
            "\xEF\xBB\xBFtabela;arquivo;registro;apolice;endosso;item;campo;verificacao;valor;depende;"
            "mensagem;gravidade\r\n");
  EXPECT_EQ(FindingsPreamble(TFindingsFormat::JsonLines), "");
}

TEST(FindingsFormat, CsvQuotesOnlyWhatNeedsIt) {
  const struct {
    std::string valor, field;
  } cases[] = {
      {"12 3  ", "12 3  "},                      // blanks kept, no quotes
      {"a;b", "\"a;b\""},                        // separator
      {"say \"hi\"", "\"say \"\"hi\"\"\""},      // quotes doubled
      {"two\r\nlines", "\"two\r\nlines\""},      // line ends
      {"\xe9", "\xc3\xa9"},                      // é as UTF-8
  };
  for (const auto& c : cases) {
    std::string row;
    AppendFinding(row, TFindingsFormat::Csv, FindingWith(c.valor));
    EXPECT_EQ(row, "RISCOS;C:\\dados\\ris\xc3\xa7os.dbf;42;;;;APOLICE;tamanho;" + c.field +
                       ";;APOLICE com tamanho 3, esperado 10;falha\r\n");
  }
}

// A cell a spreadsheet would run as a formula gets an apostrophe in the CSV
// form (inside the quotes of a quoted cell); JSON Lines keeps it exactly.
TEST(FindingsFormat, CsvCellsNeverStartAFormula) {
  const struct {
    std::string_view valor, field;
  } cases[] = {
      {"=1+1", "'=1+1"},
      {"+55 11", "'+55 11"},
      {"-A", "'-A"},
      {"@x", "'@x"},
      {"\tx", "'\tx"},
      {"\rx", "\"'\rx\""},
      {"=1;2", "\"'=1;2\""},
      {"=HYPERLINK(\"u\")", "\"'=HYPERLINK(\"\"u\"\")\""},
      {"-", "'-"},
      {"-5.", "'-5."},
      {"+.5", "'+.5"},
      {"-5.00", "-5.00"},
      {"+7", "+7"},
      {"12", "12"},
      {" =1", " =1"},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string row;
    AppendFinding(row, TFindingsFormat::Csv, FindingWith(c.valor));
    EXPECT_EQ(row.substr(row.find(";tamanho;") + 9), std::string(c.field) +
                                                         ";;APOLICE com tamanho 3, esperado 10;falha\r\n")
        << c.valor;
    row.clear();
    AppendFinding(row, TFindingsFormat::JsonLines, FindingWith(c.valor));
    EXPECT_EQ(row.find("\"valor\":\"'"), std::string::npos) << c.valor;
  }
  // Every text column follows the rule, registro (a number) needs none.
  TFinding f = FindingWith("1");
  f.tabela = f.arquivo = f.apolice = f.endosso = f.item = f.campo = f.depende = f.mensagem = "=x";
  std::string row;
  AppendFinding(row, TFindingsFormat::Csv, f);
  EXPECT_EQ(row, "'=x;'=x;42;'=x;'=x;'=x;'=x;tamanho;1;'=x;'=x;falha\r\n");
}

// JSON Lines is ready for a database: what the finding lacks is null, a
// criticism's parts are numbers of their own, and the run's id is on every
// row when there is one.
TEST(FindingsFormat, JsonLinesEscapeTexts) {
  std::string row;
  AppendFinding(row, TFindingsFormat::JsonLines, FindingWith("\"q\"\\\x01\t\xe9"));
  EXPECT_EQ(row,
            "{\"tabela\":\"RISCOS\",\"arquivo\":\"C:\\\\dados\\\\ris\xc3\xa7os.dbf\",\"registro\":42,"
            "\"apolice\":null,\"endosso\":null,\"item\":null,\"campo\":\"APOLICE\","
            "\"verificacao\":\"tamanho\",\"valor\":\"\\\"q\\\"\\\\\\u0001\\u0009\xc3\xa9\","
            "\"depende\":null,\"mensagem\":\"APOLICE com tamanho 3, esperado 10\",\"gravidade\":\"falha\","
            "\"critica\":null,\"tipo\":null,\"classe\":null,\"cobertura\":null}\n");
}

TEST(FindingsFormat, JsonLinesGiveCriticismPartsAndTheRunId) {
  TFinding f = FindingWith("tipo=1;classe=7;cobertura=170");
  f.campo = {};
  f.verificacao = "critica 10";
  f.critica = 10, f.tipo = 1, f.classe = 7, f.cobertura = 170;
  f.apolice = "0001000000";
  std::string row;
  AppendFinding(row, TFindingsFormat::JsonLines, f, "r-1");
  EXPECT_NE(row.find("\"apolice\":\"0001000000\",\"endosso\":null,\"item\":null,\"campo\":null,"
                     "\"verificacao\":\"critica 10\",\"valor\":\"tipo=1;classe=7;cobertura=170\""),
            std::string::npos)
      << row;
  EXPECT_TRUE(row.ends_with(",\"gravidade\":\"critica\",\"critica\":10,\"tipo\":1,\"classe\":7,"
                            "\"cobertura\":170,\"execucao\":\"r-1\"}\n"))
      << row;
  row.clear();
  AppendFinding(row, TFindingsFormat::Csv, f, "r-1");
  EXPECT_TRUE(row.ends_with(";critica\r\n")) << row;
  EXPECT_EQ(row.find("r-1"), std::string::npos) << "the CSV keeps its columns";
}

}  // namespace
}  // namespace kvr
