// The field readers: the value rules per kind, applied to the field's bytes
// in a record image. Numbers in the file are plain text: integers by the
// 32/64-bit rules (leading blanks, sign, decimal or $/x/0x hex digits,
// nothing after), floats with "." whatever the user's separator, dates as
// eight digits YYYYMMDD, logicals as 'T' / 'F'.
#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

#include "platform/Exception.h"
#include "table/DBFDataSet.h"
#include "table/DBFFieldWindow.h"
#include "table/FieldWords.h"

namespace kvr {

namespace {

std::string_view BytesOf(const uint8_t* image, const TFieldLayout& field) {
  return {reinterpret_cast<const char*>(image) + field.offset, field.width};
}

using words::HalfWord;
using words::kBlanks;
using words::Word;

// The number of bytes before the first NUL (all of them when there is none).
// Words are tested from the start, the last one overlapping the one before
// it: the first NUL in a word is the field's first, since every byte before
// the word has been tested. Fields under eight bytes are tested in two
// overlapping halves of four, under four byte by byte.
[[gnu::always_inline]] inline size_t LengthBeforeNul(std::string_view bytes) {
  const char* p = bytes.data();
  const size_t n = bytes.size();
  if (n >= 8) {
    for (size_t i = 0;; i += 8) {
      const size_t at = std::min(i, n - 8);
      if (const uint64_t zero = words::FirstZeroByte(Word(p + at)))
        return at + static_cast<size_t>(std::countr_zero(zero)) / 8;
      if (at == n - 8) return n;
    }
  }
  if (n >= 4) {
    // The halves in one word: the first four bytes below the last four.
    const uint64_t halves = HalfWord(p) | uint64_t{HalfWord(p + n - 4)} << 32;
    const uint64_t zero = words::FirstZeroByte(halves);
    if (!zero) return n;
    const size_t at = static_cast<size_t>(std::countr_zero(zero)) / 8;
    return at < 4 ? at : n - 8 + at;
  }
  size_t i = 0;
  while (i < n && p[i] != '\0') ++i;
  return i;
}

// Whether a text of Low..High bytes holds a NUL, its words loaded once
// each (overlapping at the end); the width classes are those of the
// character fields' readers.
template <size_t Low, size_t High>
[[gnu::always_inline]] inline bool HasNul(std::string_view bytes) {
  const char* p = bytes.data();
  const size_t n = bytes.size();
  if constexpr (High <= 3) {
    return LengthBeforeNul(bytes) < n;
  } else if constexpr (High <= 7) {
    static_assert(Low >= 4);
    return words::FirstZeroByte(HalfWord(p) | uint64_t{HalfWord(p + n - 4)} << 32) != 0;
  } else if constexpr (High <= 16) {
    static_assert(Low >= 8);
    return (words::FirstZeroByte(Word(p)) | words::FirstZeroByte(Word(p + n - 8))) != 0;
  } else {
    static_assert(Low >= 16 && High <= 32);
    return (words::FirstZeroByte(Word(p)) | words::FirstZeroByte(Word(p + 8)) |
            words::FirstZeroByte(Word(p + n - 16)) | words::FirstZeroByte(Word(p + n - 8))) != 0;
  }
}

bool AllBlanks(std::string_view bytes) {
  size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8)
    if (Word(bytes.data() + i) != kBlanks) return false;
  for (; i < bytes.size(); ++i)
    if (bytes[i] != ' ') return false;
  return true;
}

// A character field's text: its bytes up to the first NUL (trailing blanks
// kept unless trim).
[[gnu::always_inline]] inline std::string_view CharBytes(const uint8_t* image,
                                                         const TFieldLayout& field, bool trim) {
  std::string_view text = BytesOf(image, field);
  text = text.substr(0, LengthBeforeNul(text));
  if (trim) text = text.substr(0, text.find_last_not_of(' ') + 1);
  return text;
}

std::string_view TrimBlanks(std::string_view text) {
  size_t first = 0, end = text.size();
  while (first < end && text[first] == ' ') ++first;
  while (end > first && text[end - 1] == ' ') --end;
  return text.substr(first, end - first);
}

// Powers of ten that doubles hold exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Reads [-]digits[.digits] of at most 15 digits: the digits and the power of
// ten are both exact doubles, so the one division rounds correctly (the
// result from_chars would give). False for any other text.
bool ShortDecimal(std::string_view text, double& value) {
  const bool negative = !text.empty() && text[0] == '-';
  uint64_t mantissa = 0;
  int digits = 0, fraction = 0;
  bool point = false;
  for (size_t i = negative ? 1 : 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9' && digits < 15) {
      mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
      ++digits;
      fraction += point;
    } else {
      return false;
    }
  }
  if (digits == 0) return false;
  value = static_cast<double>(mantissa) / kExactPowersOfTen[fraction];
  if (negative) value = -value;
  return true;
}

