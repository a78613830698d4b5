// The word-at-a-time tests on field bytes against the byte-by-byte rules
// they stand for, on every byte value in every place of a word.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "platform/FieldWords.h"

namespace kvr::test {
namespace {

using words::Word;

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The eight bytes of text with the one at `at` replaced by c.
std::string WithByte(std::string text, size_t at, unsigned char c) {
  text[at] = static_cast<char>(c);
  return text;
}

TEST(FieldWordsTest, NonDigitBytesFlagsNoDigitAndEveryNonDigitAndAllDigitsAgrees) {
  // Neighbours of every kind: digits, blanks, and the bytes whose carry
  // reaches the next byte.
  const std::string backgrounds[] = {"01234567", "        ", "\xff\xfa" "9\xfb" "0\xfc" "5\xfd",
                                     "9\xff" "9\xff" "9\xff" "9\xff"};
  for (const std::string& background : backgrounds)
    for (size_t at = 0; at < 8; ++at)
      for (int c = 0; c < 256; ++c) {
        const std::string text = WithByte(background, at, static_cast<unsigned char>(c));
        const uint64_t flags = words::NonDigitBytes(Word(text.data()));
        const bool allDigits = std::all_of(text.begin(), text.end(),
                                           [](char b) { return IsDigit(static_cast<unsigned char>(b)); });
        ASSERT_EQ(words::AllDigits(Word(text.data())), allDigits) << c << " at " << at;
        for (size_t i = 0; i < 8; ++i) {
          const uint64_t flag = flags >> (8 * i) & 0xFF;
          ASSERT_TRUE(flag == 0 || flag == 0xFF);
          // A digit may be flagged only right after a byte that is no digit.
          const bool digit = IsDigit(static_cast<unsigned char>(text[i]));
          const bool afterDigit = i == 0 || IsDigit(static_cast<unsigned char>(text[i - 1]));
          if (digit && !afterDigit) continue;
          ASSERT_EQ(flag == 0xFF, !digit) << "byte " << i << ", " << c << " at " << at;
        }
      }
}

TEST(FieldWordsTest, FirstZeroByteFindsTheFirstNul) {
  for (size_t at = 0; at < 8; ++at)
    for (size_t later = at; later < 8; ++later) {
      std::string text = "abcdefgh";
      text[at] = text[later] = '\0';
      ASSERT_EQ(std::countr_zero(words::FirstZeroByte(Word(text.data()))) / 8, static_cast<int>(at));
    }
  EXPECT_EQ(words::FirstZeroByte(Word("\x01\x80\xff abcd")), 0u);
}

TEST(FieldWordsTest, EightDigitsReadsTheNumberTheDigitsWrite) {
  std::mt19937_64 random(3);
  for (const char* text : {"00000000", "99999999", "00000001", "10000000", "12345678"})
    EXPECT_EQ(words::EightDigits(Word(text)), std::stoull(text)) << text;
  for (int i = 0; i < 10000; ++i) {
    const uint64_t n = random() % 100000000;
    const std::string text = std::string(8 - std::to_string(n).size(), '0') + std::to_string(n);
    ASSERT_EQ(words::EightDigits(Word(text.data())), n) << text;
  }
}

}  // namespace
}  // namespace kvr::test
