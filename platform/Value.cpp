#include "platform/Value.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/AsciiCase.h"
#include "platform/Exception.h"
#include "platform/Locale.h"

namespace kvr {

namespace {

[[noreturn]] void CastError(TVarType from, TVarType to) {
  throw Exception(std::string("Could not convert variant of type (") + VarTypeName(from) +
                      ") into type (" + VarTypeName(to) + ")",
                  TErrorContext::OfCause(TErrorCause::Unconvertible));
}

bool IsIntegral(TVarType t) {
  return t == TVarType::Boolean || t == TVarType::Integer || t == TVarType::Int64;
}

// A double rounded to the nearest integer, halves to even, when the result
// lies in Int's range; otherwise (NaN and the infinities included) the
// conversion message.
template <typename Int>
Int RoundChecked(double value, TVarType from, TVarType to) {
  // nearbyint follows the current rounding mode, by default to nearest with halves to even: 2.5
  // gives 2, 3.5 gives 4.
  const double rounded = std::nearbyint(value);
  const double lowest = static_cast<double>(std::numeric_limits<Int>::min());  // -2^(n-1), exact
  // The upper bound is -lowest, exclusive, because the largest int64_t has no exact double and
  // would round up to 2^63, which the cast cannot hold. For int32_t, 2147483647.5 rounds to
  // 2147483648 and is refused. The negated test also catches NaN, for which both comparisons are
  // false.
  if (!(rounded >= lowest && rounded < -lowest)) CastError(from, to);
  return static_cast<Int>(rounded);
}

// Three-way comparison of two numbers; NaN equals NaN and sorts last.
int CompareNumbers(long double a, long double b) {
  const bool nanA = std::isnan(a), nanB = std::isnan(b);
  // Without this test a NaN would come out equal to every number, since both < and > are false for
  // it.
  if (nanA || nanB) return static_cast<int>(nanA) - static_cast<int>(nanB);
  return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

const char* VarTypeName(TVarType type) {
  switch (type) {
    case TVarType::Null: return "Null";
    case TVarType::Boolean: return "Boolean";
    case TVarType::Integer: return "Integer";
    case TVarType::Int64: return "Int64";
    case TVarType::Double: return "Double";
    case TVarType::Date: return "Date";
    case TVarType::String: return "String";
  }
  return "Unknown";
}

char* TValue::HeapCopy(std::string_view text) {
  char* copy = new char[text.size()];
  std::memcpy(copy, text.data(), text.size());
  return copy;
}

TValue::TValue(const TValue& other) {
  type_ = other.type_;
  size_ = other.size_;
  // If the allocation throws, the destructor does not run for this unfinished object, so the
  // length already set frees nothing.
  if (other.OnHeap()) heap_ = HeapCopy(other.StringRef());
  else std::memcpy(inline_, other.inline_, sizeof inline_);
}

TValue& TValue::operator=(const TValue& other) {
  // The copy is made before anything here changes, so a failed allocation leaves the old value
  // intact.
  if (this != &other) *this = TValue(other);
  return *this;
}

TValue& TValue::operator=(TValue&& other) noexcept {
  if (this != &other) {
    // The own block must go before TakeFrom overwrites its pointer; the test above keeps a
    // self-move from freeing the text it should keep.
    if (OnHeap()) delete[] heap_;
    TakeFrom(other);
  }
  return *this;
}

bool TValue::IsNumeric() const {
  return type_ == TVarType::Integer || type_ == TVarType::Int64 || type_ == TVarType::Double;
}

int64_t TValue::ToInt64() const {
  int64_t result;
  switch (type_) {
    case TVarType::Boolean: return bool_ ? -1 : 0;
    case TVarType::Integer: return int32_;
    case TVarType::Int64: return int64_;
    case TVarType::Double:
    case TVarType::Date: return RoundChecked<int64_t>(double_, type_, TVarType::Int64);
    case TVarType::String:
      if (TryStrToInt64(StringRef(), result)) return result;
      break;
    case TVarType::Null: break;
  }
  CastError(type_, TVarType::Int64);
}

int32_t TValue::ToInt32() const {
  int32_t result;
  switch (type_) {
    case TVarType::Double:
    case TVarType::Date: return RoundChecked<int32_t>(double_, type_, TVarType::Integer);
    case TVarType::String:
      if (TryStrToInt(StringRef(), result)) return result;
      break;
    case TVarType::Null: break;
    // Boolean, Integer and Int64, for which ToInt64 cannot raise. An Int64 of 3000000000 fails the
    // range test and leaves the switch for the error below, which names Integer as the target.
    default: {
      const int64_t wide = ToInt64();
      if (wide >= std::numeric_limits<int32_t>::min() && wide <= std::numeric_limits<int32_t>::max())
        return static_cast<int32_t>(wide);
    }
  }
  CastError(type_, TVarType::Integer);
}

double TValue::ToDouble() const {
  double result;
  switch (type_) {
    case TVarType::Double:
    case TVarType::Date: return double_;
    case TVarType::String:
      if (TryStrToFloat(StringRef(), FormatSettings().DecimalSeparator, result)) return result;
      break;
    case TVarType::Null: break;
    // An Int64 beyond 2^53 can lose its last digits here: 9007199254740993 becomes
    // 9007199254740992.
    default: return static_cast<double>(ToInt64());
  }
  CastError(type_, TVarType::Double);
}

std::string TValue::ToString() const {
  switch (type_) {
    // CastError does not return, so this case cannot run on into the next.
    case TVarType::Null: CastError(type_, TVarType::String);
    case TVarType::Boolean: return bool_ ? "True" : "False";
    case TVarType::Double: return FloatToStr(double_);
    case TVarType::Date: return DateTimeToStr(double_);
    case TVarType::String: return std::string(StringRef());
    default: return std::to_string(ToInt64());
  }
}

TDateTime TValue::ToDate() const {
  TDateTime result;
  switch (type_) {
    case TVarType::String:
      if (TryStrToDate(StringRef(), result)) return result;
      break;
    case TVarType::Integer:
    case TVarType::Int64:
    case TVarType::Double:
    case TVarType::Date: return ToDouble();
    default: break;
  }
  CastError(type_, TVarType::Date);
}

bool TValue::ToBool() const {
  switch (type_) {
    case TVarType::Null: break;
    case TVarType::Boolean: return bool_;
    case TVarType::String: {
      if (EqualsIgnoringAsciiCase(StringRef(), "TRUE")) return true;
      if (EqualsIgnoringAsciiCase(StringRef(), "FALSE")) return false;
      double number;
      if (TryStrToFloat(StringRef(), FormatSettings().DecimalSeparator, number)) return number != 0;
      break;
    }
    default: return ToDouble() != 0;
  }
  CastError(type_, TVarType::Boolean);
}

int TValue::Compare(const TValue& other) const {
  // Null counts 0 and anything else 1: null against 5 gives 0 - 1 = -1, two nulls give 0.
  if (IsNull() || other.IsNull()) return static_cast<int>(!IsNull()) - static_cast<int>(!other.IsNull());
  if (IsString() && other.IsString()) return CompareBytes(StringRef(), other.StringRef());
  if (IsString() || other.IsString()) {
    // The text is read in the kind of the other side, then compared as numbers.
    const TValue& text = IsString() ? *this : other;
    const TValue& number = IsString() ? other : *this;
    const double read = number.type_ == TVarType::Date ? text.ToDate() : text.ToDouble();
    const int c = CompareNumbers(read, number.ToDouble());
    // c compares the text with the number, so it is turned round when the text is the other side:
    // 9 against "10" gives c = 1 and returns -1.
    return IsString() ? c : -c;
  }
  // Compared as integers, because as doubles 9007199254740992 and 9007199254740993 would be equal.
  if (IsIntegral(type_) && IsIntegral(other.type_)) {
    const int64_t a = ToInt64(), b = other.ToInt64();
    return a < b ? -1 : (a > b ? 1 : 0);
  }
  const auto exact = [](const TValue& v) -> long double {
    return IsIntegral(v.type_) ? static_cast<long double>(v.ToInt64()) : v.double_;
  };
  return CompareNumbers(exact(*this), exact(other));
}

TValue operator+(const TValue& a, const TValue& b) {
  // Tested before any text is read, so null plus an unreadable text is null and raises nothing.
  if (a.IsNull() || b.IsNull()) return TValue();
  if (a.IsString() && b.IsString())
    return TValue::FromString(std::string(a.StringRef()).append(b.StringRef()));
  // Two texts were joined above ("1" and "2" give "12"). Here the text becomes a Double and the
  // sum is taken again, so "1" plus the Integer 2 is the Double 3, and a text plus a date is a
  // date.
  if (a.IsString()) return TValue::FromDouble(a.ToDouble()) + b;
  if (b.IsString()) return a + TValue::FromDouble(b.ToDouble());
  const bool dateA = a.Type() == TVarType::Date, dateB = b.Type() == TVarType::Date;
  if (dateA != dateB) return TValue::FromDate(a.ToDouble() + b.ToDouble());
  if (!IsIntegral(a.Type()) || !IsIntegral(b.Type()))
    return TValue::FromDouble(a.ToDouble() + b.ToDouble());
  int64_t sum;
  if (__builtin_add_overflow(a.ToInt64(), b.ToInt64(), &sum))
    return TValue::FromDouble(a.ToDouble() + b.ToDouble());
  // A sum keeps to Integer only when neither side is Int64 and it fits: 2147483647 + 1 gives the
  // Int64 2147483648, while an Int64 1 + 1 stays Int64.
  const bool narrow = a.Type() != TVarType::Int64 && b.Type() != TVarType::Int64;
  if (narrow && sum >= std::numeric_limits<int32_t>::min() && sum <= std::numeric_limits<int32_t>::max())
    return TValue::FromInt(static_cast<int32_t>(sum));
  return TValue::FromInt64(sum);
}

}  // namespace kvr
