#include "platform/Cp1252.h"

#include <gtest/gtest.h>

namespace kvr {
namespace {

TEST(Cp1252, EveryByteSurvivesTheTripThroughUtf8) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(Cp1252, MapsTheWesternLettersAndSigns) {
  const struct {
    const char* cp1252;
    const char* utf8;
  } cases[] = {
      {"In\xed" "cio", "In\xc3\xad" "cio"},
      {"Condom\xednio", "Condom\xc3\xadnio"},
      {"\xe7\xe3\xc9", "\xc3\xa7\xc3\xa3\xc3\x89"},
      {"\x80", "\xe2\x82\xac"},      // euro sign
      {"\x9f", "\xc5\xb8"},          // Y with diaeresis
      {"\x81", "\xc2\x81"},          // undefined byte: its own C1 code point
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp1252ToUtf8(c.cp1252), c.utf8) << c.utf8;
    EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
  }
}

TEST(Cp1252, MalformedOrForeignUtf8BecomesQuestionMarks) {
  const struct {
    std::string utf8;
    const char* cp1252;
  } cases[] = {
      {"\xe4\xb8\xad", "?"},        // a character without a byte
      {"\xf0\x9f\x98\x80x", "?x"},  // outside the BMP
      {"a\xc3", "a?"},              // cut short at the end
      {"\xc3(", "?("},              // bad continuation
      {"\x80", "?"},                // stray continuation byte
      {"\xc0\xaf", "??"},           // overlong lead byte
      {"\xff", "?"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252);
}

}  // namespace
}  // namespace kvr
