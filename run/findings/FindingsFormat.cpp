#include "run/findings/FindingsFormat.h"

#include <array>
#include <charconv>
#include <cstdio>

#include "platform/AsciiCase.h"
#include "platform/Cp1252.h"
#include "platform/FieldWords.h"

namespace kvr {

namespace {

// The columns a finding may lack (no such field in the file, no field for
// the check, no value, no dependent field), column by column: apolice,
// endosso, item, campo, valor and depende. JSON Lines gives null there.
constexpr std::array<bool, kFindingColumnCount> kAbsentWhenEmpty = {
    false, false, false, true, true, true, true, false, true, true, false, false};

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         EqualsIgnoringAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}

// A field holding the separator, a double quote or a line end is quoted.
// (One pass over the text: find_first_of would search the set per byte.)
bool NeedsQuotes(std::string_view text) {
  for (const char c : text)
    if (c == ';' || c == '"' || c == '\r' || c == '\n') return true;
  return false;
}

bool NeedsJsonEscape(char c) { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20; }

// Runs of bytes that need no escape are converted at once.
void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (size_t from = 0; from < text.size();) {
    size_t to = from;
    while (to < text.size() && !NeedsJsonEscape(text[to])) ++to;
    AppendCp1252AsUtf8(out, text.substr(from, to - from));
    if (to == text.size()) break;
    const char c = text[to];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
      out += escape;
    }
    from = to + 1;
  }
  out += '"';
}

// tabela and arquivo, which every row of a pass shares, start the row.
constexpr size_t kRestColumn = 2;

// Columns [from, to) of a row, each after its separator (none before the
// first column of the row).
void AppendColumns(std::string& out, TFindingsFormat format, const TFindingColumns& columns, size_t from,
                   size_t to) {
  for (size_t i = from; i < to; ++i) {
    if (format == TFindingsFormat::Csv) {
      if (i > 0) out += ';';
      if (i == kRegistroColumn)
        out += columns[i];
      else
        AppendCsvField(out, columns[i]);
      continue;
    }
    out += i > 0 ? ",\"" : "{\"";
    out += kFindingColumns[i];
    out += "\":";
    if (i == kRegistroColumn)
      out += columns[i];
    else if (columns[i].empty() && IsAbsentWhenEmpty(i))
      out += "null";
    else
      AppendJsonString(out, columns[i]);
  }
}

void AppendJsonNumberOrNull(std::string& out, const char* key, int32_t value, bool present) {
  out += ",\"";
  out += key;
  out += "\":";
  if (!present) {
    out += "null";
    return;
  }
  char digits[16];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// The keys only JSON Lines has: the criticism's parts, and the run's id
// when one is given.
void AppendJsonOnlyKeys(std::string& out, const TFinding& f, std::string_view runId) {
  const bool criticism = f.critica != 0;
  const int32_t parts[kCriticismKeys.size()] = {f.critica, f.tipo, f.classe, f.cobertura};
  for (size_t i = 0; i < kCriticismKeys.size(); ++i) AppendJsonNumberOrNull(out, kCriticismKeys[i], parts[i], criticism);
  if (runId.empty()) return;
  out += ",\"";
  out += kRunIdKey;
  out += "\":";
  AppendJsonString(out, runId);
}

}  // namespace

bool IsAbsentWhenEmpty(size_t column) { return kAbsentWhenEmpty[column]; }

const std::array<const char*, kFindingColumnCount> kFindingColumns = {
    "tabela", "arquivo", "registro", "apolice", "endosso",  "item",
    "campo",  "verificacao", "valor", "depende", "mensagem", "gravidade"};

TFindingColumns FindingColumns(const TFinding& f, std::string_view registro) {
  return {f.tabela, f.arquivo, registro, f.apolice, f.endosso,   f.item,
          f.campo,  f.verificacao, f.valor, f.depende, f.mensagem, GravidadeOf(f)};
}

