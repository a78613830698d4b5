#pragma once
// Opens a DBF file with a table object the way every table of the run is
// opened (read-only, exclusive, 4096-byte buffer) and closes it again when
// the scope ends, on the error path too, so the next run opens every file
// afresh and reads it from its first record.
#include <string>

#include "table/dbf/DBFDataSet.h"

namespace kvr {

class TOpenTable {
 public:
  // hideDeleted: the cursor skips records marked deleted.
  TOpenTable(TSmartDBF& table, const std::string& path, bool hideDeleted) : table_(table) {
    table.DBFFileName = path;
    table.AccessMode.SetAccessMode(16);  // OpenRead + ShareExclusive
    table.SetDeleted = hideDeleted;
    table.BufferSize = 4096;
    table.Open();
  }
  ~TOpenTable() { table_.Close(); }
  TOpenTable(const TOpenTable&) = delete;
  TOpenTable& operator=(const TOpenTable&) = delete;

 private:
  TSmartDBF& table_;
};

}  // namespace kvr
