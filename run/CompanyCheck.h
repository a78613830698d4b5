#pragma once
// Whether a record's cod_seg is the company's code (the field's value equal
// to the code as text). The answer depends on the field's bytes alone, and
// they are the same in record after record, so the bytes last found to
// match (up to a word of them) are kept and a record that repeats them
// matches without its value being read. A mismatch keeps nothing.
#include <cstdint>
#include <string>

#include "run/FieldBytesKey.h"
#include "run/ValueRules.h"
#include "table/dbf/DBFDataSet.h"

namespace kvr {

class TCompanyCheck {
 public:
  // code must outlive the check.
  explicit TCompanyCheck(const std::string& code) : code_(code) {}

  // field's value in the current record equals the code.
  bool Matches(const TField& field) {
    const TFieldBytes bytes = field.Bytes();
    const bool keyed = bytes.HasRecord() && bytes.Width() <= kWordBytes;
    const uint64_t key = keyed ? WordOf(bytes.Current()) : 0;
    if (keyed && matched_ && key == matchedKey_) return true;
    if (!ValueEqualsText(field, code_)) return false;
    matched_ = keyed, matchedKey_ = key;
    return true;
  }

 private:
  const std::string& code_;
  bool matched_ = false;
  uint64_t matchedKey_ = 0;
};

}  // namespace kvr
