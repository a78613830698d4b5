/*
 * Builds the input files of a standard audit run and, in step with them, the reports that run must
 * give. The field lists feed the rule lists, WriteStandardProgramFolder writes rules, domains and
 * reference rows as the catalogue, and the record functions return rows for a caller to write as
 * data files. The block functions hold the expected counts and sums as literals, not computed from
 * the rows, so a change to a record, rule, domain or reference value must be carried into the
 * matching block by hand. Record values are positional and follow the field lists.
 */
#include "tests/audit/StandardFiles.h"

#include <ctime>

namespace kvr::test {
namespace {

int CurrentYear() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900, so 124 gives 2024.
  return local.tm_year + 1900;
}

}  // namespace

std::string Blanked(const std::string& text, size_t width) { return TExpectedLog::Pad(text, width); }

// The name has 23 characters, so seven blanks follow it.
std::string CompanyName() { return Blanked("SEGURADORA EXEMPLO S.A.", 30); }

std::vector<TDbfFieldSpec> StandardRiskFields() {
  return {{"COD_SEG", 'C', 5},    {"TIPO", 'N', 1},       {"CLASSE", 'N', 2},
          {"COBERTURA", 'N', 4},  {"TIPO_FRANQ", 'C', 1}, {"INICIO_VIG", 'C', 8},
          {"PREMIO", 'N', 12, 2}, {"APOLICE", 'C', 8}};
}

std::vector<TDbfFieldSpec> StandardClaimFields() {
  return {{"COD_SEG", 'C', 5},   {"TIPO", 'N', 1},    {"CLASSE", 'N', 2},
          {"COBERTURA", 'N', 4}, {"D_AVISO", 'C', 8}, {"INDENIZ", 'N', 12, 2}};
}

std::vector<TRuleSpec> StandardRiskRules() {
  std::vector<TRuleSpec> rules = RulesFor("RISCOS", StandardRiskFields());
  RuleOf(rules, "COD_SEG").nulo = "0";
  RuleOf(rules, "TIPO").dominio = "1";
  RuleOf(rules, "COBERTURA").dominio = "1";
  RuleOf(rules, "TIPO_FRANQ").nulo = "0";
  RuleOf(rules, "INICIO_VIG").data = "1";
  RuleOf(rules, "INICIO_VIG").zeros = "1";
  RuleOf(rules, "PREMIO").nulo = "0";
  RuleOf(rules, "APOLICE").nulo = "0";
  // Asks for the full eight characters. A00010 and the empty APOLICE fall short, which gives the 2
  // in StandardRiskBlock; the empty one is counted as missing as well.
  RuleOf(rules, "APOLICE").zerosesq = "1";
  // A ramo with blanks around it counts; a deleted row is a rule like any other.
  RuleOf(rules, "CLASSE").ramo = " VERURIVIZORU ";
  RuleOf(rules, "CLASSE").deleted = true;
  return rules;
}

std::vector<TRuleSpec> StandardClaimRules(const std::string& tabela) {
  std::vector<TRuleSpec> rules = RulesFor(tabela, StandardClaimFields());
  RuleOf(rules, "COD_SEG").nulo = "0";
  RuleOf(rules, "CLASSE").dominio = "1";
  RuleOf(rules, "CLASSE").depende = "TIPO";
  RuleOf(rules, "D_AVISO").data = "1";
  // Lets the 00000000 of the last claims record pass: StandardClaimBlock expects no D_AVISO
  // failure.
  RuleOf(rules, "D_AVISO").zeros = "1";
  return rules;
}

