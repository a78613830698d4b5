// "Ocorrências" over a line with a million findings, offscreen: the time to
// the first rows (the model built over the findings spool and its first row
// read), against reading the same spool file once with nothing done, in one
// interleaved run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QTemporaryDir>
#include <string>

#include "app/OccurrencesWindow.h"
#include "run/RunReport.h"
#include "run/findings/FindingsWriter.h"
#include "run/findings/LineFindings.h"

namespace {

constexpr int kFindings = 1000000;
constexpr std::size_t kRuleLine = 9;

struct TSpool {
  QTemporaryDir dir;
  std::string path = dir.filePath("ocorrencias.jsonl").toStdString();
  kvr::TRunReport report;

  TSpool() {
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_RDWR, 0600);
    {
      kvr::TFindingsWriter writer(fd, kvr::TFindingsFormat::JsonLines);
      for (int i = 0; i < kFindings; ++i) {
        kvr::TFinding f;
        f.tabela = "RISCOS";
        f.arquivo = "/dados/riscos.dbf";
        f.registro = uint32_t(i + 1);
        f.apolice = "0009001393";
        f.endosso = "000000";
        f.item = "0003";
        f.campo = "PREMIO";
        f.verificacao = "nulo";
        f.mensagem = "O campo PREMIO est\xe1 vazio.";
        writer.Found(f);
      }
      writer.Flush();
    }
    ::close(fd);
    kvr::TPassReport& pass = report.passes.emplace_back();
    pass.tabela = "RISCOS";
    pass.block.emplace().rules.push_back({});
    pass.block->rules[0].campo = "PREMIO";
    pass.block->rules[0].logLine = kRuleLine;
  }
};

TSpool& Spool() {
  static TSpool spool;
  return spool;
}

void BM_FirstRowsOfAMillion(benchmark::State& state) {
  const int fd = ::open(Spool().path.c_str(), O_RDONLY);
  for (auto _ : state) {
    kvr::TLineFindingsModel model(fd, *kvr::TLineFindings::OfLine(Spool().report, kRuleLine), Spool().dir.path().toStdString() + "/");
    benchmark::DoNotOptimize(model.index(0, 8).data());
    state.counters["first_rows"] = model.rowCount();
  }
  ::close(fd);
}

void BM_ReadTheSpoolOnce(benchmark::State& state) {
  std::string block(1 << 20, '\0');
  for (auto _ : state) {
    const int fd = ::open(Spool().path.c_str(), O_RDONLY);
    while (::read(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
  }
}

BENCHMARK(BM_ReadTheSpoolOnce)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FirstRowsOfAMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