namespace {

// True when the text is ASCII without ";", a double quote, CR or LF: the
// cell is the text as it is (the usual case), tested eight bytes at a time.
bool IsPlainCsvText(std::string_view text) {
  using namespace words;
  const auto special = [](char c) {
    return (static_cast<unsigned char>(c) & 0x80) || c == ';' || c == '"' || c == '\r' || c == '\n';
  };
  size_t i = 0;
  for (; i + sizeof(uint64_t) <= text.size(); i += sizeof(uint64_t)) {
    const uint64_t w = Word(text.data() + i);
    const uint64_t others = NonZeroBytes(w ^ (kOnes * ';')) & NonZeroBytes(w ^ (kOnes * '"')) &
                            NonZeroBytes(w ^ (kOnes * '\r')) & NonZeroBytes(w ^ (kOnes * '\n'));
    if ((w & kHighBits) != 0 || others != kHighBits) return false;
  }
  for (; i < text.size(); ++i)
    if (special(text[i])) return false;
  return true;
}

}  // namespace

void AppendCsvField(std::string& out, std::string_view text) {
  const bool formula = SpreadsheetWouldReadAsFormula(text);
  if (IsPlainCsvText(text)) {
    if (formula) out += '\'';
    out += text;
    return;
  }
  const bool quoted = NeedsQuotes(text);
  if (quoted) out += '"';
  if (formula) out += '\'';
  if (!quoted) {
    AppendCp1252AsUtf8(out, text);
    return;
  }
  for (size_t from = 0;;) {
    const size_t quote = text.find('"', from);
    AppendCp1252AsUtf8(out, text.substr(from, quote - from));
    if (quote == std::string_view::npos) break;
    out += "\"\"";
    from = quote + 1;
  }
  out += '"';
}

bool IsPlainNumber(std::string_view text) {
  size_t i = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  const auto digits = [&] {
    const size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i > from;
  };
  if (!digits()) return false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  return i == text.size();
}

bool SpreadsheetWouldReadAsFormula(std::string_view text) {
  if (text.empty()) return false;
  switch (text[0]) {
    case '=': case '+': case '-': case '@': case '\t': case '\r': return !IsPlainNumber(text);
    default: return false;
  }
}

std::optional<TFindingsFormat> FindingsFormatOf(std::string_view fileName) {
  if (EndsWithNoCase(fileName, ".csv")) return TFindingsFormat::Csv;
  if (EndsWithNoCase(fileName, ".jsonl")) return TFindingsFormat::JsonLines;
  return std::nullopt;
}

std::string FindingsPreamble(TFindingsFormat format) {
  if (format == TFindingsFormat::JsonLines) return {};
  std::string out = "\xEF\xBB\xBF";
  for (size_t i = 0; i < kFindingColumns.size(); ++i) {
    if (i > 0) out += ';';
    out += kFindingColumns[i];
  }
  return out + "\r\n";
}

void AppendFindingStart(std::string& out, TFindingsFormat format, const TFinding& finding) {
  AppendColumns(out, format, FindingColumns(finding, {}), 0, kRestColumn);
}

void AppendFindingRest(std::string& out, TFindingsFormat format, const TFinding& finding,
                       std::string_view runId) {
  char digits[16];
  const char* end = std::to_chars(digits, digits + sizeof digits, finding.registro).ptr;
  const TFindingColumns columns = FindingColumns(finding, std::string_view(digits, static_cast<size_t>(end - digits)));
  AppendColumns(out, format, columns, kRestColumn, columns.size());
  if (format == TFindingsFormat::Csv) {
    out += "\r\n";
    return;
  }
  AppendJsonOnlyKeys(out, finding, runId);
  out += "}\n";
}

void AppendFinding(std::string& out, TFindingsFormat format, const TFinding& finding,
                   std::string_view runId) {
  AppendFindingStart(out, format, finding);
  AppendFindingRest(out, format, finding, runId);
}

}  // namespace kvr
