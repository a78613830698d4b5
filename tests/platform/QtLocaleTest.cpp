/*
 * Checks how a QLocale becomes the TFormatSettings used for numbers, dates and text order.
 * Separators and patterns are compared directly, dates are written and read back under the
 * settings, and Compare is tried on pairs of texts and as the order for std::sort.
 */
#include "platform/QtLocale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "tests/support/ScopedFormatSettings.h"

namespace kvr {
namespace {

// Reduces a comparison result to -1, 0 or 1, so that the two directions can be compared whatever
// their size.
int Sign(int c) { return (c > 0) - (c < 0); }

TEST(FormatSettingsOf, BrazilianPortuguese) {
  const TFormatSettings s = FormatSettingsOf(QLocale("pt_BR"));
  EXPECT_EQ(s.DecimalSeparator, ',');
  EXPECT_EQ(s.ThousandSeparator, '.');
  EXPECT_EQ(s.ShortDateFormat, "dd/MM/yyyy");
  EXPECT_EQ(s.LongTimeFormat, "HH:mm:ss");
}

TEST(FormatSettingsOf, CLocaleGivesNumericDatesAndATimeWithoutZone) {
  const TFormatSettings s = FormatSettingsOf(QLocale::c());
  EXPECT_EQ(s.DecimalSeparator, '.');
  EXPECT_EQ(s.ThousandSeparator, ',');
  EXPECT_EQ(s.ShortDateFormat, "dd/MM/yyyy");
  EXPECT_EQ(s.LongTimeFormat, "HH:mm:ss");
}

TEST(FormatSettingsOf, DatesWrittenInTheShortFormatReadBack) {
  for (const char* name : {"pt_BR", "en_US", "de_DE", "C"}) {
    // Being declared inside the loop, the settings cover both the writing and the reading for one
    // locale and end before the next.
    test::TScopedFormatSettings settings(FormatSettingsOf(QLocale(name)));
    TDateTime written, read = 0;
    // Day 31 cannot be a month, so swapping day and month cannot pass as another valid date.
    ASSERT_TRUE(TryEncodeDate(2021, 1, 31, written));
    EXPECT_TRUE(TryStrToDate(DateToStr(written), read)) << name << ": " << DateToStr(written);
    EXPECT_EQ(read, written) << name;
  }
}

TEST(FormatSettingsOf, CollationIsCaseSensitiveAndAStrictTotalOrder) {
  const TFormatSettings s = FormatSettingsOf(QLocale("pt_BR"));
  const std::vector<std::string> texts = {"a",     "A",   "a ", "b",    "",       " ",
                                          "a\x01", "\x01a", "\xe9", "e",    "E",      "\xc9",
                                          "abc",   "ab",  "a\tb", "a b",  "Seguro", "seguro"};
  for (const auto& a : texts) {
    for (const auto& b : texts) {
      const int ab = Sign(s.Compare(a, b));
      // Zero is allowed for identical bytes only: "a" and "a\x01" must differ even if a collation
      // gives the control character no weight.
      EXPECT_EQ(ab == 0, a == b) << '"' << a << "\" vs \"" << b << '"';
      EXPECT_EQ(ab, -Sign(s.Compare(b, a))) << '"' << a << "\" vs \"" << b << '"';
    }
  }
  // Sorting with it is consistent: every neighbour pair is strictly ordered.
  std::vector<std::string> sorted = texts;
  // std::sort needs a consistent strict order; with a contradictory one its behaviour is
  // undefined.
  std::sort(sorted.begin(), sorted.end(),
            [&](const std::string& a, const std::string& b) { return s.Compare(a, b) < 0; });
  // Each text is checked against all later ones, not just its neighbour, which also tests that the
  // order is transitive.
  for (size_t i = 0; i + 1 < sorted.size(); ++i)
    for (size_t j = i + 1; j < sorted.size(); ++j)
      EXPECT_LT(s.Compare(sorted[i], sorted[j]), 0) << sorted[i] << " / " << sorted[j];
  // The locale's order, not the bytes': an accented letter sits by its base.
  EXPECT_LT(s.Compare("\xe9", "f"), 0);
}

}  // namespace
}  // namespace kvr
