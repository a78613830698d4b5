// DBF bytes -> open, walk every record (deleted ones too, then hidden), read
// every field with the five readers. Any kvr::Exception is a clean refusal;
// anything else (a crash, a sanitizer report, a hang) is a finding.
#include <cstddef>
#include <cstdint>

#include "platform/Exception.h"
#include "table/DBFDataSet.h"
#include "tests/fuzz/FuzzFile.h"

namespace {

void ReadEveryField(kvr::TSmartDBF& table) {
  for (int i = 0; i < table.FieldCount(); ++i) {
    kvr::TField& field = table.Fields(i);
    (void)field.IsNull();
    (void)field.AsVariant();
    try { (void)field.AsString(); } catch (const kvr::Exception&) {}
    try { (void)field.AsFloat(); } catch (const kvr::Exception&) {}
    try { (void)field.AsInteger(); } catch (const kvr::Exception&) {}
  }
}

void Walk(const std::string& path, bool hideDeleted) {
  kvr::TSmartDBF table("tbFuzz");
  table.DBFFileName = path;
  table.AccessMode.SetAccessMode(16);
  table.SetDeleted = hideDeleted;
  try {
    table.Open();
    for (int pass = 0; pass < 2; ++pass) {
      for (; !table.Eof(); table.Next()) ReadEveryField(table);
      ReadEveryField(table);  // past the end the last record stays current
      table.First();
    }
  } catch (const kvr::Exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = kvr::fuzz::WriteFuzzFile("input.dbf", data, size);
  Walk(path, false);
  Walk(path, true);
  return 0;
}
