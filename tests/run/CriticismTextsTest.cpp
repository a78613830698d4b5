// A coverage criticism's valor and mensagem spelt from its numbers: the
// texts the findings recorder gave it, however many codes come and go, and
// a findings file's rows are the same whether the finding came with its
// texts or without them.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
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
  f.apolice = "0001000000", f.verificacao = "critica 1";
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

std::string Rows(TFindingsFormat format, TFindingsWriter::TThreading threading, bool spelt) {
  const int fd = ::memfd_create("rows", 0);
  EXPECT_GE(fd, 0);
  {
    TFindingsWriter writer(fd, format, "run", threading);
    EXPECT_TRUE(writer.SpellsCriticisms());
    TCriticismTexts texts;
    for (int i = 0; i < 3000; ++i) {
      TFinding f = CriticismNumber(i);
      if (spelt) texts.Spell(f);
      writer.Found(f);
    }
    EXPECT_TRUE(writer.Flush());
  }
  std::string bytes(static_cast<size_t>(::lseek(fd, 0, SEEK_END)), '\0');
  EXPECT_EQ(::pread(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
  return bytes;
}

TEST(CriticismTexts, AFindingsFileSpellsCriticismsHandedWithoutTexts) {
  for (const auto format : {TFindingsFormat::Csv, TFindingsFormat::JsonLines})
    for (const auto threading : {TFindingsWriter::TThreading::CallersThread, TFindingsWriter::TThreading::OwnThreads})
      EXPECT_TRUE(Rows(format, threading, false) == Rows(format, threading, true))
          << static_cast<int>(format) << static_cast<int>(threading);
}

}  // namespace
}  // namespace kvr
