#pragma once
// The two forms of a findings file, chosen by the file name:
//   .csv    the spreadsheet form: UTF-8 with a byte-order mark, fields
//           separated by ";", CR LF after every row, a header row of the
//           column names, fields quoted as RFC 4180 asks (a field holding
//           ";", a double quote, CR or LF is put in double quotes, each
//           double quote doubled), and no cell a spreadsheet would take
//           for a formula (SpreadsheetWouldReadAsFormula): such a cell
//           starts with an apostrophe, inside the quotes when quoted;
//   .jsonl  one JSON object per line (LF), UTF-8, the same keys in the
//           same order, registro a number, ready for a database: a value
//           the finding lacks (apolice, endosso, item, campo, valor,
//           depende when empty) is null, and after the common keys come
//           critica, tipo, classe and cobertura (numbers for a coverage
//           criticism, null otherwise) and, when the run has an id,
//           execucao. JSON Lines keeps every value exactly.
// Columns: tabela arquivo registro apolice endosso item campo verificacao
// valor depende mensagem gravidade. Texts are converted from Windows-1252.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "run/findings/Finding.h"

namespace kvr {

enum class TFindingsFormat { Csv, JsonLines };

// The columns of every form, in their order; registro is the one number.
inline constexpr size_t kFindingColumnCount = 12;
inline constexpr size_t kRegistroColumn = 2;
extern const std::array<const char*, kFindingColumnCount> kFindingColumns;
using TFindingColumns = std::array<std::string_view, kFindingColumnCount>;
// The columns of a finding as Windows-1252 texts, registro as given.
TFindingColumns FindingColumns(const TFinding& finding, std::string_view registro);
// The columns JSON Lines gives null when empty, column by column.
bool IsAbsentWhenEmpty(size_t column);
// The keys only JSON Lines has after the columns: a criticism's number and
// parts (numbers, or null), then, when the run has an id, execucao.
inline constexpr std::array<const char*, 4> kCriticismKeys = {"critica", "tipo", "classe", "cobertura"};
inline constexpr const char* kRunIdKey = "execucao";

// An optional sign, digits, and optionally a decimal point and digits.
bool IsPlainNumber(std::string_view text);
// A cell that starts with "=", "+", "-", "@", a tab or a carriage return and
// is not a plain number: a spreadsheet opening the CSV could run it as a
// formula (the data are the insurer's; the file is opened by others), so
// the CSV form writes it after an apostrophe, the spreadsheets' mark for
// "this is text". A blank first keeps a cell as it is.
bool SpreadsheetWouldReadAsFormula(std::string_view text);

// The form a file name asks for (its extension, in any case); none for any
// other name.
std::optional<TFindingsFormat> FindingsFormatOf(std::string_view fileName);

// What a file of the form starts with: the byte-order mark and the header
// row for CSV, nothing for JSON Lines.
std::string FindingsPreamble(TFindingsFormat format);

// Appends one field of a CSV row in the spreadsheet form: the Windows-1252
// text as UTF-8, quoted as above when it must be.
void AppendCsvField(std::string& out, std::string_view text);

// Appends one finding as a whole row: its start (tabela and arquivo, which
// every row of a pass shares, so a writer may keep them made) and the rest,
// which make the row only together.
// runId, when not empty, is the JSON Lines rows' execucao.
void AppendFinding(std::string& out, TFindingsFormat format, const TFinding& finding,
                   std::string_view runId = {});
void AppendFindingStart(std::string& out, TFindingsFormat format, const TFinding& finding);
void AppendFindingRest(std::string& out, TFindingsFormat format, const TFinding& finding,
                       std::string_view runId = {});
// The rest is its middle (registro, apolice, endosso, item) and its end
// (campo on, then the line's end). A coverage criticism's end depends on its
// numbers alone and, in JSON Lines, on whether its item is empty: a writer
// may keep it made as well.
void AppendFindingMiddle(std::string& out, TFindingsFormat format, const TFinding& finding);
void AppendFindingEnd(std::string& out, TFindingsFormat format, const TFinding& finding,
                      std::string_view runId = {});

}  // namespace kvr
