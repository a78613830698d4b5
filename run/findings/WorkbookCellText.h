#pragma once
// The text of a workbook cell made from a Windows-1252 text, and the same
// text as the sheet's XML carries it in an inline string cell.
//
// A cell holds at most kCellCharacters characters; a longer text is cut to
// kCellCharacters - 3 and followed by "[…]". Bytes XML cannot carry (the
// control bytes but tab and LF) and CR, which XML readers turn into LF, are
// written in the workbook's escape form _xHHHH_, and a text's own "_xHHHH_"
// gets its underscore escaped (_x005F_), so that a spreadsheet reads every
// byte back as it was. The escapes count as characters in the limit (the
// workbook library counts them so).
#include <cstddef>
#include <string>
#include <string_view>

namespace kvr {

inline constexpr size_t kCellCharacters = 32767;

// The cell's text, UTF-8, escaped and cut (what the library is handed).
void MakeCellText(std::string_view text, std::string& out);

// Appends the inline string of a text cell as the library writes it:
// `<is><t>TEXT</t></is>`, the cell's text with "&", "<" and ">" as XML
// entities, and xml:space="preserve" on <t> when the text starts or ends
// with a blank, tab or LF. `scratch` is working room.
void AppendInlineString(std::string& out, std::string_view text, std::string& scratch);

}  // namespace kvr
