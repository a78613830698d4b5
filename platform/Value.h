#pragma once
// The generic value: null, text (bytes), 32- and 64-bit integer, double, date
// and Boolean, with the conversions, comparisons and the addition the checks
// and statistics rely on. Failed conversions raise kvr::Exception with the
// run-time library's texts:
//   "Could not convert variant of type (%s) into type (%s)"
//      type names: Null, Boolean, Integer, Int64, Double, Date, String
//   "'%s' is not a valid integer value"
//   "'%s' is not a valid floating point value"
// Numbers written or read as text follow FormatSettings() (Locale.h); numbers
// inside DBF files are never read through this type's text conversions.
#include <cstdint>
#include <string>
#include <variant>

#include "platform/DateTime.h"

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

  TVarType Type() const;
  bool IsNull() const { return Type() == TVarType::Null; }
  bool IsNumeric() const;  // Integer, Int64, Double
  bool IsString() const { return Type() == TVarType::String; }

  // Raw access; valid only for the matching type.
  const std::string& StringRef() const;

  // Conversions (raise the texts above).
  // Integer conversion: integers unchanged (Int64 range-checked); doubles and
  // dates rounded to nearest, halves to even, range-checked (NaN, infinities
  // and out-of-range values raise the conversion message); strings parsed
  // by the 32-bit integer rules (leading blanks, sign, decimal or $/x/0x
  // hex digits, nothing after) else "'%s' is not a valid integer value";
  // Boolean: True = -1, False = 0; Null raises.
  int32_t ToInt32() const;
  int64_t ToInt64() const;
  // Double conversion: numbers and dates as they are; strings by the user's
  // decimal separator (leading and trailing blanks allowed, else
  // "'%s' is not a valid floating point value"); Null raises.
  double ToDouble() const;
  // Text conversion: integers in decimal digits with "-" when negative;
  // doubles in the shortest form of up to 15 significant digits with the
  // user's decimal separator (FloatToStr); dates in the user's short date
  // format (with the long time when a time part is present); Booleans
  // "True"/"False"; Null raises.
  std::string ToString() const;
  TDateTime ToDate() const;  // strings read in the short date format
  bool ToBool() const;

  // Equality as the checks use it: a null equals only null; text against
  // text byte by byte; number against number numerically; a text against a
  // number or date is read as a number (or date) with the user's settings,
  // a text that cannot be read raises the conversion message.
  bool Equals(const TValue& other) const;
  // Ordering: text against text byte by byte unsigned (shorter prefix first);
  // numbers numerically; text against number/date as above. Null sorts before
  // everything and equals only null.
  int Compare(const TValue& other) const;

  // Sum: null if either is null; texts concatenated; numbers added (Int32
  // overflow widens to Int64, any Double gives Double); date + number a date;
  // a text and a number: the text read as a number.
  friend TValue operator+(const TValue& a, const TValue& b);

 private:
  // Representation is the implementation's; only the rules above count.
  TVarType type_ = TVarType::Null;
  std::variant<std::monostate, bool, int32_t, int64_t, double, std::string> v_;
};

// Shortest decimal form of up to 15 significant digits, trailing zeros
// dropped, with the given decimal separator: fixed notation when the value
// has at most 15 digits before the separator and |v| >= 0.00001 (or is 0),
// else exponent notation such as 1E20 or 1.5E-7 (FloatToStr's general form).
std::string FloatToStr(double value, char decimalSeparator);
std::string FloatToStr(double value);  // with the user's separator

// The 32/64-bit integer text rules shared by the field readers, the value
// conversions and the date check: optional leading blanks (code 32), optional
// sign, decimal digits or $ / x / X / 0x followed by hex digits, nothing else.
bool TryStrToInt(std::string_view text, int32_t& result);
bool TryStrToInt64(std::string_view text, int64_t& result);
// Decimal-point number text: blanks around, optional sign, digits, optional
// "." digits, optional exponent. "." alone is 0; a sign alone fails.
bool TryStrToFloat(std::string_view text, char decimalSeparator, double& result);

}  // namespace kvr
