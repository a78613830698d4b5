/*
 * Checks the conversions between numbers and text in both directions. FloatToStr is held against a
 * fixed table and then against a printf-based reference over many values. The TryStrTo functions
 * report success by their result and hand the number back through a parameter, while the StrTo
 * functions raise an Exception that quotes the text. The decimal separator is an argument of
 * FloatToStr and TryStrToFloat; StrToFloat has no such argument and follows the format settings
 * that the last test puts in place for its scope.
 */
#include "platform/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>
#include <limits>

#include "platform/Exception.h"
#include "tests/support/ScopedFormatSettings.h"

namespace kvr {
namespace {

TEST(FloatToStr, ShortestFormOfFifteenDigits) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {1, "1"},
      {-12, "-12"},
      {1234.5, "1234.5"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {150.25, "150.25"},
      {123456789012345.0, "123456789012345"},
      {999999999999999.0, "999999999999999"},
      {1e15, "1E15"},
      {999999999999999.9, "1E15"},
      {1e20, "1E20"},
      {1.5e-7, "1.5E-7"},
      {-1.23456789012346e-5, "-0.0000123456789012346"},
      {-1.23456789012346e-6, "-1.23456789012346E-6"},
      {0.00001, "0.00001"},
      {0.000012345, "0.000012345"},
      {0.0000099, "9.9E-6"},
      {1e100, "1E100"},
      {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {std::numeric_limits<double>::infinity(), "INF"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value, '.'), c.text) << c.text;
  EXPECT_EQ(FloatToStr(-1234.5, ','), "-1234,5");
  EXPECT_EQ(FloatToStr(1.5e-7, ','), "1,5E-7");
}

// FloatToStr by the C library's own rounding: the exponent of the value
// rounded to 15 digits picks the notation; fixed notation is printf's %f
// with as many decimals as 15 significant digits need, trailing zeros cut.
std::string PrintfFloatToStr(double value) {
  char scientific[64];
  // One digit before the point and 14 after it make 15 significant digits. The exponent is read
  // from this rounded text, so 999999999999999.9 prints as 1.00000000000000e+15 and counts as
  // exponent 15, not 14.
  std::snprintf(scientific, sizeof scientific, "%.14e", value);
  std::string text(scientific);
  const size_t e = text.find('e');
  // atoi takes the sign and the padding zero that printf writes: "-07" gives -7.
  const int exponent = std::atoi(text.c_str() + e + 1);
  std::string mantissa = text.substr(0, e);
  const auto trimZeros = [](std::string& t) {
    // Needs a text with a decimal point; without one it would eat the zeros of a whole number and
    // turn "100" into "1".
    t.erase(t.find_last_not_of('0') + 1);
    if (t.back() == '.') t.pop_back();
  };
  if (exponent >= 15 || exponent < -5) {
    trimZeros(mantissa);
    // to_string writes neither a plus sign nor padding, so 1.5e-07 ends as "1.5E-7" and 1e+20 as
    // "1E20".
    return mantissa + "E" + std::to_string(exponent);
  }
  char fixed[400];
  // The exponent is -5 to 14 here, so this asks for 19 to 0 decimals. For 1234.5 the exponent is
  // 3, and 11 decimals give "1234.50000000000", later cut to "1234.5".
  std::snprintf(fixed, sizeof fixed, "%.*f", 14 - exponent, value);
  std::string result(fixed);
  // With exponent 14 no decimals are printed and there is no point; trimming then would reduce
  // 100000000000000 to "1".
  if (result.find('.') != std::string::npos) trimZeros(result);
  return result;
}

// Amounts of two decimals, values near powers of ten and 17-digit values
// (where the shortest form is too long) against the printf rounding.
TEST(FloatToStr, AgreesWithPrintfRoundingOnManyValues) {
  std::mt19937_64 random(42);
  std::vector<double> values;
  for (int i = 0; i < 20000; ++i) {
    // The cast to int64_t has to come before the subtraction: unsigned, a remainder below
    // 50000000000000 would wrap to a huge number instead of going negative. The amounts run from
    // -500000000000.00 to 499999999999.99.
    values.push_back(static_cast<double>(static_cast<int64_t>(random() % 100000000000000) - 50000000000000) / 100);
    // Shifting by 11 leaves 53 bits, which a double holds exactly; ldexp then scales them by a
    // power of two from -150 to 49.
    values.push_back(std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 200) - 150));
  }
  // These powers straddle both changes of notation, at 1E-5 and 1E15, and nextafter supplies the
  // closest double on either side of each.
  for (int p = -8; p <= 17; ++p) {
    const double power = std::pow(10.0, p);
    for (double v : {power, std::nextafter(power, 0.0), std::nextafter(power, 1e300), power * 0.5,
                     power * (1 - 1e-15), power * (1 + 5e-15)})
      values.push_back(v);
  }
  for (double v : {0.1 + 0.2, 1.0 / 3, 123456789012345.67, 9.999999999999995, 0.000012345678901234567,
                   std::numeric_limits<double>::max(), std::numeric_limits<double>::min()})
    values.push_back(v);
  // Hexfloat identifies the failing double exactly, which 15 decimal digits cannot always do.
  for (double v : values) ASSERT_EQ(FloatToStr(v, '.'), PrintfFloatToStr(v)) << std::hexfloat << v;
}

