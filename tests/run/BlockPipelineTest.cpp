// Blocks of findings made on several threads and used on another: every
// finding arrives whole and in order, whatever its size and however the
// makers' work interleaves, and the first failure in the order filled
// reaches the caller's thread once, with every block before it used and
// none after it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/Exception.h"
#include "run/findings/BlockPipeline.h"
#include "run/findings/FindingBlock.h"

namespace kvr {
namespace {

// Every value of each finding it gets, as one line.
class TRecordingSink : public TFindingSink {
 public:
  explicit TRecordingSink(std::string& lines) : lines_(lines) {}
  void Found(const TFinding& f) override {
    for (const std::string_view text : {f.tabela, f.arquivo, f.apolice, f.endosso, f.item, f.campo,
                                        f.verificacao, f.valor, f.depende, f.mensagem})
      lines_.append(text).append("|");
    lines_ += std::to_string(f.registro) + "|" + std::to_string(f.critica) + "|" + std::to_string(f.tipo) + "|" +
              std::to_string(f.classe) + "|" + std::to_string(f.cobertura) + "\n";
  }

 private:
  std::string& lines_;
};

constexpr size_t kBlockBytes = 16 * 1024;

// Findings of every shape: empty texts, texts of many lengths, and one
// larger than a block alone.
class TFindings {
 public:
  static constexpr uint32_t kCount = 6000;
  TFindings() : huge_(kBlockBytes * 2, 'x'), text_(300, 'v') {}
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

// A block of findings and the lines made of them.
struct TLinesBlock {
  TFindingBlock findings{kBlockBytes};
  std::string lines;
  bool Empty() const { return findings.Empty(); }
  void Clear() { findings.Clear(), lines.clear(); }
};

// Makes each block's lines on `makers` threads, the odd ones slower (so
// later blocks are often made first), and appends them to `used`.
class TLinesPipeline {
 public:
  TLinesPipeline(std::string& used, size_t makers)
      : pipeline_(std::vector<TLinesBlock>(4), makers, &Make, [&used](TLinesBlock& b) { used += b.lines; }) {}
  void Found(const TFinding& finding) {
    if (pipeline_.Filling().findings.Add(finding)) return;
    pipeline_.HandOver();
    pipeline_.Filling().findings.Add(finding);
  }
  void Drain() { pipeline_.Drain(); }

 private:
  static void Make(TLinesBlock& block, size_t maker) {
    if (maker % 2) std::this_thread::sleep_for(std::chrono::microseconds(200));
    TRecordingSink sink(block.lines);
    block.findings.HandTo(sink);
  }
  TBlockPipeline<TLinesBlock> pipeline_;
};

TEST(BlockPipeline, UsesWhatEachBlockMadeInTheOrderFilled) {
  const TFindings findings;
  std::string direct;
  TRecordingSink directSink(direct);
  for (uint32_t i = 0; i < TFindings::kCount; ++i) directSink.Found(findings[i]);
  for (const size_t makers : {1, 3}) {
    std::string used;
    {
      TLinesPipeline pipeline(used, makers);
      for (uint32_t i = 0; i < TFindings::kCount / 2; ++i) pipeline.Found(findings[i]);
      pipeline.Drain();  // and it goes on after a drain
      for (uint32_t i = TFindings::kCount / 2; i < TFindings::kCount; ++i) pipeline.Found(findings[i]);
      pipeline.Drain();
    }
    EXPECT_TRUE(used == direct) << makers << " makers: the findings differ";

    std::string cut;
    {
      TLinesPipeline pipeline(cut, makers);  // ends without a drain: what it had not used is dropped
      for (uint32_t i = 0; i < TFindings::kCount; ++i) pipeline.Found(findings[i]);
    }
    EXPECT_TRUE(direct.starts_with(cut)) << makers << " makers";
  }
}

// Blocks of one number each; making or using block `failAt` raises.
struct TNumberBlock {
  int number = -1;
  bool Empty() const { return number < 0; }
  void Clear() { number = -1; }
};

TEST(BlockPipeline, RaisesTheFirstFailureOnceUsingEveryBlockBeforeIt) {
  constexpr int kBlocks = 60, kFailAt = 23;
  for (const bool inMake : {true, false}) {
    std::vector<int> used;
    TBlockPipeline<TNumberBlock> pipeline(
        std::vector<TNumberBlock>(5), 3,
        [inMake](TNumberBlock& b, size_t maker) {
          if (maker == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
          if (inMake && b.number == kFailAt) throw Exception("no room");
        },
        [inMake, &used](TNumberBlock& b) {
          if (!inMake && b.number == kFailAt) throw Exception("no room");
          used.push_back(b.number);
        });
    int raised = 0;
    const auto counting = [&raised](auto step) {
      try {
        step();
      } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "no room");
        ++raised;
      }
    };
    for (int n = 0; n < kBlocks; ++n) {
      pipeline.Filling().number = n;
      counting([&] { pipeline.HandOver(); });
    }
    counting([&] { pipeline.Drain(); });
    EXPECT_EQ(raised, 1) << (inMake ? "make" : "use");
    std::vector<int> before(kFailAt);
    for (int n = 0; n < kFailAt; ++n) before[n] = n;
    EXPECT_EQ(used, before) << (inMake ? "make" : "use");
    EXPECT_NO_THROW(pipeline.Drain());
  }
}

}  // namespace
}  // namespace kvr
