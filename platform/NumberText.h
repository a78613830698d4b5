#pragma once
// Numbers as text: the integer and floating-point text rules shared by the
// field readers, the generic value and the date check, and the shortest
// decimal form numbers are shown in. All texts are single-byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kvr {

// Shortest decimal form of up to 15 significant digits, trailing zeros
// dropped, with the given decimal separator: fixed notation when the value
// has at most 15 digits before the separator and |v| >= 0.00001 (or is 0),
// else exponent notation such as 1E20, 1.5E-7 or -1.23456789012346E-5.
// NaN and the infinities read "NAN", "INF" and "-INF".
std::string FloatToStr(double value, char decimalSeparator);
// The same text written to out, which has room for kFloatTextSize bytes;
// returns the end of the text.
constexpr size_t kFloatTextSize = 32;
char* FormatFloat(double value, char decimalSeparator, char* out);
std::string FloatToStr(double value);  // with the user's separator

// The 32/64-bit integer text rules: optional leading blanks (code 32),
// optional "+" or "-", then decimal digits or "$" / "x" / "X" / "0x" followed
// by hexadecimal digits, and nothing else; the value must lie in the range.
bool TryStrToInt(std::string_view text, int32_t& result);
bool TryStrToInt64(std::string_view text, int64_t& result);

// Appends value in decimal digits, padded on the left with `pad` to at least
// `width` characters.
void AppendPaddedNumber(std::string& out, int64_t value, size_t width, char pad);

// Number text with the given decimal separator: blanks (code 32) around,
// optional sign, digits, optional separator and digits, optional "E"/"e" with
// optional sign and digits. A separator alone reads 0; a sign alone, no
// digits, any other character or a value beyond the double range fail. Values
// too small for a double read as 0.
bool TryStrToFloat(std::string_view text, char decimalSeparator, double& result);

// The same rules raising kvr::Exception with the texts
// "'%s' is not a valid integer value" and "'%s' is not a valid floating
// point value" (the text for %s); StrToFloat uses the user's separator.
int32_t StrToInt(std::string_view text);
int64_t StrToInt64(std::string_view text);
double StrToFloat(std::string_view text);

}  // namespace kvr
