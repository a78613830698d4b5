/*
 * Converts text between Windows-1252 and UTF-8 through Unicode code points. One table of 32
 * entries serves both directions: it is indexed by byte on the way out and searched by code point
 * on the way back, so a change to it affects both.
 */
#include "platform/Cp1252.h"

#include <cstdint>
#include <cstring>

namespace kvr {

namespace {
// Code points of the bytes 0x80..0x9F; 0 where the code page defines none.
constexpr char16_t k80To9F[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
}  // namespace

// The lead byte's high bits tell the length and each following byte carries six bits: 0xE9 becomes
// C3 A9.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char32_t Cp1252ToUnicode(unsigned char byte) {
  // A zero entry falls through to the byte itself: 0x80 gives 0x20AC, but 0x81 stays 0x81.
  if (byte >= 0x80 && byte < 0xA0 && k80To9F[byte - 0x80] != 0) return k80To9F[byte - 0x80];
  return byte;
}

char Cp1252FromUnicode(char32_t cp, char fallback) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  for (int i = 0; i < 32; ++i) {
    // The five undefined bytes stand for their own C1 code points.
    const char32_t mapped = k80To9F[i] != 0 ? k80To9F[i] : 0x80 + i;
    if (mapped == cp) return static_cast<char>(0x80 + i);
  }
  return fallback;
}

std::string Cp1252ToUtf8(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  AppendCp1252AsUtf8(out, bytes);
  return out;
}

// Runs of ASCII bytes are appended whole; they are found a word at a time.
void AppendCp1252AsUtf8(std::string& out, std::string_view bytes) {
  constexpr uint64_t kHighBits = 0x8080808080808080ull;
  const char* const p = bytes.data();
  const size_t n = bytes.size();
  // Start of the ASCII run not yet appended; it moves only past a converted byte.
  size_t from = 0;
  for (size_t i = 0; i < n;) {
    uint64_t word;
    if (i + sizeof word <= n) {
      std::memcpy(&word, p + i, sizeof word);
      // The mask is the same for every byte, so the host's byte order does not matter.
      if ((word & kHighBits) == 0) {
        i += sizeof word;
        continue;
      }
    }
    const auto byte = static_cast<unsigned char>(p[i++]);
    if (byte < 0x80) continue;
    out.append(p + from, i - 1 - from);
    AppendUtf8(out, Cp1252ToUnicode(byte));
    from = i;
  }
  // Appends the run after the last converted byte, or the whole text if it was all ASCII.
  out.append(p + from, n - from);
}

std::string Utf8ToCp1252(const std::string& utf8) {
  std::string out;
  // Each pass reads at least one byte and writes exactly one, so the result never outgrows the
  // input.
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // Keeps the lead's payload bits: E2 82 AC starts with 2, grows to 0x82, then 0x20AC, which is
    // byte 0x80.
    char32_t cp = length == 1 ? lead : lead & (0x3F >> (length - 1));
    bool valid = lead < 0x80 || (lead >= 0xC2 && lead <= 0xF4);
    for (int k = 1; k < length && valid; ++k) {
      // A sequence cut off by the end of the text reads 0, which is no continuation byte.
      const unsigned char next = i + k < utf8.size() ? static_cast<unsigned char>(utf8[i + k]) : 0;
      valid = (next & 0xC0) == 0x80;
      cp = (cp << 6) | (next & 0x3F);
    }
    out += valid ? Cp1252FromUnicode(cp) : '?';
    // After a bad sequence only its first byte is skipped, so a valid character right behind it is
    // still read.
    i += valid ? length : 1;
  }
  return out;
}

}  // namespace kvr