// A number that is not in the window's layout: the usual form read
// directly, every other form by the full rule.
bool TextFloatValue(std::string_view bytes, double& value) {
  const std::string_view text = TrimBlanks(bytes);
  if (text.empty()) return false;  // all blanks: no value
  return ShortDecimal(text, value) || TryStrToFloat(bytes, '.', value);
}

// The field's window (its last sixteen bytes, after blanks when it is
// shorter) as the layout fetches it.
[[gnu::always_inline]] inline __m128i Window(const TFieldLayout& field, const uint8_t* image) {
  const char* start = reinterpret_cast<const char*>(image) + field.offset;
  const char* end = start + field.width;
  const __m128i blanks = _mm_set1_epi8(' ');
  if (field.source == TWindowSource::kBackward) {
    const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(field.keep));
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
    return _mm_or_si128(_mm_and_si128(bytes, keep), _mm_andnot_si128(keep, blanks));
  }
  const uint64_t highFill = kBlanks & ~field.keep[1];
  switch (field.source) {
    case TWindowSource::kWordBackward:
      return _mm_set_epi64x(static_cast<int64_t>((Word(end - 8) & field.keep[1]) | highFill),
                            static_cast<int64_t>(kBlanks));
    case TWindowSource::kWordForward:
      return _mm_set_epi64x(static_cast<int64_t>(Word(start) << field.forwardShift | highFill),
                            static_cast<int64_t>(kBlanks));
    default: {
      char window[16];
      std::memset(window, ' ', sizeof window);
      std::memcpy(window + sizeof window - field.width, start, field.width);
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(window));
    }
  }
}

// A number in the usual layout of a field of Fraction decimals
// (DBFFieldWindow.h); false for any other text. The bytes before the window
// must be blanks.
template <size_t Fraction>
[[gnu::always_inline]] inline bool WindowNumber(const TFieldLayout& field, const uint8_t* image,
                                                window::TWindowNumber& number) {
  if (field.width > 16 &&
      !AllBlanks({reinterpret_cast<const char*>(image) + field.offset, field.width - 16}))
    return false;
  return window::ReadNumberWindow<Fraction>(Window(field, image), field.width <= 8, number);
}

// The same as the layout's reader of numbers (TFieldLayout::numberOf).
template <size_t Fraction>
bool WindowNumberOf(const TFieldLayout& field, const uint8_t* image, window::TWindowNumber& number) {
  return WindowNumber<Fraction>(field, image, number);
}

bool NoWindowNumber(const TFieldLayout&, const uint8_t*, window::TWindowNumber&) { return false; }

template <size_t Fraction>
double WindowReal(const window::TWindowNumber& number) {
  const double value = static_cast<double>(number.mantissa) / kExactPowersOfTen[Fraction];
  return number.negative ? -value : value;
}

int64_t WindowInteger(const window::TWindowNumber& number) {
  const auto magnitude = static_cast<int64_t>(number.mantissa);
  return number.negative ? -magnitude : magnitude;
}

