#include "platform/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/Exception.h"
#include "platform/Locale.h"

namespace kvr {

namespace {

constexpr int kSignificantDigits = 15;

// "'<text>' is not a valid <kind> value", the readers' error for a text that
// is no number of that kind.
[[noreturn]] void NotANumber(std::string_view text, const char* kind) {
  throw Exception("'" + std::string(text) + "' is not a valid " + kind + " value",
                  TErrorContext::OfCause(TErrorCause::Unconvertible));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Accumulates digits of one base into magnitude; false at a character that
// is no digit of the base or when the value would pass 64 bits. The limit
// test compares with the precomputed quotient and remainder of the largest
// magnitude, so no digit costs a division.
template <unsigned Base, typename DigitOf>
bool AccumulateDigits(std::string_view digits, DigitOf digitOf, uint64_t& magnitude) {
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  constexpr uint64_t kLimit = kMax / Base;
  constexpr unsigned kLastDigit = static_cast<unsigned>(kMax % Base);
  magnitude = 0;
  for (const char c : digits) {
    const int d = digitOf(c);
    if (d < 0) return false;
    const unsigned digit = static_cast<unsigned>(d);
    if (magnitude >= kLimit && (magnitude > kLimit || digit > kLastDigit)) return false;
    magnitude = magnitude * Base + digit;
  }
  return true;
}

int DecimalDigit(char c) { return IsDigit(c) ? c - '0' : -1; }

// Reads the integer text into its sign and magnitude; false when the text
// breaks the rules or the magnitude exceeds 64 bits.
bool ParseInteger(std::string_view text, bool& negative, uint64_t& magnitude) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  bool hex = false;
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (text.substr(i, 2) == "0x") {
    hex = true;
    i += 2;
  }
  if (i == text.size()) return false;
  const std::string_view digits = text.substr(i);
  return hex ? AccumulateDigits<16>(digits, HexDigit, magnitude)
             : AccumulateDigits<10>(digits, DecimalDigit, magnitude);
}

template <typename Int>
bool TryStrToSigned(std::string_view text, Int& result) {
  bool negative;
  uint64_t magnitude;
  if (!ParseInteger(text, negative, magnitude)) return false;
  const uint64_t maxPositive = static_cast<uint64_t>(std::numeric_limits<Int>::max());
  if (magnitude > maxPositive + (negative ? 1 : 0)) return false;
  // Negating in the unsigned domain keeps the most negative value defined.
  result = static_cast<Int>(negative ? 0 - magnitude : magnitude);
  return true;
}

// The parts of a number text, checked against the grammar.
struct TNumberParts {
  bool negative = false;
  std::string_view integer, fraction, exponent;  // exponent with its sign
};

bool SplitNumber(std::string_view text, char separator, TNumberParts& parts) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  size_t i = 0;
  if (text[0] == '+' || text[0] == '-') parts.negative = text[i++] == '-';
  const auto digits = [&] {
    const size_t start = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    return text.substr(start, i - start);
  };
  parts.integer = digits();
  bool hasSeparator = false;
  if (i < text.size() && text[i] == separator) {
    hasSeparator = true;
    ++i;
    parts.fraction = digits();
  }
  if (parts.integer.empty() && parts.fraction.empty() && !hasSeparator) return false;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    const size_t start = ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits().empty()) return false;
    parts.exponent = text.substr(start, i - start);
  }
  return i == text.size();
}

// The decimal exponent of the first significant digit, for telling an
// overflow from an underflow; the parts hold at least one non-zero digit.
long MagnitudeOf(const TNumberParts& parts) {
  // Far beyond any double's range, and small enough that adding a text's
  // digit count cannot overflow.
  constexpr long kExponentLimit = 1L << 40;
  long exponent = 0;
  if (!parts.exponent.empty()) {
    exponent = std::clamp(std::strtol(std::string(parts.exponent).c_str(), nullptr, 10),
                          -kExponentLimit, kExponentLimit);
  }
  const size_t lead = parts.integer.find_first_not_of('0');
  if (lead != std::string_view::npos)
    return exponent + static_cast<long>(parts.integer.size() - lead) - 1;
  return exponent - static_cast<long>(parts.fraction.find_first_not_of('0')) - 1;
}

// A finite non-zero double as decimal digits: value = 0.d1d2...dn x 10^(exponent+1),
// read d1.d2...dn E exponent; no trailing zeros.
struct TDecimal {
  bool negative = false;
  char digits[24];
  int count = 0;
  int exponent = 0;
};

// Reads to_chars' scientific text "[-]d[.ddd]e[+-]xx" into the decimal.
void ReadScientific(const char* text, const char* end, TDecimal& decimal) {
  const char* p = text;
  decimal.negative = *p == '-';
  p += decimal.negative;
  decimal.count = 0;
  for (; *p != 'e'; ++p)
    if (*p != '.') decimal.digits[decimal.count++] = *p;
  while (decimal.count > 1 && decimal.digits[decimal.count - 1] == '0') --decimal.count;
  std::from_chars(p + 1 + (p[1] == '+'), end, decimal.exponent);
}