std::vector<TDomainSpec> StandardDomains() {
  std::vector<TDomainSpec> domains;
  for (const char* tipo : {"1", "2", "3"}) domains.push_back({"RISCOS", "TIPO", tipo, ""});
  for (const char* cobertura : {"170", "180", "640", "800"})
    domains.push_back({"RISCOS", "COBERTURA", cobertura, ""});
  // Rows that name no rule, or another line of business, allow nothing: 930
  // stays outside COBERTURA's domain.
  domains.push_back({"RISCOS", "NOPE", "930", ""});
  domains.push_back({"OUTRA", "COBERTURA", "930", ""});
  domains.push_back({"RISCOS", "COBERTURA", "930", "", "AUTOMOVEL"});
  // Allowed here, so risks record 4 is no COBERTURA failure; it is counted under otherCoverage
  // instead.
  domains.push_back({"RISCOS", "COBERTURA", "9999", ""});
  // The last value is the TIPO that the CLASSE goes with: 1 with 1, 3 with 2, 99 with 3. These
  // rows name SINISTROS only, so StandardClaimRules called with another table name finds no CLASSE
  // values here.
  domains.push_back({"SINISTROS", "CLASSE", "1", "1"});
  domains.push_back({"SINISTROS", "CLASSE", "3", "2"});
  domains.push_back({"SINISTROS", "CLASSE", "99", "3"});
  return domains;
}

// The blocks expect the figures and period of the middle row, so a lookup has to pass over 00124
// and stop at the first 00123.
std::vector<TReferenceSpec> StandardReference() {
  return {{"00124", "OUTRA SEGURADORA", "1", "1", "1", "1", "1", "1", "20200101", "20201231"},
          {"00123", "SEGURADORA EXEMPLO S.A.", "1000000", "800", "0", "500", "0", "2000",
           " 20210101 ", "20211231"},
          {"00123", "DUPLICADA", "9", "9", "9", "9", "9", "9", "20000101", "20001231"}};
}

void WriteStandardProgramFolder(const TTempDir& dir) {
  std::vector<TRuleSpec> rules = StandardRiskRules();
  // Another line of business between the rows of RISCOS: not loaded, and it
  // does not end the run of RISCOS rows.
  TRuleSpec other = rules[0];
  other.ramo = "AUTOMOVEL";
  other.tabela = "CARROS";
  rules.insert(rules.begin() + 3, other);
  // Differs from a loaded row in the case of its ramo and in its position. Position 9 does not
  // exist in the eight-field risks file, so the standard report holds only if this row is left
  // out.
  TRuleSpec lowerCase = rules[0];
  lowerCase.ramo = "verurivizoru";
  lowerCase.ordem = "9";
  rules.push_back(lowerCase);
  for (const TRuleSpec& rule : StandardClaimRules()) rules.push_back(rule);
  WriteTabelas(dir.Path("tabelas.dbf"), rules);
  WriteAnexos(dir.Path("anexos.dbf"), StandardDomains());
  WriteReference(dir.Path("DadosQdl.DBF"), StandardReference());
}

// Fields: COD_SEG TIPO CLASSE COBERTURA TIPO_FRANQ INICIO_VIG PREMIO APOLICE.
std::vector<TDataRecord> StandardRiskRecords() {
  // Worked out at run time so that the two dates stay five and six years ahead of the run; fixed
  // dates would drift towards the present.
  const std::string in5 = std::to_string(CurrentYear() + 5) + "0101";
  const std::string in6 = std::to_string(CurrentYear() + 6) + "0101";
  return {
      {{"00123", "1", "1", "170", "5", "20210101", "1234567.89", "A0000001"}},  // period start
      {{"00123", "2", "3", "180", "1", "20211231", "801", "A0000002"}},         // period end
      {{"00123", "2", "1", "180", "1", "20220101", "999", "A0000003"}},         // after the period
      {{"00123", "3", "99", "9999", "2", "20201231", "50", "A0000004"}},        // OUTROS
      {{"00123", "4", "1", "800", "1", "20210615", "10", "A0000005"}},          // TIPO 4
      {{"00123", "3", "1", "800", "", "20210230", "2000.5", "A0000006"}},       // 30 February
      {{"00123", "1", "7", "180", "1", "00000000", "", "A0000007"}},            // zeros
      {{"00123", "1", "5", "930", "1", "18990101", "5", "A0000008"}},           // year 1899
      {{"00123", "1", "1", "640", "1", "20210310", "", "A0000009"}},            // null TIPO 1 premium
      {{"00123", "1", "1", "170", "1", "$7E50101", "1", "A00010"}},             // hexadecimal year
      {{"00123", "2", "3", "170", "1", "2021-1-1", "1", "A0000011"}},           // signed month, day
      {{"00123", "1", "1", "170", "1", "2021010", "1", ""}},                    // eighth a blank
      {{"00123", "1", "1", "170", "1", in5, "1", "A0000013"}},                  // current year + 5
      {{"00123", "1", "1", "170", "1", in6, "1", "A0000014"}},                  // current year + 6
      {{"00999", "", "", "", "", "20210230", "", ""}, true},  // deleted: never read
  };
}

