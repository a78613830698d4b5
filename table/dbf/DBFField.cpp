// The field readers: the value rules per kind, applied to the field's bytes
// in a record image. Numbers in the file are plain text: integers by the
// 32/64-bit rules (leading blanks, sign, decimal or $/x/0x hex digits,
// nothing after), floats with "." whatever the user's separator, dates as
// eight digits YYYYMMDD, logicals as 'T' / 'F'.
#include "table/dbf/DBFField.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

#include "platform/Exception.h"
#include "platform/FieldWords.h"
#include "table/dbf/DBFDataSet.h"
#include "table/dbf/DBFFieldWindow.h"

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
// shorter) fetched the layout's way, Source (a parameter, so that each
// number reader does only its own fetch).
template <TWindowSource Source>
[[gnu::always_inline]] inline __m128i Window(const TFieldLayout& field, const uint8_t* image) {
  const char* start = reinterpret_cast<const char*>(image) + field.offset;
  const char* end = start + field.width;
  const uint64_t highFill = kBlanks & ~field.keep[1];
  if constexpr (Source == TWindowSource::kBackward) {
    const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(field.keep));
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
    return _mm_or_si128(_mm_and_si128(bytes, keep), _mm_andnot_si128(keep, _mm_set1_epi8(' ')));
  } else if constexpr (Source == TWindowSource::kWordBackward) {
    return _mm_set_epi64x(static_cast<int64_t>((Word(end - 8) & field.keep[1]) | highFill),
                          static_cast<int64_t>(kBlanks));
  } else if constexpr (Source == TWindowSource::kWordForward) {
    return _mm_set_epi64x(static_cast<int64_t>(Word(start) << field.forwardShift | highFill),
                          static_cast<int64_t>(kBlanks));
  } else {
    char window[16];
    std::memset(window, ' ', sizeof window);
    std::memcpy(window + sizeof window - field.width, start, field.width);
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(window));
  }
}

// A number in the usual layout of a field of Fraction decimals
// (DBFFieldWindow.h) whose window comes from Source; false for any other
// text. The bytes before the window (of a field loaded backward, the only
// source for fields wider than it) must be blanks; the word sources serve
// only fields of at most eight bytes.
template <size_t Fraction, TWindowSource Source>
[[gnu::always_inline]] inline bool WindowNumber(const TFieldLayout& field, const uint8_t* image,
                                                window::TWindowNumber& number) {
  constexpr bool kWord = Source == TWindowSource::kWordBackward || Source == TWindowSource::kWordForward;
  if (Source == TWindowSource::kBackward && field.width > 16 &&
      !AllBlanks({reinterpret_cast<const char*>(image) + field.offset, field.width - 16}))
    return false;
  return window::ReadNumberWindow<Fraction>(Window<Source>(field, image), kWord || field.width <= 8,
                                            number);
}

// The reader of numbers of a layout with a window (TFieldLayout::numberOf).
template <size_t Fraction>
bool WindowNumberOf(const TFieldLayout& field, const uint8_t* image, window::TWindowNumber& number) {
  switch (field.source) {
    case TWindowSource::kBackward: return WindowNumber<Fraction, TWindowSource::kBackward>(field, image, number);
    case TWindowSource::kWordBackward:
      return WindowNumber<Fraction, TWindowSource::kWordBackward>(field, image, number);
    case TWindowSource::kWordForward:
      return WindowNumber<Fraction, TWindowSource::kWordForward>(field, image, number);
    default: return WindowNumber<Fraction, TWindowSource::kCopied>(field, image, number);
  }
}

bool NoWindowNumber(const TFieldLayout&, const uint8_t*, window::TWindowNumber&) { return false; }

