// Whole runs: the log compared line for line (the two timestamps masked).
#include "run/CriticismRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/Cp1252.h"
#include "platform/Exception.h"
#include "platform/Locale.h"
#include "tests/run/RunFixture.h"
#include "tests/support/DbfBuilder.h"

namespace kvr {
namespace {

using test::ClaimRecord;
using test::RiskRecord;

// The opening lines, the notice blocks and the closing lines.
const std::string kOpening =
    "In\xed" "cio do processamento: <time>\n"
    "Per\xedodo de an\xe1lise: 01/01/2021 a 31/12/2021\n";
// The tests below expect this block for a blank path, for a file whose structure is rejected and
// for an accepted file with no records, but not when a second company stops the file.
const std::string kNoRisks =
    "================================================================================\n"
    "\n"
    "Arquivo de riscos vazio ou n\xe3o selecionado.\n"
    "\n";
const std::string kNoClaims =
    "================================================================================\n"
    "\n"
    "Arquivo de sinistros vazio ou n\xe3o selecionado.\n"
    "\n";
const std::string kClosing =
    "\n"
    "================================================================================\n"
    "\n"
    "Fim do processamento: <time>\n"
    "\n"
    "================================================================================\n";

// An expected log of tests/run/expected (UTF-8 there), in Windows-1252.
std::string Expected(const std::string& name) {
  // Binary mode keeps the line ends as they are stored, since the log is compared byte for byte.
  std::ifstream in(std::string(KVR_RUN_EXPECTED_DIR) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return Utf8ToCp1252(text.str());
}

// gtest builds a new fixture for each test, so a test may rewrite or delete the files that SetUp
// puts in the folder without affecting the next one.
class CriticismRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // The format settings outlive the fixture, so TearDown must put the C ones back or later tests
    // in the same process would inherit the Brazilian ones.
    SetFormatSettings(TFormatSettings::Brazilian());
    folder.WriteCatalogue(test::StandardRules());
    // Company 00123 is the one the data records below carry; its name turns up in the log's
    // Empresa line.
    folder.WriteReference({{"00123", "SEGURADORA EXEMPLO", "1000000", "500", "0", "200", "0", "0"}});
  }
  void TearDown() override { SetFormatSettings(TFormatSettings::C()); }

  // Runs and returns the masked log; error receives the error text.
  std::string Run(const std::string& risks, const std::string& claims, std::string* error = nullptr) {
    // The log is read after the catch, so a test that passes error can also check which lines were
    // written before the run failed. Without error the exception goes on and fails the test.
    try {
      run.Execute(risks, claims);
    } catch (const Exception& e) {
      if (!error) throw;
      *error = e.Message();
    }
    return test::MaskedLog(host.log);
  }

  // The log with the program folder written as "<dir>/".
  std::string WithoutFolder(std::string log) const {
    // Each search starts again from the front; the loop ends because the replacement does not
    // contain the folder's path. The path includes its closing slash, hence the one in "<dir>/".
    for (size_t at; (at = log.find(folder.Folder())) != std::string::npos;)
      log.replace(at, folder.Folder().size(), "<dir>/");
    return log;
  }