// The usual form of a number in a DBF file (blanks, an optional '-', up to
// 15 digits with at most one '.') is read directly, the fixed layout of the
// field's decimals first (by the layout's window reader); every other form
// (a '+', an exponent, more digits, a malformed text) is left to the full
// rule.
bool FloatValue(const TFieldLayout& field, const uint8_t* image, double& value) {
  window::TWindowNumber number;
  if (field.numberOf(field, image, number)) {
    value = static_cast<double>(number.mantissa) / kExactPowersOfTen[field.def->dec];
    if (number.negative) value = -value;
    return true;
  }
  return TextFloatValue(BytesOf(image, field), value);
}

// Reads the usual form of an integer in a DBF file, leading blanks, an
// optional '-' and at most 18 decimal digits, directly and exactly; false for
// every other text (a '+', hexadecimal digits, trailing blanks, nothing),
// which is left to the full rule.
bool ShortInteger(std::string_view bytes, int64_t& value) {
  size_t i = 0;
  while (i < bytes.size() && bytes[i] == ' ') ++i;
  const bool negative = i < bytes.size() && bytes[i] == '-';
  i += negative;
  if (i == bytes.size() || bytes.size() - i > 18) return false;
  int64_t magnitude = 0;
  for (; i < bytes.size(); ++i) {
    const unsigned digit = static_cast<unsigned char>(bytes[i]) - unsigned{'0'};
    if (digit > 9) return false;
    magnitude = magnitude * 10 + digit;
  }
  value = negative ? -magnitude : magnitude;
  return true;
}

// An integer by the 32- or 64-bit text rules (Int) that is not in the
// window's layout: the usual form read directly and range-checked as the
// full rule does; every other form by the full rule (tryFull).
template <typename Int>
bool TextIntegerValue(std::string_view bytes, bool (*tryFull)(std::string_view, Int&),
                      int64_t& value) {
  if (ShortInteger(bytes, value))
    return value >= std::numeric_limits<Int>::min() && value <= std::numeric_limits<Int>::max();
  Int full;
  if (!tryFull(bytes, full)) return false;
  value = full;
  return true;
}

// An integer by the 32- or 64-bit text rules (Int): the usual layout read
// by the layout's window reader (at most 15 digits, always in range), every
// other form as above.
template <typename Int>
bool IntegerValue(const TFieldLayout& field, const uint8_t* image,
                  bool (*tryFull)(std::string_view, Int&), int64_t& value) {
  window::TWindowNumber number;
  if (field.numberOf(field, image, number)) {
    value = WindowInteger(number);
    return true;
  }
  return TextIntegerValue(BytesOf(image, field), tryFull, value);
}

// Each byte counts as its code minus '0', digit or not; the components must
// then form a Gregorian date. Eight digits, the usual case, are read as one
// word: each pair of digits summed into its first byte.
[[gnu::always_inline]] inline bool DateValue(std::string_view bytes, TDateTime& value) {
  const uint64_t w = Word(bytes.data());
  if (words::NonDigitBytes(w) == 0) {
    const uint64_t pairs = (w - words::kZeroDigits) * 10 + ((w - words::kZeroDigits) >> 8);
    const auto pair = [&](int at) { return static_cast<int>(pairs >> (8 * at) & 0xFF); };
    return TryEncodeDate(pair(0) * 100 + pair(2), pair(4), pair(6), value);
  }
  if (w == kBlanks) return false;
  auto digit = [&](int i) { return static_cast<unsigned char>(bytes[i]) - '0'; };
  const int year = digit(0) * 1000 + digit(1) * 100 + digit(2) * 10 + digit(3);
  const int month = digit(4) * 10 + digit(5);
  const int day = digit(6) * 10 + digit(7);
  return TryEncodeDate(year, month, day, value);
}

bool BooleanValue(std::string_view bytes, bool& value) {
  if (bytes[0] != 'T' && bytes[0] != 'F') return false;
  value = bytes[0] == 'T';
  return true;
}

bool IsLargeObject(TFieldType kind) { return kind == ftMemo || kind == ftBlob || kind == ftGraphic; }

struct TDecoded {
  int64_t integer = 0;  // ftInteger, ftLargeint
  double real = 0;      // ftFloat, ftDate (the serial number)
  bool logical = false;  // ftBoolean
};

