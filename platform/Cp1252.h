#pragma once
// Windows-1252, the code page of every text of the system, and its
// conversions for the edges that show texts (terminal, widgets).
#include <string>

namespace kvr {

// The Unicode code point of a Windows-1252 byte (bytes the code page leaves
// undefined map to the same code point, as the C1 control).
char32_t Cp1252ToUnicode(unsigned char byte);
// The Windows-1252 byte of a code point; fallback when it has none.
char Cp1252FromUnicode(char32_t codePoint, char fallback = '?');

std::string Cp1252ToUtf8(const std::string& bytes);
// UTF-8 to Windows-1252; characters without a byte become '?'.
std::string Utf8ToCp1252(const std::string& utf8);

}  // namespace kvr