// Dates of records 6 and 11. INICIO_VIG has five failures in StandardRiskBlock, so a failing date
// does not always give a message.
std::vector<std::string> StandardRiskDateMessages() { return {"20210230", "2021-1-1"}; }

TFileBlock StandardRiskBlock(const std::string& path) {
  TFileBlock block;
  block.risks = true;
  block.companyCode = kCompanyCode;
  block.companyName = CompanyName();
  block.path = path;
  block.tableName = kRisksTable;
  block.recordCount = 14;
  // Each entry is the field, its missing values and its other failures. PREMIO is missing in
  // records 7 and 9, and TIPO fails once, for the 4 in record 5.
  block.fields = {{"COD_SEG", 0, 0},    {"TIPO", 0, 1},       {"CLASSE", 0, 0},
                  {"COBERTURA", 0, 1},  {"TIPO_FRANQ", 1, 0}, {"INICIO_VIG", 0, 5},
                  {"PREMIO", 2, 0},     {"APOLICE", 1, 2}};
  // Record 4 accounts for all three OUTROS counts, with CLASSE 99, COBERTURA 9999 and TIPO_FRANQ
  // 2, although its date lies before the period.
  block.otherClass = 1;
  block.otherCoverage = 1;
  block.otherDeductible = 1;
  block.reference = {1000000, 800, 0};
  // Premiums by TIPO 1, 2 and 3, taken only from records dated within the period. Record 2 gives
  // 801, while the 999 of record 3 falls one day late. Record 6 adds its 2000.5 even though
  // 20210230 is no calendar date. The 10 under TIPO 4 goes nowhere.
  block.file = {1234567.89, 801, 2000.5};
  // Records 1, 10, 12, 13 and 14. Dates play no part here, unlike in the premium sums.
  block.criticisms[0] = 5;  // 170 with TIPO 1
  block.criticisms[1] = 2;  // 180 with TIPO 1, or TIPO 2 and CLASSE 3
  block.criticisms[6] = 1;  // 640
  block.criticisms[9] = 1;  // 800 with TIPO 3
  block.criticismBase = 14;
  return block;
}

// Fields: COD_SEG TIPO CLASSE COBERTURA D_AVISO INDENIZ.
std::vector<TDataRecord> StandardClaimRecords() {
  return {
      {{"99999", "", "", "", "20210230", ""}, true},  // deleted: the first visible record is next
      {{"00123", "1", "1", "170", "20210105", "100.10"}},
      {{"00123", "2", "3", "930", "20210601", "200"}},
      {{"00123", "2", "1", "180", "20211231", "300"}},  // CLASSE 1 not allowed with TIPO 2
      {{"00123", "3", "99", "9999", "20220101", "400"}},
      {{"00123", "3", "5", "930", "00000000", "50"}},  // CLASSE 5 not allowed
  };
}

TFileBlock StandardClaimBlock(const std::string& path, const std::string& tableName) {
  TFileBlock block;
  block.risks = false;
  block.companyCode = kCompanyCode;
  block.companyName = CompanyName();
  block.path = path;
  block.tableName = tableName;
  block.recordCount = 5;
  block.fields = {{"COD_SEG", 0, 0},   {"TIPO", 0, 0},    {"CLASSE", 0, 2},
                  {"COBERTURA", 0, 0}, {"D_AVISO", 0, 0}, {"INDENIZ", 0, 0}};
  block.otherClass = 1;
  block.otherCoverage = 1;
  block.reference = {500, 0, 2000};
  // TIPO 2 adds 200 and 300. TIPO 3 stays at 0 because its 400 is dated after the period and its
  // 50 has a date of zeros.
  block.file = {100.10, 500, 0};
  block.criticisms[0] = 1;   // 170 with TIPO 1
  block.criticisms[16] = 2;  // 930 with TIPO 2 or 3
  // The deleted first record is left out, as it is from recordCount.
  block.criticismBase = 5;
  return block;
}

}  // namespace kvr::test