// Whether the bytes of a field of a non-character kind carry a value, and
// which. Large objects never do here: their text is in the memo file.
bool Decode(const TFieldLayout& field, const uint8_t* image, TDecoded& value) {
  switch (field.def->DataType) {
    case ftInteger: return IntegerValue<int32_t>(field, image, TryStrToInt, value.integer);
    case ftLargeint: return IntegerValue<int64_t>(field, image, TryStrToInt64, value.integer);
    case ftFloat: return FloatValue(field, image, value.real);
    case ftDate: return DateValue(BytesOf(image, field), value.real);
    case ftBoolean: return BooleanValue(BytesOf(image, field), value.logical);
    default: return false;
  }
}

// Tells the compiler that n lies in [low, high], so that the copy of a text
// of that many bytes keeps only the moves of its width class.
[[gnu::always_inline]] inline void AssumeWithin(size_t n, size_t low, size_t high) {
  if (n < low || n > high) __builtin_unreachable();
}

// The variant readers, one per kind (see TFieldLayout::TVariantReader):
// each builds its value where it decodes it, as the walk over every field
// of every record runs through here.

TValue StringVariant(const TFieldLayout& field, const uint8_t* image, bool trimBlanks) {
  return TValue::FromString(CharBytes(image, field, trimBlanks));
}

// Character fields of Low..High bytes (at most TValue::kInlineText): the
// NUL scan of the width class; a text with no NUL is copied whole.
template <size_t Low, size_t High>
TValue ShortStringVariant(const TFieldLayout& field, const uint8_t* image, bool trimBlanks) {
  const std::string_view bytes = BytesOf(image, field);
  AssumeWithin(bytes.size(), Low, High);
  if (!trimBlanks && !HasNul<Low, High>(bytes)) return TValue::FromString(bytes);
  return TValue::FromString(CharBytes(image, field, trimBlanks));
}

TValue IntegerVariant(const TFieldLayout& field, const uint8_t* image, bool) {
  window::TWindowNumber number;
  if (WindowNumber<0>(field, image, number))
    return TValue::FromInt(static_cast<int32_t>(WindowInteger(number)));
  int64_t v;
  return TextIntegerValue<int32_t>(BytesOf(image, field), TryStrToInt, v)
             ? TValue::FromInt(static_cast<int32_t>(v))
             : TValue::Null();
}

// A large integer that is not blank reads as 0 when it does not parse.
TValue LargeintVariant(const TFieldLayout& field, const uint8_t* image, bool) {
  window::TWindowNumber number;
  if (WindowNumber<0>(field, image, number)) return TValue::FromInt64(WindowInteger(number));
  const std::string_view bytes = BytesOf(image, field);
  int64_t v;
  if (TextIntegerValue<int64_t>(bytes, TryStrToInt64, v)) return TValue::FromInt64(v);
  return AllBlanks(bytes) ? TValue::Null() : TValue::FromInt64(0);
}

// A one-byte integer field: a digit, or no value (a blank, a sign or a
// '$' alone, or any other byte, breaks the integer text rules).
TValue DigitVariant(const TFieldLayout& field, const uint8_t* image, bool) {
  const unsigned digit = image[field.offset] - unsigned{'0'};
  return digit <= 9 ? TValue::FromInt(static_cast<int32_t>(digit)) : TValue::Null();
}

// Numbers the window does not serve.
TValue TextIntegerVariant(const TFieldLayout& field, const uint8_t* image, bool) {
  int64_t v;
  return TextIntegerValue<int32_t>(BytesOf(image, field), TryStrToInt, v)
             ? TValue::FromInt(static_cast<int32_t>(v))
             : TValue::Null();
}

TValue TextLargeintVariant(const TFieldLayout& field, const uint8_t* image, bool) {
  const std::string_view bytes = BytesOf(image, field);
  int64_t v;
  if (TextIntegerValue<int64_t>(bytes, TryStrToInt64, v)) return TValue::FromInt64(v);
  return AllBlanks(bytes) ? TValue::Null() : TValue::FromInt64(0);
}

TValue TextFloatVariant(const TFieldLayout& field, const uint8_t* image, bool) {
  double v;
  return TextFloatValue(BytesOf(image, field), v) ? TValue::FromDouble(v) : TValue::Null();
}

