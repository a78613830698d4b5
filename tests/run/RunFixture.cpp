/*
 * Writes the small DBF files the run's tests read: the two catalogue tables, the reference table
 * and the data files, all in one temporary folder. Each table goes through Write, which hands its
 * fields and then its records to a DBF builder. Values carry no field names, so a record must list
 * them in the order of its fields. The field lists of risks and claims also produce the
 * catalogue's rules, which keeps rules and data files in agreement. Two more helpers patch a
 * written file's header date and mask the times in a log.
 */
#include "tests/run/RunFixture.h"

#include <fstream>

#include "tests/support/DbfBuilder.h"

namespace kvr::test {

namespace {

TDbfBuilder Builder(const std::vector<TDbfFieldSpec>& fields) {
  TDbfBuilder builder;
  for (const auto& f : fields) builder.Field(f.name, f.type, f.length, f.decimals);
  return builder;
}

// An empty record list still writes a file, one with fields only; WriteCatalogue relies on this
// when no domains are given.
void Write(const std::string& path, const std::vector<TDbfFieldSpec>& fields,
           const std::vector<std::vector<std::string>>& records) {
  TDbfBuilder builder = Builder(fields);
  for (const auto& r : records) builder.Record(r);
  builder.WriteTo(path);
}

}  // namespace

// RiskRecord returns its values in this order, so a field added or moved here must be added or
// moved there too.
std::vector<TDbfFieldSpec> RiskFields() {
  return {{"COD_SEG", 'C', 5},   {"APOLICE", 'C', 10},   {"ENDOSSO", 'C', 6}, {"ITEM", 'C', 4},
          {"TIPO", 'N', 1},      {"CLASSE", 'N', 2},     {"COBERTURA", 'N', 4}, {"UF", 'C', 2},
          {"INICIO_VIG", 'C', 8}, {"PREMIO", 'N', 12, 2}, {"TIPO_FRANQ", 'C', 1}};
}

// The first eight fields are those of the risks; only the date, the amount and the missing
// TIPO_FRANQ tell the two structures apart.
std::vector<TDbfFieldSpec> ClaimFields() {
  return {{"COD_SEG", 'C', 5}, {"APOLICE", 'C', 10}, {"ENDOSSO", 'C', 6},   {"ITEM", 'C', 4},
          {"TIPO", 'N', 1},    {"CLASSE", 'N', 2},   {"COBERTURA", 'N', 4}, {"UF", 'C', 2},
          {"D_AVISO", 'C', 8}, {"INDENIZ", 'N', 12, 2}};
}

std::vector<TRuleSpec> StandardRules() {
  std::vector<TRuleSpec> rules = RulesFor("RISCOS", RiskFields());
  for (auto& r : RulesFor("SINISTROS", ClaimFields())) rules.push_back(r);
  return rules;
}

// dir_ is declared before folder_ in the class and so is built first; swapping the members would
// read dir_ before it exists.
TRunFolder::TRunFolder() : folder_(dir_.Dir() + "/") {}

void TRunFolder::WriteRules(const std::vector<TRuleSpec>& rules) const {
  std::vector<std::vector<std::string>> records;
  for (const auto& r : rules) records.push_back(TabelasValues(r));
  // The columns must stay in the order in which TabelasValues lists a rule's values.
  Write(Path("tabelas.dbf"),
        {{"RAMO", 'C', 15}, {"TABELA", 'C', 20}, {"CAMPO", 'C', 12}, {"DEPENDE", 'C', 10},
         {"TIPO", 'N', 2}, {"TAMANHO", 'N', 3}, {"DOMINIO", 'N', 1}, {"NULO", 'N', 1},
         {"DATA", 'N', 1}, {"POSITIVO", 'N', 1}, {"ZEROS", 'N', 1}, {"ORDEM", 'N', 3},
         {"ZEROSESQ", 'N', 1}, {"SOMA", 'N', 1}},
        records);
}

void TRunFolder::WriteDomains(const std::vector<TDomainSpec>& domains) const {
  std::vector<std::vector<std::string>> records;
  for (const auto& d : domains) records.push_back(AnexosValues(d));
  Write(Path("anexos.dbf"),
        {{"RAMO", 'C', 15}, {"TABELA", 'C', 20}, {"CAMPO", 'C', 12}, {"VALOR1", 'C', 10},
         {"VALOR2", 'C', 2}},
        records);
}

void TRunFolder::WriteReference(const std::vector<TReferenceSpec>& rows) const {
  std::vector<std::vector<std::string>> records;
  for (const auto& r : rows) records.push_back(DadosQdlValues(r));
  // The name's mixed case counts on a case-sensitive file system.
  Write(Path("DadosQdl.DBF"),
        {{"COD_SEG", 'C', 5}, {"EMPRESA", 'C', 30}, {"PR_RESID", 'N', 15, 2},
         {"PR_COND", 'N', 15, 2}, {"PR_EMP", 'N', 15, 2}, {"SIN_RESI", 'N', 15, 2},
         {"SIN_COND", 'N', 15, 2}, {"SIN_EMP", 'N', 15, 2}, {"INIVIG", 'C', 8},
         {"FIMVIG", 'C', 8}},
        records);
}

// Both files are written even without domains, so anexos.dbf is there with no records.
void TRunFolder::WriteCatalogue(const std::vector<TRuleSpec>& rules,
                                const std::vector<TDomainSpec>& domains) const {
  WriteRules(rules);
  WriteDomains(domains);
}

std::string TRunFolder::WriteData(const std::string& name, const std::vector<TDbfFieldSpec>& fields,
                                  const std::vector<std::vector<std::string>>& records) const {
  const std::string path = Path(name);
  Write(path, fields, records);
  return path;
}

// Nine arguments and two constants make the eleven values of RiskFields. Numbers are passed as
// text, so a test can also write a value that breaks a rule.
std::vector<std::string> RiskRecord(const std::string& codSeg, const std::string& apolice,
                                    const std::string& item, const std::string& tipo,
                                    const std::string& classe, const std::string& cobertura,
                                    const std::string& inicioVig, const std::string& premio,
                                    const std::string& tipoFranq) {
  return {codSeg, apolice, "000001", item, tipo, classe, cobertura, "SP", inicioVig, premio,
          tipoFranq};
}

std::vector<std::string> ClaimRecord(const std::string& codSeg, const std::string& apolice,
                                     const std::string& item, const std::string& tipo,
                                     const std::string& classe, const std::string& cobertura,
                                     const std::string& dAviso, const std::string& indeniz) {
  // Ten values for the ten fields of ClaimFields, with the constants in third and eighth place.
  return {codSeg, apolice, "000001", item, tipo, classe, cobertura, "SP", dAviso, indeniz};
}

std::string MaskedLog(const TResultLog& log) {
  std::string out;
  for (const std::string& line : log.Lines()) {
    // rfind from position 0 matches at the start of the line only, so a line that merely quotes
    // these words is kept. The literal is split after \xed because the c that follows is a hex
    // digit and would be taken into the escape.
    const bool stamped = line.rfind("In\xed" "cio do processamento: ", 0) == 0 ||
                         line.rfind("Fim do processamento: ", 0) == 0;
    // Adding 2 keeps the colon and the space: "Fim do processamento: " stays and the rest becomes
    // "<time>".
    out += stamped ? line.substr(0, line.find(": ") + 2) + "<time>" : line;
    out += "\n";
  }
  return out;
}

// The header holds the years since 1900, the month and the day.
void SetUpdateDate(const std::string& path, int year, int month, int day) {
  // Opening for both input and output keeps the file's content; output alone would empty it. The
  // file must already exist.
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(1);
  // 2 January 2025 becomes the bytes 125, 1 and 2. The year has one byte, so it must lie between
  // 1900 and 2155.
  const char date[3] = {char(year - 1900), char(month), char(day)};
  file.write(date, 3);
}

}  // namespace kvr::test
