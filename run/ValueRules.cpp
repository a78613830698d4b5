/*
 * Reads a field as text or compares it with a text, from the current record or a given image;
 * character fields use their stored bytes directly, while the others go through a variant.
 */
#include "run/ValueRules.h"

namespace kvr {

std::string TextOfValue(const TField& field) {
  if (IsCharacterField(field)) return field.AsString();
  return field.AsVariant().ToString();
}

std::string_view TextOfValue(const TField& field, std::string& scratch) {
  if (IsCharacterField(field)) return field.TextView();
  scratch = field.AsVariant().ToString();
  return scratch;
}

std::string_view TextOfValueIn(const TField& field, const uint8_t* image, std::string& scratch) {
  // A null image reads as empty text here, so in ValueEqualsTextIn a character field without
  // record equals an empty text.
  if (IsCharacterField(field)) return image ? field.CharText(image) : std::string_view();
  scratch = field.AsVariantOf(image).ToString();
  return scratch;
}

bool ValueEqualsText(const TField& field, std::string_view text) {
  if (IsCharacterField(field)) return field.TextView() == text;
  return field.AsVariant().Equals(TValue::FromString(std::string(text)));
}

bool ValueEqualsTextIn(const TField& field, const uint8_t* image, std::string_view text) {
  if (IsCharacterField(field)) return (image ? field.CharText(image) : std::string_view()) == text;
  return field.AsVariantOf(image).Equals(TValue::FromString(std::string(text)));
}

}  // namespace kvr