// The shortest digits that read back as the value. When there are at most
// 15 of them they are also the value rounded to 15 significant digits: the
// spacing of normal doubles is finer than that of 15-digit decimals, so the
// shortest form is the 15-digit decimal nearest to the value. (Subnormal
// doubles are coarser and need the rounding.)
void ShortestDecimal(double value, TDecimal& decimal) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
  ReadScientific(text, end, decimal);
}

// The value rounded to 15 significant digits (the longer shortest forms).
void RoundedDecimal(double value, TDecimal& decimal) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific,
                                 kSignificantDigits - 1).ptr;
  ReadScientific(text, end, decimal);
}

char* AppendExponent(int exponent, char* out) {
  *out++ = 'E';
  return std::to_chars(out, out + 8, exponent).ptr;
}

// FloatToStr's layout of the decimal: fixed notation for exponents -5..14,
// else d[.ddd]E[-]x.
char* LayOut(const TDecimal& decimal, char separator, char* out) {
  if (decimal.negative) *out++ = '-';
  const char* digits = decimal.digits;
  const int count = decimal.count, exponent = decimal.exponent;
  if (exponent >= kSignificantDigits || exponent < -5) {
    *out++ = digits[0];
    if (count > 1) {
      *out++ = separator;
      out = std::copy(digits + 1, digits + count, out);
    }
    return AppendExponent(exponent, out);
  }
  if (exponent < 0) {
    *out++ = '0';
    *out++ = separator;
    out = std::fill_n(out, -exponent - 1, '0');
    return std::copy(digits, digits + count, out);
  }
  const int integerDigits = exponent + 1;
  if (count <= integerDigits) {
    out = std::copy(digits, digits + count, out);
    return std::fill_n(out, integerDigits - count, '0');
  }
  out = std::copy(digits, digits + integerDigits, out);
  *out++ = separator;
  return std::copy(digits + integerDigits, digits + count, out);
}

}  // namespace

bool TryStrToInt(std::string_view text, int32_t& result) { return TryStrToSigned(text, result); }

bool TryStrToInt64(std::string_view text, int64_t& result) { return TryStrToSigned(text, result); }

bool TryStrToFloat(std::string_view text, char decimalSeparator, double& result) {
  TNumberParts parts;
  if (!SplitNumber(text, decimalSeparator, parts)) return false;
  // Rebuilt in the one form from_chars reads whatever the locale.
  std::string plain = std::string(parts.integer.empty() ? "0" : parts.integer) + "." +
                      std::string(parts.fraction.empty() ? "0" : parts.fraction);
  if (!parts.exponent.empty()) plain.append("e").append(parts.exponent);
  double value = 0;
  const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  if (error == std::errc::result_out_of_range) {
    if (MagnitudeOf(parts) > 0) return false;
    value = 0;
  } else if (error != std::errc() || end != plain.data() + plain.size() || std::isinf(value)) {
    return false;
  }
  result = parts.negative ? -value : value;
  return true;
}

void AppendPaddedNumber(std::string& out, int64_t value, size_t width, char pad) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  const size_t length = static_cast<size_t>(end - digits);
  if (length < width) out.append(width - length, pad);
  out.append(digits, length);
}

char* FormatFloat(double value, char decimalSeparator, char* out) {
  const auto put = [&](std::string_view text) { return std::copy(text.begin(), text.end(), out); };
  if (std::isnan(value)) return put("NAN");
  if (std::isinf(value)) return put(value < 0 ? "-INF" : "INF");
  if (value == 0) return put("0");
  TDecimal decimal;
  const bool normal = std::fabs(value) >= std::numeric_limits<double>::min();
  if (normal) ShortestDecimal(value, decimal);
  if (!normal || decimal.count > kSignificantDigits) RoundedDecimal(value, decimal);
  return LayOut(decimal, decimalSeparator, out);
}

std::string FloatToStr(double value, char decimalSeparator) {
  char text[kFloatTextSize];
  return std::string(text, FormatFloat(value, decimalSeparator, text));
}

std::string FloatToStr(double value) { return FloatToStr(value, FormatSettings().DecimalSeparator); }

int32_t StrToInt(std::string_view text) {
  int32_t result;
  if (!TryStrToInt(text, result))
    NotANumber(text, "integer");
  return result;
}

int64_t StrToInt64(std::string_view text) {
  int64_t result;
  if (!TryStrToInt64(text, result))
    NotANumber(text, "integer");
  return result;
}

double StrToFloat(std::string_view text) {
  double result;
  if (!TryStrToFloat(text, FormatSettings().DecimalSeparator, result))
    NotANumber(text, "floating point");
  return result;
}

}  // namespace kvr
