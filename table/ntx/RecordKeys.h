#pragma once
// TRecordKeys: the entry of a record image in an index build: the key
// expression's text, blank-padded or cut to the key size, and whether the
// FOR condition takes the record (a null condition does not). Holds its own
// compiled copies of the two expressions, so that each worker thread of a
// build evaluates records with one of its own while the table stays as it
// is (TDBFExprParser::SetRecordImage).
#include <cstdint>
#include <string>

#include "table/expr/ExprParser.h"

namespace kvr {

class TRecordKeys {
 public:
  // Both texts compile on table (the index has parsed them already); ""
  // for no FOR condition. Made on the table's thread.
  TRecordKeys(TSmartDBF& table, const std::string& keyExpression, const std::string& forExpression,
              int keySize);

  // False when the FOR condition leaves the record out (key untouched);
  // else key (key size bytes) holds its key. Raises the evaluator's errors.
  bool Evaluate(const uint8_t* image, uint8_t* key);

 private:
  TDBFExprParser key_, for_;
  const size_t keySize_;
};

}  // namespace kvr