// The exact mantissa over the exact power of ten of the decimals (at most
// 7): one correctly rounded division, as the full text rules give.
inline double WindowReal(const window::TWindowNumber& number, size_t fraction) {
  const double value = static_cast<double>(number.mantissa) / kExactPowersOfTen[fraction];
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
    value = WindowReal(number, static_cast<size_t>(field.def->dec));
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
  if (words::AllDigits(w)) {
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

// The variant readers, one per kind (see TFieldLayout::TVariantReader):
// each builds its value where it decodes it, as the walk over every field
// of every record runs through here.

// The general reader of character fields (out of line: the room readers
// below fall back to it, and the usual read then saves no registers).
[[gnu::noinline]] TValue StringVariant(const TFieldLayout& field, const uint8_t* image, bool trimBlanks) {
  return TValue::FromString(CharBytes(image, field, trimBlanks));
}

// Character fields of at most Room bytes (16 or 32) whose record holds
// Room bytes from the field's start: the NUL scan and the copy in whole
// 16-byte moves, every other read by the general reader.
template <size_t Room>
TValue RoomyStringVariant(const TFieldLayout& field, const uint8_t* image, bool trimBlanks) {
  const char* text = reinterpret_cast<const char*>(image) + field.offset;
  const __m128i zero = _mm_setzero_si128();
  auto nuls = static_cast<uint32_t>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text)), zero)));
  if constexpr (Room == 32) {
    nuls |= static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16)), zero)))
            << 16;
  }
  if (!trimBlanks && (nuls & field.textBytes) == 0)
    return TValue::FromStringInRoom<Room>(text, field.width);
  return StringVariant(field, image, trimBlanks);
}

// Character fields of at most Room bytes (16 or 32) near the end of their
// record, which holds Room bytes up to the field's end: the NUL scan of the
// bytes read backward from there (the field's bits the top ones).
template <size_t Room>
TValue BackRoomStringVariant(const TFieldLayout& field, const uint8_t* image, bool trimBlanks) {
  const std::string_view bytes = BytesOf(image, field);
  const char* end = bytes.data() + bytes.size();
  const __m128i zero = _mm_setzero_si128();
  auto nuls = static_cast<uint32_t>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16)), zero)));
  if constexpr (Room == 32) {
    nuls = nuls << 16 | static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 32)), zero)));
  }
  if (!trimBlanks && (nuls & field.textBytes) == 0) return TValue::FromString(bytes);
  return StringVariant(field, image, trimBlanks);
}

// Numbers the window does not serve, and those of the window readers below
// whose text is not in its layout (out of line: the window readers' usual
// read then keeps no stack frame for the text rules).
[[gnu::noinline]] TValue TextIntegerVariant(const TFieldLayout& field, const uint8_t* image, bool) {
  int64_t v;
  return TextIntegerValue<int32_t>(BytesOf(image, field), TryStrToInt, v)
             ? TValue::FromInt(static_cast<int32_t>(v))
             : TValue::Null();
}

// A large integer that is not blank reads as 0 when it does not parse.
[[gnu::noinline]] TValue TextLargeintVariant(const TFieldLayout& field, const uint8_t* image, bool) {
  const std::string_view bytes = BytesOf(image, field);
  int64_t v;
  if (TextIntegerValue<int64_t>(bytes, TryStrToInt64, v)) return TValue::FromInt64(v);
  return AllBlanks(bytes) ? TValue::Null() : TValue::FromInt64(0);
}

[[gnu::noinline]] TValue TextFloatVariant(const TFieldLayout& field, const uint8_t* image, bool) {
  double v;
  return TextFloatValue(BytesOf(image, field), v) ? TValue::FromDouble(v) : TValue::Null();
}

template <TWindowSource Source>
TValue IntegerVariant(const TFieldLayout& field, const uint8_t* image, bool) {
  window::TWindowNumber number;
  if (WindowNumber<0, Source>(field, image, number))
    return TValue::FromInt(static_cast<int32_t>(WindowInteger(number)));
  return TextIntegerVariant(field, image, false);
}

template <TWindowSource Source>
TValue LargeintVariant(const TFieldLayout& field, const uint8_t* image, bool) {
  window::TWindowNumber number;
  if (WindowNumber<0, Source>(field, image, number)) return TValue::FromInt64(WindowInteger(number));
  return TextLargeintVariant(field, image, false);
}

// A one-byte integer field: a digit, or no value (a blank, a sign or a
// '$' alone, or any other byte, breaks the integer text rules).
TValue DigitVariant(const TFieldLayout& field, const uint8_t* image, bool) {
  const unsigned digit = image[field.offset] - unsigned{'0'};
  return digit <= 9 ? TValue::FromInt(static_cast<int32_t>(digit)) : TValue::Null();
}

