// The whole run's realistic pair: a risks file in random order of policy and
// a claims file of wide (409-byte) records, a quarter of them without
// policy, with the catalogue that describes them and faults on every rule
// kind (examples/ExampleData.h, TExampleShape::Realistic).
//
//   pair_bench --generate=DIR --records=N   writes the pair of N records each
//   pair_bench --scan=DIR                   the engine's plain scan of both
//                                           files: every field as variant
// bench/run.sh times kvr-cli criticar on the pair from outside, beside pgdbf
// and the plain scan, and samples their memory.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "examples/ExampleData.h"
#include "platform/Exception.h"
#include "table/dbf/DBFDataSet.h"

namespace {

// Every field of every live record read as a generic value; returns the
// records read.
uint64_t PlainScan(const std::string& path) {
  kvr::TSmartDBF table("tbDados");
  table.DBFFileName = path;
  table.SetDeleted = true;
  table.Open();
  uint64_t records = 0, nulls = 0;
  for (; !table.Eof(); table.Next(), ++records)
    for (int i = 0; i < table.FieldCount(); ++i) nulls += table.Fields(i).AsVariant().IsNull();
  table.Close();
  std::printf("%s: %llu records, %llu null values\n", path.c_str(),
              static_cast<unsigned long long>(records), static_cast<unsigned long long>(nulls));
  return records;
}

const char* Option(int argc, char** argv, const char* name) {
  const size_t length = std::strlen(name);
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], name, length) == 0 && argv[i][length] == '=') return argv[i] + length + 1;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const char* generate = Option(argc, argv, "--generate");
  const char* scan = Option(argc, argv, "--scan");
  const char* records = Option(argc, argv, "--records");
  if (!generate == !scan) {
    std::fprintf(stderr, "usage: %s --generate=DIR --records=N | --scan=DIR\n", argv[0]);
    return 2;
  }
  try {
    if (generate) {
      std::filesystem::create_directories(generate);
      const auto count = static_cast<uint32_t>(std::strtoul(records ? records : "1000000", nullptr, 10));
      kvr::examples::WriteExampleData(std::string(generate) + "/", count, count,
                                      kvr::examples::TExampleShape::Realistic());
    } else {
      PlainScan(std::string(scan) + "/riscos.dbf");
      PlainScan(std::string(scan) + "/sinistros.dbf");
    }
  } catch (const kvr::Exception& e) {
    std::fprintf(stderr, "%s\n", e.Message().c_str());
    return 1;
  }
  return 0;
}
