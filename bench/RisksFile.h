#pragma once
// The benchmarks' data file: a deterministic risks-like DBF of 13 fields and
// 110-byte records (character, numeric, date and date-as-text fields), the
// same bytes for the same record count on every machine. Written through
// the streaming fixture writer, so any size can be made.
#include <cstdint>
#include <string>

namespace kvr::bench {

void WriteRisksFile(const std::string& path, uint32_t records);

// The file of `records` records in the benchmarks' folder ($KVR_BENCH_DIR,
// else /tmp/kvr-bench), written when it is not there yet.
std::string RisksFile(uint32_t records);

}  // namespace kvr::bench