  // The order of these three matters: members are built as declared, host needs the folder's path
  // and run keeps to that host, and they are destroyed in reverse.
  test::TRunFolder folder;
  test::TFakeHost host{folder.Folder()};
  TCriticismRun run{host};
};

TEST_F(CriticismRun, BothBoxesBlankOpensNoDataFile) {
  // A path of blanks is treated like an empty one.
  EXPECT_EQ(Run("", "   "), kOpening + "\n" + kNoRisks + kNoClaims + kClosing);
  // The steps 25 and 50, which the main path also reports, do not appear when neither file is
  // given.
  EXPECT_EQ(host.progress, (std::vector<int>{75, 90, 0}));
}

TEST_F(CriticismRun, ACatalogueWithoutOurLineOfBusinessListsNoTable) {
  std::vector<test::TRuleSpec> rules = test::StandardRules();
  // With each rule moved to another ramo, even a path to an existing file ends in the two notices,
  // and no structure error is logged.
  for (auto& r : rules) r.ramo = "AUTOMOVEL";
  folder.WriteCatalogue(rules);
  const std::string risks = folder.WriteData("r.dbf", test::RiskFields(), {});
  EXPECT_EQ(Run(risks, risks), kOpening + "\n" + kNoRisks + kNoClaims + kClosing);
}

TEST_F(CriticismRun, MissingCatalogueEndsTheRunAfterTheOpeningLines) {
  std::remove(folder.Path("tabelas.dbf").c_str());
  std::string error;
  EXPECT_EQ(Run("", "", &error), kOpening + "\n");
  EXPECT_EQ(error, "TSmartDBF.InternalOpen: Open error \"" + folder.Path("tabelas.dbf") + "\"");
}

// The catalogue of the main path: the standard tables with missing-value,
// full-length, date and domain rules, some domains depending on TIPO.
void WriteMainCatalogue(const test::TRunFolder& folder) {
  std::vector<test::TRuleSpec> rules = test::StandardRules();
  // Returns a reference into rules so that flags can be set in place; it holds only while rules
  // does not grow. An unknown table or field throws, so a misspelt name fails the test instead of
  // leaving a rule unset.
  auto rule = [&rules](const std::string& table, const std::string& campo) -> test::TRuleSpec& {
    for (auto& r : rules)
      if (r.tabela == table && r.campo == campo) return r;
    throw Exception("no rule " + campo);
  };
  for (const char* table : {"RISCOS", "SINISTROS"}) {
    rule(table, "COD_SEG").nulo = "0";
    rule(table, "COD_SEG").zerosesq = "1";
    rule(table, "APOLICE").nulo = "0";
    rule(table, "TIPO").dominio = "1";
    rule(table, "CLASSE").dominio = "1";
    rule(table, "CLASSE").depende = "TIPO";
    rule(table, "UF").dominio = "1";
  }
  // Assigns from right to left, giving both flags "1". Both are needed: with data alone the date
  // is not checked.
  rule("RISCOS", "INICIO_VIG").data = rule("RISCOS", "INICIO_VIG").zeros = "1";
  rule("RISCOS", "PREMIO").nulo = "0";
  rule("SINISTROS", "D_AVISO").data = rule("SINISTROS", "D_AVISO").zeros = "1";
  rule("SINISTROS", "INDENIZ").nulo = "0";
  std::vector<test::TDomainSpec> domains;
  for (const char* table : {"RISCOS", "SINISTROS"}) {
    for (const char* tipo : {"1", "2", "3"}) domains.push_back({table, "TIPO", tipo, ""});
    // The pairs are CLASSE, then the TIPO it is allowed with: class 3 passes with TIPO 2 but would
    // fail with TIPO 1, and 99 passes only with TIPO 1.
    for (const auto& [classe, tipo] : std::vector<std::pair<const char*, const char*>>{
             {"1", "1"}, {"99", "1"}, {"1", "2"}, {"3", "2"}, {"2", "3"}})
      domains.push_back({table, "CLASSE", classe, tipo});
    for (const char* uf : {"SP", "RJ"}) domains.push_back({table, "UF", uf, ""});
  }
  folder.WriteCatalogue(rules, domains);
}

std::vector<std::vector<std::string>> MainRisks() {
  // The first two records meet the rules. The third has a blank policy and 30 February, the fourth
  // a date of eight zeros, which is accepted, and the fifth class 7, which TIPO 1 does not allow,
  // and a blank premium.
  std::vector<std::vector<std::string>> records = {
      RiskRecord("00123", "P0001", "1", "1", "1", "170", "20210315", "1000.50"),
      RiskRecord("00123", "P0002", "1", "2", "3", "180", "20210601", "2500"),
      RiskRecord("00123", "", "1", "1", "1", "210", "20210230", "300"),
      RiskRecord("00123", "P0004", "1", "1", "99", "9999", "00000000", "50", "5"),
      RiskRecord("00123", "P0005", "1", "1", "7", "800", "20211231", ""),
  };
  // RJ is in the UF domain, XX is not.
  records[1][7] = "RJ";
  records[4][7] = "XX";
  return records;
}

std::vector<std::vector<std::string>> MainClaims() {
  // P0001 and P0002 are policies of MainRisks, P0009 is not. The last claim is dated one day after
  // the analysis period ends.
  return {
      ClaimRecord("00123", "P0001", "1", "1", "1", "170", "20210410", "100"),
      ClaimRecord("00123", "P0009", "1", "2", "3", "930", "20210505", "50.5"),
      ClaimRecord("00123", "P0002", "1", "2", "3", "180", "20220101", "10"),
  };
}

TEST_F(CriticismRun, MainPathReportsBothFiles) {
  WriteMainCatalogue(folder);
  const std::string risks = folder.WriteData("riscos.dbf", test::RiskFields(), MainRisks());
  const std::string claims = folder.WriteData("sinistros.dbf", test::ClaimFields(), MainClaims());
  const std::string log = WithoutFolder(Run(risks, claims));
  // The claims-without-policy block, when the stage writes one, comes between
  // the reports and the closing lines.
  const std::string expected = Expected("both-files.txt");
  // Only the beginning is compared, as long as the expected text; the closing lines are checked
  // apart.
  EXPECT_EQ(log.substr(0, expected.size()), expected);
  EXPECT_TRUE(log.ends_with(kClosing));
  // The one message comes from the third risk record; the date of zeros gives none.
  EXPECT_EQ(host.messages, std::vector<std::string>{"Data Inv\xe1lida : 20210230"});
  EXPECT_EQ(host.progress, (std::vector<int>{25, 50, 75, 90, 0}));
}

// The share of records done is told per phase every 4096 records (by the
// number of the record reached, deleted ones counted) and at each phase's
// end.
TEST_F(CriticismRun, RecordProgressIsToldPerPhase) {
  WriteMainCatalogue(folder);
  // 5000 lies between 4096 and 8192, so a phase over the risks tells one step and its end, while
  // the three claims tell only their end.
  std::vector<std::vector<std::string>> risks(5000, MainRisks()[0]);
  const std::string risksPath = folder.WriteData("riscos.dbf", test::RiskFields(), risks);
  const std::string claims = folder.WriteData("sinistros.dbf", test::ClaimFields(), MainClaims());
  Run(risksPath, claims);
  using P = THost::TPhase;
  // The Policies phase runs over the risks first and then over the claims, so its total changes
  // from 5000 to 3 midway.
  EXPECT_EQ(host.records, (std::vector<test::TFakeHost::TRecords>{
                              {P::Risks, 4096, 5000}, {P::Risks, 5000, 5000}, {P::Claims, 3, 3},
                              {P::Policies, 4096, 5000}, {P::Policies, 5000, 5000},  // the index build
                              {P::Policies, 3, 3}}));
}

// The log writes the table name padded with blanks, so the expected error lines need them too.
const std::string kRisksName = "RISCOS              ";

TEST_F(CriticismRun, AWrongStructureIsReportedAndTheFileCountsAsEmpty) {
  std::vector<test::TDbfFieldSpec> fields = test::RiskFields();
  // One field more than the catalogue lists is enough to reject the file, even without records.
  fields.push_back({"EXTRA", 'C', 1});
  const std::string risks = folder.WriteData("r.dbf", fields, {});
  EXPECT_EQ(Run(risks, ""), kOpening + "\n" + "Erro: estrutura incorreta na tabela " + kRisksName +
                                "\n" + kNoRisks + kNoClaims + kClosing);
}

TEST_F(CriticismRun, AnotherCompanyStopsTheFileAndCountsItsRecord) {
  const std::string risks = folder.WriteData(
      "r.dbf", test::RiskFields(),
      {RiskRecord("00123", "P1", "1", "1", "1", "1", "20210101", "1"),
       RiskRecord("00123", "P2", "1", "1", "1", "1", "20210101", "1"),
       RiskRecord("00999", "P3", "1", "1", "1", "1", "20210101", "1"),
       RiskRecord("00123", "P4", "1", "1", "1", "1", "20210101", "1")});
  // The error line stands in place of both the report and the empty-file notice; the notice that
  // follows is for the blank claims path.
  EXPECT_EQ(Run(risks, ""), kOpening + "\n" +
                                "Erro: mais de uma empresa encontrada no arquivo da tabela " +
                                kRisksName + "\n" + kNoClaims + kClosing);
}

TEST_F(CriticismRun, AnEmptyAcceptedFileGetsItsShortBlock) {
  const std::string risks = folder.WriteData("r.dbf", test::RiskFields(), {});
  // No record has supplied a company, so code and name are both empty around the dash. The Empresa
  // line takes the place of the blank line that follows the opening in the runs without a report.
  EXPECT_EQ(WithoutFolder(Run(risks, "")),
            kOpening + "Empresa:  - \n" + std::string(80, '=') + "\nArquivo: <dir>/r.dbf\n" +
                "Total de Registros: 0\n\n" +
                "Tabela              Campo               ErroNulo  %         ErroDom   %         \n" +
                "\nArquivo sem registros.....\n\n" + kNoRisks + kNoClaims + kClosing);
}

TEST_F(CriticismRun, AfterAnEmptyFirstFileTheNextFileSuppliesTheCompany) {
  const std::string risks = folder.WriteData("r.dbf", test::RiskFields(), {});
  const std::string claims = folder.WriteData(
      "s.dbf", test::ClaimFields(), {ClaimRecord("00123", "P1", "1", "1", "1", "1", "20210301", "10")});
  Run(risks, claims);
  ASSERT_GT(host.log.Count(), 2u);
  EXPECT_EQ(host.log[2], "Empresa: 00123 - SEGURADORA EXEMPLO            ");
}

TEST_F(CriticismRun, AFailedReferenceReadEmptiesTheCode) {
  // Replaces the reference file from SetUp with one that has the same code but fewer fields. The
  // code ends up empty, so the single record's 00123 differs from it and is reported as another
  // company.
  test::TDbfBuilder()
      .Field("COD_SEG", 'C', 5).Field("EMPRESA", 'C', 10).Field("PR_RESID", 'N', 9)
      .Record({"00123", "X", "1"})
      .WriteTo(folder.Path("DadosQdl.DBF"));
  const std::string risks = folder.WriteData(
      "r.dbf", test::RiskFields(), {RiskRecord("00123", "P1", "1", "1", "1", "1", "20210101", "1")});
  EXPECT_EQ(Run(risks, ""), kOpening + "\n" +
                                "Erro: mais de uma empresa encontrada no arquivo da tabela " +
                                kRisksName + "\n" + kNoClaims + kClosing);
}

TEST_F(CriticismRun, AnErrorEndsTheRunAndLeavesNoTableOpen) {
  std::vector<test::TRuleSpec> rules = test::StandardRules();
  // The index relies on the order of StandardRules; the record below leaves that same field blank.
  rules[6].zerosesq = "1";  // COBERTURA of RISCOS: a blank number cannot be measured
  folder.WriteCatalogue(rules);
  const std::string risks = folder.WriteData(
      "r.dbf", test::RiskFields(), {RiskRecord("00123", "P1", "1", "1", "1", "", "20210101", "1")});
  // The second pass uses the same run object and files, so a table left open or log lines kept
  // from the first pass would show here.
  for (int run = 0; run < 2; ++run) {
    std::string error;
    EXPECT_EQ(Run(risks, "", &error), kOpening + "\n");
    EXPECT_EQ(error, "Could not convert variant of type (Null) into type (String)");
    // Progress stays at 25: the error leaves before the later steps and before the final 0.
    EXPECT_EQ(host.progress.back(), 25);
  }
}

TEST_F(CriticismRun, MissingReferenceFileEndsTheRun) {
  std::remove(folder.Path("DadosQdl.DBF").c_str());
  std::string error;
  // Both paths are blank, yet the run still needs the reference file, just as it needs the
  // catalogue.
  EXPECT_EQ(Run("", "", &error), kOpening + "\n");
  EXPECT_EQ(error, "TSmartDBF.InternalOpen: Open error \"" + folder.Path("DadosQdl.DBF") + "\"");
}

}  // namespace
}  // namespace kvr
