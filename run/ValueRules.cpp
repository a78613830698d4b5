#include "run/ValueRules.h"

namespace kvr {

std::string TextOfValue(const TField& field) {
  if (IsCharacterField(field)) return field.AsString();
  return field.AsVariant().ToString();
}

bool ValueEqualsText(const TField& field, std::string_view text) {
  if (IsCharacterField(field)) return field.AsString() == text;
  return field.AsVariant().Equals(TValue::FromString(std::string(text)));
}

}  // namespace kvr
