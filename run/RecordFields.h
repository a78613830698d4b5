#pragma once
// Every field of one record of a data file a run read, as the table engine
// reads it, for the window that shows a finding's record. The file is
// opened read-only and shared (so a run or another program is never
// refused meanwhile) for the one record and closed at once.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "run/RunReport.h"

namespace kvr {

struct TRecordFields {
  std::vector<std::pair<std::string, std::string>> fields;  // name, value as text
  // Why the fields may not be the record the run read (the file changed
  // since: another file under its name, or its size, record count or
  // header date moved; or it could not be read); empty when they are.
  // Windows-1252.
  std::string note;
};

// Record recNo (1-based, deleted records counted) of the pass's data file.
TRecordFields ReadRecordFields(const TPassReport& pass, uint32_t recNo);

}  // namespace kvr
