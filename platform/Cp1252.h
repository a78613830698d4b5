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

// Appends the UTF-8 encoding of a code point (up to four bytes).
void AppendUtf8(std::string& out, char32_t codePoint);

std::string Cp1252ToUtf8(const std::string& bytes);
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
