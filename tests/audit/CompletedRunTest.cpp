// Runs that complete: the whole exported log of each, under both locales.
#include "tests/audit/ScenarioTest.h"
#include "tests/audit/StandardFiles.h"

namespace kvr::test {
namespace {

// `riskRules` (the standard ones unless given) first, so that their table is
// number 1, then `claimRules`.
std::vector<TRuleSpec> WithRiskRules(const std::vector<TRuleSpec>& claimRules,
                                     std::vector<TRuleSpec> riskRules = StandardRiskRules()) {
  riskRules.insert(riskRules.end(), claimRules.begin(), claimRules.end());
  return riskRules;
}

// A log with no report: opening, `middle`, the notices and the closing.
void PlainLog(TExpectedLog& log, const std::vector<std::string>& middle, bool risksEmpty,
              bool claimsEmpty) {
  log.Opening();
  for (const std::string& line : middle) log.Add(line);
  log.EmptyNotices(risksEmpty, claimsEmpty);
  log.Closing();
}

TCase BothBoxesBlank(const TTempDir& dir, TExpectedLog& log) {
  WriteStandardProgramFolder(dir);
  PlainLog(log, {}, true, true);
  return {"", "   "};
}

// No VERURIVIZORU row: no table is listed, so the named (absent) files are
// never opened.
TCase NoTableOfThisLine(const TTempDir& dir, TExpectedLog& log) {
  std::vector<TRuleSpec> rules = StandardRiskRules();
  for (TRuleSpec& rule : rules) rule.ramo = rule.ramo == "VERURIVIZORU" ? "verurivizoru" : "AUTO";
  WriteTabelas(dir.Path("tabelas.dbf"), rules);
  WriteAnexos(dir.Path("anexos.dbf"), StandardDomains());
  WriteReference(dir.Path("DadosQdl.DBF"), StandardReference());
  PlainLog(log, {}, true, true);
  return {dir.Path("absent-risks.dbf"), dir.Path("absent-claims.dbf")};
}

TCase RisksReport(const TTempDir& dir, TExpectedLog& log) {
  WriteStandardProgramFolder(dir);
  const std::string path = dir.Path("riscos.dbf");
  WriteData(path, RiskFields(), StandardRiskRecords());
  log.Opening();
  log.FileBlock(StandardRiskBlock(path));
  log.EmptyNotices(false, true);
  log.Closing();
  return {path, "", StandardRiskDateMessages()};
}

// A risks box of blanks is blank; a claims path with a trailing blank is
// used as typed.
TCase ClaimsReport(const TTempDir& dir, TExpectedLog& log) {
  WriteStandardProgramFolder(dir);
  const std::string path = dir.Path("sinistros.dbf ");
  WriteData(path, ClaimFields(), StandardClaimRecords());
  log.Opening();
  log.FileBlock(StandardClaimBlock(path));
  log.EmptyNotices(true, false);
  log.Closing();
  return {"  ", path};
}

TCase EmptyRisksFileAlone(const TTempDir& dir, TExpectedLog& log) {
  WriteStandardProgramFolder(dir);
  const std::string path = dir.Path("riscos.dbf");
  WriteData(path, RiskFields(), {});
  TFileBlock block;
  block.path = path;
  block.tableName = kRisksTable;
  log.Opening();
  log.FileBlock(block);  // no code could be read: "Empresa:  - "
  log.EmptyNotices(true, true);
  log.Closing();
  return {path, ""};
}

// The empty risks file leaves the code empty; the claims file supplies it and
// its look-up scans the reference file from its first row again.
TCase EmptyRisksThenClaims(const TTempDir& dir, TExpectedLog& log) {
  WriteStandardProgramFolder(dir);
  const std::string risks = dir.Path("riscos.dbf"), claims = dir.Path("sinistros.dbf");
  WriteData(risks, RiskFields(), {});
  WriteData(claims, ClaimFields(), StandardClaimRecords());
  TFileBlock empty;
  empty.path = risks;
  empty.tableName = kRisksTable;
  log.Opening();
  log.FileBlock(empty);
  log.FileBlock(StandardClaimBlock(claims));
  log.EmptyNotices(true, false);
  log.Closing();
  return {risks, claims};
}

// A third record of another insurer stops the file; its count of 3 keeps the
// empty-file notice away. The TABELA column is 25 wide: names are cut to 20.
TCase MoreThanOneCompany(const TTempDir& dir, TExpectedLog& log) {
  WriteStandardProgramFolder(dir);
  WriteTabelas(dir.Path("tabelas.dbf"), StandardRiskRules(), 25);
  const std::string path = dir.Path("riscos.dbf");
  std::vector<TDataRecord> records = StandardRiskRecords();
  records[2].values[0] = "00999";
  WriteData(path, RiskFields(), records);
  log.Opening();
  log.OtherCompany(Blanked("RISCOS", 20));
  log.EmptyNotices(false, true);
  log.Closing();
  return {path, "", {}};
}

// Table names that sort the claims table (AVISOS, number 2) before the risks
// table: the claims file is read first and supplies the code; the risks
// file's COD_SEG is one character wider, so its first record names another
// company. The flags of step 7 are then the risks file's: no further stage.
TCase ClaimsTableSortsFirst(const TTempDir& dir, TExpectedLog& log) {
  WriteStandardProgramFolder(dir);
  std::vector<TRuleSpec> rules = StandardRiskRules();
  std::vector<TDbfFieldSpec> riskFields = RiskFields();
  riskFields[0].length = 6;
  RuleOf(rules, "COD_SEG").tamanho = "6";
  WriteTabelas(dir.Path("tabelas.dbf"), WithRiskRules(StandardClaimRules("AVISOS"), rules));
  const std::string risks = dir.Path("riscos.dbf"), claims = dir.Path("sinistros.dbf");
  WriteData(risks, riskFields, StandardRiskRecords());
  WriteData(claims, ClaimFields(), StandardClaimRecords());
  TFileBlock block = StandardClaimBlock(claims, "AVISOS      ");
  block.fields[2].erroDom = 5;  // the domain rows are SINISTROS', not AVISOS'
  log.Opening();
  log.FileBlock(block);
  log.OtherCompany(kRisksTable);
  log.Closing();
  return {risks, claims};
}

// Three tables: the claims file is read once per claims table; its totals and
// criticism counts go on growing, its record count and OUTROS counts do not.
TCase ThreeTables(const TTempDir& dir, TExpectedLog& log) {
  WriteStandardProgramFolder(dir);
  std::vector<TRuleSpec> rules = WithRiskRules(StandardClaimRules("SINISTROA"));
  std::vector<TRuleSpec> second = StandardClaimRules("SINISTROB");
  RuleOf(second, "CLASSE").dominio = "";
  RuleOf(second, "COBERTURA").dominio = "1";
  RuleOf(second, "TIPO").nulo = "0";
  rules.insert(rules.end(), second.begin(), second.end());
  WriteTabelas(dir.Path("tabelas.dbf"), rules);
  std::vector<TDomainSpec> domains = {{"SINISTROA", "CLASSE", "1", "1"},
                                      {"SINISTROB", "COBERTURA", "930", ""}};
  WriteAnexos(dir.Path("anexos.dbf"), domains);
  const std::string claims = dir.Path("sinistros.dbf");
  WriteData(claims, ClaimFields(), StandardClaimRecords());

  TFileBlock first = StandardClaimBlock(claims, "SINISTROA   ");
  first.fields[2].erroDom = 4;  // only CLASSE 1 with TIPO 1 is allowed
  TFileBlock again = StandardClaimBlock(claims, "SINISTROB   ");
  again.fields[2].erroDom = 0;
  again.fields[3].erroDom = 3;  // COBERTURA 170, 180, 9999
  again.file = {200.2, 1000, 0};
  again.criticisms[0] = 2;
  again.criticisms[16] = 4;
  log.Opening();
  log.FileBlock(first);
  log.FileBlock(again);
  log.EmptyNotices(true, false);
  log.Closing();
  return {"", claims};
}

// 800 records: shares of 1 in 800 are 0.125 and round half away from zero;
// reference amounts with halves do the same; a difference above 1000 has a
// thousands separator.
TCase HalvesRoundAwayFromZero(const TTempDir& dir, TExpectedLog& log) {
  WriteStandardProgramFolder(dir);
  std::vector<TRuleSpec> claimRules = StandardClaimRules();
  RuleOf(claimRules, "CLASSE").dominio = "";
  RuleOf(claimRules, "D_AVISO").nulo = "0";
  WriteTabelas(dir.Path("tabelas.dbf"), WithRiskRules(claimRules));
  WriteReference(dir.Path("DadosQdl.DBF"), {{"00123", "ARREDONDA", "0", "0", "0", "2.5",
                                             "1234567.5", "0.5", "20210101", "20211231"}});
  std::vector<TDataRecord> records(798, {{"00123", "3", "1", "100", "20220101", "1"}});
  records.push_back({{"00123", "1", "1", "100", "20210601", "1000.5"}});
  records.push_back({{"00123", "1", "1", "170", "", "1"}});
  const std::string claims = dir.Path("sinistros.dbf");
  WriteData(claims, ClaimFields(), records);

  TFileBlock block = StandardClaimBlock(claims);
  block.companyName = Blanked("ARREDONDA", 30);
  block.recordCount = block.criticismBase = 800;
  block.fields[2].erroDom = 0;
  block.fields[4] = {"D_AVISO", 1, 1};  // blank: missing, and no date
  block.otherClass = block.otherCoverage = 0;
  block.reference = {2.5, 1234567.5, 0.5};
  block.file = {1000.5, 0, 0};
  block.criticisms = {};
  block.criticisms[0] = 1;
  log.Opening();
  log.FileBlock(block);
  log.EmptyNotices(true, false);
  log.Closing();
  return {"", claims};
}

// Domain keys: upper case, blanks up to 8 and 2, the first 8 characters of a
// longer value, the second part from `depende`, numbers with decimals rounded
// half to even; lower-case domain rows never match. NOME fails its length,
// date and domain checks together, so its share goes past 100 %.
TCase DomainKeys(const TTempDir& dir, TExpectedLog& log) {
  WriteStandardProgramFolder(dir);
  std::vector<TDbfFieldSpec> fields = ClaimFields();
  fields.push_back({"NOME", 'C', 10});
  fields.push_back({"UF", 'C', 2});
  fields.push_back({"FATOR", 'N', 5, 1});
  std::vector<TRuleSpec> rules = RulesFor("SINISTROS", fields);
  RuleOf(rules, "D_AVISO").nulo = "2";  // not a set flag
  TRuleSpec& nome = RuleOf(rules, "NOME");
  nome.zerosesq = nome.data = nome.zeros = nome.dominio = "1";
  RuleOf(rules, "UF").dominio = "1";
  RuleOf(rules, "UF").depende = "tipo";
  RuleOf(rules, "UF").nulo = "0";
  RuleOf(rules, "FATOR").dominio = "1";
  WriteTabelas(dir.Path("tabelas.dbf"), WithRiskRules(rules));
  WriteAnexos(dir.Path("anexos.dbf"), {{"SINISTROS", "NOME", "ABC", ""},
                                       {"SINISTROS", "NOME", "ABCDEFGH", ""},
                                       {"SINISTROS", "NOME", "xyz", ""},
                                       {"SINISTROS", "UF", "SP", "1"},
                                       {"SINISTROS", "UF", "RJ", "2"},
                                       {"SINISTROS", "FATOR", "2", ""},
                                       {"SINISTROS", "FATOR", "4", ""}});
  const std::string claims = dir.Path("sinistros.dbf");
  WriteData(claims, fields,
            {{{"00123", "1", "1", "170", "20210101", "10", "abc", "sp", "2.5"}},
             {{"00123", "2", "3", "180", "20211231", "20", "ABCDEFGHIJ", "SP", "3.5"}},
             {{"00123", "2", "1", "930", "20220101", "30", "xyz", "RJ", "4.5"}},
             {{"00123", "1", "99", "9999", "", "40", "0000000000", "", "2.4"}}});

  TFileBlock block = StandardClaimBlock(claims);
  block.recordCount = block.criticismBase = 4;
  block.fields = {{"COD_SEG", 0, 0}, {"TIPO", 0, 0},    {"CLASSE", 0, 0},
                  {"COBERTURA", 0, 0}, {"D_AVISO", 0, 0}, {"INDENIZ", 0, 0},
                  {"NOME", 0, 7},    {"UF", 1, 2},      {"FATOR", 0, 0}};
  block.file = {10, 20, 0};
  block.criticisms = {};
  block.criticisms[0] = block.criticisms[1] = block.criticisms[16] = 1;
  log.Opening();
  log.FileBlock(block);
  log.EmptyNotices(true, false);
  log.Closing();
  return {"", claims};
}

// A reference file whose COD_SEG is one character wider: no row matches, the
// name stays empty, the period empty and every difference "div por zero".
TCase WiderReferenceCode(const TTempDir& dir, TExpectedLog& log) {
  WriteStandardProgramFolder(dir);
  WriteReference(dir.Path("DadosQdl.DBF"), StandardReference(), 6);
  const std::string claims = dir.Path("sinistros.dbf");
  WriteData(claims, ClaimFields(), StandardClaimRecords());
  TFileBlock block = StandardClaimBlock(claims);
  block.companyName = "";
  block.reference = {};
  block.file = {};
  log.Opening();
  log.FileBlock(block);
  log.EmptyNotices(true, false);
  log.Closing();
  return {"", claims};
}

// A deleted reference row is still found, and it is the first match.
TCase DeletedReferenceRow(const TTempDir& dir, TExpectedLog& log) {
  WriteStandardProgramFolder(dir);
  std::vector<TReferenceSpec> rows = StandardReference();
  TReferenceSpec deleted = rows[1];
  deleted.empresa = "APAGADA";
  deleted.sinResi = "250";
  deleted.deleted = true;
  rows.insert(rows.begin(), deleted);
  WriteReference(dir.Path("DadosQdl.DBF"), rows);
  const std::string claims = dir.Path("sinistros.dbf");
  WriteData(claims, ClaimFields(), StandardClaimRecords());
  TFileBlock block = StandardClaimBlock(claims);
  block.companyName = Blanked("APAGADA", 30);
  block.reference[0] = 250;
  log.Opening();
  log.FileBlock(block);
  log.EmptyNotices(true, false);
  log.Closing();
  return {"", claims};
}

// A failure while the matched row is read (no FIMVIG column) empties the
// code: each file's first record then names another company, and the second
// look-up matches and fails again.
TCase ReferenceRowUnreadable(const TTempDir& dir, TExpectedLog& log) {
  WriteStandardProgramFolder(dir);
  WriteReference(dir.Path("DadosQdl.DBF"), StandardReference(), 5, false);
  const std::string risks = dir.Path("riscos.dbf"), claims = dir.Path("sinistros.dbf");
  WriteData(risks, RiskFields(), StandardRiskRecords());
  WriteData(claims, ClaimFields(), StandardClaimRecords());
  log.Opening();
  log.OtherCompany(kRisksTable);
  log.OtherCompany(kClaimsTable);
  log.Closing();
  return {risks, claims};
}

// A risks file without COD_SEG cannot supply the code and fails its structure
// check; the claims file then supplies the code.
TCase RisksWithoutCompanyField(const TTempDir& dir, TExpectedLog& log) {
  WriteStandardProgramFolder(dir);
  std::vector<TDbfFieldSpec> fields = RiskFields();
  fields[0].name = "COD_CIA";
  const std::string risks = dir.Path("riscos.dbf"), claims = dir.Path("sinistros.dbf");
  WriteData(risks, fields, StandardRiskRecords());
  WriteData(claims, ClaimFields(), StandardClaimRecords());
  log.Opening();
  log.StructureError(kRisksTable);
  log.FileBlock(StandardClaimBlock(claims));
  log.EmptyNotices(true, false);
  log.Closing();
  return {risks, claims};
}

const TNamedScenario kCompletedRuns[] = {
    {"BothBoxesBlank", BothBoxesBlank},
    {"NoTableOfThisLine", NoTableOfThisLine},
    {"RisksReport", RisksReport},
    {"ClaimsReport", ClaimsReport},
    {"EmptyRisksFileAlone", EmptyRisksFileAlone},
    {"EmptyRisksThenClaims", EmptyRisksThenClaims},
    {"MoreThanOneCompany", MoreThanOneCompany},
    {"ClaimsTableSortsFirst", ClaimsTableSortsFirst},
    {"ThreeTables", ThreeTables},
    {"HalvesRoundAwayFromZero", HalvesRoundAwayFromZero},
    {"DomainKeys", DomainKeys},
    {"WiderReferenceCode", WiderReferenceCode},
    {"DeletedReferenceRow", DeletedReferenceRow},
    {"ReferenceRowUnreadable", ReferenceRowUnreadable},
    {"RisksWithoutCompanyField", RisksWithoutCompanyField},
};

}  // namespace

KVR_AUDIT_SCENARIOS(CompletedRun, kCompletedRuns);

}  // namespace kvr::test
