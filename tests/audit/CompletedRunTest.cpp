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

// A log with the reports `blocks`, then the notices and the closing.
void ReportLog(TExpectedLog& log, const std::vector<TFileBlock>& blocks, bool risksEmpty,
               bool claimsEmpty) {
  log.Opening();
  for (const TFileBlock& block : blocks) log.FileBlock(block);
  log.EmptyNotices(risksEmpty, claimsEmpty);
  log.Closing();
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
  WriteData(path, StandardRiskFields(), StandardRiskRecords());
  ReportLog(log, {StandardRiskBlock(path)}, false, true);
  return {path, "", StandardRiskDateMessages()};
}

// A risks box of blanks is blank; a claims path with a trailing blank is
// used as typed.
TCase ClaimsReport(const TTempDir& dir, TExpectedLog& log) {
  WriteStandardProgramFolder(dir);
  const std::string path = dir.Path("sinistros.dbf ");
  WriteData(path, StandardClaimFields(), StandardClaimRecords());
  ReportLog(log, {StandardClaimBlock(path)}, true, false);
  return {"  ", path};
}

TCase EmptyRisksFileAlone(const TTempDir& dir, TExpectedLog& log) {
  WriteStandardProgramFolder(dir);
  const std::string path = dir.Path("riscos.dbf");
  WriteData(path, StandardRiskFields(), {});
  TFileBlock block;
  block.path = path;
  block.tableName = kRisksTable;
  ReportLog(log, {block}, true, true);  // no code could be read: "Empresa:  - "
  return {path, ""};
}

// The empty risks file leaves the code empty; the claims file supplies it and
// its look-up scans the reference file from its first row again.
TCase EmptyRisksThenClaims(const TTempDir& dir, TExpectedLog& log) {
  WriteStandardProgramFolder(dir);
  const std::string risks = dir.Path("riscos.dbf"), claims = dir.Path("sinistros.dbf");
  WriteData(risks, StandardRiskFields(), {});
  WriteData(claims, StandardClaimFields(), StandardClaimRecords());
  TFileBlock empty;
  empty.path = risks;
  empty.tableName = kRisksTable;
  ReportLog(log, {empty, StandardClaimBlock(claims)}, true, false);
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
  WriteData(path, StandardRiskFields(), records);
  log.Opening();
  log.OtherCompany(Blanked("RISCOS", 20));
  log.EmptyNotices(false, true);
  log.Closing();
  return TCase(path, "", {}).Hints({OtherInsurerHint(true, path, "00999", "00123")});
}

// Table names that sort the claims table (AVISOS, number 2) before the risks
// table: the claims file is read first and supplies the code; the risks
// file's COD_SEG is one character wider, so its first record names another
// company. The flags of step 7 are then the risks file's: no further stage.
TCase ClaimsTableSortsFirst(const TTempDir& dir, TExpectedLog& log) {
  WriteStandardProgramFolder(dir);
  std::vector<TRuleSpec> rules = StandardRiskRules();
  std::vector<TDbfFieldSpec> riskFields = StandardRiskFields();
  riskFields[0].length = 6;
  RuleOf(rules, "COD_SEG").tamanho = "6";
  WriteTabelas(dir.Path("tabelas.dbf"), WithRiskRules(StandardClaimRules("AVISOS"), rules));
  const std::string risks = dir.Path("riscos.dbf"), claims = dir.Path("sinistros.dbf");
  WriteData(risks, riskFields, StandardRiskRecords());
  WriteData(claims, StandardClaimFields(), StandardClaimRecords());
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
  WriteData(claims, StandardClaimFields(), StandardClaimRecords());

  TFileBlock first = StandardClaimBlock(claims, "SINISTROA   ");
  first.fields[2].erroDom = 4;  // only CLASSE 1 with TIPO 1 is allowed
  TFileBlock again = StandardClaimBlock(claims, "SINISTROB   ");
  again.fields[2].erroDom = 0;
  again.fields[3].erroDom = 3;  // COBERTURA 170, 180, 9999
  again.file = {200.2, 1000, 0};
  again.criticisms[0] = 2;
  again.criticisms[16] = 4;
  ReportLog(log, {first, again}, true, false);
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
  WriteData(claims, StandardClaimFields(), records);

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
  ReportLog(log, {block}, true, false);
  return {"", claims};
}

// Domain keys: upper case, blanks up to 8 and 2, the first 8 characters of a
// longer value, the second part from `depende`, numbers with decimals rounded
// half to even; lower-case domain rows never match. NOME fails its length,
// date and domain checks together, so its share goes past 100 %; its last
// value names 30 February and is followed by an accented letter.
TCase DomainKeys(const TTempDir& dir, TExpectedLog& log) {
  WriteStandardProgramFolder(dir);
  std::vector<TDbfFieldSpec> fields = StandardClaimFields();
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
  RuleOf(rules, "FATOR").zerosesq = "1";  // a number's size is 0: always a failure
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
             {{"00123", "1", "99", "9999", "", "40", "0000000000", "", "2.4"}},
             {{"00123", "1", "1", "100", "20220101", "1", "20210230\xe9", "SP", "2"}}});

  TFileBlock block = StandardClaimBlock(claims);
  block.recordCount = block.criticismBase = 5;
  block.fields = {{"COD_SEG", 0, 0}, {"TIPO", 0, 0},    {"CLASSE", 0, 0},
                  {"COBERTURA", 0, 0}, {"D_AVISO", 0, 0}, {"INDENIZ", 0, 0},
                  {"NOME", 0, 10},   {"UF", 1, 2},      {"FATOR", 0, 5}};
  block.file = {10, 20, 0};
  block.criticisms = {};
  block.criticisms[0] = block.criticisms[1] = block.criticisms[16] = 1;
  ReportLog(log, {block}, true, false);
  // The message holds the whole text, its accented letter and trailing blank.
  return {"", claims, {"20210230\xe9 "}};
}

