// The two forms of a findings row: CSV quoting and JSON escaping of texts
// converted from Windows-1252.
#include <gtest/gtest.h>

#include "run/findings/FindingsFormat.h"

namespace kvr {
namespace {

TFinding FindingWith(std::string valor) {
  TFinding f;
  f.tabela = "RISCOS";
  f.arquivo = "C:\\dados\\ris\xe7os.dbf";  // ç in Windows-1252
  f.registro = 42;
  f.campo = "APOLICE";
  f.verificacao = "tamanho";
  f.valor = std::move(valor);
  return f;
}

TEST(FindingsFormat, FormFollowsTheFileName) {
  EXPECT_EQ(FindingsFormatOf("a/b.csv"), TFindingsFormat::Csv);
  EXPECT_EQ(FindingsFormatOf("B.CSV"), TFindingsFormat::Csv);
  EXPECT_EQ(FindingsFormatOf("x.jsonl"), TFindingsFormat::JsonLines);
  for (const char* other : {"x.json", "x.txt", "csv", "x.csv.gz", ""})
    EXPECT_EQ(FindingsFormatOf(other), std::nullopt) << other;
}

TEST(FindingsFormat, CsvStartsWithMarkAndHeader) {
  EXPECT_EQ(FindingsPreamble(TFindingsFormat::Csv),
            "\xEF\xBB\xBFtabela;arquivo;registro;apolice;endosso;item;campo;verificacao;valor;depende\r\n");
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
    EXPECT_EQ(row, "RISCOS;C:\\dados\\ris\xc3\xa7os.dbf;42;;;;APOLICE;tamanho;" + c.field + ";\r\n");
  }
}

TEST(FindingsFormat, JsonLinesEscapeTexts) {
  std::string row;
  AppendFinding(row, TFindingsFormat::JsonLines, FindingWith("\"q\"\\\x01\t\xe9"));
  EXPECT_EQ(row,
            "{\"tabela\":\"RISCOS\",\"arquivo\":\"C:\\\\dados\\\\ris\xc3\xa7os.dbf\",\"registro\":42,"
            "\"apolice\":\"\",\"endosso\":\"\",\"item\":\"\",\"campo\":\"APOLICE\","
            "\"verificacao\":\"tamanho\",\"valor\":\"\\\"q\\\"\\\\\\u0001\\u0009\xc3\xa9\","
            "\"depende\":\"\"}\n");
}

}  // namespace
}  // namespace kvr
