#include "run/findings/FindingsFormat.h"

#include <array>
#include <charconv>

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

// True when the text is ASCII without a double quote, a backslash or a
// control byte: the JSON string is the text as it is (the usual case),
// tested eight bytes at a time.
bool IsPlainJsonText(std::string_view text) {
  using namespace words;
  size_t i = 0;
  for (; i + sizeof(uint64_t) <= text.size(); i += sizeof(uint64_t)) {
    const uint64_t w = Word(text.data() + i);
    const uint64_t others = NonZeroBytes(w ^ (kOnes * '"')) & NonZeroBytes(w ^ (kOnes * '\\')) &
                            NonZeroBytes(w & (kOnes * 0xE0));
    if ((w & kHighBits) != 0 || others != kHighBits) return false;
  }
  for (; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80 || c < 0x20 || c == '"' || c == '\\') return false;
  }
  return true;
}

// How JSON writes each byte that it cannot hold as it is: a double quote
// and a backslash after a backslash, a control byte as \u00XX; empty for
// every other byte.
using TJsonEscape = std::array<char, 6>;
constexpr std::array<TJsonEscape, 256> MakeJsonEscapes() {
  std::array<TJsonEscape, 256> escapes{};
  constexpr const char* kHex = "0123456789abcdef";
  for (unsigned c = 0; c < 0x20; ++c) escapes[c] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
  escapes['"'] = {'\\', '"'};
  escapes['\\'] = {'\\', '\\'};
  return escapes;
}
constexpr std::array<TJsonEscape, 256> kJsonEscapes = MakeJsonEscapes();

std::string_view JsonEscapeOf(char c) {
  const TJsonEscape& escape = kJsonEscapes[static_cast<unsigned char>(c)];
  return {escape.data(), escape[0] == 0 ? 0 : escape[2] == 0 ? 2 : escape.size()};
}

// A text inside a JSON string: runs of bytes that need no escape are
// converted at once.
void AppendJsonText(std::string& out, std::string_view text) {
  if (IsPlainJsonText(text)) {
    out += text;
    return;
  }
  for (size_t from = 0; from < text.size();) {
    size_t to = from;
    while (to < text.size() && JsonEscapeOf(text[to]).empty()) ++to;
    AppendCp1252AsUtf8(out, text.substr(from, to - from));
    if (to == text.size()) break;
    out += JsonEscapeOf(text[to]);
    from = to + 1;
  }
}

// Whether a column's value is a JSON string (else a number or null).
bool IsJsonString(size_t column, std::string_view value) {
  return column != kRegistroColumn && !(value.empty() && IsAbsentWhenEmpty(column));
}

// The constant texts of a JSON Lines row, made once from the key names. A
// string's quotes come with the keys around it: each column's key, for
// each way the value before it ends (a string, to be closed, or not) and
// its own value starts (a string, opened, or not), with "{" or "," before
// it; then the keys after the columns, which follow gravidade (a string):
// the criticism keys, the four of them null, and the run id's key (its
// string opened).
struct TJsonKeys {
  std::array<std::array<std::array<std::string, kFindingColumnCount>, 2>, 2> columns;  // [closing][opening]
  std::array<std::string, kCriticismKeys.size()> criticism;
  std::string noCriticism;
  std::string runId;
};

std::string JsonKey(bool closing, const char* before, std::string_view name, bool opening) {
  return (closing ? "\"" : "") + (before + ("\"" + std::string(name) + "\":")) + (opening ? "\"" : "");
}

const TJsonKeys& JsonKeys() {
  static const TJsonKeys keys = [] {
    TJsonKeys made;
    for (const bool closing : {false, true})
      for (const bool opening : {false, true})
        for (size_t i = 0; i < kFindingColumnCount; ++i)
          made.columns[closing][opening][i] = JsonKey(closing, i == 0 ? "{" : ",", kFindingColumns[i], opening);
    for (size_t i = 0; i < kCriticismKeys.size(); ++i) {
      made.criticism[i] = JsonKey(i == 0, ",", kCriticismKeys[i], false);
      made.noCriticism += made.criticism[i] + "null";
    }
    made.runId = JsonKey(false, ",", kRunIdKey, true);
    return made;
  }();
  return keys;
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
    const bool closing = i > 0 && IsJsonString(i - 1, columns[i - 1]);
    const bool opening = IsJsonString(i, columns[i]);
    out += JsonKeys().columns[closing][opening][i];
    if (opening)
      AppendJsonText(out, columns[i]);
    else
      out += i == kRegistroColumn ? columns[i] : "null";
  }
}

void AppendJsonNumber(std::string& out, std::string_view key, int32_t value) {
  out += key;
  char digits[16];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// The keys only JSON Lines has: the criticism's parts, and the run's id
// when one is given.
void AppendJsonOnlyKeys(std::string& out, const TFinding& f, std::string_view runId) {
  if (f.critica == 0) {
    out += JsonKeys().noCriticism;
  } else {
    const int32_t parts[kCriticismKeys.size()] = {f.critica, f.tipo, f.classe, f.cobertura};
    for (size_t i = 0; i < kCriticismKeys.size(); ++i) AppendJsonNumber(out, JsonKeys().criticism[i], parts[i]);
  }
  if (runId.empty()) return;
  out += JsonKeys().runId;
  AppendJsonText(out, runId);
  out += '"';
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

namespace {

// A finding's columns, its registro spelt in `digits`.
TFindingColumns ColumnsOf(const TFinding& finding, std::array<char, 16>& digits) {
  const char* end = std::to_chars(digits.data(), digits.data() + digits.size(), finding.registro).ptr;
  return FindingColumns(finding, std::string_view(digits.data(), static_cast<size_t>(end - digits.data())));
}

// campo, the first column of a row's end.
constexpr size_t kEndColumn = 6;

}  // namespace

void AppendFindingMiddle(std::string& out, TFindingsFormat format, const TFinding& finding) {
  std::array<char, 16> digits;
  AppendColumns(out, format, ColumnsOf(finding, digits), kRestColumn, kEndColumn);
}

void AppendFindingEnd(std::string& out, TFindingsFormat format, const TFinding& finding,
                      std::string_view runId) {
  std::array<char, 16> digits;
  const TFindingColumns columns = ColumnsOf(finding, digits);
  AppendColumns(out, format, columns, kEndColumn, columns.size());
  if (format == TFindingsFormat::Csv) {
    out += "\r\n";
    return;
  }
  AppendJsonOnlyKeys(out, finding, runId);
  out += "}\n";
}

void AppendFindingRest(std::string& out, TFindingsFormat format, const TFinding& finding,
                       std::string_view runId) {
  AppendFindingMiddle(out, format, finding);
  AppendFindingEnd(out, format, finding, runId);
}

void AppendFinding(std::string& out, TFindingsFormat format, const TFinding& finding,
                   std::string_view runId) {
  AppendFindingStart(out, format, finding);
  AppendFindingRest(out, format, finding, runId);
}

}  // namespace kvr
