/*
 * Writes one sheet row by appending to the caller's string, spelling the row number once and
 * reusing its digits in the row tag and in each cell reference.
 */
#include "run/findings/FindingRowXml.h"

#include <charconv>

#include "run/findings/WorkbookCellText.h"

namespace kvr {

namespace {

void AppendNumber(std::string& out, uint32_t number) {
  // Ten digits hold 4294967295, the largest uint32_t; to_chars adds no terminator.
  char digits[10];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out.append(digits, size_t(end - digits));
}

}  // namespace

void AppendFindingRowXml(std::string& out, uint32_t row, const TFindingColumns& columns, uint32_t registro,
                         std::string& scratch) {
  char rowDigits[10];
  const size_t rowSize = size_t(std::to_chars(rowDigits, rowDigits + sizeof rowDigits, row).ptr - rowDigits);
  out += "<row r=\"";
  out.append(rowDigits, rowSize);
  out += "\">";
  for (size_t c = 0; c < columns.size(); ++c) {
    const bool isNumber = c == kRegistroColumn;
    // A skipped cell needs no placeholder, as references carry the position. registro is exempt
    // because its number comes separately from its column text.
    if (!isNumber && columns[c].empty()) continue;
    out += "<c r=\"";
    // Column 3 of row 7 gives D7.
    out += char('A' + c);
    out.append(rowDigits, rowSize);
    if (isNumber) {
      out += "\"><v>";
      AppendNumber(out, registro);
      out += "</v></c>";
    } else {
      out += "\" t=\"inlineStr\">";
      AppendInlineString(out, columns[c], scratch);
      out += "</c>";
    }
  }
  out += "</row>";
}

}  // namespace kvr
