#pragma once
// Where the run was reading when an error arose: the table's file, the
// record current in it, the field being read. Each helper runs a body and,
// when it raises kvr::Exception, adds what it knows to the error's context
// (parts already known stay) and raises it again; the message is never
// touched. Nothing is done while nothing is raised, so the helpers may wrap
// the reads of every record.
#include <cstdint>
#include <string>

#include "platform/Exception.h"
#include "table/dbf/DBFDataSet.h"

namespace kvr {

// Errors of body() arose in the file at path.
template <typename Body>
decltype(auto) ReadingFile(const std::string& path, Body&& body) {
  try {
    return body();
  } catch (Exception& e) {
    e.Context().SetFile(path);
    throw;
  }
}

// The error arose in the file at path, on the record numbered record (none
// when 0). An error that already names another file (the index a look-up
// reads) keeps it and gets no record: the number is one of path's records.
inline void NoteRecord(Exception& e, const std::string& path, uint32_t record) {
  e.Context().SetFile(path);
  if (e.Context().file == path) e.Context().SetRecord(record);
}

// Errors of body() arose in the table's file, on the record current in it
// (none when there is no current record).
template <typename Body>
decltype(auto) ReadingRecords(const TSmartDBF& table, Body&& body) {
  try {
    return body();
  } catch (Exception& e) {
    NoteRecord(e, table.DBFFileName, table.RecNo());
    throw;
  }
}

// Errors of body() arose on the field, reading or converting its value.
template <typename Body>
decltype(auto) ReadingField(const TField& field, Body&& body) {
  try {
    return body();
  } catch (Exception& e) {
    e.Context().SetField(field.FieldName());
    throw;
  }
}

}  // namespace kvr
