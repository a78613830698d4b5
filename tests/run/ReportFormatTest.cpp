/*
 * Checks the text helpers of the report and the rounding of amounts given as data. The number
 * formatters take their separators from shared format settings, so most tests go through one
 * helper that formats each value under the Brazilian settings and then under the C ones. The
 * fixture puts the C settings back after each of its tests. The last test compares numbers instead
 * of text and does without the fixture.
 */
#include "run/ReportFormat.h"

#include <gtest/gtest.h>

#include "platform/Locale.h"

namespace kvr {
namespace {

class ReportFormat : public ::testing::Test {
 protected:
  // IntegerHasNoSeparators ends with the Brazilian settings on; without this reset they would
  // carry over to the next test in the process.
  void TearDown() override { SetFormatSettings(TFormatSettings::C()); }
};

TEST_F(ReportFormat, PadNeverCuts) {
  // The width is a minimum: two letters get three trailing spaces, while text of five or seven
  // letters comes back whole.
  EXPECT_EQ(pad("ab", 5), "ab   ");
  EXPECT_EQ(pad("abcde", 5), "abcde");
  EXPECT_EQ(pad("abcdefg", 5), "abcdefg");
  EXPECT_EQ(pad("", 0), "");
  EXPECT_EQ(ruleLine(), std::string(80, '='));
}

struct TFormatCase {
  long double value;
  const char* brazilian;
  const char* c;
};

// The formatter gets the full long double; the cast to double only serves the failure message.
void ExpectFormats(std::string (*format)(long double), std::initializer_list<TFormatCase> cases) {
  for (const auto& k : cases) {
    SetFormatSettings(TFormatSettings::Brazilian());
    EXPECT_EQ(format(k.value), k.brazilian) << static_cast<double>(k.value);
    SetFormatSettings(TFormatSettings::C());
    EXPECT_EQ(format(k.value), k.c) << static_cast<double>(k.value);
  }
}

TEST_F(ReportFormat, AmountRoundsHalfAwayFromZeroWithThousands) {
  // Half-to-even rounding would turn -2.5 into -2 and 0.5 into 0, so these rows tell the two rules
  // apart. -0.4 rounds to zero and must lose its sign. 1e20 moves to exponent form, without
  // separators.
  ExpectFormats(FormatAmount, {
                                  {0, "0", "0"},
                                  {1234567.891L, "1.234.568", "1,234,568"},
                                  {1000000, "1.000.000", "1,000,000"},
                                  {999.5L, "1.000", "1,000"},
                                  {0.5L, "1", "1"},
                                  {0.49L, "0", "0"},
                                  {-2.5L, "-3", "-3"},
                                  {-0.4L, "0", "0"},
                                  {123456789012345.0L, "123.456.789.012.345", "123,456,789,012,345"},
                                  {1e20L, "1E20", "1E20"},
                              });
}

TEST_F(ReportFormat, Percent2KeepsTwoDecimalsAfterFifteenDigits) {
  // 0.125 is an exact binary half, so only rounding away from zero gives 0.13. 0.005 and 99.995
  // have no exact binary form; rounding to fifteen digits first brings back the decimal half,
  // which then goes up.
  ExpectFormats(FormatPercent2, {
                                    {1.5L, "1,50", "1.50"},
                                    {100.0L * 3 / 200, "1,50", "1.50"},
                                    {-100, "-100,00", "-100.00"},
                                    {23.4567891L, "23,46", "23.46"},
                                    {0.125L, "0,13", "0.13"},
                                    {0.005L, "0,01", "0.01"},
                                    {0.004L, "0,00", "0.00"},
                                    {-0.001L, "0,00", "0.00"},
                                    {1234.5L, "1.234,50", "1,234.50"},
                                    {99.995L, "100,00", "100.00"},
                                    {0, "0,00", "0.00"},
                                });
  // (A - F) / F x 100 in extended precision: 1234567.891 against 1000000.
  const long double a = 1234567.891, f = 1000000;
  // 234567.891 / 1000000 x 100 is 23.4567891, which shows as 23,46.
  SetFormatSettings(TFormatSettings::Brazilian());
  EXPECT_EQ(FormatPercent2((a - f) / f * 100), "23,46");
}

TEST_F(ReportFormat, PercentFixedRoundsToFiveDigitsFirst) {
  // The five digits are significant ones: 1234.56 becomes 1234.6 and is then padded to 1234,60,
  // with no thousands separator. 123456 has six digits before the point, so it turns to exponent
  // form.
  ExpectFormats(FormatPercentFixed, {
                                        {7.0L / 300 * 100, "2,33", "2.33"},
                                        {100, "100,00", "100.00"},
                                        {0, "0,00", "0.00"},
                                        // 12.3449 -> 12.345 (5 digits) -> 12.35
                                        {12.3449L, "12,35", "12.35"},
                                        {1234.56L, "1234,60", "1234.60"},
                                        {0.001235L, "0,00", "0.00"},
                                        {123456, "1,2346E5", "1.2346E5"},
                                    });
}

TEST_F(ReportFormat, IntegerHasNoSeparators) {
  // Brazilian settings are chosen on purpose: a formatter that grouped digits would give 1.234.567
  // here.
  SetFormatSettings(TFormatSettings::Brazilian());
  EXPECT_EQ(FormatInteger(1234567), "1234567");
  EXPECT_EQ(FormatInteger(-12), "-12");
  EXPECT_EQ(FormatInteger(0), "0");
}

}  // namespace
}  // namespace kvr

namespace kvr {
namespace {

// Amounts given as data keep their field's decimals and lose the binary
// sums' noise; a field without fixed decimals keeps the value as read.
TEST(AmountValue, RoundsToTheFieldsDecimals) {
  const struct {
    double value;
    std::optional<int> decimals;
    double expected;
  } cases[] = {
      {1013530.1600000003, 2, 1013530.16}, {0.126, 2, 0.13}, {-2.6, 0, -3},
      {1234.5678, 4, 1234.5678},          {7.77, std::nullopt, 7.77}, {1e300, 2, 1e300},
  };
  // The comparison is exact, so a rounded result must be the very double its decimal literal
  // stands for, not just a close one.
  for (const auto& c : cases) EXPECT_EQ(AmountValue(c.value, c.decimals), c.expected) << c.value;
}

}  // namespace
}  // namespace kvr
