#pragma once
// A findings row as the sheet XML the workbook library writes for it in its
// constant-memory mode: <row r="ROW">, then a cell per column that is not
// empty, in column order, each with its reference (column letter and row);
// registro a number cell (<v>), every other column an inline string cell
// (WorkbookCellText.h), none with a style. The findings sheets' rows are
// written so, beside the sheet the library writes (FindingsWorkbook.h).
#include <cstdint>
#include <string>

#include "run/findings/FindingsFormat.h"

namespace kvr {

// `columns` as FindingColumns gives them (registro's text unused).
// `scratch` is working room.
void AppendFindingRowXml(std::string& out, uint32_t row, const TFindingColumns& columns, uint32_t registro,
                         std::string& scratch);

// The last column's letter: every findings column has one.
static_assert(kFindingColumnCount <= 26, "a findings column is one letter");
inline constexpr char kLastFindingColumnLetter = char('A' + kFindingColumnCount - 1);

}  // namespace kvr