// A reference file whose COD_SEG is one character wider: no row matches, the
// name stays empty, the period empty and every difference "div por zero".
TCase WiderReferenceCode(const TTempDir& dir, TExpectedLog& log) {
  WriteStandardProgramFolder(dir);
  WriteReference(dir.Path("DadosQdl.DBF"), StandardReference(), 6);
  const std::string claims = dir.Path("sinistros.dbf");
  WriteData(claims, StandardClaimFields(), StandardClaimRecords());
  TFileBlock block = StandardClaimBlock(claims);
  block.companyName = "";
  block.reference = {};
  block.file = {};
  ReportLog(log, {block}, true, false);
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
  WriteData(claims, StandardClaimFields(), StandardClaimRecords());
  TFileBlock block = StandardClaimBlock(claims);
  block.companyName = Blanked("APAGADA", 30);
  block.reference[0] = 250;
  ReportLog(log, {block}, true, false);
  return {"", claims};
}

// A failure while the matched row is read (no FIMVIG column) empties the
// code: each file's first record then names another company, and the second
// look-up matches and fails again.
TCase ReferenceRowUnreadable(const TTempDir& dir, TExpectedLog& log) {
  WriteStandardProgramFolder(dir);
  WriteReference(dir.Path("DadosQdl.DBF"), StandardReference(), 5, false);
  const std::string risks = dir.Path("riscos.dbf"), claims = dir.Path("sinistros.dbf");
  WriteData(risks, StandardRiskFields(), StandardRiskRecords());
  WriteData(claims, StandardClaimFields(), StandardClaimRecords());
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
  std::vector<TDbfFieldSpec> fields = StandardRiskFields();
  fields[0].name = "COD_CIA";
  const std::string risks = dir.Path("riscos.dbf"), claims = dir.Path("sinistros.dbf");
  WriteData(risks, fields, StandardRiskRecords());
  WriteData(claims, StandardClaimFields(), StandardClaimRecords());
  log.Opening();
  log.StructureError(kRisksTable);
  log.FileBlock(StandardClaimBlock(claims));
  log.EmptyNotices(true, false);
  log.Closing();
  return {risks, claims};
}

// Totals are written with 15 significant digits before they are rounded:
// 0.01 + 4.39 + 0.1 sums to 4.499999999999999 and prints 5; the difference
// of 0.01 against 200 is -99.99499999... and prints -100.00.
TCase FifteenDigitsFirst(const TTempDir& dir, TExpectedLog& log) {
  WriteStandardProgramFolder(dir);
  WriteReference(dir.Path("DadosQdl.DBF"), {{"00123", "QUINZE", "0", "0", "0", "200", "200", "0",
                                             "20210101", "20211231"}});
  const std::string claims = dir.Path("sinistros.dbf");
  WriteData(claims, StandardClaimFields(),
            {{{"00123", "1", "1", "100", "20210101", "0.01"}},
             {{"00123", "1", "1", "100", "20210102", "4.39"}},
             {{"00123", "1", "1", "100", "20210103", "0.1"}},
             {{"00123", "2", "3", "100", "20210104", "0.01"}}});
  TFileBlock block = StandardClaimBlock(claims);
  block.companyName = Blanked("QUINZE", 30);
  block.recordCount = block.criticismBase = 4;
  block.fields[2].erroDom = 0;
  block.otherClass = block.otherCoverage = 0;
  block.reference = {200, 200, 0};
  block.file = {0.0 + 0.01 + 4.39 + 0.1, 0.01, 0};
  block.criticisms = {};
  EXPECT_EQ(log.Amount(block.file[0]), "5");
  ReportLog(log, {block}, true, false);
  return {"", claims};
}

