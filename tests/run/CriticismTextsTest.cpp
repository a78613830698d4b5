// A coverage criticism's valor and mensagem spelt from its numbers: the
// texts the findings recorder gave it, however many codes come and go; and
// a findings file's rows of criticisms, whose ends the writer keeps made,
// are those each finding makes alone.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "run/findings/CriticismTexts.h"
#include "run/findings/FindingsWriter.h"
#include "run/findings/ValueTally.h"

namespace kvr {
namespace {

// Codes of every shape, more of them than are kept, each coming back; in
// runs of kKept * 3 where one number alone changes, so some that differ in it
// alone meet where they are kept.
TFinding CriticismNumber(int i) {
  TFinding f;
  f.tabela = "RISCOS", f.arquivo = "riscos.dbf", f.registro = static_cast<uint32_t>(i + 1);
  f.apolice = "0001000000", f.item = "0001", f.verificacao = "critica 1";
  constexpr int kRun = int{TCriticismTexts::kKept} * 3;
  f.critica = 1 + i % 18;
  f.tipo = i % 3 == 0 ? -i : 1 + i % 3;
  f.classe = i % 7 == 0 ? 2147483647 : i % 150;
  f.cobertura = (i * 37) % 1061;
  if (i < kRun) f.critica = 5, f.tipo = 1, f.classe = 2, f.cobertura = i;
  else if (i < 2 * kRun) f.critica = 5, f.tipo = 1, f.classe = i, f.cobertura = 800;
  else if (i < 3 * kRun) f.critica = 5, f.tipo = i, f.classe = 2, f.cobertura = 800;
  else if (i < 4 * kRun) f.critica = 1 + i % 18, f.tipo = 1, f.classe = 2, f.cobertura = 800;
  return f;
}

TEST(CriticismTexts, SpellsWhatTheNumbersSayWhateverCameBefore) {
  TCriticismTexts texts;
  TFindingMessage message;
  for (int i = 0; i < 1000; ++i) {
    TFinding f = CriticismNumber(i % 2 ? i : i % 800);
    texts.Spell(f);
    std::string valor;
    AppendCriticismCodes(valor, f.tipo, f.classe, f.cobertura);
    ASSERT_EQ(f.valor, valor) << i;
    ASSERT_EQ(f.mensagem, message.Criticism(f.critica, f.tipo, f.classe, f.cobertura)) << i;
  }
}

// How a finding is handed to the writer.
enum class THanded { WithoutTexts, WithTexts, WithOtherTexts };

TFinding Handed(int i, THanded handed, TCriticismTexts& texts) {
  TFinding f = CriticismNumber(i);
  if (i % 5 == 0) f.item = "";
  if (handed == THanded::WithoutTexts) return f;
  texts.Spell(f);
  if (handed == THanded::WithOtherTexts && i % 3 == 0) f.valor = "outro", f.mensagem = i % 2 ? "" : "x";
  if (handed == THanded::WithOtherTexts && i % 4 == 0) f.campo = "CLASSE", f.depende = "TIPO=1";
  return f;
}

// The file the writer makes of 3000 findings, and the rows each made alone
// (the finding's texts spelt when it came without them).
std::pair<std::string, std::string> Rows(TFindingsFormat format, TFindingsWriter::TThreading threading,
                                         THanded handed) {
  const int fd = ::memfd_create("rows", 0);
  EXPECT_GE(fd, 0);
  std::string expected = FindingsPreamble(format);
  {
    TFindingsWriter writer(fd, format, "run", threading);
    EXPECT_TRUE(writer.SpellsCriticisms());
    TCriticismTexts texts, spelt;
    for (int i = 0; i < 3000; ++i) {
      const TFinding f = Handed(i, handed, texts);
      writer.Found(f);
      TFinding whole = f;
      if (handed == THanded::WithoutTexts) spelt.Spell(whole);
      AppendFinding(expected, format, whole, "run");
    }
    EXPECT_TRUE(writer.Flush());
  }
  std::string bytes(static_cast<size_t>(::lseek(fd, 0, SEEK_END)), '\0');
  EXPECT_EQ(::pread(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
  return {bytes, expected};
}

// The rows of criticisms are those made alone, whether they came with
// their texts, without them, or with other texts than their numbers spell.
TEST(CriticismTexts, AFindingsFileRowsAreTheFindingsAlone) {
  for (const auto format : {TFindingsFormat::Csv, TFindingsFormat::JsonLines})
    for (const auto threading : {TFindingsWriter::TThreading::CallersThread, TFindingsWriter::TThreading::OwnThreads})
      for (const auto handed : {THanded::WithoutTexts, THanded::WithTexts, THanded::WithOtherTexts}) {
        const auto [rows, expected] = Rows(format, threading, handed);
        EXPECT_TRUE(rows == expected) << static_cast<int>(format) << static_cast<int>(threading)
                                      << static_cast<int>(handed);
      }
}

}  // namespace
}  // namespace kvr
