// The whole criticism run on a million-record risks file and a
// million-record claims file (the example catalogue, 13 rules each), and the
// criticism of each file alone, beside the plain scan of the same two files:
// open, walk, read every field as variant. The files are written once into
// $KVR_BENCH_DIR (default /tmp/kvr-run-bench).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "examples/ExampleData.h"
#include "platform/Host.h"
#include "run/CriticismRun.h"
#include "table/dbf/DBFDataSet.h"

namespace {

constexpr uint32_t kRecords = 1000000;

const std::string& Folder() {
  static const std::string folder = [] {
    const char* dir = std::getenv("KVR_BENCH_DIR");
    std::string f = dir ? dir : "/tmp/kvr-run-bench";
    std::filesystem::create_directories(f);
    f += "/";
    if (!std::filesystem::exists(f + "sinistros.dbf"))
      kvr::examples::WriteExampleData(f, kRecords, kRecords);
    return f;
  }();
  return folder;
}

class TQuietHost : public kvr::THost {
 public:
  kvr::TResultLog& Log() override { return log_; }
  void SetProgress(int) override {}
  void ShowMessage(const std::string&) override {}
  std::string ProgramFolder() override { return Folder(); }
  kvr::TDateTime Now() override { return kvr::EncodeDateTime(2024, 1, 1, 12, 0, 0); }

 private:
  kvr::TResultLog log_;
};

void PlainScan(const std::string& path, benchmark::State& state) {
  kvr::TSmartDBF table("tbDados");
  table.DBFFileName = path;
  table.SetDeleted = true;
  table.Open();
  for (; !table.Eof(); table.Next())
    for (int i = 0; i < table.FieldCount(); ++i) benchmark::DoNotOptimize(table.Fields(i).AsVariant());
  table.Close();
  state.counters["records"] = kRecords;
}

void BM_PlainScanBothFiles(benchmark::State& state) {
  for (auto _ : state) {
    PlainScan(Folder() + "riscos.dbf", state);
    PlainScan(Folder() + "sinistros.dbf", state);
  }
}
BENCHMARK(BM_PlainScanBothFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CriticismRun(benchmark::State& state) {
  TQuietHost host;
  kvr::TCriticismRun run(host);
  for (auto _ : state) run.Execute(Folder() + "riscos.dbf", Folder() + "sinistros.dbf");
}
BENCHMARK(BM_CriticismRun)->Unit(benchmark::kMillisecond)->UseRealTime();

// The criticism of each file alone (the other box blank), so the run's
// checks and statistics are measured without the claims-without-policy
// stage, which needs both files.
void BM_CriticismWithoutClaimsStage(benchmark::State& state) {
  TQuietHost host;
  kvr::TCriticismRun run(host);
  for (auto _ : state) {
    run.Execute(Folder() + "riscos.dbf", "");
    run.Execute("", Folder() + "sinistros.dbf");
  }
}
BENCHMARK(BM_CriticismWithoutClaimsStage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