template <size_t Fraction>
TValue FloatVariant(const TFieldLayout& field, const uint8_t* image, bool) {
  window::TWindowNumber number;
  if (WindowNumber<Fraction>(field, image, number))
    return TValue::FromDouble(WindowReal<Fraction>(number));
  return TextFloatVariant(field, image, false);
}

TValue DateVariant(const TFieldLayout& field, const uint8_t* image, bool) {
  TDateTime v;
  return DateValue(BytesOf(image, field), v) ? TValue::FromDate(v) : TValue::Null();
}

TValue BooleanVariant(const TFieldLayout& field, const uint8_t* image, bool) {
  bool v;
  return BooleanValue(BytesOf(image, field), v) ? TValue::FromBool(v) : TValue::Null();
}

// Not blank: a text in the memo file, not read here.
TValue LargeObjectVariant(const TFieldLayout& field, const uint8_t* image, bool) {
  return AllBlanks(BytesOf(image, field)) ? TValue::Null() : TValue::FromString({});
}

TValue NullVariant(const TFieldLayout&, const uint8_t*, bool) { return TValue::Null(); }

TFieldLayout::TVariantReader StringReaderOf(size_t width) {
  if (width <= 3) return ShortStringVariant<1, 3>;
  if (width <= 7) return ShortStringVariant<4, 7>;
  if (width <= 15) return ShortStringVariant<8, 15>;
  if (width <= TValue::kInlineText) return ShortStringVariant<16, TValue::kInlineText>;
  return StringVariant;
}

// The window readers of number fields, by decimals.
struct TWindowReaders {
  TFieldLayout::TVariantReader variantOf;
  decltype(TFieldLayout::numberOf) numberOf;
};

template <size_t... Fractions>
constexpr TWindowReaders kFloatWindowReaders[] = {
    {FloatVariant<Fractions>, WindowNumberOf<Fractions>}...};

template <size_t... Fractions>
constexpr TWindowReaders FloatWindowReaders(size_t fraction, std::index_sequence<Fractions...>) {
  return kFloatWindowReaders<Fractions...>[fraction];
}

TFieldLayout::TVariantReader VariantReaderOf(const TDBFFieldDef& def) {
  switch (def.DataType) {
    case ftString: return StringReaderOf(static_cast<size_t>(def.len));
    case ftInteger: return TextIntegerVariant;
    case ftLargeint: return TextLargeintVariant;
    case ftFloat: return TextFloatVariant;
    case ftDate: return DateVariant;
    case ftBoolean: return BooleanVariant;
    case ftMemo:
    case ftBlob:
    case ftGraphic: return LargeObjectVariant;
    default: return NullVariant;
  }
}

// The window of a number field: its last sixteen bytes, taken by a load
// ending at its end when the field ends far enough into the record that it
// starts inside it, else, for a field of at most eight bytes, by a word
// ending at its end or one from its start that the record holds, else
// copied after blanks. Served: up to 7 decimals in a field wider than them, or an
// integer of at most 15 bytes (its digits then fit the window with a blank
// below them); the others keep the text readers.
void SetWindow(TFieldLayout& layout, const TDBFFieldDef& def, int recordLength) {
  const size_t width = layout.width, fraction = static_cast<size_t>(def.dec);
  const bool served = def.DataType == ftFloat ? fraction <= 7 && fraction < width : width <= 15;
  if (!served) return;
  const size_t inWindow = std::min<size_t>(width, 16), end = layout.offset + width;
  if (end >= 16) layout.source = TWindowSource::kBackward;
  else if (inWindow <= 8 && end >= 8) layout.source = TWindowSource::kWordBackward;
  else if (inWindow <= 8 && layout.offset + 8 <= static_cast<size_t>(recordLength))
    layout.source = TWindowSource::kWordForward;
  else layout.source = TWindowSource::kCopied;
  // The field's bytes are the top inWindow of the sixteen.
  layout.forwardShift = static_cast<uint32_t>(8 * (8 - std::min<size_t>(inWindow, 8)));
  layout.keep[1] = inWindow >= 8 ? ~uint64_t{0} : window::BytesFrom(8 - inWindow);
  layout.keep[0] = inWindow <= 8 ? 0 : inWindow == 16 ? ~uint64_t{0} : window::BytesFrom(16 - inWindow);
  if (def.DataType == ftFloat) {
    const TWindowReaders readers = FloatWindowReaders(fraction, std::make_index_sequence<8>());
    layout.variantOf = readers.variantOf;
    layout.numberOf = readers.numberOf;
  } else {
    layout.variantOf = def.DataType == ftLargeint ? LargeintVariant
                       : width == 1               ? DigitVariant
                                                  : IntegerVariant;
    layout.numberOf = WindowNumberOf<0>;
  }
}

}  // namespace

