// "Ocorrências" over a line with a million findings, offscreen: the time to
// the first rows (the model built over the findings spool and its first row
// read), against reading the same spool file once with nothing done, and
// the time from a click on a column to the first sorted rows, in one
// interleaved run, with the longest turn of the event loop while sorting.
//
// --generate=SPOOL writes the million findings to SPOOL; --open=SPOOL reads
// it whole into the model and exits, --open=SPOOL --sort=COLUMN sorts it by
// the column too (descending): the private memory of both, measured from
// outside, tells what the sort adds.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "app/OccurrencesWindow.h"
#include "run/RunReport.h"
#include "run/findings/FindingsWriter.h"
#include "run/findings/LineFindings.h"

namespace {

constexpr int kFindings = 1000000;
constexpr std::size_t kRuleLine = 9;
constexpr int kValorColumn = 6;

// A million findings of one rule line, their valor in no order.
void WriteSpool(const std::string& path) {
  const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_RDWR, 0600);
  {
    kvr::TFindingsWriter writer(fd, kvr::TFindingsFormat::JsonLines);
    for (int i = 0; i < kFindings; ++i) {
      const std::string valor = std::to_string(uint64_t(i) * 7919 % 1000003);
      kvr::TFinding f;
      f.tabela = "RISCOS";
      f.arquivo = "/dados/riscos.dbf";
      f.registro = uint32_t(i + 1);
      f.apolice = "0009001393";
      f.endosso = "000000";
      f.item = "0003";
      f.campo = "PREMIO";
      f.verificacao = "nulo";
      f.valor = valor;
      f.mensagem = "O campo PREMIO est\xe1 vazio.";
      writer.Found(f);
    }
    writer.Flush();
  }
  ::close(fd);
}

kvr::TRunReport RuleLineReport() {
  kvr::TRunReport report;
  kvr::TPassReport& pass = report.passes.emplace_back();
  pass.tabela = "RISCOS";
  pass.block.emplace().rules.push_back({});
  pass.block->rules[0].campo = "PREMIO";
  pass.block->rules[0].logLine = kRuleLine;
  return report;
}

struct TSpool {
  QTemporaryDir dir;
  std::string path = dir.filePath("ocorrencias.jsonl").toStdString();
  kvr::TRunReport report = RuleLineReport();

  TSpool() { WriteSpool(path); }
  std::string Folder() const { return dir.path().toStdString() + "/"; }
};

TSpool& Spool() {
  static TSpool spool;
  return spool;
}

// Turns of the event loop until the model's rows are all read (the count
// stays the million).
void ReadWhole(kvr::TLineFindingsModel& model) {
  while (model.rowCount() < kFindings) QCoreApplication::processEvents();
}

// Turns of the event loop until the rows show in the order asked; the
// longest turn (ms), which is how long the window may not answer.
double SortShown(kvr::TLineFindingsModel& model, int column) {
  bool sorted = false;
  model.SetSortNotice([&sorted](const QString& notice) { sorted = notice.isEmpty(); });
  double longest = 0;
  auto last = std::chrono::steady_clock::now();
  model.sort(column, Qt::DescendingOrder);
  while (!sorted) {
    QCoreApplication::processEvents();
    const auto now = std::chrono::steady_clock::now();
    longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
    last = now;
  }
  return longest;
}

void BM_FirstRowsOfAMillion(benchmark::State& state) {
  const int fd = ::open(Spool().path.c_str(), O_RDONLY);
  for (auto _ : state) {
    kvr::TLineFindingsModel model(fd, *kvr::TLineFindings::OfLine(Spool().report, kRuleLine), Spool().Folder());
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

// From the click on a column of the million rows read to the first rows in
// its order.
void BM_FirstSortedRowsOfAMillion(benchmark::State& state) {
  const int fd = ::open(Spool().path.c_str(), O_RDONLY);
  for (auto _ : state) {
    state.PauseTiming();
    kvr::TLineFindingsModel model(fd, *kvr::TLineFindings::OfLine(Spool().report, kRuleLine), Spool().Folder());
    ReadWhole(model);
    state.ResumeTiming();
    state.counters["longest_turn_ms"] = SortShown(model, int(state.range(0)));
    benchmark::DoNotOptimize(model.index(0, 8).data());
  }
  ::close(fd);
}

BENCHMARK(BM_ReadTheSpoolOnce)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FirstRowsOfAMillion)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FirstSortedRowsOfAMillion)->Arg(0)->Arg(kValorColumn)->Unit(benchmark::kMillisecond)->Iterations(3);

const char* Flag(int argc, char** argv, const char* name) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], name, std::strlen(name)) == 0) return argv[i] + std::strlen(name);
  return nullptr;
}

// --generate, --open [--sort]: one step for a measure from outside; false
// without them.
bool OneStep(int argc, char** argv) {
  if (const char* path = Flag(argc, argv, "--generate=")) {
    WriteSpool(path);
    return true;
  }
  const char* path = Flag(argc, argv, "--open=");
  if (!path) return false;
  const int fd = ::open(path, O_RDONLY);
  const kvr::TRunReport report = RuleLineReport();
  kvr::TLineFindingsModel model(fd, *kvr::TLineFindings::OfLine(report, kRuleLine), QDir::tempPath().toStdString() + "/");
  ReadWhole(model);
  if (const char* column = Flag(argc, argv, "--sort=")) SortShown(model, std::atoi(column));
  ::close(fd);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  if (OneStep(argc, argv)) return 0;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
