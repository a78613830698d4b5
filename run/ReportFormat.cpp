#include "run/ReportFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/Locale.h"
#include "table/dbf/DBFField.h"

namespace kvr {

namespace {

// A finite value as its `precision` significant decimal digits (correctly
// rounded from the binary value) and the decimal exponent of the first one:
// value = 0.d1d2...dn x 10^(exponent + 1).
struct TSignificantDigits {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

TSignificantDigits SignificantDigits(long double value, int precision) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*Le", precision - 1, value);
  TSignificantDigits out;
  const char* p = buffer;
  if (*p == '-') {
    out.negative = true;
    ++p;
  }
  for (; *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') out.digits += *p;
  out.exponent = std::atoi(p + 1);
  return out;
}

// Rounds the digit string half away from zero so that it keeps `decimals`
// places after the decimal point; returns the digits of value x 10^decimals.
std::string ScaledRoundedDigits(const TSignificantDigits& s, int decimals) {
  const int shift = s.exponent - static_cast<int>(s.digits.size()) + 1 + decimals;
  if (shift >= 0) return s.digits + std::string(shift, '0');
  const size_t dropped = static_cast<size_t>(-shift);
  if (dropped > s.digits.size()) return "0";
  std::string kept = s.digits.substr(0, s.digits.size() - dropped);
  if (s.digits[kept.size()] >= '5') {
    int i = static_cast<int>(kept.size()) - 1;
    for (; i >= 0 && kept[i] == '9'; --i) kept[i] = '0';
    if (i < 0)
      kept.insert(kept.begin(), '1');
    else
      ++kept[i];
  }
  return kept.empty() ? "0" : kept;
}

std::string GroupThousands(const std::string& integerDigits, char separator) {
  std::string out;
  const size_t n = integerDigits.size();
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += separator;
    out += integerDigits[i];
  }
  return out;
}

// The general form used when the integer part has more digits than the
// precision: d.ddd (trailing zeros dropped) then "E" and the exponent.
std::string ScientificText(const TSignificantDigits& s, char decimalSeparator) {
  std::string mantissa = s.digits;
  while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();
  std::string out = s.negative ? "-" : "";
  out += mantissa[0];
  if (mantissa.size() > 1) out += decimalSeparator + mantissa.substr(1);
  return out + "E" + std::to_string(s.exponent);
}

struct TSeparators {
  char decimal;
  char thousands;  // 0: none
};

TSeparators UserSeparators(bool thousands) {
  const TFormatSettings& settings = FormatSettings();
  return {settings.DecimalSeparator, thousands ? settings.ThousandSeparator : '\0'};
}

// The value written with `precision` significant digits, then rounded half
// away from zero to `decimals` places.
std::string FormatDecimal(long double value, int precision, int decimals, TSeparators separators) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  const TSignificantDigits s = SignificantDigits(value, precision);
  if (value != 0 && s.exponent + 1 > precision) return ScientificText(s, separators.decimal);
  std::string scaled = value == 0 ? "0" : ScaledRoundedDigits(s, decimals);
  if (scaled.size() <= static_cast<size_t>(decimals))
    scaled.insert(0, decimals + 1 - scaled.size(), '0');
  const std::string integerPart = scaled.substr(0, scaled.size() - decimals);
  const std::string fraction = scaled.substr(scaled.size() - decimals);
  const bool isZero = scaled.find_first_not_of('0') == std::string::npos;
  std::string out = s.negative && !isZero ? "-" : "";
  out += separators.thousands ? GroupThousands(integerPart, separators.thousands) : integerPart;
  if (decimals > 0) out += separators.decimal + fraction;
  return out;
}

// The number a format's text shows, read back from the same digits written
// with "." and no thousands separator.
double ValueOfDigits(long double value, int precision, int decimals) {
  return std::strtod(FormatDecimal(value, precision, decimals, {'.', '\0'}).c_str(), nullptr);
}

}  // namespace

std::string pad(const std::string& text, int width) {
  if (static_cast<int>(text.size()) >= width) return text;
  return text + std::string(width - text.size(), ' ');
}

const char* EmptyFileNotice(bool risks) {
  return risks ? "Arquivo de riscos vazio ou n\xe3o selecionado."
               : "Arquivo de sinistros vazio ou n\xe3o selecionado.";
}

std::string ruleLine() { return std::string(80, '='); }

std::string FormatInteger(int64_t value) { return std::to_string(value); }

std::string FormatAmount(long double value) { return FormatDecimal(value, 15, 0, UserSeparators(true)); }

std::string FormatPercent2(long double value) {
  return FormatDecimal(value, 15, 2, UserSeparators(true));
}

std::string FormatPercentFixed(long double value) {
  return FormatDecimal(value, 5, 2, UserSeparators(false));
}

double Percent2Value(long double value) { return ValueOfDigits(value, 15, 2); }

double PercentFixedValue(long double value) { return ValueOfDigits(value, 5, 2); }

double AmountValue(double value, std::optional<int> decimals) {
  if (!decimals || !std::isfinite(value)) return value;
  char text[400];
  const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed,
                                     std::clamp(*decimals, 0, 30));
  double rounded = value;
  std::from_chars(text, written.ptr, rounded);
  return rounded;
}

std::optional<int> AmountDecimals(const TField& field) {
  switch (field.DataType()) {
    case ftFloat:
      return field.Def().field_type == 'N' || field.Def().field_type == 'F'
                 ? std::optional<int>(field.Def().dec)
                 : std::nullopt;
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint: return 0;
    case ftCurrency: return 4;
    default: return std::nullopt;
  }
}

}  // namespace kvr