// A numeric INICIO_VIG is compared with the period bounds as numbers; a
// blank or malformed one has no value and stays out of the sums.
TCase NumericStartOfCover(const TTempDir& dir, TExpectedLog& log) {
  WriteStandardProgramFolder(dir);
  std::vector<TDbfFieldSpec> fields = StandardRiskFields();
  fields[5] = {"INICIO_VIG", 'N', 8};
  WriteTabelas(dir.Path("tabelas.dbf"), RulesFor("RISCOS", fields));
  const std::string risks = dir.Path("riscos.dbf");
  WriteData(risks, fields,
            {{{"00123", "1", "1", "100", "1", "20210101", "100", "A0000001"}},
             {{"00123", "2", "1", "100", "1", "20211231", "200", "A0000002"}},
             {{"00123", "3", "1", "100", "1", "20220101", "300", "A0000003"}},
             {{"00123", "1", "1", "100", "1", "", "400", "A0000004"}},
             {{"00123", "3", "1", "100", "1", "2021-1-1", "500", "A0000005"}},
             {{"00123", "3", "1", "100", "1", "20210615", "600", "A0000006"}}});
  TFileBlock block = StandardRiskBlock(risks);
  block.recordCount = block.criticismBase = 6;
  for (TFieldErrors& f : block.fields) f.erroNulo = f.erroDom = 0;
  block.otherClass = block.otherCoverage = block.otherDeductible = 0;
  block.file = {100, 200, 600};
  block.criticisms = {};
  ReportLog(log, {block}, false, true);
  return {risks, ""};
}

// A catalogue that gives PREMIO's position two rules and APOLICE's none
// passes the structure check; APOLICE is then left unchecked and does not
// count into PREMIO's rule.
TCase PositionWithoutRule(const TTempDir& dir, TExpectedLog& log) {
  WriteStandardProgramFolder(dir);
  std::vector<TRuleSpec> rules = StandardRiskRules();
  rules.back() = RuleOf(rules, "PREMIO");
  WriteTabelas(dir.Path("tabelas.dbf"), rules);
  std::vector<TDataRecord> records = StandardRiskRecords();
  records[6].values[6] = records[8].values[6] = "1";  // every PREMIO present
  const std::string risks = dir.Path("riscos.dbf");
  WriteData(risks, StandardRiskFields(), records);
  TFileBlock block = StandardRiskBlock(risks);
  block.fields[6] = {"PREMIO", 0, 0};
  block.fields[7] = {"PREMIO", 0, 0};
  block.file[0] += 1;  // record 9, TIPO 1 inside the period
  ReportLog(log, {block}, false, true);
  return {risks, "", StandardRiskDateMessages()};
}

// Only the whole text "5" counts as the OUTROS deductible: a two-character
// TIPO_FRANQ holds "5 ".
TCase DeductibleCodeIsExactText(const TTempDir& dir, TExpectedLog& log) {
  WriteStandardProgramFolder(dir);
  std::vector<TDbfFieldSpec> fields = StandardRiskFields();
  fields[4].length = 2;
  std::vector<TRuleSpec> rules = StandardRiskRules();
  RuleOf(rules, "TIPO_FRANQ").tamanho = "2";
  WriteTabelas(dir.Path("tabelas.dbf"), WithRiskRules(StandardClaimRules(), rules));
  const std::string risks = dir.Path("riscos.dbf");
  WriteData(risks, fields, StandardRiskRecords());
  TFileBlock block = StandardRiskBlock(risks);
  block.otherDeductible = 0;
  ReportLog(log, {block}, false, true);
  return {risks, "", StandardRiskDateMessages()};
}

// The table list is walked in the locale's collation of the names: with
// Brazilian settings "riscos" sorts before "SINISTROS", in the C locale
// (byte order) after it. The claims file is empty, so the first file read
// decides whether the company line is first written with an empty code.
TCase TablesInCollationOrder(const TTempDir& dir, TExpectedLog& log) {
  WriteStandardProgramFolder(dir);
  std::vector<TRuleSpec> rules = StandardRiskRules();
  for (TRuleSpec& rule : rules) rule.tabela = "riscos";
  WriteTabelas(dir.Path("tabelas.dbf"), WithRiskRules(StandardClaimRules(), rules));
  std::vector<TDomainSpec> domains = StandardDomains();
  for (TDomainSpec& d : domains)
    if (d.tabela == "RISCOS") d.tabela = "riscos";
  WriteAnexos(dir.Path("anexos.dbf"), domains);
  const std::string risks = dir.Path("riscos.dbf"), claims = dir.Path("sinistros.dbf");
  WriteData(risks, StandardRiskFields(), StandardRiskRecords());
  WriteData(claims, StandardClaimFields(), {});
  TFileBlock risksBlock = StandardRiskBlock(risks);
  risksBlock.tableName = "riscos      ";
  TFileBlock claimsBlock;
  claimsBlock.risks = false;
  claimsBlock.path = claims;
  claimsBlock.tableName = kClaimsTable;
  if (log.Locale().decimal == ',') {
    claimsBlock.companyCode = kCompanyCode;
    claimsBlock.companyName = CompanyName();
    ReportLog(log, {risksBlock, claimsBlock}, false, true);
  } else {
    ReportLog(log, {claimsBlock, risksBlock}, false, true);
  }
  return {risks, claims, StandardRiskDateMessages()};
}

const TNamedScenario kCompletedRuns[] = {
    {"DeductibleCodeIsExactText", DeductibleCodeIsExactText},
    {"TablesInCollationOrder", TablesInCollationOrder},
    {"FifteenDigitsFirst", FifteenDigitsFirst},
    {"NumericStartOfCover", NumericStartOfCover},
    {"PositionWithoutRule", PositionWithoutRule},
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
