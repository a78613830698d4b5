// Target dbf: DBF bytes -> open, walk every record, read every field with
// the five readers. Any kvr::Exception is a clean refusal; anything else (a crash, a
// sanitizer report, a hang) is a finding.
//
// Two walks per input: one as the rule tables are read (deleted records
// shown, the 4096-byte buffer), one as the data files are (deleted records
// hidden) with a buffer of three records, so that small inputs cross buffer
// refills too. Throwing is slow under the sanitizers, so readers whose
// refusal depends only on the field's kind are called once per open, and
// the character-to-number conversions only on the first record.
#include <cstddef>
#include <cstdint>

#include "platform/Exception.h"
#include "table/dbf/DBFDataSet.h"
#include "tests/fuzz/FuzzFile.h"
#include "tests/fuzz/FuzzInputs.h"

namespace {

template <typename Read>
void Refusable(Read read) {
  try {
    read();
  } catch (const kvr::Exception&) {
  }
}

bool ReadsAsFloat(kvr::TFieldType kind) {
  return kind == kvr::ftInteger || kind == kvr::ftLargeint || kind == kvr::ftFloat ||
         kind == kvr::ftDate;
}

bool ReadsAsInteger(kvr::TFieldType kind) { return ReadsAsFloat(kind) && kind != kvr::ftDate; }

// Every reader of every field on the current record; `all` adds the readers
// that may refuse whatever the bytes.
void ReadFields(kvr::TSmartDBF& table, bool all) {
  for (int i = 0; i < table.FieldCount(); ++i) {
    kvr::TField& field = table.Fields(i);
    (void)field.IsNull();
    (void)field.AsVariant();
    (void)field.AsString();
    if (all || ReadsAsFloat(field.DataType())) Refusable([&] { (void)field.AsFloat(); });
    if (all || ReadsAsInteger(field.DataType())) Refusable([&] { (void)field.AsInteger(); });
  }
}

// The look-ups by name and by number the run and the index build use.
void LookUp(kvr::TSmartDBF& table) {
  for (int i = 0; i < table.FieldCount(); ++i)
    (void)table.FieldValues(table.Fields(i).FieldName());
  const uint32_t count = table.RecordCount();
  (void)table.RecordAccepted(count);
  (void)table.RecordAccepted(count + 1);
  Refusable([&] { table.GoToRecord(count); });
}

void Walk(const std::string& path, bool hideDeleted, int bufferSize) {
  kvr::TSmartDBF table("tbFuzz");
  table.DBFFileName = path;
  table.AccessMode.SetAccessMode(16);
  table.SetDeleted = hideDeleted;
  table.BufferSize = bufferSize;
  Refusable([&] {
    table.Open();
    ReadFields(table, true);
    for (; !table.Eof(); table.Next()) ReadFields(table, false);
    ReadFields(table, false);  // past the end the last record stays current
    LookUp(table);
    for (table.First(); !table.Eof(); table.Next()) (void)table.RecNo();
  });
}

}  // namespace

namespace kvr::fuzz {

void DbfInput(const uint8_t* data, size_t size) {
  const std::string path = WriteFuzzFile("input.dbf", data, size);
  Walk(path, false, 4096);
  const int recordLength = size >= 12 ? data[10] | data[11] << 8 : 0;
  Walk(path, true, 3 * recordLength);
}

}  // namespace kvr::fuzz
