// The claims-without-policy block of whole kvr-cli criticar runs, byte for
// byte under both locales: which claims are listed (found, missing, matching
// only a deleted risks record, narrower and wider claims fields, case and
// blanks significant), the summary's share, when the stage runs at all, and
// that the temporary apolice.ntx never outlives the run, errors included.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "tests/audit/CliRun.h"
#include "tests/audit/ScenarioTest.h"
#include "tests/audit/StandardFiles.h"
#include "tests/audit_ntx/FileSizeLimit.h"
#include "tests/support/FileBytes.h"

namespace kvr::test {
namespace {

// A risks file with the fields the stage names; TIPO 4 and COBERTURA 100
// outside the period keep the file's own report free of counts.
std::vector<TDbfFieldSpec> PolicyRiskFields() {
  return {{"COD_SEG", 'C', 5},  {"TIPO", 'N', 1},       {"CLASSE", 'N', 2},
          {"COBERTURA", 'N', 4}, {"TIPO_FRANQ", 'C', 1}, {"INICIO_VIG", 'C', 8},
          {"PREMIO", 'N', 12, 2}, {"APOLICE", 'C', 20},  {"ITEM", 'C', 6}};
}

std::vector<TDbfFieldSpec> PolicyClaimFields(uint16_t apoliceWidth = 20, uint16_t itemWidth = 6) {
  return {{"COD_SEG", 'C', 5},    {"TIPO", 'N', 1},          {"CLASSE", 'N', 2},
          {"APOLICE", 'C', apoliceWidth}, {"ENDOSSO", 'C', 10}, {"ITEM", 'C', itemWidth},
          {"COBERTURA", 'N', 4},  {"UF", 'C', 2},            {"D_AVISO", 'C', 8},
          {"INDENIZ", 'N', 12, 2}};
}

TDataRecord Risk(const std::string& apolice, const std::string& item, bool deleted = false,
                 const std::string& company = kCompanyCode) {
  return {{company, "4", "1", "100", "1", "20200101", "1", apolice, item}, deleted};
}

struct TClaim {
  std::string tipo, classe, apolice, endosso, item, cobertura, uf;
  bool deleted = false;
  std::string company = kCompanyCode;
};

std::vector<TDataRecord> ClaimRecords(const std::vector<TClaim>& claims) {
  std::vector<TDataRecord> records;
  for (const TClaim& c : claims)
    records.push_back({{c.company, c.tipo, c.classe, c.apolice, c.endosso, c.item, c.cobertura, c.uf,
                        "20200101", "1"},
                       c.deleted});
  return records;
}

// The catalogue with the rules of both files, all checks off.
void WriteProgramFolder(const TTempDir& dir, const std::vector<TDbfFieldSpec>& riskFields,
                        const std::vector<TDbfFieldSpec>& claimFields) {
  std::vector<TRuleSpec> rules = RulesFor("RISCOS", riskFields);
  for (const TRuleSpec& rule : RulesFor("SINISTROS", claimFields)) rules.push_back(rule);
  WriteTabelas(dir.Path("tabelas.dbf"), rules);
  WriteAnexos(dir.Path("anexos.dbf"), StandardDomains());
  WriteReference(dir.Path("DadosQdl.DBF"), StandardReference());
}

// The report of a file without a single failure or count.
TFileBlock QuietBlock(bool risks, const std::string& path, int records,
                      const std::vector<TDbfFieldSpec>& fields) {
  TFileBlock block;
  block.risks = risks;
  block.companyCode = kCompanyCode;
  block.companyName = CompanyName();
  block.path = path;
  block.tableName = risks ? kRisksTable : kClaimsTable;
  block.recordCount = records;
  for (const TDbfFieldSpec& f : fields) block.fields.push_back({f.name});
  block.reference = risks ? std::array<double, 3>{1000000, 800, 0} : std::array<double, 3>{500, 0, 2000};
  block.criticismBase = records;
  return block;
}

// A claim's listing line: each field's text (character fields at their full
// width), padded to its column.
std::string ClaimLine(const TClaim& c, uint16_t apoliceWidth = 20, uint16_t itemWidth = 6) {
  using L = TExpectedLog;
  return L::Pad(c.tipo, 5) + L::Pad(c.classe, 7) + L::Pad(Blanked(c.apolice, apoliceWidth), 22) +
         L::Pad(Blanked(c.endosso, 10), 12) + L::Pad(Blanked(c.item, itemWidth), 12) +
         L::Pad(c.cobertura, 10) + Blanked(c.uf, 2);
}

// The stage's whole block.
void ClaimsBlock(TExpectedLog& log, const std::vector<std::string>& listed, int claimRecordCount) {
  log.Add(TExpectedLog::RuleLine());
  log.Add("Tipo Classe Ap\xf3lice" + std::string(15, ' ') + "Endosso     Item        Cobertura UF");
  for (const std::string& line : listed) log.Add(line);
  log.Add(TExpectedLog::RuleLine());
  log.Add("");
  const long long missing = static_cast<long long>(listed.size());
  log.Add(log.Integer(missing) + " sinistros sem ap\xf3lice no per\xedodo, num total de " +
          log.Integer(claimRecordCount) + " sinistros (" +
          log.Percent2(static_cast<long double>(missing * 100) / claimRecordCount) + "%).");
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// After the run the program folder holds no apolice.ntx.
std::function<void()> NoIndexLeft(const TTempDir& dir) {
  return [path = dir.Path("apolice.ntx")] { EXPECT_FALSE(Exists(path)) << path << " left behind"; };
}

// A whole run whose two files are accepted: both reports, the stage's block
// listing `missing` (indexes into `claims`), the closing.
TCase RunWithBlock(const TTempDir& dir, TExpectedLog& log, const std::vector<TDataRecord>& risks,
                   const std::vector<TClaim>& claims, const std::vector<size_t>& missing,
                   uint16_t apoliceWidth = 20, uint16_t itemWidth = 6) {
  const std::vector<TDbfFieldSpec> claimFields = PolicyClaimFields(apoliceWidth, itemWidth);
  WriteProgramFolder(dir, PolicyRiskFields(), claimFields);
  const std::string riskPath = dir.Path("riscos.dbf"), claimPath = dir.Path("sinistros.dbf");
  WriteData(riskPath, PolicyRiskFields(), risks);
  WriteData(claimPath, claimFields, ClaimRecords(claims));
  int liveRisks = 0, liveClaims = 0;
  for (const TDataRecord& r : risks) liveRisks += r.deleted ? 0 : 1;
  for (const TClaim& c : claims) liveClaims += c.deleted ? 0 : 1;
  std::vector<std::string> listed;
  for (size_t i : missing) listed.push_back(ClaimLine(claims[i], apoliceWidth, itemWidth));
  log.Opening();
  log.FileBlock(QuietBlock(true, riskPath, liveRisks, PolicyRiskFields()));
  log.FileBlock(QuietBlock(false, claimPath, liveClaims, claimFields));
  ClaimsBlock(log, listed, liveClaims);
  log.Closing();
  TCase c(riskPath, claimPath);
  c.afterRun = NoIndexLeft(dir);
  return c;
}

// Found, item differing, only a deleted risks record, a deleted one before a
// live duplicate, case significant; a deleted claim is not read. 3 of 8.
TCase FoundAndMissing(const TTempDir& dir, TExpectedLog& log) {
  return RunWithBlock(
      dir, log,
      {Risk("P001", "1"), Risk("P001", "2"), Risk("P002", "1", true), Risk("P003", "1", true),
       Risk("P003", "1"), Risk("p004", "1"), Risk("P005", "1")},
      {{"1", "1", "P001", "E1", "1", "100", "SP"},
       {"2", "12", "P001", "E2", "3", "1234", "RJ"},   // item differs
       {"3", "1", "P002", "", "1", "100", "MG"},        // only a deleted risks record
       {"1", "1", "X999", "", "1", "100", "SP", true},  // deleted claim: hidden
       {"1", "1", "P003", "E3", "1", "100", "SP"},      // deleted, then a live duplicate
       {"2", "1", "P004", "E4", "1", "55", "BA"},       // the risks file has p004
       {"1", "1", "P005", "", "1", "100", "SP"},
       {"1", "1", "P001", "", "2", "100", "SP"},
       {"1", "1", "P001", "", "1", "100", "PR"}},
      {1, 2, 5});
}

TCase NothingMissing(const TTempDir& dir, TExpectedLog& log) {
  return RunWithBlock(dir, log, {Risk("P001", "1"), Risk("P002", "7")},
                      {{"1", "1", "P002", "", "7", "100", "SP"}, {"1", "1", "P001", "", "1", "100", "SP"}},
                      {});
}

// Two claims of one missing item give two lines; leading blanks count.
TCase DuplicatesAndBlanks(const TTempDir& dir, TExpectedLog& log) {
  return RunWithBlock(dir, log, {Risk("P001", "1")},
                      {{"1", "1", "Q001", "E", "1", "100", "SP"},
                       {"1", "1", "Q001", "E", "1", "100", "SP"},
                       {"1", "1", " P001", "", "1", "100", "SP"},
                       {"1", "1", "P001", "", " 1", "100", "SP"},
                       {"1", "1", "P001", "", "1", "100", "SP"}},
                      {0, 1, 2, 3});
}

// A claims ITEM of 4 characters: compared over 24 bytes, it matches a risks
// key that begins with it, trailing blanks included.
TCase NarrowerClaimsItem(const TTempDir& dir, TExpectedLog& log) {
  return RunWithBlock(dir, log, {Risk("P001", "1234"), Risk("P002", "12  AB"), Risk("P003", "1")},
                      {{"1", "1", "P001", "", "123", "100", "SP"},  // "123 " is no prefix of "1234"
                       {"1", "1", "P001", "", "1234", "100", "SP"},
                       {"1", "1", "P002", "", "12", "100", "SP"},
                       {"1", "1", "P003", "", "1", "100", "SP"}},
                      {0}, 20, 4);
}

// A claims APOLICE of 25 characters: the value is compared over the 26 bytes
// of the key only; a 25-character policy shifts the rest of its line.
TCase WiderClaimsApolice(const TTempDir& dir, TExpectedLog& log) {
  return RunWithBlock(dir, log, {Risk("P001", "1"), Risk("P009", "     7")},
                      {{"1", "1", "P001", "", "1", "100", "SP"},   // blanks where the key has ITEM
                       {"1", "1", "P009", "", "78", "100", "SP"},  // the 8 lies beyond the key
                       {"1", "1", "ABCDEFGHIJKLMNOPQRSTUVWXY", "E", "1", "100", "SP"}},
                      {0, 2}, 25, 6);
}

// Many equal keys over several pages: a key whose first 39 records are
// deleted is still found through its live 40th; one whose records are all
// deleted is not. Policies with letters above 127 match byte for byte.
TCase DeletedDuplicatesAcrossPages(const TTempDir& dir, TExpectedLog& log) {
  std::vector<TDataRecord> risks;
  for (int i = 0; i < 40; ++i) {
    risks.push_back(Risk("P\xc7" "01", "1", i < 39));
    risks.push_back(Risk("P002", "1", true));
    risks.push_back(Risk("P" + std::to_string(100 + i), "1"));
  }
  return RunWithBlock(dir, log, risks,
                      {{"1", "1", "P\xc7" "01", "", "1", "100", "SP"},
                       {"1", "1", "P002", "", "1", "100", "SP"},
                       {"1", "1", "P\xe7" "01", "", "1", "100", "SP"},
                       {"1", "1", "P139", "", "1", "100", "SP"}},
                      {1, 2});
}

// A risks file of thousands of records: the lookups go through a tree of
// three levels and reuse every block of the page cache many times.
TCase ManyRisksRecords(const TTempDir& dir, TExpectedLog& log) {
  std::vector<TDataRecord> risks;
  for (int i = 0; i < 4000; ++i) risks.push_back(Risk("P" + std::to_string(i * 7919 % 4000), "1"));
  std::vector<TClaim> claims;
  std::vector<size_t> missing;
  for (int i = 0; i < 600; ++i) {
    const bool absent = i % 3 == 0;
    claims.push_back({"1", "1", "P" + std::to_string(absent ? 4000 + i : i * 13 % 4000), "", "1", "100", "SP"});
    if (absent) missing.push_back(claims.size() - 1);
  }
  return RunWithBlock(dir, log, risks, claims, missing);
}

// An apolice.ntx left from before is overwritten by the build and removed.
TCase EarlierIndexOverwritten(const TTempDir& dir, TExpectedLog& log) {
  std::ofstream(dir.Path("apolice.ntx"), std::ios::binary) << std::string(5000, '\xff');
  return FoundAndMissing(dir, log);
}

// The risks file is rejected at its second record, the claims file read last
// is accepted: the stage runs over every risks record, those after the
// rejection included.
TCase RisksRejectedClaimsAccepted(const TTempDir& dir, TExpectedLog& log) {
  const std::vector<TDbfFieldSpec> claimFields = PolicyClaimFields();
  WriteProgramFolder(dir, PolicyRiskFields(), claimFields);
  const std::string riskPath = dir.Path("riscos.dbf"), claimPath = dir.Path("sinistros.dbf");
  WriteData(riskPath, PolicyRiskFields(),
            {Risk("P001", "1"), Risk("P002", "1", false, "00999"), Risk("P003", "1")});
  const std::vector<TClaim> claims = {{"1", "1", "P003", "", "1", "100", "SP"},
                                      {"1", "1", "P004", "", "1", "100", "SP"},
                                      {"1", "1", "P002", "", "1", "100", "SP"}};
  WriteData(claimPath, claimFields, ClaimRecords(claims));
  log.Opening();
  log.OtherCompany(kRisksTable);
  log.FileBlock(QuietBlock(false, claimPath, 3, claimFields));
  ClaimsBlock(log, {ClaimLine(claims[1])}, 3);
  log.Closing();
  TCase c(riskPath, claimPath);
  c.afterRun = NoIndexLeft(dir);
  return c.Hints({OtherInsurerHint(true, riskPath, "00999", "00123")});
}

// Runs where the stage must not start; an apolice.ntx already in the folder
// stays exactly as it was.
std::function<void()> IndexUntouched(const TTempDir& dir) {
  const std::string path = dir.Path("apolice.ntx");
  std::ofstream(path, std::ios::binary) << "not ours";
  return [path] { EXPECT_EQ(ReadFileBytes(path), "not ours"); };
}

TCase EmptyRisksFile(const TTempDir& dir, TExpectedLog& log) {
  const std::vector<TDbfFieldSpec> claimFields = PolicyClaimFields();
  WriteProgramFolder(dir, PolicyRiskFields(), claimFields);
  const std::string riskPath = dir.Path("riscos.dbf"), claimPath = dir.Path("sinistros.dbf");
  WriteData(riskPath, PolicyRiskFields(), {Risk("P001", "1", true)});
  WriteData(claimPath, claimFields, ClaimRecords({{"1", "1", "P001", "", "1", "100", "SP"}}));
  TFileBlock empty;
  empty.path = riskPath;
  empty.tableName = kRisksTable;
  log.Opening();
  log.FileBlock(empty);
  log.FileBlock(QuietBlock(false, claimPath, 1, claimFields));
  log.EmptyNotices(true, false);
  log.Closing();
  TCase c(riskPath, claimPath);
  c.afterRun = IndexUntouched(dir);
  return c;
}

TCase EmptyClaimsFile(const TTempDir& dir, TExpectedLog& log) {
  const std::vector<TDbfFieldSpec> claimFields = PolicyClaimFields();
  WriteProgramFolder(dir, PolicyRiskFields(), claimFields);
  const std::string riskPath = dir.Path("riscos.dbf"), claimPath = dir.Path("sinistros.dbf");
  WriteData(riskPath, PolicyRiskFields(), {Risk("P001", "1")});
  WriteData(claimPath, claimFields, {});
  TFileBlock empty = QuietBlock(false, claimPath, 0, claimFields);
  log.Opening();
  log.FileBlock(QuietBlock(true, riskPath, 1, PolicyRiskFields()));
  log.FileBlock(empty);
  log.EmptyNotices(false, true);
  log.Closing();
  TCase c(riskPath, claimPath);
  c.afterRun = IndexUntouched(dir);
  return c;
}

// The claims file, read last, names another company at its second record:
// both counts are above 0, but the last file was not accepted.
TCase ClaimsRejected(const TTempDir& dir, TExpectedLog& log) {
  const std::vector<TDbfFieldSpec> claimFields = PolicyClaimFields();
  WriteProgramFolder(dir, PolicyRiskFields(), claimFields);
  const std::string riskPath = dir.Path("riscos.dbf"), claimPath = dir.Path("sinistros.dbf");
  WriteData(riskPath, PolicyRiskFields(), {Risk("P001", "1")});
  TClaim other{"1", "1", "P009", "", "1", "100", "SP"};
  other.company = "00999";
  WriteData(claimPath, claimFields, ClaimRecords({{"1", "1", "P008", "", "1", "100", "SP"}, other}));
  log.Opening();
  log.FileBlock(QuietBlock(true, riskPath, 1, PolicyRiskFields()));
  log.OtherCompany(kClaimsTable);
  log.Closing();
  TCase c(riskPath, claimPath);
  c.afterRun = IndexUntouched(dir);
  return c.Hints({OtherInsurerHint(false, claimPath, "00999", "00123")});
}

const std::vector<TNamedScenario> kCompletedRuns = {
    {"FoundAndMissing", FoundAndMissing},
    {"NothingMissing", NothingMissing},
    {"DuplicatesAndBlanks", DuplicatesAndBlanks},
    {"NarrowerClaimsItem", NarrowerClaimsItem},
    {"WiderClaimsApolice", WiderClaimsApolice},
    {"DeletedDuplicatesAcrossPages", DeletedDuplicatesAcrossPages},
    {"ManyRisksRecords", ManyRisksRecords},
    {"EarlierIndexOverwritten", EarlierIndexOverwritten},
    {"RisksRejectedClaimsAccepted", RisksRejectedClaimsAccepted},
    {"EmptyRisksFile", EmptyRisksFile},
    {"EmptyClaimsFile", EmptyClaimsFile},
    {"ClaimsRejected", ClaimsRejected},
};

KVR_AUDIT_SCENARIOS(ClaimsStage, kCompletedRuns);

// Runs whose stage ends with an error: both reports stay, the stage wrote
// nothing yet, the error box shows `error`, and `after` checks the folder.
TCase StageFails(const TTempDir& dir, TExpectedLog& log, const std::string& riskPath,
                 const std::string& claimPath, const std::vector<TDbfFieldSpec>& riskFields,
                 const std::vector<TDbfFieldSpec>& claimFields, std::string error) {
  log.Opening();
  log.FileBlock(QuietBlock(true, riskPath, 2, riskFields));
  log.FileBlock(QuietBlock(false, claimPath, 1, claimFields));
  TCase c = TCase::Failure(riskPath, claimPath, std::move(error));
  c.afterRun = NoIndexLeft(dir);
  return c;
}

// Writes the usual two files and returns the failing case for them.
TCase PolicyFilesFail(const TTempDir& dir, TExpectedLog& log, std::string error) {
  const std::vector<TDbfFieldSpec> claimFields = PolicyClaimFields();
  WriteProgramFolder(dir, PolicyRiskFields(), claimFields);
  const std::string riskPath = dir.Path("riscos.dbf"), claimPath = dir.Path("sinistros.dbf");
  WriteData(riskPath, PolicyRiskFields(), {Risk("P001", "1"), Risk("P002", "1")});
  WriteData(claimPath, claimFields, ClaimRecords({{"1", "1", "P009", "", "1", "100", "SP"}}));
  return StageFails(dir, log, riskPath, claimPath, PolicyRiskFields(), claimFields, std::move(error));
}

const std::string kCreateError = "TNTXIndex.CreateIndex: Create error \"apolice\"";

// Both boxes name one file that serves as both: the second exclusive open
// of the stage is refused.
TCase SameFileInBothBoxes(const TTempDir& dir, TExpectedLog& log) {
  std::vector<TDbfFieldSpec> fields = PolicyClaimFields();
  fields.insert(fields.begin() + 4, {{"TIPO_FRANQ", 'C', 1}, {"INICIO_VIG", 'C', 8}, {"PREMIO", 'N', 12, 2}});
  WriteProgramFolder(dir, fields, fields);
  const std::string path = dir.Path("ambos.dbf");
  WriteData(path, fields,
            {{{kCompanyCode, "4", "1", "P001", "1", "20200101", "1", "", "1", "100", "SP", "20200101", "1"}},
             {{kCompanyCode, "4", "1", "P002", "1", "20200101", "1", "", "1", "100", "SP", "20200101", "1"}}});
  log.Opening();
  log.FileBlock(QuietBlock(true, path, 2, fields));
  log.FileBlock(QuietBlock(false, path, 2, fields));
  TCase c = TCase::Failure(path, path, "TSmartDBF.InternalOpen: Open error \"" + path + "\"");
  c.Where(WhereOpenFailed(path, "o Arquivo de Riscos e o Arquivo de Sinistros s\xe3o o mesmo arquivo"));
  c.afterRun = NoIndexLeft(dir);
  return c;
}

// A symbolic link named apolice.ntx is never written through; the link is
// not the run's file, so it stays as it was.
TCase IndexNameIsSymbolicLink(const TTempDir& dir, TExpectedLog& log) {
  const std::string target = dir.Path("precioso.dat"), link = dir.Path("apolice.ntx");
  std::ofstream(target, std::ios::binary) << "precious bytes";
  EXPECT_EQ(symlink(target.c_str(), link.c_str()), 0);
  TCase c = PolicyFilesFail(dir, log, kCreateError);
  c.Where(WhereCreateFailed(link, "o nome \xe9 de um link simb\xf3lico, que n\xe3o \xe9 seguido"));
  c.afterRun = [target, link] {
    EXPECT_EQ(ReadFileBytes(target), "precious bytes");
    char pointsTo[4096] = {};
    EXPECT_EQ(readlink(link.c_str(), pointsTo, sizeof pointsTo - 1), static_cast<ssize_t>(target.size()));
    EXPECT_EQ(pointsTo, target);
  };
  return c;
}

// A folder named apolice.ntx cannot be created as a file, even by root; the
// folder is not the run's to remove.
TCase IndexNameIsFolder(const TTempDir& dir, TExpectedLog& log) {
  const std::string folder = dir.Path("apolice.ntx");
  EXPECT_EQ(mkdir(folder.c_str(), 0755), 0);
  TCase c = PolicyFilesFail(dir, log, kCreateError);
  c.Where(WhereCreateFailed(folder, "o nome \xe9 de uma pasta, n\xe3o de um arquivo"));
  c.afterRun = [folder] {
    struct stat st;
    EXPECT_TRUE(stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
  };
  return c;
}

// The risks file lacks ITEM: the key expression fails when it is set, before
// any file is created.
TCase RisksWithoutItem(const TTempDir& dir, TExpectedLog& log) {
  std::vector<TDbfFieldSpec> riskFields = PolicyRiskFields();
  riskFields.pop_back();
  const std::vector<TDbfFieldSpec> claimFields = PolicyClaimFields();
  WriteProgramFolder(dir, riskFields, claimFields);
  const std::string riskPath = dir.Path("riscos.dbf"), claimPath = dir.Path("sinistros.dbf");
  std::vector<TDataRecord> risks = {Risk("P001", ""), Risk("P002", "")};
  for (TDataRecord& r : risks) r.values.pop_back();
  WriteData(riskPath, riskFields, risks);
  WriteData(claimPath, claimFields, ClaimRecords({{"1", "1", "P009", "", "1", "100", "SP"}}));
  return StageFails(dir, log, riskPath, claimPath, riskFields, claimFields,
                    "tbRiscos: Field 'ITEM' not found.")
      .Where(WhereInFile(riskPath));
}

// The risks file itself is named apolice.ntx in the program folder: the
// build cannot create the index over the open table, and the risks file is
// neither overwritten nor removed.
TCase RisksFileNamedLikeTheIndex(const TTempDir& dir, TExpectedLog& log) {
  const std::vector<TDbfFieldSpec> claimFields = PolicyClaimFields();
  WriteProgramFolder(dir, PolicyRiskFields(), claimFields);
  const std::string riskPath = dir.Path("apolice.ntx"), claimPath = dir.Path("sinistros.dbf");
  WriteData(riskPath, PolicyRiskFields(), {Risk("P001", "1"), Risk("P002", "1")});
  WriteData(claimPath, claimFields, ClaimRecords({{"1", "1", "P009", "", "1", "100", "SP"}}));
  const std::string risksBytes = ReadFileBytes(riskPath);
  TCase c = StageFails(dir, log, riskPath, claimPath, PolicyRiskFields(), claimFields, kCreateError);
  c.Where(WhereCreateFailed(riskPath, "\xe9 um dos arquivos de dados, que a cr\xedtica mant\xe9m aberto"));
  c.afterRun = [riskPath, risksBytes] { EXPECT_EQ(ReadFileBytes(riskPath), risksBytes); };
  return c;
}

// An apolice.ntx that is a hard link to a catalogue file (closed since the
// catalogue was read, so no exclusive open refuses it) is refused before
// the build: the catalogue is not overwritten, the link not removed.
TCase IndexNameIsACatalogueFile(const TTempDir& dir, TExpectedLog& log) {
  TCase c = PolicyFilesFail(dir, log, kCreateError);
  const std::string catalogue = dir.Path("tabelas.dbf"), link = dir.Path("apolice.ntx");
  EXPECT_EQ(::link(catalogue.c_str(), link.c_str()), 0);
  c.Where(WhereCreateFailed(link, "\xe9 um dos arquivos do cat\xe1logo (tabelas.dbf, anexos.dbf)"));
  c.afterRun = [catalogue, link, bytes = ReadFileBytes(catalogue)] {
    EXPECT_EQ(ReadFileBytes(catalogue), bytes);
    EXPECT_EQ(ReadFileBytes(link), bytes);
  };
  return c;
}

// The disk takes no more of the index than 40000 bytes: the run ends with
// the write error naming the file instead of listing claims from a broken
// index, and the half-written file is removed.
TCase IndexWriteFails(const TTempDir& dir, TExpectedLog& log) {
  const std::vector<TDbfFieldSpec> claimFields = PolicyClaimFields();
  WriteProgramFolder(dir, PolicyRiskFields(), claimFields);
  const std::string riskPath = dir.Path("riscos.dbf"), claimPath = dir.Path("sinistros.dbf");
  std::vector<TDataRecord> risks;
  for (int i = 0; i < 4000; ++i) risks.push_back(Risk("P" + std::to_string(i * 7919 % 4000), "1"));
  WriteData(riskPath, PolicyRiskFields(), risks);
  WriteData(claimPath, claimFields, ClaimRecords({{"1", "1", "P009", "", "1", "100", "SP"}}));
  log.Opening();
  log.FileBlock(QuietBlock(true, riskPath, 4000, PolicyRiskFields()));
  log.FileBlock(QuietBlock(false, claimPath, 1, claimFields));
  TCase c = TCase::Failure(riskPath, claimPath,
                           "TNTXBuffers.Flash: Write error in \"" + dir.Path("apolice.ntx") + "\"");
  c.Where("Erro no arquivo \"" + dir.Path("apolice.ntx") + "\": arquivo grande demais.");  // EFBIG
  // The limit holds for the run and is lifted when the case is done.
  c.afterRun = [limit = std::make_shared<TFileSizeLimit>(40000), noIndex = NoIndexLeft(dir)] { noIndex(); };
  return c;
}

const std::vector<TNamedScenario> kFailedRuns = {
    {"IndexWriteFails", IndexWriteFails},
    {"RisksFileNamedLikeTheIndex", RisksFileNamedLikeTheIndex},
    {"SameFileInBothBoxes", SameFileInBothBoxes},
    {"IndexNameIsSymbolicLink", IndexNameIsSymbolicLink},
    {"IndexNameIsFolder", IndexNameIsFolder},
    {"IndexNameIsACatalogueFile", IndexNameIsACatalogueFile},
    {"RisksWithoutItem", RisksWithoutItem},
};

KVR_AUDIT_SCENARIOS(ClaimsStageFails, kFailedRuns);

// A program folder that cannot take apolice.ntx, for want of permission or
// on a read-only file system: the index goes to a private folder under
// TMPDIR (the runtime folder left out of the child's environment), the run
// completes as it would have, and neither folder keeps anything of it.
struct TUnwritableFolder {
  const char* name;
  // The command words put before kvr-cli to run it against `folder`.
  std::function<std::vector<std::string>(const std::string& folder)> launcher;
  bool needsRoot;  // false: a user other than root does it with chmod alone
};

inline void PrintTo(const TUnwritableFolder& f, std::ostream* os) { *os << f.name; }

// Root writes into any folder, so root runs kvr-cli as nobody.
std::vector<std::string> AsUserWhoCannotWrite(const std::string& folder) {
  EXPECT_EQ(chmod(folder.c_str(), 0555), 0);
  if (geteuid() != 0) return {};
  return {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
}

// A read-only bind mount of the folder over itself, seen only by kvr-cli.
std::vector<std::string> OnReadOnlyMount(const std::string& folder) {
  return {"unshare", "-m", "sh", "-c", "mount --bind -o ro \"$0\" \"$0\" && exec \"$@\"", folder};
}

// The words before kvr-cli for a run against `folder` with the private
// folder made under `temporary`.
std::vector<std::string> Launcher(const TUnwritableFolder& unwritable, const std::string& folder,
                                  const std::string& temporary) {
  std::vector<std::string> launcher = {"env", "-u", "XDG_RUNTIME_DIR", "TMPDIR=" + temporary};
  for (std::string& word : unwritable.launcher(folder)) launcher.push_back(std::move(word));
  return launcher;
}

class ClaimsStageFolder : public ::testing::TestWithParam<TUnwritableFolder> {};

TEST_P(ClaimsStageFolder, UnwritableProgramFolderPutsTheIndexInAPrivateFolder) {
  const TUnwritableFolder& unwritable = GetParam();
  if (unwritable.needsRoot && geteuid() != 0) GTEST_SKIP() << "needs root";
  TTempDir output, temporary;
  for (const TTempDir* d : {&output, &temporary}) ASSERT_EQ(chmod(d->Dir().c_str(), 0777), 0);
  {
    TTempDir probe;
    const int status = RunCli({"--help"}, "C", output.Dir(), Launcher(unwritable, probe.Dir(), temporary.Dir())).exitStatus;
    chmod(probe.Dir().c_str(), 0755);
    if (status != 0) GTEST_SKIP() << "kvr-cli cannot be started that way here";
  }
  CheckScenario(
      [&](const TTempDir& dir, TExpectedLog& log) {
        TCase c = FoundAndMissing(dir, log);
        c.launcher = Launcher(unwritable, dir.Dir(), temporary.Dir());
        c.outputFolder = output.Dir();
        c.afterRun = [programFolder = dir.Dir(), noIndex = c.afterRun, &temporary] {
          noIndex();
          EXPECT_TRUE(std::filesystem::is_empty(temporary.Dir())) << "the private folder was left behind";
          chmod(programFolder.c_str(), 0755);
        };
        return c;
      },
      kBrazil);
}

INSTANTIATE_TEST_SUITE_P(, ClaimsStageFolder,
                         ::testing::Values(TUnwritableFolder{"NoPermission", AsUserWhoCannotWrite, false},
                                           TUnwritableFolder{"ReadOnlyFileSystem", OnReadOnlyMount, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kvr::test
