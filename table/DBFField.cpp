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

#include "platform/Exception.h"
#include "table/DBFDataSet.h"
#include "table/FieldWords.h"

namespace kvr {

namespace {

std::string_view BytesOf(const uint8_t* image, const TDBFFieldDef& def) {
  return {reinterpret_cast<const char*>(image) + def.Offset, static_cast<size_t>(def.len)};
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
                                                         const TDBFFieldDef& def, bool trim) {
  std::string_view text = BytesOf(image, def);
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

// The bytes of a word below byte `count` (0..7), and from it up.
constexpr uint64_t BytesBelow(size_t count) { return (uint64_t{1} << (8 * count)) - 1; }
constexpr uint64_t BytesFrom(size_t count) { return ~BytesBelow(count); }

// The field's last sixteen bytes as two words (low: the first eight), after
// blanks when it is shorter; the field has at least eight.
void LastSixteen(std::string_view bytes, uint64_t& low, uint64_t& high) {
  const char* p = bytes.data();
  const size_t n = bytes.size();
  high = Word(p + n - 8);
  if (n >= 16) low = Word(p + n - 16);
  else if (n == 8) low = kBlanks;
  else low = Word(p) << (8 * (16 - n)) | (kBlanks & BytesBelow(16 - n));
}

// Reads the word of a number that holds its first digit: blanks, an
// optional '-' right before the digits, and digits to its end (nonDigits =
// NonDigitBytes(w), not 0). The count of digits, the sign, and the number
// the digits write; false for any other bytes.
[[gnu::always_inline]] inline bool LeadingDigits(uint64_t w, uint64_t nonDigits, size_t& digits,
                                                bool& negative, uint64_t& number) {
  const int count = std::countl_zero(nonDigits) / 8;  // below 8
  const uint64_t before = ~uint64_t{0} >> (8 * count);
  const int signAt = 8 * (7 - count);
  negative = static_cast<char>(w >> signAt) == '-';
  uint64_t odd = (w ^ kBlanks) & before;
  if (negative) odd ^= uint64_t{' ' ^ '-'} << signAt;
  if (odd != 0) return false;
  digits = static_cast<size_t>(count);
  number = words::EightDigits((w & ~before) | (words::kZeroDigits & before));
  return true;
}

// The layout number fields are written in: right-aligned with exactly
// `decimals` digits after a '.' (e.g. "  -1234.50" in N(10,2)), that is
// blanks, an optional '-', integer digits, the '.', the decimals, at most 15
// digits in all. What ShortDecimal gives for such a text, read in two words
// without a search; false for any other text, for fields under eight bytes
// and for more than seven decimals.
//
// The field's last sixteen bytes hold the whole number (the bytes before
// must be blanks). With the point dropped and a blank taken in below, their
// digits must be the last n of them (decimals <= n <= 15), and every byte
// before the digits a blank, but for a '-' right before them.
bool FixedDecimal(std::string_view bytes, int decimals, double& value) {
  const size_t size = bytes.size(), fraction = static_cast<size_t>(decimals);
  if (fraction == 0 || fraction >= size || fraction > 7 || size < 8) return false;
  if (size > 16 && !AllBlanks(bytes.substr(0, size - 16))) return false;
  uint64_t low, high;
  LastSixteen(bytes, low, high);
  const size_t point = 7 - fraction;  // in high
  if (static_cast<char>(high >> (8 * point)) != '.') return false;
  high = (high & BytesFrom(point + 1)) | (high & BytesBelow(point)) << 8 | low >> 56;
  low = low << 8 | ' ';
  // The first digit lies in high unless all of high is digits; the blank
  // taken in keeps low from being all digits, so the number has at most 15.
  uint64_t mantissa;
  size_t digits;
  bool negative;
  if (const uint64_t highNonDigits = words::NonDigitBytes(high)) {
    if (low != kBlanks || !LeadingDigits(high, highNonDigits, digits, negative, mantissa))
      return false;
  } else {
    if (!LeadingDigits(low, words::NonDigitBytes(low), digits, negative, mantissa)) return false;
    mantissa = mantissa * 100000000 + words::EightDigits(high);
    digits += 8;
  }
  if (digits < fraction) return false;
  value = static_cast<double>(mantissa) / kExactPowersOfTen[fraction];
  if (negative) value = -value;
  return true;
}

// The usual form of a number in a DBF file (blanks, an optional '-', up to
// 15 digits with at most one '.') is read directly, the fixed layout of the
// field's decimals first; every other form (a '+', an exponent, more digits,
// a malformed text) is left to the full rule.
bool FloatValue(std::string_view bytes, int decimals, double& value) {
  if (FixedDecimal(bytes, decimals, value)) return true;
  const std::string_view text = TrimBlanks(bytes);
  if (text.empty()) return false;  // all blanks: no value
  return ShortDecimal(text, value) || TryStrToFloat(bytes, '.', value);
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

// An integer by the 32- or 64-bit text rules (Int): the usual form read
// directly, then range-checked as the full rule does; every other form by
// the full rule (tryFull).
template <typename Int>
bool IntegerValue(std::string_view bytes, bool (*tryFull)(std::string_view, Int&), int64_t& value) {
  if (ShortInteger(bytes, value))
    return value >= std::numeric_limits<Int>::min() && value <= std::numeric_limits<Int>::max();
  Int full;
  if (!tryFull(bytes, full)) return false;
  value = full;
  return true;
}

// Each byte counts as its code minus '0', digit or not; the components must
// then form a Gregorian date.
bool DateValue(std::string_view bytes, TDateTime& value) {
  if (AllBlanks(bytes)) return false;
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
bool Decode(const TDBFFieldDef& def, std::string_view bytes, TDecoded& value) {
  switch (def.DataType) {
    case ftInteger: return IntegerValue<int32_t>(bytes, TryStrToInt, value.integer);
    case ftLargeint: return IntegerValue<int64_t>(bytes, TryStrToInt64, value.integer);
    case ftFloat: return FloatValue(bytes, def.dec, value.real);
    case ftDate: return DateValue(bytes, value.real);
    case ftBoolean: return BooleanValue(bytes, value.logical);
    default: return false;
  }
}

// The variant readers, one per kind (see TField::TVariantReader): each
// builds its value where it decodes it, as the walk over every field of
// every record runs through here.
TValue StringVariant(const TDBFFieldDef& def, const uint8_t* image, bool trimBlanks) {
  return TValue::FromString(CharBytes(image, def, trimBlanks));
}

TValue IntegerVariant(const TDBFFieldDef& def, const uint8_t* image, bool) {
  int64_t v;
  return IntegerValue<int32_t>(BytesOf(image, def), TryStrToInt, v)
             ? TValue::FromInt(static_cast<int32_t>(v))
             : TValue::Null();
}

// A large integer that is not blank reads as 0 when it does not parse.
TValue LargeintVariant(const TDBFFieldDef& def, const uint8_t* image, bool) {
  const std::string_view bytes = BytesOf(image, def);
  int64_t v;
  if (IntegerValue<int64_t>(bytes, TryStrToInt64, v)) return TValue::FromInt64(v);
  return AllBlanks(bytes) ? TValue::Null() : TValue::FromInt64(0);
}

TValue FloatVariant(const TDBFFieldDef& def, const uint8_t* image, bool) {
  double v;
  return FloatValue(BytesOf(image, def), def.dec, v) ? TValue::FromDouble(v) : TValue::Null();
}

TValue DateVariant(const TDBFFieldDef& def, const uint8_t* image, bool) {
  TDateTime v;
  return DateValue(BytesOf(image, def), v) ? TValue::FromDate(v) : TValue::Null();
}

TValue BooleanVariant(const TDBFFieldDef& def, const uint8_t* image, bool) {
  bool v;
  return BooleanValue(BytesOf(image, def), v) ? TValue::FromBool(v) : TValue::Null();
}

// Not blank: a text in the memo file, not read here.
TValue LargeObjectVariant(const TDBFFieldDef& def, const uint8_t* image, bool) {
  return AllBlanks(BytesOf(image, def)) ? TValue::Null() : TValue::FromString({});
}

TValue NullVariant(const TDBFFieldDef&, const uint8_t*, bool) { return TValue::Null(); }

auto VariantReaderOf(TFieldType kind) {
  switch (kind) {
    case ftString: return StringVariant;
    case ftInteger: return IntegerVariant;
    case ftLargeint: return LargeintVariant;
    case ftFloat: return FloatVariant;
    case ftDate: return DateVariant;
    case ftBoolean: return BooleanVariant;
    case ftMemo:
    case ftBlob:
    case ftGraphic: return LargeObjectVariant;
    default: return NullVariant;
  }
}

}  // namespace

TField::TField(TSmartDBF& table, const TDBFFieldDef& def, int index)
    : table_(&table), def_(&def), index_(index), variantOf_(VariantReaderOf(def.DataType)) {}

std::string TField::AsString() const { return AsStringOf(table_->CurrentRecordImage()); }
std::string_view TField::TextView() const {
  const uint8_t* image = table_->CurrentRecordImage();
  return image && def_->DataType == ftString ? CharText(image) : std::string_view();
}
TValue TField::AsVariant() const { return AsVariantOf(table_->CurrentRecordImage()); }
double TField::AsFloat() const { return AsFloatOf(table_->CurrentRecordImage()); }
int32_t TField::AsInteger() const { return AsIntegerOf(table_->CurrentRecordImage()); }
bool TField::IsNull() const { return IsNullOf(table_->CurrentRecordImage()); }

void TField::AccessError(const char* typeName) const {
  throw Exception(table_->Name() + ": Cannot access field '" + def_->Name + "' as type " + typeName);
}

std::string_view TField::CharText(const uint8_t* image) const {
  return CharBytes(image, *def_, table_->TrimCType);
}

bool TField::IsNullOf(const uint8_t* image) const {
  if (!image) return true;
  return def_->DataType != ftString && AllBlanks(BytesOf(image, *def_));
}

std::string TField::AsStringOf(const uint8_t* image) const {
  if (!image) return {};
  if (def_->DataType == ftString) return std::string(CharText(image));
  TDecoded v;
  if (!Decode(*def_, BytesOf(image, *def_), v)) return {};
  switch (def_->DataType) {
    case ftFloat: return FloatToStr(v.real);
    case ftDate: return DateToStr(v.real);
    case ftBoolean: return v.logical ? "True" : "False";
    default: return std::to_string(v.integer);
  }
}

TValue TField::AsVariantOf(const uint8_t* image) const {
  return image ? variantOf_(*def_, image, table_->TrimCType) : TValue::Null();
}

double TField::AsFloatOf(const uint8_t* image) const {
  if (def_->DataType == ftString) return StrToFloat(AsStringOf(image));
  if (def_->DataType == ftBoolean || IsLargeObject(def_->DataType)) AccessError("Float");
  TDecoded v;
  if (!image || !Decode(*def_, BytesOf(image, *def_), v)) return 0;
  const bool integral = def_->DataType == ftInteger || def_->DataType == ftLargeint;
  return integral ? static_cast<double>(v.integer) : v.real;
}

int32_t TField::AsIntegerOf(const uint8_t* image) const {
  if (def_->DataType == ftString) return StrToInt(AsStringOf(image));
  if (def_->DataType == ftBoolean || def_->DataType == ftDate || IsLargeObject(def_->DataType))
    AccessError("Integer");
  TDecoded v;
  if (!image || !Decode(*def_, BytesOf(image, *def_), v)) return 0;
  if (def_->DataType == ftFloat) return TValue::FromDouble(v.real).ToInt32();  // half to even, checked
  return static_cast<int32_t>(static_cast<uint32_t>(v.integer));  // a large integer's low 32 bits
}

}  // namespace kvr
