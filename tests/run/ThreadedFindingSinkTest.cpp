// Findings handed to another sink on a thread of its own: every finding
// arrives whole and in order, whatever its size, and an error of the other
// sink reaches the caller's thread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Exception.h"
#include "run/findings/ThreadedFindingSink.h"

namespace kvr {
namespace {

// Every value of each finding it gets, as one line; raises at finding
// number `failAt` (0: never).
class TRecordingSink : public TFindingSink {
 public:
  explicit TRecordingSink(size_t failAt = 0) : failAt_(failAt) {}
  void Found(const TFinding& f) override {
    if (++calls == failAt_) throw Exception("no room");
    for (const std::string_view text : {f.tabela, f.arquivo, f.apolice, f.endosso, f.item, f.campo,
                                        f.verificacao, f.valor, f.depende, f.mensagem})
      lines.append(text).append("|");
    lines += std::to_string(f.registro) + "|" + std::to_string(f.critica) + "|" + std::to_string(f.tipo) + "|" +
             std::to_string(f.classe) + "|" + std::to_string(f.cobertura) + "\n";
  }
  size_t calls = 0;
  std::string lines;

 private:
  size_t failAt_;
};

// Findings of every shape: empty texts, texts of many lengths, and one
// larger than a block alone.
class TFindings {
 public:
  static constexpr uint32_t kCount = 6000;
  TFindings() : huge_(TThreadedFindingSink::kBlockBytes * 2, 'x'), text_(300, 'v') {}
  TFinding operator[](uint32_t i) const {
    TFinding f;
    f.tabela = i < kCount / 2 ? "RISCOS" : "SINISTROS";
    f.arquivo = "dados/riscos.dbf";
    f.registro = i + 1;
    f.apolice = i % 7 ? "0001000000" : "";
    f.campo = i % 3 ? "CLASSE" : "";
    f.verificacao = "dominio";
    f.valor = i == kCount / 3 ? std::string_view(huge_) : std::string_view(text_).substr(0, i % 300);
    f.mensagem = std::string_view(text_).substr(0, i % 41);
    f.critica = static_cast<int>(i % 19), f.tipo = 1, f.classe = static_cast<int32_t>(i), f.cobertura = -5;
    return f;
  }

 private:
  std::string huge_, text_;
};

TEST(ThreadedFindingSink, PassesEveryFindingOnWholeAndInOrder) {
  const TFindings findings;
  TRecordingSink direct, passed;
  for (uint32_t i = 0; i < TFindings::kCount; ++i) direct.Found(findings[i]);
  {
    TThreadedFindingSink sink(passed);
    for (uint32_t i = 0; i < TFindings::kCount / 2; ++i) sink.Found(findings[i]);
    sink.Drain();  // and it goes on after a drain
    for (uint32_t i = TFindings::kCount / 2; i < TFindings::kCount; ++i) sink.Found(findings[i]);
    sink.Drain();
  }
  EXPECT_EQ(passed.calls, direct.calls);
  EXPECT_TRUE(passed.lines == direct.lines) << "the findings differ";

  TRecordingSink cut;
  {
    TThreadedFindingSink sink(cut);  // ends without a drain: what it had not passed on is dropped
    for (uint32_t i = 0; i < TFindings::kCount; ++i) sink.Found(findings[i]);
  }
  EXPECT_TRUE(direct.lines.starts_with(cut.lines));
}

TEST(ThreadedFindingSink, RaisesTheOtherSinksErrorOnTheCallersThreadOnce) {
  const TFindings findings;
  TRecordingSink failing(1000);
  TThreadedFindingSink sink(failing);
  int raised = 0;
  for (uint32_t i = 0; i < TFindings::kCount; ++i) {
    try {
      sink.Found(findings[i]);
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "no room");
      ++raised;
    }
  }
  try {
    sink.Drain();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "no room");
    ++raised;
  }
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(failing.calls, 1000u) << "nothing is passed on after the error";
  EXPECT_NO_THROW(sink.Drain());
}

}  // namespace
}  // namespace kvr
