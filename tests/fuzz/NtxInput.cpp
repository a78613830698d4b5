// Target ntx: DBF bytes -> the claims check's index build on the file (its
// first two character fields joined by "+", or the first alone), then
// lookups. The index must find every live record it indexed, and a searcher
// of it (the look-ups of worker threads) must give every answer and error
// FindKey gives: a record whose own key is not found, or a searcher's answer
// that differs, is a finding (the process aborts), as are the usual crashes
// and sanitizer reports.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Exception.h"
#include "table/ntx/DBFNTX.h"
#include "table/ntx/NTXSearcher.h"
#include "tests/fuzz/FuzzFile.h"
#include "tests/fuzz/FuzzInputs.h"

namespace kvr::fuzz {

namespace {

constexpr size_t kCheckedRecords = 64;
constexpr int kSortBlockBytes = 1024;

// The names of the key fields: up to two character fields, leaving out
// names that hold ";", the separator of the lookup's field lists (the run's
// key fields are APOLICE and ITEM).
std::vector<std::string> KeyFields(TDBFNTX& table) {
  std::vector<std::string> names;
  for (int i = 0; i < table.FieldCount() && names.size() < 2; ++i) {
    const std::string& name = table.Fields(i).FieldName();
    if (table.Fields(i).DataType() == ftString && name.find(';') == std::string::npos)
      names.push_back(name);
  }
  return names;
}

// What a look-up gives: its record (0: none), or its error's text.
template <typename LookUp>
std::string Outcome(LookUp&& lookUp) {
  try {
    return std::to_string(lookUp());
  } catch (const Exception& e) {
    return e.Message();
  }
}

// A searcher's look-ups of keys: FindKey's outcomes, but for those it
// leaves to the table's thread.
void CompareSearcher(TDBFNTX& table, const std::vector<std::vector<TValue>>& keys) {
  const std::unique_ptr<TNTXSearcher> searcher = TNTXSearcher::Of(table);
  if (!searcher) return;
  for (const std::vector<TValue>& key : keys) {
    bool left = false;
    const std::string shared = Outcome([&] {
      const std::optional<uint32_t> found = searcher->Find(searcher->Prepare(key));
      left = !found;
      return found.value_or(0);
    });
    if (!left && shared != Outcome([&] { return table.FindKey(key); })) std::abort();
  }
}

// Seeks the key values of the first live records; each must be found. The
// first field's text is padded to its width as the index stores it (a text
// cut at a NUL byte would otherwise run into the second field's place).
std::vector<std::vector<TValue>> SeekOwnKeys(TDBFNTX& table, const std::vector<std::string>& fields) {
  std::vector<std::vector<TValue>> wanted;
  for (table.First(); !table.Eof() && wanted.size() < kCheckedRecords; table.Next()) {
    TField& first = table.FieldByName(fields[0]);
    std::string key = first.AsString();
    key.resize(static_cast<size_t>(first.Def().len), ' ');
    if (fields.size() > 1) key += table.FieldByName(fields[1]).AsString();
    wanted.push_back({TValue::FromString(key)});
  }
  for (const std::vector<TValue>& key : wanted)
    if (!table.SeekKey(key)) std::abort();  // an indexed live record not found
  return wanted;
}

void BuildAndSeek(TDBFNTX& table, const std::string& indexPath) {
  table.Open();
  const std::vector<std::string> fields = KeyFields(table);
  if (fields.empty()) return;
  auto& index = static_cast<TNTXIndex&>(table.Indexes().AddNamedIndex("apolice"));
  // In brackets: a field may be named like a keyword (TRUE, NULL).
  const std::string first = "[" + fields[0] + "]";
  index.SetKeyExpresion(fields.size() > 1 ? first + "+[" + fields[1] + "]" : first);
  index.SetNTXFileName(indexPath);
  // The claims check's build, its keys sorted in batches of a few entries,
  // so that small inputs reach the sorted runs and their merge.
  index.CreateIndex(true, kSortBlockBytes);
  std::vector<std::vector<TValue>> keys = SeekOwnKeys(table, fields);
  for (const char* text : {"", " ", "0", "\xff\xff\xff\xff", "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ"}) {
    (void)table.SeekKey({TValue::FromString(text)});
    (void)table.SeekKey({TValue::FromString(text)}, true);
    keys.push_back({TValue::FromString(text)});
  }
  (void)table.SeekKey({TValue::Null()});
  keys.push_back({TValue::Null()});
  CompareSearcher(table, keys);
}

}  // namespace

void NtxInput(const uint8_t* data, size_t size) {
  const std::string path = WriteFuzzFile("riscos.dbf", data, size);
  const std::string indexPath = FuzzFolder() + "apolice.ntx";
  {
    TDBFNTX table("tbRiscos");
    table.DBFFileName = path;
    table.AccessMode.SetAccessMode(16);
    table.SetDeleted = true;
    try {
      BuildAndSeek(table, indexPath);
    } catch (const Exception&) {
    }
  }
  std::remove(indexPath.c_str());
}

}  // namespace kvr::fuzz
