// The table engine against the disk: (a) a raw sequential read of the data
// file in 4096-byte blocks, (b) open plus a cursor walk reading every field
// of every record as a variant, and (c) the same walk without reading the
// fields. The file is the 1,000,000-record risks-like file (RisksFile.h).
//
//   engine_bench [benchmark flags]     the benchmarks (warm cache)
//   engine_bench --records=N           with a file of N records instead
//   engine_bench --walk=FILE           one walk of (b) over FILE, nothing
//                                      else: for peak-memory measurements
//   engine_bench --generate=FILE --records=N   write a data file and stop
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "bench/RisksFile.h"
#include "platform/Exception.h"
#include "table/dbf/DBFDataSet.h"

namespace {

std::string gFile;

int64_t RawRead(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) throw kvr::Exception("cannot open " + path);
  char block[4096];
  int64_t total = 0;
  for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0;) total += n;
  ::close(fd);
  return total;
}

// Opens the file as the system opens a data file and walks every visible
// record; reads every field as a variant when asked. Returns the records.
int64_t Walk(const std::string& path, bool readFields) {
  kvr::TSmartDBF table("tbDados");
  table.DBFFileName = path;
  table.AccessMode.SetAccessMode(16);
  table.SetDeleted = true;
  table.Open();
  std::vector<kvr::TField*> fields;
  for (int i = 0; i < table.FieldCount(); ++i) fields.push_back(&table.Fields(i));
  int64_t records = 0;
  for (; !table.Eof(); table.Next(), ++records) {
    if (!readFields) continue;
    for (kvr::TField* field : fields) {
      kvr::TValue value = field->AsVariant();
      benchmark::DoNotOptimize(value);
    }
  }
  return records;
}

void BM_RawRead4096(benchmark::State& state) {
  int64_t bytes = 0;
  for (auto _ : state) bytes = RawRead(gFile);
  state.SetBytesProcessed(bytes * state.iterations());
}

void BM_CursorWalkEveryFieldAsVariant(benchmark::State& state) {
  int64_t records = 0;
  for (auto _ : state) records = Walk(gFile, true);
  state.counters["records"] = static_cast<double>(records);
}

void BM_CursorWalkOnly(benchmark::State& state) {
  int64_t records = 0;
  for (auto _ : state) records = Walk(gFile, false);
  state.counters["records"] = static_cast<double>(records);
}

BENCHMARK(BM_RawRead4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CursorWalkEveryFieldAsVariant)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CursorWalkOnly)->Unit(benchmark::kMillisecond);

// The value of --name=VALUE among the arguments, removed from them.
std::string TakeFlag(int& argc, char** argv, const char* name) {
  const std::string prefix = std::string("--") + name + "=";
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) != 0) continue;
    std::string value = argv[i] + prefix.size();
    for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
    --argc;
    return value;
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string records = TakeFlag(argc, argv, "records");
    const uint32_t count = records.empty() ? 1'000'000u : static_cast<uint32_t>(std::stoul(records));
    if (const std::string target = TakeFlag(argc, argv, "generate"); !target.empty()) {
      kvr::bench::WriteRisksFile(target, count);
      return 0;
    }
    if (const std::string file = TakeFlag(argc, argv, "walk"); !file.empty()) {
      std::printf("%lld records\n", static_cast<long long>(Walk(file, true)));
      return 0;
    }
    gFile = kvr::bench::RisksFile(count);
    RawRead(gFile);  // warm the page cache
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
