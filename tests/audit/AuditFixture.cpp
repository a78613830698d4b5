/*
 * Builds the DBF inputs of a scenario, runs the command line program over them and compares what
 * it wrote with what the scenario expects. CheckScenario drives it: the scenario writes its files
 * with the Write functions and fills the expected log, then the run's exit status, log and stderr
 * are checked in turn. The log is split, its timestamps are masked, and only then is it compared
 * line by line. Expected texts are kept in Latin-1, as the log holds them, and are converted to
 * UTF-8 only for stderr.
 */
#include "tests/audit/AuditFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "platform/Exception.h"
#include "tests/audit/CliRun.h"
#include "tests/support/DbfBuilder.h"
#include "tests/support/FileBytes.h"

namespace kvr::test {
namespace {

// tabelas.dbf, anexos.dbf and DadosQdl.DBF as the catalogue's author writes
// them: character names, numeric flags without decimals.
std::vector<TDbfFieldSpec> TabelasFields(uint16_t tabelaWidth) {
  return {{"RAMO", 'C', 20},    {"TABELA", 'C', tabelaWidth}, {"CAMPO", 'C', 12},
          {"DEPENDE", 'C', 10}, {"TIPO", 'N', 3},             {"TAMANHO", 'N', 3},
          {"DOMINIO", 'N', 1},  {"NULO", 'N', 1},             {"DATA", 'N', 1},
          {"POSITIVO", 'N', 1}, {"ZEROS", 'N', 1},            {"ORDEM", 'N', 3},
          {"ZEROSESQ", 'N', 1}, {"SOMA", 'N', 1}};
}

std::string Visible(const std::string& text) {
  std::string shown;
  // The unsigned type matters: as a negative char, 0xED would be printed sign-extended instead of
  // as \xed.
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F) {
      shown += char(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      shown += hex;
    }
  }
  return "[" + shown + "]";
}

// Splits an exported log at its CR LF line ends; a missing final CR LF or a
// stray CR or LF is reported as a failure.
std::vector<std::string> ExportedLines(const std::string& bytes) {
  std::vector<std::string> lines;
  // An empty log yields no lines and no failure here; CompareLines then reports each expected line
  // as missing.
  if (bytes.empty()) return lines;
  EXPECT_TRUE(bytes.size() >= 2 && bytes.substr(bytes.size() - 2) == "\r\n")
      << "the exported log must end with CR LF";
  size_t start = 0;
  // Empty lines are kept: "a\r\n\r\n" gives "a" and "".
  for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(bytes.substr(start, end - start));
  // Text after the last CR LF is kept as a line, so it still takes part in the comparison.
  if (start < bytes.size()) lines.push_back(bytes.substr(start));
  for (const std::string& line : lines)
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "stray line break in " << Visible(line);
  return lines;
}

// Replaces the date and time after the opening and closing texts by
// kTimestamp; with Brazilian settings checks their form first.
void MaskTimestamps(std::vector<std::string>& lines, const TAuditLocale& locale) {
  static const std::regex brazilian(R"(\d\d/\d\d/\d{4}( \d\d:\d\d:\d\d)?)");
  for (const std::string prefix : {"In\xed" "cio do processamento: ", "Fim do processamento: "}) {
    for (std::string& line : lines) {
      // rfind from position 0 can match only at the start of the line, so a prefix further inside
      // the text is left alone.
      if (line.rfind(prefix, 0) != 0) continue;
      const std::string stamp = line.substr(prefix.size());
      if (locale.decimal == ',') {
        EXPECT_TRUE(std::regex_match(stamp, brazilian)) << Visible(line);
      }
      line = prefix + kTimestamp;
    }
  }
}

// Compares by position, so one missing line shifts all that follow; at most 12 differences are
// listed, while the final message still gives both line counts. "(none)" cannot equal a real line,
// since Visible puts every line in brackets.
void CompareLines(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
  std::ostringstream differences;
  const size_t n = std::max(expected.size(), actual.size());
  int shown = 0;
  for (size_t i = 0; i < n && shown < 12; ++i) {
    const std::string e = i < expected.size() ? Visible(expected[i]) : "(none)";
    const std::string a = i < actual.size() ? Visible(actual[i]) : "(none)";
    if (e == a) continue;
    differences << "line " << i << "\n  expected " << e << "\n  actual   " << a << "\n";
    ++shown;
  }
  EXPECT_TRUE(differences.str().empty()) << expected.size() << " lines expected, " << actual.size()
                                         << " written\n" << differences.str();
}

// A final LF adds no empty line, and a CR before an LF would stay in the text.
std::vector<std::string> StderrLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

// Returns the first rule of that campo by reference, so a scenario can change it in place; the
// reference lasts only until the vector reallocates.
TRuleSpec& RuleOf(std::vector<TRuleSpec>& rules, const std::string& campo) {
  for (TRuleSpec& rule : rules)
    if (rule.campo == campo) return rule;
  throw Exception("no rule for " + campo);
}

void WriteTabelas(const std::string& path, const std::vector<TRuleSpec>& rules, uint16_t tabelaWidth) {
  std::vector<TDataRecord> records;
  for (const TRuleSpec& r : rules) records.push_back({TabelasValues(r), r.deleted});
  WriteData(path, TabelasFields(tabelaWidth), records);
}

void WriteAnexos(const std::string& path, const std::vector<TDomainSpec>& domains) {
  std::vector<TDataRecord> records;
  for (const TDomainSpec& d : domains) records.push_back({AnexosValues(d)});
  WriteData(path,
               {{"RAMO", 'C', 20}, {"TABELA", 'C', 12}, {"CAMPO", 'C', 12}, {"VALOR1", 'C', 8},
                {"VALOR2", 'C', 2}},
               records);
}

void WriteReference(const std::string& path, const std::vector<TReferenceSpec>& rows,
                    uint16_t codSegWidth, bool withFimvig) {
  std::vector<TDbfFieldSpec> fields = {
      {"COD_SEG", 'C', codSegWidth}, {"EMPRESA", 'C', 30},     {"PR_RESID", 'N', 15, 2},
      {"PR_COND", 'N', 15, 2},       {"PR_EMP", 'N', 15, 2},   {"SIN_RESI", 'N', 15, 2},
      {"SIN_COND", 'N', 15, 2},      {"SIN_EMP", 'N', 15, 2},  {"INIVIG", 'C', 10}};
  if (withFimvig) fields.push_back({"FIMVIG", 'C', 8});
  std::vector<TDataRecord> records;
  for (const TReferenceSpec& r : rows) {
    records.push_back({DadosQdlValues(r), r.deleted});
    // The last value belongs to FIMVIG, the last field; it goes when the field does, so that
    // values and fields stay equal in number.
    if (!withFimvig) records.back().values.pop_back();
  }
  WriteData(path, fields, records);
}

void WriteData(const std::string& path, const std::vector<TDbfFieldSpec>& fields,
               const std::vector<TDataRecord>& records) {
  TDbfBuilder builder;
  for (const TDbfFieldSpec& f : fields) builder.Field(f.name, f.type, f.length, f.decimals);
  for (const TDataRecord& r : records) builder.Record(r.values, r.deleted);
  builder.WriteTo(path);
}

// Record 0 and an empty field each leave their part out: record 3 with field PREMIO ends in ",
// registro 3, campo PREMIO.".
std::string WhereInFile(const std::string& path, int record, const std::string& field) {
  std::string line = "Erro no arquivo \"" + path + "\"";
  if (record != 0) line += ", registro " + std::to_string(record);
  if (!field.empty()) line += ", campo " + field;
  return line + ".";
}

std::string WhereOpenFailed(const std::string& path, const std::string& reason) {
  return "Erro ao abrir o arquivo \"" + path + "\": " + reason + ".";
}

std::string WhereCreateFailed(const std::string& path, const std::string& reason) {
  return "Erro ao criar o arquivo \"" + path + "\": " + reason + ".";
}

void CheckScenario(const TScenario& scenario, const TAuditLocale& locale) {
  TTempDir dir;
  TExpectedLog expected(locale);
  // Must come before the run: this call writes the input files and fills the expected lines.
  const TCase c = scenario(dir, expected);
  const std::string outputFolder = c.outputFolder.empty() ? dir.Dir() : c.outputFolder;
  const std::string logPath = outputFolder + "/log.txt";
  const TCliResult result = RunCli(
      {"criticar", "--program-dir", dir.Dir(), "--output", logPath, c.risks, c.claims}, locale.name,
      outputFolder, c.launcher);
  // A wrong status does not stop the check, so the log and stderr differences are reported too.
  EXPECT_EQ(result.exitStatus, c.exitStatus) << result.err;

  std::vector<std::string> lines = ExportedLines(ReadFileBytes(logPath));
  MaskTimestamps(lines, locale);
  CompareLines(expected.Lines(), lines);

  // The order here is part of the check: date messages, hints, the place of the error, then the
  // error line, which is expected only with exit status 1.
  std::vector<std::string> expectedErr;
  for (const std::string& value : c.dateMessages)
    expectedErr.push_back(Latin1ToUtf8("Data Inv\xe1lida : " + value));
  for (const std::string& hint : c.hints) expectedErr.push_back(Latin1ToUtf8(hint));
  if (!c.where.empty()) expectedErr.push_back(Latin1ToUtf8(c.where));
  if (c.exitStatus == 1) expectedErr.push_back(Latin1ToUtf8(c.errorLine));
  EXPECT_EQ(StderrLines(result.err), expectedErr);
  if (c.afterRun) c.afterRun();
}

std::string OtherInsurerHint(bool risksBox, const std::string& path, const std::string& found,
                             const std::string& first) {
  // The literal is split after \xf3 because the "d" that follows is a hex digit and would be read
  // as part of the escape.
  return std::string("Dica: o arquivo indicado como ") + (risksBox ? "riscos" : "sinistros") + " (\"" + path +
         "\") tem registros da seguradora de c\xf3" "digo " + found + ", e n\xe3o da " + first +
         " (a do primeiro registro lido); ele parece ser de outra seguradora.";
}

}  // namespace kvr::test
