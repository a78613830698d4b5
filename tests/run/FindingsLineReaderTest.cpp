// The findings read back from their JSON Lines form: every value as it was
// written, and a clear refusal of any line not of the form.
#include <gtest/gtest.h>

#include <string>

#include "platform/Exception.h"
#include "run/findings/FindingsFormat.h"
#include "run/findings/FindingsLineReader.h"

namespace kvr {
namespace {

// A value lost or altered on the way shows up because the finding is written, parsed and written
// again, and the two rows must be equal. The direct checks that follow cover a change that would
// escape alike both times.
TEST(FindingsLineReader, ReadsBackEveryValueWritten) {
  TFinding f;
  f.tabela = "RISCOS", f.arquivo = "C:\\dados\\ris\xe7os.dbf", f.registro = 4294967295u;
  f.apolice = "0001000000", f.endosso = "=1+1", f.item = "\t";
  f.campo = "OBS", f.verificacao = "dominio";
  // The length is given because the text holds a NUL at its fifth byte, where a plain literal
  // would end. 0x81 and 0x9d have no character in Windows-1252, yet must come back as the same
  // bytes.
  const std::string valor("\"q\"\\\x00\x01\x81\x9d\xff", 9);
  f.valor = valor;
  f.depende = "TIPO=1", f.mensagem = "OBS \"q\" fora do dom\xednio";
  f.critica = 18, f.tipo = 3, f.classe = 99, f.cobertura = 9999;
  std::string line;
  AppendFinding(line, TFindingsFormat::JsonLines, f);
  // AppendFinding ends the row with a newline, which is not part of the line handed to Parse.
  line.pop_back();
  TFindingsLineReader reader;
  const TFinding& back = reader.Parse(line);
  std::string again;
  AppendFinding(again, TFindingsFormat::JsonLines, back);
  EXPECT_EQ(again, line + "\n");
  EXPECT_EQ(back.valor, valor);
  EXPECT_EQ(back.registro, 4294967295u);
  EXPECT_EQ(back.cobertura, 9999);
}

TEST(FindingsLineReader, RefusesWhatIsNotAFindingsLine) {
  const std::string good =
      R"({"tabela":"T","arquivo":"a","registro":1,"apolice":null,"endosso":null,"item":null,"campo":"",)"
      R"("verificacao":"nulo","valor":null,"depende":null,"mensagem":"m","gravidade":"falha",)"
      R"("critica":null,"tipo":null,"classe":null,"cobertura":null,"execucao":"r"})";
  TFindingsLineReader reader;
  // The unchanged line must parse first, so that each refusal below can come only from its one
  // change.
  EXPECT_EQ(reader.Parse(good).registro, 1u);
  // The text to replace must occur in the good line, or replace throws std::out_of_range. Only its
  // first occurrence changes.
  const auto with = [&](const std::string& from, const std::string& to) {
    std::string line = good;
    return line.replace(line.find(from), from.size(), to);
  };
  // 4294967296 is one more than a uint32_t holds, and 4294967295 is read back above. The byte 0xff
  // is never valid UTF-8.
  for (const std::string& bad : {
           std::string(), std::string("[]"), std::string("{}"), good.substr(0, good.size() - 1),
           with("\"registro\":1", "\"registro\":-1"), with("\"registro\":1", "\"registro\":4294967296"),
           with("\"registro\":1", "\"registro\":1.5"), with("\"registro\":1", "\"registro\":\"1\""),
           with("\"mensagem\":\"m\"", "\"mensagem\":null"), with("\"tabela\"", "\"tabelas\""),
           with("\"execucao\":\"r\"", "\"execucao\":\"r\",\"x\":\"\""), with("\"T\"", "\"\xff\""),
           with("\"critica\":null", "\"critica\":\"1\""), with("\"execucao\":\"r\"", "\"execucao\":1"),
           with("\"execucao\"", "\"x\""),
       }) {
    EXPECT_THROW(reader.Parse(bad), Exception) << bad;
  }
}

}  // namespace
}  // namespace kvr
