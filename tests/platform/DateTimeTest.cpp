/*
 * Checks the conversion between calendar dates and day-number serials, then the text formatting
 * and parsing built on the same values. Dates are encoded, compared with fixed serials or with the
 * std::chrono calendar, and decoded again; the time of day travels as the fraction of the serial.
 * Later tests use the encoder to make their inputs and expected values, so a fault in encoding
 * shows up there too. Tests that depend on date formats install their settings for a scope before
 * they convert.
 */
#include "platform/DateTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "platform/Exception.h"
#include "tests/support/ScopedFormatSettings.h"

namespace kvr {
namespace {

TEST(DateSerial, CountsDaysFromThe30thOfDecember1899) {
  const struct {
    int y, m, d;
    double serial;
  } cases[] = {
      {1899, 12, 30, 0}, {1899, 12, 31, 1},       {1900, 1, 1, 2},      {1900, 3, 1, 61},
      {2021, 1, 31, 44227}, {2000, 2, 29, 36585}, {1, 1, 1, -693593},   {9999, 12, 31, 2958465},
      {1899, 12, 29, -1},
  };
  // Each serial is also decoded again, with the three parts packed into one number such as
  // 20210131. The row for 1 March 1900 fixes the common century: 1 January is 2, and 31 plus 28
  // days later is 61.
  for (const auto& c : cases) {
    TDateTime v = -1e9;
    ASSERT_TRUE(TryEncodeDate(c.y, c.m, c.d, v)) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(v, c.serial) << c.y << "-" << c.m << "-" << c.d;
    int y, m, d;
    DecodeDate(v, y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d);
  }
}

// The month tables and the leap-year rule against the standard calendar, on
// every month and day number around the valid ones in years where the rules
// differ (leap centuries, common centuries, the first and last years).
TEST(DateSerial, AgreesWithTheStandardCalendarOnEveryDayOfTestedYears) {
  using namespace std::chrono;
  // Serial 0 in the calendar's own day count; subtracting it turns a chrono date into the expected
  // serial.
  const sys_days epoch = 1899y / December / 30;
  for (int year : {1, 3, 4, 100, 400, 1600, 1899, 1900, 2000, 2023, 2024, 2100, 9996, 9999})
    for (int month = 0; month <= 13; ++month)
      for (int day = 0; day <= 32; ++day) {
        // Month 0 or 13 and day 0 or 32 can be stored here without complaint; ok() then tells
        // whether the combination is a real date.
        const year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                  std::chrono::day(static_cast<unsigned>(day))};
        TDateTime serial = -1e9;
        ASSERT_EQ(TryEncodeDate(year, month, day, serial), date.ok()) << year << "-" << month << "-" << day;
        if (date.ok()) {
          // Compared only for real dates, since the day count of an invalid month is unspecified.
          ASSERT_EQ(serial, (sys_days(date) - epoch).count()) << year << "-" << month << "-" << day;
        }
      }
}

TEST(DateSerial, RefusesWhatIsNoGregorianDate) {
  const int cases[][3] = {{2021, 2, 29}, {1900, 2, 29}, {2021, 13, 1}, {2021, 0, 1},
                          {2021, 4, 31}, {0, 1, 1},     {10000, 1, 1}, {2021, 1, 0}};
  for (const auto& c : cases) {
    TDateTime v;
    EXPECT_FALSE(TryEncodeDate(c[0], c[1], c[2], v)) << c[0] << "-" << c[1] << "-" << c[2];
  }
  // 2024 divides by 4, 2100 by 100 but not by 400, and 2000 by 400. A month out of range has 0
  // days.
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  EXPECT_EQ(DaysInMonth(2100, 2), 28);
  EXPECT_EQ(DaysInMonth(2000, 2), 29);
  EXPECT_EQ(DaysInMonth(2021, 13), 0);
  EXPECT_THROW(EncodeDateTime(2021, 2, 29, 0, 0, 0), Exception);
  EXPECT_THROW(EncodeDateTime(2021, 2, 28, 24, 0, 0), Exception);
}

TEST(DateSerial, DecodesGarbageWithoutUndefinedBehaviour) {
  for (double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                   1e300, -1e300}) {
    // Starting at 1 makes an output left unwritten show in the sum, which must be 0.
    int y = 1, m = 1, d = 1, h = 1, mi = 1, s = 1, ms = 1;
    DecodeDate(v, y, m, d);
    DecodeTime(v, h, mi, s, ms);
    EXPECT_EQ(y + m + d + h + mi + s + ms, 0) << v;
  }
}

TEST(DateTimeParts, TimeOfDayRoundTripsToTheMillisecond) {
  const TDateTime v = EncodeDateTime(2021, 1, 31, 13, 5, 9, 250);
  int h, mi, s, ms;
  DecodeTime(v, h, mi, s, ms);
  // The parts are packed as hmmssmmm digits: 13:05:09.250 gives 130509250.
  EXPECT_EQ(h * 10000000 + mi * 100000 + s * 1000 + ms, 130509250);
  // Before the epoch the time is the positive fraction after the day.
  DecodeTime(EncodeDateTime(1899, 12, 29, 6, 0, 0), h, mi, s, ms);
  EXPECT_EQ(h, 6);
  // Day -1 with a quarter day is -1.25, not -0.75: the fraction grows away from zero.
  EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0), -1.25);
}

