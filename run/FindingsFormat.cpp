/*
 * Writes findings as UTF-8 text, either as semicolon-separated CSV or as one JSON object a line.
 * The format is chosen from the file name's ending, the preamble goes out once at the start, and
 * each finding is then appended to the caller's buffer. Both formats draw on the same column names
 * and order, and texts are converted from Windows-1252 on the way out.
 */
#include "run/FindingsFormat.h"

#include <array>
#include <charconv>
#include <cstdio>

#include "platform/AsciiCase.h"
#include "platform/Cp1252.h"

namespace kvr {

namespace {

// The order must match ColumnsOf and kRegistroColumn, since names and values are paired by index
// alone.
constexpr std::array<const char*, 10> kColumns = {"tabela", "arquivo", "registro", "apolice",
                                                  "endosso", "item", "campo", "verificacao",
                                                  "valor", "depende"};

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  // The size test comes first because the subtraction is unsigned and would wrap for a text
  // shorter than the suffix.
  return text.size() >= suffix.size() &&
         EqualsIgnoringAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}

// Quotes only a text holding a separator, quote or line break, and doubles the quotes inside: a"b
// becomes "a""b".
void AppendCsvField(std::string& out, std::string_view text) {
  if (text.find_first_of(";\"\r\n") == std::string_view::npos) {
    AppendCp1252AsUtf8(out, text);
    return;
  }
  out += '"';
  for (size_t from = 0;;) {
    const size_t quote = text.find('"', from);
    // After the last quote the length is computed from npos and is huge; substr cuts it to the end
    // of the text.
    AppendCp1252AsUtf8(out, text.substr(from, quote - from));
    if (quote == std::string_view::npos) break;
    out += "\"\"";
    from = quote + 1;
  }
  out += '"';
}

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    // As a plain char, a byte from 0x80 up could be negative and pass for a control character
    // below.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      AppendCp1252AsUtf8(out, std::string_view(&c, 1));
    }
  }
  out += '"';
}

// The ten columns of a finding as Windows-1252 texts, registro in digits.
std::array<std::string_view, 10> ColumnsOf(const TFinding& f, std::string_view registro) {
  return {f.tabela, f.arquivo, registro,      f.apolice, f.endosso,
          f.item,   f.campo,   f.verificacao, f.valor,   f.depende};
}

constexpr size_t kRegistroColumn = 2;

}  // namespace

std::optional<TFindingsFormat> FindingsFormatOf(std::string_view fileName) {
  if (EndsWithNoCase(fileName, ".csv")) return TFindingsFormat::Csv;
  if (EndsWithNoCase(fileName, ".jsonl")) return TFindingsFormat::JsonLines;
  return std::nullopt;
}

std::string FindingsPreamble(TFindingsFormat format) {
  if (format == TFindingsFormat::JsonLines) return {};
  // The UTF-8 byte order mark, which lets spreadsheet programs recognise the encoding.
  std::string out = "\xEF\xBB\xBF";
  for (size_t i = 0; i < kColumns.size(); ++i) {
    if (i > 0) out += ';';
    out += kColumns[i];
  }
  return out + "\r\n";
}

void AppendFinding(std::string& out, TFindingsFormat format, const TFinding& finding) {
  char digits[16];
  // to_chars writes no terminator, so the length comes from the end pointer. The columns are views
  // into digits and the finding, and both outlive them here.
  const char* end = std::to_chars(digits, digits + sizeof digits, finding.registro).ptr;
  const std::array<std::string_view, 10> columns =
      ColumnsOf(finding, std::string_view(digits, static_cast<size_t>(end - digits)));
  if (format == TFindingsFormat::Csv) {
    for (size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) out += ';';
      AppendCsvField(out, columns[i]);
    }
    out += "\r\n";
    return;
  }
  out += '{';
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) out += ',';
    out += '"';
    out += kColumns[i];
    out += "\":";
    // registro goes out bare, as a JSON number; the other columns are strings.
    if (i == kRegistroColumn)
      out += columns[i];
    else
      AppendJsonString(out, columns[i]);
  }
  out += "}\n";
}

}  // namespace kvr
