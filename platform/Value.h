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
//
// Storage: the type tag, a length and 32 bytes that hold the number, the
// date serial, the Boolean, or the text itself when it has at most
// kInlineText bytes (most character fields); a longer text lives in a heap
// block of exactly its length that the value owns. Texts are bytes with no
// terminator and may hold NULs.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/DateTime.h"
#include "platform/NumberText.h"

namespace kvr {

enum class TVarType { Null, Boolean, Integer, Int64, Double, Date, String };

// The name of a type as the conversion message gives it.
const char* VarTypeName(TVarType type);

class TValue {
 public:
  static constexpr size_t kInlineText = 32;

  TValue() noexcept {}  // null
  ~TValue() {
    if (OnHeap()) delete[] heap_;
  }
  TValue(const TValue& other);
  TValue(TValue&& other) noexcept { TakeFrom(other); }
  TValue& operator=(const TValue& other);
  TValue& operator=(TValue&& other) noexcept;

  static TValue Null() { return TValue(); }
  static TValue FromBool(bool v) { return Scalar(TVarType::Boolean, &TValue::bool_, v); }
  static TValue FromInt(int32_t v) { return Scalar(TVarType::Integer, &TValue::int32_, v); }
  static TValue FromInt64(int64_t v) { return Scalar(TVarType::Int64, &TValue::int64_, v); }
  static TValue FromDouble(double v) { return Scalar(TVarType::Double, &TValue::double_, v); }
  static TValue FromDate(TDateTime v) { return Scalar(TVarType::Date, &TValue::double_, v); }
  // A copy of the bytes. (The type is set last: a failed allocation leaves
  // a null that owns nothing.)
  // Inline in full: the character fields' variant reader builds one per read.
  [[gnu::always_inline]] static TValue FromString(std::string_view text) {
    TValue value;
    if (text.size() > kInlineText) value.heap_ = HeapCopy(text);
    else CopyShort(value.inline_, text.data(), text.size());
    value.size_ = text.size();
    value.type_ = TVarType::String;
    return value;
  }

  // A text of n <= Room bytes at text, where Room (16 or 32) bytes may be
  // read: copied in whole moves of the room (the bytes past n are not the
  // value's). For readers that know their text lies inside a larger record.
  template <size_t Room>
  [[gnu::always_inline]] static TValue FromStringInRoom(const char* text, size_t n) {
    static_assert(Room == 16 || Room == kInlineText);
    char bytes[Room];  // read first: the value's fields are then stored once
    std::memcpy(bytes, text, Room);
    TValue value(n);
    std::memcpy(value.inline_, bytes, Room);
    return value;
  }

  TVarType Type() const { return type_; }
  bool IsNull() const { return type_ == TVarType::Null; }
  bool IsNumeric() const;  // Integer, Int64, Double
  bool IsString() const { return type_ == TVarType::String; }

  // A text's bytes, valid while the value lives unchanged; empty for a
  // value of any other type.
  std::string_view StringRef() const {
    if (!IsString()) return {};
    return {OnHeap() ? heap_ : inline_, size_};
  }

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
  template <typename T>
  static TValue Scalar(TVarType type, T TValue::*member, T v) {
    TValue value;
    value.type_ = type;
    value.*member = v;
    return value;
  }
  // A text of n <= kInlineText bytes, not yet copied in.
  explicit TValue(size_t n) noexcept : type_(TVarType::String), size_(n) {}
  static char* HeapCopy(std::string_view text);
  // Copies n <= kInlineText bytes in two fixed-size moves that overlap as
  // needed (cheaper than a library call for the short texts of most fields).
  static void CopyShort(char* to, const char* from, size_t n) {
    const auto two = [&](auto width) {
      std::memcpy(to, from, width);
      std::memcpy(to + n - width, from + n - width, width);
    };
    if (n >= 16) two(std::integral_constant<size_t, 16>());
    else if (n >= 8) two(std::integral_constant<size_t, 8>());
    else if (n >= 4) two(std::integral_constant<size_t, 4>());
    else if (n > 0) to[0] = from[0], to[n / 2] = from[n / 2], to[n - 1] = from[n - 1];
  }
  // Only a text has a length (size_ is 0 in every other value), so the
  // length alone tells a heap block: one test in the destructor every read
  // value runs.
  bool OnHeap() const { return size_ > kInlineText; }
  // Moves other's contents here (this holds nothing) and leaves other null.
  void TakeFrom(TValue& other) noexcept {
    type_ = other.type_;
    size_ = other.size_;
    std::memcpy(inline_, other.inline_, sizeof inline_);  // the heap pointer too
    other.type_ = TVarType::Null;
    other.size_ = 0;
  }

  TVarType type_ = TVarType::Null;
  size_t size_ = 0;  // a text's length, 0 for every other type
  union {            // by type_; dates are held in double_
    bool bool_;
    int32_t int32_;
    int64_t int64_;
    double double_;
    char* heap_;  // a text longer than kInlineText
    char inline_[kInlineText];
  };
};

}  // namespace kvr
