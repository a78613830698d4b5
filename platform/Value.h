#pragma once
// The generic value: null, text (bytes), 32- and 64-bit integer, double, date
// and Boolean, with the conversions, comparisons and the addition the checks
// and statistics rely on. A conversion that cannot be made raises
// kvr::Exception with the run-time library's text
//   "Could not convert variant of type (%s) into type (%s)"
// naming the value's type and the target (Null, Boolean, Integer, Int64,
// Double, Date, String). The field readers' own texts ("'%s' is not a valid
// integer value", "'%s' is not a valid floating point value") belong to
// StrToInt / StrToFloat in NumberText.h, not to this type.
// Numbers and dates written or read as text follow FormatSettings()
// (Locale.h); numbers inside DBF files are never read through this type.
#include <cstdint>
#include <string>
#include <variant>

#include "platform/DateTime.h"
#include "platform/NumberText.h"

namespace kvr {

enum class TVarType { Null, Boolean, Integer, Int64, Double, Date, String };

// The name of a type as the conversion message gives it.
const char* VarTypeName(TVarType type);

class TValue {
 public:
  TValue() = default;  // null
  static TValue Null() { return TValue(); }
  static TValue FromBool(bool v);
  static TValue FromInt(int32_t v);
  static TValue FromInt64(int64_t v);
  static TValue FromDouble(double v);
  static TValue FromDate(TDateTime v);
  static TValue FromString(std::string v);

  TVarType Type() const { return type_; }
  bool IsNull() const { return type_ == TVarType::Null; }
  bool IsNumeric() const;  // Integer, Int64, Double
  bool IsString() const { return type_ == TVarType::String; }

  // Raw access; valid only for the matching type.
  const std::string& StringRef() const;

  // Integer conversion: integers unchanged (Int64 range-checked); doubles and
  // dates rounded to nearest, halves to even, range-checked (NaN, infinities
  // and out-of-range values raise); strings read by the integer text rules
  // (TryStrToInt: whole numbers only); Boolean: True = -1, False = 0.
  int32_t ToInt32() const;
  int64_t ToInt64() const;
  // Double conversion: numbers and dates as they are; strings by TryStrToFloat
  // with the user's decimal separator; Boolean -1 / 0.
  double ToDouble() const;
  // Text conversion: integers in decimal digits with "-" when negative;
  // doubles by FloatToStr with the user's separator; dates by DateTimeToStr
  // (the time only when there is one); Booleans "True"/"False".
  std::string ToString() const;
  // Date conversion: numbers as serials; strings by TryStrToDate.
  TDateTime ToDate() const;
  // Boolean conversion: numbers true when not 0; strings "True"/"False"
  // (any case) or a number text.
  bool ToBool() const;

  // Ordering, a total order: null first and equal only to null; text
  // against text byte by byte unsigned (a prefix first); numbers, dates and
  // Booleans numerically (NaN after every number); a text against a number
  // is read as a double, against a date as a date, and a text that cannot be
  // read raises the conversion message. Returns <0, 0 or >0.
  int Compare(const TValue& other) const;
  // Compare(other) == 0.
  bool Equals(const TValue& other) const { return Compare(other) == 0; }

  // Sum: null if either is null; texts concatenated; a text and a number or
  // date: the text read as a double; integers added exactly (Integer widens
  // to Int64, Int64 overflow to Double); any Double gives Double; a date plus
  // a number is a date, two dates a Double. Booleans count as -1 / 0.
  friend TValue operator+(const TValue& a, const TValue& b);

 private:
  TValue(TVarType type, std::variant<std::monostate, bool, int32_t, int64_t, double, std::string> v)
      : type_(type), v_(std::move(v)) {}

  TVarType type_ = TVarType::Null;
  // Dates are held as double with type_ Date.
  std::variant<std::monostate, bool, int32_t, int64_t, double, std::string> v_;
};

}  // namespace kvr
