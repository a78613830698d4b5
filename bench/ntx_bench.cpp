// The claims check's index path on generated files of 1,000,000 risks and
// 1,000,000 claims: the NTX build over the risks file plus one look-up per
// claim, beside an in-memory baseline (std::sort of the same keys and a
// binary search per claim), once with the risks in policy order and once
// shuffled. Claims come in random order; one in ten has no policy. The
// look-ups go as the claims stage makes them: a block of claims at a time,
// in the order of their keys, sixteen asking for their pages together
// ("bulk"), or one SeekKey per claim in claims order ("seekkey").
// Each index iteration also runs the baseline just before it, untimed, and
// reports the mean of its own time over that baseline's ("x_baseline"), so
// the ratio holds even when the machine's load changes between benchmarks.
//
//   build/bin/ntx_bench [--benchmark_filter=...]
// The build's memory is its sort batch (4 MiB; more keys go to sorted runs
// in a scratch file), the pages being filled (one a level) and one record
// block, whatever the number of records.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "examples/DbfWriter.h"
#include "platform/Locale.h"
#include "table/ntx/DBFNTX.h"
#include "tests/support/TempDir.h"

namespace kvr {
namespace {

constexpr uint32_t kRecords = 1'000'000;
using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct TBenchData {
  test::TTempDir dir;
  std::vector<std::string> riskKeys;   // policy order
  std::vector<std::string> claimKeys;  // random order
};

std::string RiskKey(uint32_t i) { return fmt::format("{:<20}{:<6}", fmt::format("{:012}", i / 3), i % 3); }

void WriteRisks(const std::string& path, const std::vector<uint32_t>& order) {
  examples::TDbfWriter w(path, {{"TIPO", 'N', 1}, {"APOLICE", 'C', 20}, {"ITEM", 'C', 6},
                            {"PREMIO", 'N', 12, 2}, {"UF", 'C', 2}});
  for (const uint32_t i : order) {
    const std::string key = RiskKey(i);
    w.Append({"1", std::string_view(key).substr(0, 20), std::string_view(key).substr(20), "150.25", "SP"});
  }
  w.Close();
}

const TBenchData& Data() {
  static const TBenchData* data = [] {
    auto* d = new TBenchData;
    std::vector<uint32_t> order(kRecords);
    for (uint32_t i = 0; i < kRecords; ++i) order[i] = i;
    WriteRisks(d->dir.Path("ordered.dbf"), order);
    std::mt19937 rng(42);
    std::shuffle(order.begin(), order.end(), rng);
    WriteRisks(d->dir.Path("shuffled.dbf"), order);
    for (uint32_t i = 0; i < kRecords; ++i) d->riskKeys.push_back(RiskKey(i));
    for (uint32_t i = 0; i < kRecords; ++i)
      d->claimKeys.push_back(rng() % 10 == 0 ? RiskKey(kRecords + rng() % kRecords)
                                             : d->riskKeys[rng() % kRecords]);
    return d;
  }();
  return *data;
}

// The in-memory baseline once: the risks' keys sorted, a binary search per
// claim; returns the claims found.
int64_t SortAndSearch(const TBenchData& d) {
  std::vector<std::string> keys = d.riskKeys;
  std::sort(keys.begin(), keys.end());
  int64_t found = 0;
  for (const std::string& claim : d.claimKeys) found += std::binary_search(keys.begin(), keys.end(), claim);
  return found;
}

// The stage's look-ups: blocks of claims sorted by key, each group of
// sixteen prefetched, then FindKey on each.
int64_t FindInBulk(TDBFNTX& risks, const std::vector<std::string>& claims) {
  constexpr size_t kBlock = 4096, kGroup = 16;
  int64_t found = 0;
  std::vector<TDBFNTX::TKeySearch> searches;
  std::vector<const TDBFNTX::TKeySearch*> group;
  for (size_t start = 0; start < claims.size(); start += kBlock) {
    searches.clear();
    for (size_t i = start; i < std::min(claims.size(), start + kBlock); ++i)
      searches.push_back(risks.PrepareKeySearch({TValue::FromString(claims[i])}));
    std::sort(searches.begin(), searches.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    for (size_t i = 0; i < searches.size(); ++i) {
      if (i % kGroup == 0) {
        group.clear();
        for (size_t g = i; g < std::min(searches.size(), i + kGroup); ++g) group.push_back(&searches[g]);
        risks.PrefetchKeySearches(group);
      }
      found += risks.FindKey(searches[i]) != 0;
    }
  }
  return found;
}

int64_t SeekEach(TDBFNTX& risks, const std::vector<std::string>& claims) {
  int64_t found = 0;
  for (const std::string& claim : claims) found += risks.SeekKey({TValue::FromString(claim)});
  return found;
}

void NtxBuildAndSeek(benchmark::State& state, const char* risksFile, bool bulk) {
  const TBenchData& d = Data();
  int64_t found = 0;
  double ratios = 0, buildMs = 0, seekMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto baselineStart = Clock::now();
    benchmark::DoNotOptimize(SortAndSearch(d));
    const double baselineMs = Ms(Clock::now() - baselineStart);
    state.ResumeTiming();
    const auto iterationStart = Clock::now();
    TDBFNTX risks("tbRiscos");
    risks.DBFFileName = d.dir.Path(risksFile);
    risks.AccessMode.SetAccessMode(16);
    risks.SetDeleted = true;
    risks.Open();
    auto& index = static_cast<TNTXIndex&>(risks.Indexes().AddNamedIndex("apolice"));
    index.SetKeyExpresion("apolice+item");
    index.SetNTXFileName(d.dir.Path("apolice.ntx"));
    const auto start = Clock::now();
    index.SetCreateNow(true);
    const auto built = Clock::now();
    state.counters["cache_blocks"] = index.LimitPages.LimitBuffers;
    found = bulk ? FindInBulk(risks, d.claimKeys) : SeekEach(risks, d.claimKeys);
    buildMs += Ms(built - start);
    seekMs += Ms(Clock::now() - built);
    risks.Indexes().Delete(0);
    risks.DBFIndexDefs().Delete(0);
    risks.Close();
    std::filesystem::remove(d.dir.Path("apolice.ntx"));
    ratios += Ms(Clock::now() - iterationStart) / baselineMs;
  }
  state.counters["found"] = double(found);
  const double iterations = double(state.iterations());
  state.counters["build_ms"] = buildMs / iterations;
  state.counters["seek_ms"] = seekMs / iterations;
  state.counters["x_baseline"] = ratios / iterations;
}

void Baseline(benchmark::State& state) {
  const TBenchData& d = Data();
  int64_t found = 0;
  for (auto _ : state) found = SortAndSearch(d);
  state.counters["found"] = double(found);
}

BENCHMARK(Baseline)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(NtxBuildAndSeek, ordered_bulk, "ordered.dbf", true)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(NtxBuildAndSeek, shuffled_bulk, "shuffled.dbf", true)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(NtxBuildAndSeek, shuffled_seekkey, "shuffled.dbf", false)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace kvr

int main(int argc, char** argv) {
  kvr::SetFormatSettings(kvr::TFormatSettings::C());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
