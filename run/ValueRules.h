#pragma once
// The value rules the checks and the company comparison read fields by. A
// character field's value is its stored text (trailing blanks kept); any
// other field's value is its number, date or Boolean, or none.
#include <string>
#include <string_view>

#include "table/dbf/DBFDataSet.h"

namespace kvr {

inline bool IsCharacterField(const TField& field) { return field.DataType() == ftString; }

// The text of the value: the stored text of a character field; for any other
// field its value converted to text (a field without value raises the
// conversion error).
std::string TextOfValue(const TField& field);
// The same text without a copy where the record holds it: a character
// field's view of the current record (valid until the cursor moves); any
// other field's text is made in scratch, which the view then shows.
std::string_view TextOfValue(const TField& field, std::string& scratch);
// The same of the record image `image` (null: no record) instead of the
// current record; the view is valid while the image is.
std::string_view TextOfValueIn(const TField& field, const uint8_t* image, std::string& scratch);

// The value compared with a text: a character field byte for byte, case and
// trailing blanks significant; any other field against the text read as a
// number or date (a text that cannot be read raises the conversion error; a
// field without value differs from every text).
bool ValueEqualsText(const TField& field, std::string_view text);
// The same of the record image `image` (null: no record).
bool ValueEqualsTextIn(const TField& field, const uint8_t* image, std::string_view text);

}  // namespace kvr
