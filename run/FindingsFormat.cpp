#include "run/FindingsFormat.h"

#include <array>
#include <cstdio>

#include "platform/AsciiCase.h"
#include "platform/Cp1252.h"

namespace kvr {

namespace {

constexpr std::array<const char*, 10> kColumns = {"tabela", "arquivo", "registro", "apolice",
                                                  "endosso", "item", "campo", "verificacao",
                                                  "valor", "depende"};

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         EqualsIgnoringAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}

void AppendCsvField(std::string& out, const std::string& utf8) {
  if (utf8.find_first_of(";\"\r\n") == std::string::npos) {
    out += utf8;
    return;
  }
  out += '"';
  for (char c : utf8) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void AppendJsonString(std::string& out, const std::string& utf8) {
  out += '"';
  for (char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  out += '"';
}

// The ten columns of a finding, as UTF-8 texts (registro in digits).
std::array<std::string, 10> ColumnsOf(const TFinding& f) {
  return {Cp1252ToUtf8(f.tabela),  Cp1252ToUtf8(f.arquivo), std::to_string(f.registro),
          Cp1252ToUtf8(f.apolice), Cp1252ToUtf8(f.endosso), Cp1252ToUtf8(f.item),
          Cp1252ToUtf8(f.campo),   Cp1252ToUtf8(f.verificacao), Cp1252ToUtf8(f.valor),
          Cp1252ToUtf8(f.depende)};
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
  std::string out = "\xEF\xBB\xBF";
  for (size_t i = 0; i < kColumns.size(); ++i) {
    if (i > 0) out += ';';
    out += kColumns[i];
  }
  return out + "\r\n";
}

void AppendFinding(std::string& out, TFindingsFormat format, const TFinding& finding) {
  const std::array<std::string, 10> columns = ColumnsOf(finding);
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
    if (i == kRegistroColumn)
      out += columns[i];
    else
      AppendJsonString(out, columns[i]);
  }
  out += "}\n";
}

}  // namespace kvr
