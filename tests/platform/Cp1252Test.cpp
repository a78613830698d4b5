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

TEST(Cp1252, CaseFoldsTheWesternLettersOnly) {
  struct Case { unsigned char lower, upper; };
  // Pairs of a small and a capital letter.
  for (const Case c : {Case{'a', 'A'}, Case{'z', 'Z'}, Case{0xE0, 0xC0}, Case{0xE7, 0xC7},
                       Case{0xFE, 0xDE}, Case{0x9A, 0x8A}, Case{0x9C, 0x8C}, Case{0x9E, 0x8E}}) {
    EXPECT_EQ(static_cast<unsigned char>(Cp1252Upper(static_cast<char>(c.lower))), c.upper) << int(c.lower);
    EXPECT_EQ(static_cast<unsigned char>(Cp1252Lower(static_cast<char>(c.upper))), c.lower) << int(c.upper);
  }
  // y diaeresis has a capital at 0x9F; the rest have no other case.
  EXPECT_EQ(static_cast<unsigned char>(Cp1252Upper(static_cast<char>(0xFF))), 0x9F);
  EXPECT_EQ(static_cast<unsigned char>(Cp1252Lower(static_cast<char>(0x9F))), 0xFF);
  // A digit, '_', the euro sign, the signs and sharp s among the letters.
  for (const int same : {0x31, 0x5F, 0x80, 0xD7, 0xDF, 0xF7, 0xAA, 0x00}) {
    EXPECT_EQ(static_cast<unsigned char>(Cp1252Upper(static_cast<char>(same))), same) << same;
    EXPECT_EQ(static_cast<unsigned char>(Cp1252Lower(static_cast<char>(same))), same) << same;
  }
}

}  // namespace
}  // namespace kvr
