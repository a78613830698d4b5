/*
 * Reads field values as text or compares them with text, character fields directly and other kinds
 * through a variant.
 */
#include "run/ValueRules.h"

namespace kvr {

std::string TextOfValue(const TField& field) {
  if (IsCharacterField(field)) return field.AsString();
  return field.AsVariant().ToString();
}

std::string_view TextOfValue(const TField& field, std::string& scratch) {
  if (IsCharacterField(field)) return field.TextView();
  // The returned view points into scratch, so reusing scratch for another field invalidates it.
  scratch = field.AsVariant().ToString();
  return scratch;
}

bool ValueEqualsText(const TField& field, std::string_view text) {
  if (IsCharacterField(field)) return field.TextView() == text;
  return field.AsVariant().Equals(TValue::FromString(std::string(text)));
}

}  // namespace kvr
