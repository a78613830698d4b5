/*
 * Makes a DBF of pseudo-random records and keeps it for later runs under a name holding the record
 * count. RisksFile calls WriteRisksFile only when that name does not exist, so after a change of
 * the layout an old file stays in use until it is deleted. One TSequence feeds all the random
 * columns, so adding or removing a draw shifts the values drawn after it.
 */
#include "bench/RisksFile.h"

#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "examples/DbfWriter.h"

namespace kvr::bench {

namespace {

// A small linear congruential generator: the same sequence everywhere.
class TSequence {
 public:
  // Gives 0 to bound - 1; bound must not be 0.
  uint32_t Next(uint32_t bound) {
    // The product wraps modulo 2^64 by design. The shift keeps the top 31 bits, as the low bits of
    // such a generator repeat in short cycles.
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(state_ >> 33) % bound;
  }

 private:
  uint64_t state_ = 20240101;
};

std::string DateText(TSequence& random) {
  // Days stop at 28, so the date exists in every month.
  return fmt::format("{:04}{:02}{:02}", 2018 + random.Next(6), 1 + random.Next(12), 1 + random.Next(28));
}

}  // namespace

void WriteRisksFile(const std::string& path, uint32_t records) {
  static const char* const kStates[] = {"SP", "RJ", "MG", "RS", "PR", "BA"};
  static const char* const kCovers[] = {"0101", "0102", "0201", "0305", "9999"};
  examples::TDbfWriter writer(path, {{"TIPO", 'N', 1},     {"COD_SEG", 'C', 5},  {"APOLICE", 'C', 10},
                                 {"ITEM", 'N', 5},     {"INIVIG", 'D', 8},   {"FIMVIG", 'D', 8},
                                 {"CEP", 'C', 8},      {"UF", 'C', 2},       {"COBERTURA", 'C', 4},
                                 {"IS", 'N', 15, 2},   {"PREMIO", 'N', 13, 2}, {"EMISSAO", 'C', 8},
                                 {"SEGURADO", 'C', 22}});
  TSequence random;
  std::vector<std::string> values(13);
  for (uint32_t i = 0; i < records; ++i) {
    values[0] = std::to_string(1 + random.Next(3));
    values[1] = "05118";
    // Three records in a row share an APOLICE and number their ITEM 1 to 3: i = 4 gives 0000000002
    // and item 2.
    values[2] = fmt::format("{:010}", 1 + i / 3);
    values[3] = std::to_string(1 + i % 3);
    values[4] = DateText(random);
    values[5] = DateText(random);
    values[6] = fmt::format("{:08}", random.Next(100000000));
    values[7] = kStates[random.Next(6)];
    values[8] = kCovers[random.Next(5)];
    values[9] = fmt::format("{}.{:02}", random.Next(5000000), random.Next(100));
    values[10] = fmt::format("{}.{:02}", random.Next(20000), random.Next(100));
    values[11] = DateText(random);
    values[12] = fmt::format("SEGURADO {:06} LTDA", random.Next(1000000));
    writer.Append(std::vector<std::string_view>(values.begin(), values.end()), random.Next(50) == 0);
  }
  writer.Close();
}

std::string RisksFile(uint32_t records) {
  const char* dir = std::getenv("KVR_BENCH_DIR");
  // A variable that is set but empty counts as unset.
  const std::filesystem::path folder = dir && *dir ? dir : "/tmp/kvr-bench";
  std::filesystem::create_directories(folder);
  const std::string path = (folder / fmt::format("risks_{}.dbf", records)).string();
  if (!std::filesystem::exists(path)) {
    const std::string partial = path + ".part";
    WriteRisksFile(partial, records);
    std::filesystem::rename(partial, path);  // never leave a half-written file under the name
  }
  return path;
}

}  // namespace kvr::bench
