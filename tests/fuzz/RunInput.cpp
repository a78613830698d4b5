// Target run: the bytes as the risks file of a whole criticism run, against
// the example catalogue and reference files and a fixed small claims file
// (the first records of the example's). Beyond crashes and sanitizer
// reports, two promises are checked after every run, completed or ended by
// an error: no apolice.ntx is left in the program folder and no file
// descriptor stays open; a broken promise aborts the process.
#include <dirent.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Exception.h"
#include "platform/Locale.h"
#include "run/CriticismRun.h"
#include "table/dbf/DBFDataSet.h"
#include "tests/fuzz/FuzzFile.h"
#include "tests/fuzz/FuzzInputs.h"
#include "tests/support/FileBytes.h"
#include "tests/support/QuietHost.h"

namespace kvr::fuzz {

namespace {

namespace fs = std::filesystem;

constexpr int kClaimRecords = 4;
constexpr int kValuesPerField = 3;

// The example files are shared with other tests that may hold them open
// exclusively at the same moment, so this fixture reads them without a lock.
constexpr int kSharedRead = 0;

// The bytes of field `name` in record recNo of a DBF file.
std::string FieldBytes(const std::string& path, const char* name, uint32_t recNo) {
  TSmartDBF table("tbFuzz");
  table.DBFFileName = path;
  table.AccessMode.SetAccessMode(kSharedRead);
  table.Open();
  std::string image(static_cast<size_t>(table.RecordLength()), ' ');
  if (!table.ReadRecord(recNo, reinterpret_cast<uint8_t*>(image.data()))) std::abort();
  const TDBFFieldDef& def = table.FieldByName(name).Def();
  return image.substr(static_cast<size_t>(def.Offset), static_cast<size_t>(def.len));
}

// The header and the first records of the example claims file; the first
// two claims take the policy and item of the first two example risks, which
// the seeds of this target begin with, so that lookups also succeed.
std::string SmallClaims() {
  const std::string claims = std::string(KVR_EXAMPLE_DATA_DIR) + "/sinistros.dbf";
  const std::string risks = std::string(KVR_EXAMPLE_DATA_DIR) + "/riscos.dbf";
  std::string bytes = test::ReadFileBytes(claims);
  const size_t headerLength = uint8_t(bytes[8]) | uint8_t(bytes[9]) << 8;
  const size_t recordLength = uint8_t(bytes[10]) | uint8_t(bytes[11]) << 8;
  TSmartDBF table("tbFuzz");
  table.DBFFileName = claims;
  table.AccessMode.SetAccessMode(kSharedRead);
  table.Open();
  for (uint32_t recNo : {1u, 2u})
    for (const char* name : {"APOLICE", "ITEM"})
      bytes.replace(headerLength + (recNo - 1) * recordLength + table.FieldByName(name).Def().Offset,
                    table.FieldByName(name).Def().len, FieldBytes(risks, name, recNo));
  return bytes.substr(0, headerLength + kClaimRecords * recordLength) + "\x1a";
}

// A copy of a DBF file with those of its records that keep() accepts (the
// record count in the header is left as it is: the engine ignores it).
template <typename Keep>
void CopyRecords(const std::string& source, const std::string& target, Keep keep) {
  TSmartDBF table("tbFuzz");
  table.DBFFileName = source;
  table.AccessMode.SetAccessMode(kSharedRead);
  table.Open();
  const std::string bytes = test::ReadFileBytes(source);
  const size_t length = static_cast<size_t>(table.RecordLength());
  std::string copy = bytes.substr(0, static_cast<size_t>(table.HeaderLength()));
  for (; !table.Eof(); table.Next())
    if (keep(table)) copy += bytes.substr(table.HeaderLength() + (table.RecNo() - 1) * length, length);
  std::ofstream(target, std::ios::binary) << copy << '\x1a';
}

// The program folder with a small catalogue (the example's rules of this
// line of business and the first allowed values of each field) and the
// reference file, and the claims file beside it; made once per process.
struct TFuzzRunFiles {
  std::string folder, claims;
  TFuzzRunFiles() : folder(FuzzFolder() + "program/") {
    SetFormatSettings(TFormatSettings::C());
    fs::create_directory(folder);
    const std::string examples = std::string(KVR_EXAMPLE_DATA_DIR) + "/";
    fs::copy_file(examples + "DadosQdl.DBF", folder + "DadosQdl.DBF");
    CopyRecords(examples + "tabelas.dbf", folder + "tabelas.dbf", [](TSmartDBF& t) {
      return t.FieldByName("RAMO").AsString().starts_with("VERURIVIZORU");
    });
    std::string field;
    int seen = 0;
    CopyRecords(examples + "anexos.dbf", folder + "anexos.dbf", [&](TSmartDBF& t) {
      const std::string name = t.FieldByName("TABELA").AsString() + t.FieldByName("CAMPO").AsString();
      seen = name == field ? seen + 1 : 0;
      field = name;
      return seen < kValuesPerField;
    });
    const std::string bytes = SmallClaims();
    claims = WriteFuzzFile("sinistros.dbf", reinterpret_cast<const uint8_t*>(bytes.data()),
                           bytes.size());
  }
};

int OpenDescriptors() {
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) std::abort();
  int count = 0;
  while (::readdir(dir)) ++count;
  ::closedir(dir);
  return count;
}

}  // namespace

void RunInput(const uint8_t* data, size_t size) {
  static const TFuzzRunFiles files;
  const std::string risks = WriteFuzzFile("riscos.dbf", data, size);
  const int descriptors = OpenDescriptors();
  {
    test::TQuietHost host(files.folder);
    TCriticismRun run(host);
    try {
      run.Execute(risks, files.claims);
    } catch (const Exception&) {
    }
  }
  if (fs::exists(files.folder + "apolice.ntx")) std::abort();  // the index was left behind
  if (OpenDescriptors() != descriptors) std::abort();         // a file stayed open
}

}  // namespace kvr::fuzz