TFieldLayout MakeFieldLayout(const TDBFFieldDef& def, int recordLength) {
  TFieldLayout layout;
  layout.def = &def;
  layout.offset = static_cast<uint32_t>(def.Offset);
  layout.width = static_cast<uint32_t>(def.len);
  layout.variantOf = VariantReaderOf(def);
  layout.numberOf = NoWindowNumber;
  if (def.DataType == ftInteger || def.DataType == ftLargeint || def.DataType == ftFloat)
    SetWindow(layout, def, recordLength);
  return layout;
}

TField::TField(TSmartDBF& table, const TDBFFieldDef& def, int index)
    : table_(&table), layout_(MakeFieldLayout(def, table.RecordLength())), index_(index) {}

std::string TField::AsString() const { return AsStringOf(table_->CurrentRecordImage()); }
std::string_view TField::TextView() const {
  const uint8_t* image = table_->CurrentRecordImage();
  return image && DataType() == ftString ? CharText(image) : std::string_view();
}
double TField::AsFloat() const { return AsFloatOf(table_->CurrentRecordImage()); }
int32_t TField::AsInteger() const { return AsIntegerOf(table_->CurrentRecordImage()); }
bool TField::IsNull() const { return IsNullOf(table_->CurrentRecordImage()); }

void TField::AccessError(const char* typeName) const {
  throw Exception(table_->Name() + ": Cannot access field '" + FieldName() + "' as type " + typeName);
}

std::string_view TField::CharText(const uint8_t* image) const {
  return CharBytes(image, layout_, table_->TrimCType);
}

bool TField::IsNullOf(const uint8_t* image) const {
  if (!image) return true;
  return DataType() != ftString && AllBlanks(BytesOf(image, layout_));
}

std::string TField::AsStringOf(const uint8_t* image) const {
  if (!image) return {};
  if (DataType() == ftString) return std::string(CharText(image));
  TDecoded v;
  if (!Decode(layout_, image, v)) return {};
  switch (DataType()) {
    case ftFloat: return FloatToStr(v.real);
    case ftDate: return DateToStr(v.real);
    case ftBoolean: return v.logical ? "True" : "False";
    default: return std::to_string(v.integer);
  }
}

double TField::AsFloatOf(const uint8_t* image) const {
  if (DataType() == ftString) return StrToFloat(AsStringOf(image));
  if (DataType() == ftBoolean || IsLargeObject(DataType())) AccessError("Float");
  TDecoded v;
  if (!image || !Decode(layout_, image, v)) return 0;
  const bool integral = DataType() == ftInteger || DataType() == ftLargeint;
  return integral ? static_cast<double>(v.integer) : v.real;
}

int32_t TField::AsIntegerOf(const uint8_t* image) const {
  if (DataType() == ftString) return StrToInt(AsStringOf(image));
  if (DataType() == ftBoolean || DataType() == ftDate || IsLargeObject(DataType()))
    AccessError("Integer");
  TDecoded v;
  if (!image || !Decode(layout_, image, v)) return 0;
  if (DataType() == ftFloat) return TValue::FromDouble(v.real).ToInt32();  // half to even, checked
  return static_cast<int32_t>(static_cast<uint32_t>(v.integer));  // a large integer's low 32 bits
}

}  // namespace kvr
