/*
 * Turns a record image into a fixed-width key, unless the record fails the condition.
 */
#include "table/ntx/RecordKeys.h"

#include <algorithm>
#include <cstring>

namespace kvr {

TRecordKeys::TRecordKeys(TSmartDBF& table, const std::string& keyExpression,
                         const std::string& forExpression, int keySize)
    : key_(table), for_(table), keySize_(size_t(keySize)) {
  key_.IndexMode = for_.IndexMode = true;
  key_.ParseExpression(keyExpression);
  for_.ParseExpression(forExpression);
}

bool TRecordKeys::Evaluate(const uint8_t* image, uint8_t* key) {
  key_.SetRecordImage(image);
  // Evaluated before the condition, so a key error is raised even for a record the condition would
  // leave out.
  const std::string text = key_.EvaluateKey();
  if (for_.HasExpression()) {
    for_.SetRecordImage(image);
    const TValue wanted = for_.Execute();
    if (wanted.IsNull() || !wanted.ToBool()) return false;
  }
  // Keys of varying length are blank-padded or cut.
  const size_t n = std::min(text.size(), keySize_);
  // With key size 5, "AB" gains three blanks and "ABCDEFG" is cut to "ABCDE".
  std::memcpy(key, text.data(), n);
  std::memset(key + n, ' ', keySize_ - n);
  return true;
}

}  // namespace kvr