template <size_t Fraction, TWindowSource Source>
TValue FloatVariant(const TFieldLayout& field, const uint8_t* image, bool) {
  window::TWindowNumber number;
  if (WindowNumber<Fraction, Source>(field, image, number))
    return TValue::FromDouble(WindowReal(number, Fraction));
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


// The variant reader of a number field with a window: Reader instantiated
// for the layout's source.
template <template <TWindowSource> typename Reader>
TFieldLayout::TVariantReader ForSource(TWindowSource source) {
  switch (source) {
    case TWindowSource::kBackward: return Reader<TWindowSource::kBackward>::kRead;
    case TWindowSource::kWordBackward: return Reader<TWindowSource::kWordBackward>::kRead;
    case TWindowSource::kWordForward: return Reader<TWindowSource::kWordForward>::kRead;
    default: return Reader<TWindowSource::kCopied>::kRead;
  }
}

template <TWindowSource Source>
struct TIntegerReader {
  static constexpr TFieldLayout::TVariantReader kRead = IntegerVariant<Source>;
};
template <TWindowSource Source>
struct TLargeintReader {
  static constexpr TFieldLayout::TVariantReader kRead = LargeintVariant<Source>;
};
template <size_t Fraction>
struct TFloatReaders {
  template <TWindowSource Source>
  struct TReader {
    static constexpr TFieldLayout::TVariantReader kRead = FloatVariant<Fraction, Source>;
  };
};

// The window readers of float fields, by decimals.
struct TWindowReaders {
  TFieldLayout::TVariantReader (*variantOf)(TWindowSource source);
  decltype(TFieldLayout::numberOf) numberOf;
};

template <size_t... Fractions>
constexpr TWindowReaders kFloatWindowReaders[] = {
    {ForSource<TFloatReaders<Fractions>::template TReader>, WindowNumberOf<Fractions>}...};

template <size_t... Fractions>
constexpr TWindowReaders FloatWindowReaders(size_t fraction, std::index_sequence<Fractions...>) {
  return kFloatWindowReaders<Fractions...>[fraction];
}

TFieldLayout::TVariantReader VariantReaderOf(const TDBFFieldDef& def) {
  switch (def.DataType) {
    case ftString: return StringVariant;  // SetRoom serves the usual widths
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
  if (!served || width == 0) return;  // a field of width 0 has no window to read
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
    layout.variantOf = readers.variantOf(layout.source);
    layout.numberOf = readers.numberOf;
  } else {
    layout.variantOf = def.DataType == ftLargeint ? ForSource<TLargeintReader>(layout.source)
                       : width == 1               ? DigitVariant
                                                  : ForSource<TIntegerReader>(layout.source);
    layout.numberOf = WindowNumberOf<0>;
  }
}

}  // namespace

// A character field of at most 32 bytes reads a room of 16 or 32 bytes at
// once when the record holds it from the field's start, else when it holds
// it up to the field's end.
void SetRoom(TFieldLayout& layout, int recordLength) {
  const size_t width = layout.width, held = static_cast<size_t>(recordLength) - layout.offset;
  const size_t end = layout.offset + width, room = width <= 16 ? 16 : 32;
  if (width > TValue::kInlineText) return;
  const uint32_t fieldBytes = width == 32 ? ~uint32_t{0} : (uint32_t{1} << width) - 1;
  if (held >= room) {
    layout.textBytes = fieldBytes;
    layout.variantOf = room == 16 ? RoomyStringVariant<16> : RoomyStringVariant<32>;
  } else if (end >= room) {
    layout.textBytes = fieldBytes << (room - width);
    layout.variantOf = room == 16 ? BackRoomStringVariant<16> : BackRoomStringVariant<32>;
  }
}

TFieldLayout MakeFieldLayout(const TDBFFieldDef& def, int recordLength) {
  TFieldLayout layout;
  layout.def = &def;
  layout.offset = static_cast<uint32_t>(def.Offset);
  layout.width = static_cast<uint32_t>(def.len);
  layout.variantOf = VariantReaderOf(def);
  if (def.DataType == ftString) SetRoom(layout, recordLength);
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
