#pragma once
// Windows-1252, the code page of every text of the system, and its
// conversions for the edges that show texts (terminal, widgets).
#include <string>
#include <string_view>

#include "platform/AsciiCase.h"

namespace kvr {

// Windows-1252 case: besides a-z, the letters 0xE0-0xFE (not 0xF7, the
// division sign) pair with 0xC0-0xDE, and s/z caron and oe with their
// capitals 0x10 below; y diaeresis upper-cases to 0x9F.
constexpr char Cp1252Upper(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b < 0x80) return AsciiUpper(c);
  if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return static_cast<char>(b - 0x20);
  if (b == 0x9A || b == 0x9C || b == 0x9E) return static_cast<char>(b - 0x10);
  return b == 0xFF ? static_cast<char>(0x9F) : c;
}
constexpr char Cp1252Lower(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b < 0x80) return AsciiLower(c);
  if (b >= 0xC0 && b <= 0xDE && b != 0xD7) return static_cast<char>(b + 0x20);
  if (b == 0x8A || b == 0x8C || b == 0x8E) return static_cast<char>(b + 0x10);
  return b == 0x9F ? static_cast<char>(0xFF) : c;
}

// The Unicode code point of a Windows-1252 byte (bytes the code page leaves
// undefined map to the same code point, as the C1 control).
char32_t Cp1252ToUnicode(unsigned char byte);
// The Windows-1252 byte of a code point; fallback when it has none.
char Cp1252FromUnicode(char32_t codePoint, char fallback = '?');

// Appends the UTF-8 encoding of a code point (up to four bytes).
void AppendUtf8(std::string& out, char32_t codePoint);

std::string Cp1252ToUtf8(const std::string& bytes);
// Appends the UTF-8 form of Windows-1252 bytes (ASCII bytes as they are).
void AppendCp1252AsUtf8(std::string& out, std::string_view bytes);
// UTF-8 to Windows-1252; characters without a byte become '?'.
std::string Utf8ToCp1252(const std::string& utf8);

// File names. Inside the system a path is the file system's own name, the
// bytes the user typed, picked or passed as an argument (UTF-8 on the
// desktops the program runs on), and every file is opened by it. Where a
// path is shown in a text (the log's "Arquivo:" line, an error message) it
// is turned into Windows-1252 here: a character the code page cannot hold,
// or a byte that is no UTF-8, is shown as "?".
inline std::string TextOfOsPath(const std::string& osPath) { return Utf8ToCp1252(osPath); }

}  // namespace kvr