// Leading blanks, one sign and the prefixes $, x, X and 0x are accepted; trailing blanks, tabs and
// 0X are not. Hexadecimal is a magnitude, not a bit pattern: $80000000 is 2147483648 and out of
// range, not the lowest int32_t.
TEST(TryStrToInt, DecimalAndHexadecimalWithRangeChecks) {
  const struct {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"0", true, 0},           {"123", true, 123},       {"   -12", true, -12},
      {"+7", true, 7},          {"$1F", true, 31},        {"x1f", true, 31},
      {"X10", true, 16},        {"0x10", true, 16},       {"-$10", true, -16},
      {"00123", true, 123},     {"2147483647", true, 2147483647},
      {"-2147483648", true, std::numeric_limits<int32_t>::min()},
      {"2147483648", false, 0}, {"-2147483649", false, 0}, {"$80000000", false, 0},
      {"99999999999999999999999", false, 0},
      {"", false, 0},           {"   ", false, 0},        {"-", false, 0},
      {"12 ", false, 0},        {"1.0", false, 0},        {"1,0", false, 0},
      {"$", false, 0},          {"0x", false, 0},         {"0X10", false, 0},
      {"\t1", false, 0},        {"1e3", false, 0},        {"$G", false, 0},
      {"--1", false, 0},
  };
  for (const auto& c : cases) {
    int32_t v = -999;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << '"' << c.text << '"';
    // The output of a failed call is not checked, so nothing here promises what it holds.
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

// The lowest value has a magnitude one above the highest, so the range check must take the sign
// into account.
TEST(TryStrToInt64, SixtyFourBitRange) {
  int64_t v = 0;
  EXPECT_TRUE(TryStrToInt64("9223372036854775807", v));
  EXPECT_EQ(v, std::numeric_limits<int64_t>::max());
  EXPECT_TRUE(TryStrToInt64("-9223372036854775808", v));
  EXPECT_EQ(v, std::numeric_limits<int64_t>::min());
  EXPECT_TRUE(TryStrToInt64(" 2147483648", v));
  EXPECT_EQ(v, 2147483648LL);
  EXPECT_FALSE(TryStrToInt64("9223372036854775808", v));
  EXPECT_FALSE(TryStrToInt64("18446744073709551616", v));
  EXPECT_FALSE(TryStrToInt64("abc", v));
}

// Magnitudes at and past 64 bits must fail, never wrap round to a small
// value; leading zeros do not count towards the limit.
TEST(TryStrToInt64, MagnitudeLimitInEveryBase) {
  const struct {
    const char* text;
    bool ok;
    int64_t value;
  } cases[] = {
      {"18446744073709551615", false, 0},   // the largest magnitude, above int64
      {"18446744073709551617", false, 0},   // would wrap to 1
      {"36893488147419103233", false, 0},   // would wrap to 1 after one more digit
      {"-18446744073709551615", false, 0},  // would negate to 1
      {"$FFFFFFFFFFFFFFFF", false, 0},
      {"$10000000000000001", false, 0},     // 17 hex digits, would wrap to 1
      {"0x7FFFFFFFFFFFFFFF", true, std::numeric_limits<int64_t>::max()},
      {"-$8000000000000000", true, std::numeric_limits<int64_t>::min()},
      {"0000000000000000000000009223372036854775807", true, std::numeric_limits<int64_t>::max()},
      {"$000000000000000000000001", true, 1},
      {"1844674407370955161", true, 1844674407370955161LL},  // the limit quotient itself
  };
  for (const auto& c : cases) {
    int64_t v = -999;
    EXPECT_EQ(TryStrToInt64(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  int32_t small = -999;
  EXPECT_FALSE(TryStrToInt("4294967297", small));  // the low 32 bits would be 1
  EXPECT_FALSE(TryStrToInt("18446744073709551617", small));
}

// Blanks are allowed on both sides, unlike for integers. A lone point reads as zero, but a lone
// sign fails. Overflow fails while underflow succeeds with zero, and a zero mantissa stays zero
// under any exponent, as in 0.0e999.
TEST(TryStrToFloat, DecimalPointNumberText) {
  const struct {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"1234.50", true, 1234.5}, {"  -12", true, -12},     {"12  ", true, 12},
      {"+.5", true, 0.5},        {".", true, 0},           {"-.", true, 0},
      {"5.", true, 5},           {"1E3", true, 1000},      {"1e-3", true, 0.001},
      {"2.5E+2", true, 250},     {"1e-400", true, 0},      {"0.0e999", true, 0},
      {"000000000000000000001", true, 1},
      {"1e308", true, 1e308},
      // Exponents beyond the long range: overflow and underflow, no wrap.
      {"2222222222E3082222222222222222222222222", false, 0},
      {"12E-99999999999999999999999999", true, 0},
      {"", false, 0},            {"   ", false, 0},         {"-", false, 0},
      {"+", false, 0},           {"1234,50", false, 0},    {"1e400", false, 0},
      {"1e", false, 0},          {"1e+", false, 0},        {"E5", false, 0},
      {"1 2", false, 0},         {"1.2.3", false, 0},      {"0x10", false, 0},
      {"inf", false, 0},         {"nan", false, 0},        {"1,000.5", false, 0},
  };
  for (const auto& c : cases) {
    double v = -999;
    EXPECT_EQ(TryStrToFloat(c.text, '.', v), c.ok) << '"' << c.text << '"';
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
  double v = 0;
  EXPECT_TRUE(TryStrToFloat(" 1234,5 ", ',', v));
  EXPECT_DOUBLE_EQ(v, 1234.5);
  // The given separator replaces the point; it is not accepted beside it.
  EXPECT_FALSE(TryStrToFloat("1234.5", ',', v));
  EXPECT_TRUE(TryStrToFloat("-1e-400", '.', v));
  // Underflow keeps the sign, giving -0.0. That compares equal to 0, so the sign bit itself has to
  // be tested.
  EXPECT_TRUE(std::signbit(v));
}

TEST(StrToNumber, RaisesTheFieldReadersTexts) {
  test::TScopedFormatSettings brazil(TFormatSettings::Brazilian());
  EXPECT_EQ(StrToInt("-12"), -12);
  EXPECT_EQ(StrToInt64("4294967296"), 4294967296LL);
  EXPECT_DOUBLE_EQ(StrToFloat("1,5"), 1.5);
  // Without a raise the result is "no error", which then fails as a text mismatch. Both returns
  // must yield std::string, because a lambda's deduced return type has to agree.
  const auto message = [](auto f) {
    try {
      f();
    } catch (const Exception& e) {
      return e.Message();
    }
    return std::string("no error");
  };
  EXPECT_EQ(message([] { StrToInt("12 "); }), "'12 ' is not a valid integer value");
  EXPECT_EQ(message([] { StrToInt64("x"); }), "'x' is not a valid integer value");
  EXPECT_EQ(message([] { StrToFloat("1.5"); }), "'1.5' is not a valid floating point value");
  EXPECT_EQ(message([] { StrToFloat(""); }), "'' is not a valid floating point value");
}

}  // namespace
}  // namespace kvr