TEST(FormatDateTimePattern, QtPatternLetters) {
  const TDateTime v = EncodeDateTime(2021, 3, 7, 15, 4, 5, 42);
  const struct {
    const char* pattern;
    const char* text;
  } cases[] = {
      {"dd/MM/yyyy", "07/03/2021"}, {"d/M/yy", "7/3/21"},       {"yyyy-MM-dd", "2021-03-07"},
      {"HH:mm:ss", "15:04:05"},     {"H:m:s", "15:4:5"},        {"h:mm AP", "3:04 PM"},
      {"hh:mm ap", "03:04 pm"},     {"h A", "3 PM"},
      {"'at' h", "at 15"},     {"HH:mm:ss.zzz", "15:04:05.042"},
      {"d 'de' MMMM", "7 de 03"},   {"'o''clock' HH", "o'clock 15"}, {"HH'h'", "15h"},
      {"dd.MM.yyyy", "07.03.2021"}, {"", ""},
  };
  // An AP or A marker switches the hour to twelve-hour form, so 15 becomes 3; quoted text is
  // copied, and a doubled quote inside it yields one quote. MMMM gives the number 03, not a month
  // name.
  for (const auto& c : cases) EXPECT_EQ(FormatDateTimePattern(c.pattern, v), c.text) << c.pattern;
  EXPECT_EQ(FormatDateTimePattern("h AP", EncodeDateTime(2021, 3, 7, 0, 0, 0)), "12 AM");
  EXPECT_EQ(FormatDateTimePattern("dd/MM/yyyy", EncodeDateTime(5, 1, 2, 0, 0, 0)), "02/01/0005");
}

TEST(DateTimeToStr, ShortDateAndLongTimeWithoutTimeAtMidnight) {
  test::TScopedFormatSettings brazil(TFormatSettings::Brazilian());
  EXPECT_EQ(DateTimeToStr(EncodeDateTime(2021, 1, 31, 0, 0, 0)), "31/01/2021");
  // One second past midnight is enough to bring the time part back.
  EXPECT_EQ(DateTimeToStr(EncodeDateTime(2021, 1, 31, 0, 0, 1)), "31/01/2021 00:00:01");
  EXPECT_EQ(DateTimeToStr(EncodeDateTime(2021, 1, 31, 23, 59, 59)), "31/01/2021 23:59:59");
  EXPECT_EQ(DateToStr(EncodeDateTime(2021, 1, 31, 23, 59, 59)), "31/01/2021");
}

TEST(TryStrToDate, ReadsTheShortDateFormatsOrder) {
  TFormatSettings american = TFormatSettings::C();
  american.ShortDateFormat = "M/d/yy";
  TFormatSettings iso = TFormatSettings::C();
  iso.ShortDateFormat = "yyyy-MM-dd";
  const struct {
    const TFormatSettings settings;
    const char* text;
    bool ok;
    int y, m, d;
  } cases[] = {
      {TFormatSettings::Brazilian(), "31/01/2021", true, 2021, 1, 31},
      {TFormatSettings::Brazilian(), " 1/2/2021 ", true, 2021, 2, 1},
      {TFormatSettings::Brazilian(), "31.01.2021", true, 2021, 1, 31},
      {TFormatSettings::Brazilian(), "31/01/21", true, 2021, 1, 31},
      {TFormatSettings::Brazilian(), "31/01/99", true, 1999, 1, 31},
      {TFormatSettings::Brazilian(), "29/02/2021", false, 0, 0, 0},
      {TFormatSettings::Brazilian(), "31/01", false, 0, 0, 0},
      {TFormatSettings::Brazilian(), "31/01/2021/1", false, 0, 0, 0},
      {TFormatSettings::Brazilian(), "31/01/2021x", false, 0, 0, 0},
      {TFormatSettings::Brazilian(), "20210131", false, 0, 0, 0},
      {TFormatSettings::Brazilian(), "", false, 0, 0, 0},
      {TFormatSettings::Brazilian(), "31/01/99999999999", false, 0, 0, 0},
      {american, "1/31/21", true, 2021, 1, 31},
      {iso, "2021-01-31", true, 2021, 1, 31},
      {iso, "31-01-2021", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // The parser takes no format argument, so the row's settings must be in place before the call.
    // Their field order decides the reading: "1/2/2021" is 1 February under the Brazilian
    // settings.
    test::TScopedFormatSettings settings(c.settings);
    TDateTime v = 0;
    EXPECT_EQ(TryStrToDate(c.text, v), c.ok) << '"' << c.text << "\" in " << c.settings.ShortDateFormat;
    if (c.ok) {
      // A two-digit year is compared as its full date: 21 is read as 2021 and 99 as 1999.
      TDateTime expected;
      ASSERT_TRUE(TryEncodeDate(c.y, c.m, c.d, expected));
      EXPECT_EQ(v, expected) << c.text;
    }
  }
}

}  // namespace
}  // namespace kvr
