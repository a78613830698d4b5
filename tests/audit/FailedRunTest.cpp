// Runs that end with an error: the log keeps the lines written so far, the
// error box's text (with its full-stop rule) is the last line of standard
// error, the line before it says where the error arose, and the exit status
// is 1.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <memory>

#include "tests/audit/CliRun.h"
#include "tests/audit/ScenarioTest.h"
#include "tests/audit/StandardFiles.h"
#include "tests/support/DbfBuilder.h"

namespace kvr::test {
namespace {

const std::string kNullInteger = "Could not convert variant of type (Null) into type (Integer)";
const std::string kNullDouble = "Could not convert variant of type (Null) into type (Double)";

std::string OpenError(const std::string& path) {
  return "TSmartDBF.InternalOpen: Open error \"" + path + "\"";
}

// A program-folder file missing: the run ends before any data file.
TScenario MissingProgramFile(const char* name) {
  return [name](const TTempDir& dir, TExpectedLog& log) {
    WriteStandardProgramFolder(dir);
    std::remove(dir.Path(name).c_str());
    log.Opening();
    return TCase::Failure("", "", OpenError(dir.Path(name)))
        .Where(WhereOpenFailed(dir.Path(name), kFileMissing));
  };
}

// Where an error arose in the risks file of a case.
struct TWhere {
  int record = 0;
  std::string field;
};

// The risks table `rules` and a risks file of `fields` and `records`; the
// run ends on the file with `error`, at `where`, before any report.
TCase RisksRunFails(const TTempDir& dir, TExpectedLog& log, const std::vector<TRuleSpec>& rules,
                    const std::vector<TDbfFieldSpec>& fields,
                    const std::vector<TDataRecord>& records, const std::string& error,
                    const TWhere& where, const std::vector<std::string>& dates = {}) {
  WriteStandardProgramFolder(dir);
  WriteTabelas(dir.Path("tabelas.dbf"), rules);
  const std::string path = dir.Path("riscos.dbf");
  WriteData(path, fields, records);
  log.Opening();
  return TCase::Failure(path, "", error, dates).Where(WhereInFile(path, where.record, where.field));
}

// The standard risks file with records changed by `change`.
TScenario FailingRisksRecord(void (*change)(std::vector<TDataRecord>&), std::string error,
                             TWhere where, std::vector<std::string> dates = {}) {
  return [=](const TTempDir& dir, TExpectedLog& log) {
    std::vector<TDataRecord> records = StandardRiskRecords();
    change(records);
    return RisksRunFails(dir, log, StandardRiskRules(), StandardRiskFields(), records, error, where, dates);
  };
}

TCase RisksFileMissing(const TTempDir& dir, TExpectedLog& log) {
  WriteStandardProgramFolder(dir);
  log.Opening();
  return TCase::Failure(dir.Path("nada.dbf"), "", OpenError(dir.Path("nada.dbf")))
      .Where(WhereOpenFailed(dir.Path("nada.dbf"), kFileMissing));
}

// A folder named as the risks file: the open says so.
TCase RisksFileIsFolder(const TTempDir& dir, TExpectedLog& log) {
  WriteStandardProgramFolder(dir);
  log.Opening();
  return TCase::Failure(dir.Dir(), "", OpenError(dir.Dir()))
      .Where(WhereOpenFailed(dir.Dir(), "o nome \xe9 de uma pasta, n\xe3o de um arquivo"));
}

// The reference file named as the risks file: the run holds it open
// already, which the context says instead of blaming another program.
TCase RisksFileIsTheReferenceFile(const TTempDir& dir, TExpectedLog& log) {
  WriteStandardProgramFolder(dir);
  log.Opening();
  const std::string path = dir.Path("DadosQdl.DBF");
  return TCase::Failure(path, "", OpenError(path))
      .Where(WhereOpenFailed(path, "\xe9 o arquivo de refer\xeancia DadosQdl.DBF, que a cr\xedtica "
                                   "mant\xe9m aberto"));
}

// Another process holds the risks file (as every kvr open does, with an
// exclusive flock) for as long as the run lasts.
TCase RisksFileHeldByAnotherProgram(const TTempDir& dir, TExpectedLog& log) {
  WriteStandardProgramFolder(dir);
  const std::string path = dir.Path("riscos.dbf");
  WriteData(path, StandardRiskFields(), StandardRiskRecords());
  const int held = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  log.Opening();
  TCase c = TCase::Failure(path, "", OpenError(path));
  c.Where(WhereOpenFailed(path, "o arquivo est\xe1 aberto em outro programa"));
  c.afterRun = [lock = std::shared_ptr<void>(nullptr, [held](void*) { ::close(held); })] {};
  return c;
}

// Texts whose last character sorts after "." get a full stop.
TCase RisksFileNotDbf(const TTempDir& dir, TExpectedLog& log) {
  WriteStandardProgramFolder(dir);
  const std::string path = dir.Path("riscos.dbf");
  TDbfBuilder().Version(0x02).Field("COD_SEG", 'C', 5).WriteTo(path);
  log.Opening();
  return TCase::Failure(path, "", "TSmartDBF.InternalOpen: File \"" + path + "\" is not DBF file.")
      .Where(WhereInFile(path));
}

TCase BlobFieldInDbase3(const TTempDir& dir, TExpectedLog& log) {
  WriteStandardProgramFolder(dir);
  const std::string path = dir.Path("riscos.dbf");
  TDbfBuilder().Field("COD_SEG", 'C', 5).Field("FOTO", 'B', 10).WriteTo(path);
  log.Opening();
  return TCase::Failure(path, "",
                        "TSmartDBF.HiddenInitFieldDefs: DBF Version must be greater then xBaseIII "
                        "for field type \"B\" and \"G\"!")
      .Where(WhereInFile(path));
}

// A character CLASSE that is no whole number fails the OUTROS test.
TCase CharacterClasseNotANumber(const TTempDir& dir, TExpectedLog& log) {
  std::vector<TDbfFieldSpec> fields = StandardRiskFields();
  fields[2] = {"CLASSE", 'C', 2};
  std::vector<TRuleSpec> rules = StandardRiskRules();
  RuleOf(rules, "CLASSE").tipo = "1";
  RuleOf(rules, "CLASSE").tamanho = "2";
  std::vector<TDataRecord> records = StandardRiskRecords();
  records[0].values[2] = "ab";
  return RisksRunFails(dir, log, rules, fields, records, "'ab' is not a valid integer value.",
                       {1, "CLASSE"});
}

// A depende naming a field the file lacks: the field whose check needed it
// is named.
TCase DependeFieldMissing(const TTempDir& dir, TExpectedLog& log) {
  std::vector<TRuleSpec> rules = StandardRiskRules();
  RuleOf(rules, "TIPO").depende = "NOPE";
  return RisksRunFails(dir, log, rules, StandardRiskFields(), StandardRiskRecords(),
                       "tbDados: Field 'NOPE' not found.", {1, "TIPO"});
}

// A risks file and table without TIPO_FRANQ pass the structure check; the
// statistics then name the field.
TCase DeductibleFieldMissing(const TTempDir& dir, TExpectedLog& log) {
  std::vector<TDbfFieldSpec> fields = StandardRiskFields();
  fields.erase(fields.begin() + 4);
  std::vector<TDataRecord> records = StandardRiskRecords();
  for (TDataRecord& r : records) r.values.erase(r.values.begin() + 4);
  return RisksRunFails(dir, log, RulesFor("RISCOS", fields), fields, records,
                       "tbDados: Field 'Tipo_Franq' not found.", {1, ""});
}

// The risks report is written; the claims file then ends the run on a null
// INDENIZ inside the period.
TCase ClaimsFailAfterRisksReport(const TTempDir& dir, TExpectedLog& log) {
  WriteStandardProgramFolder(dir);
  const std::string risks = dir.Path("riscos.dbf"), claims = dir.Path("sinistros.dbf");
  WriteData(risks, StandardRiskFields(), StandardRiskRecords());
  std::vector<TDataRecord> records = StandardClaimRecords();
  records[2].values[5] = "";
  WriteData(claims, StandardClaimFields(), records);
  log.Opening();
  log.FileBlock(StandardRiskBlock(risks));
  return TCase::Failure(risks, claims, kNullDouble, StandardRiskDateMessages())
      .Where(WhereInFile(claims, 3, "INDENIZ"));
}

// A tabelas.dbf whose TIPO is a character column holding a text that is no
// number: the value cannot be stored in the integer column.
TCase CatalogueValueNotANumber(const TTempDir& dir, TExpectedLog& log) {
  WriteStandardProgramFolder(dir);
  TDbfBuilder()
      .Field("RAMO", 'C', 20).Field("TABELA", 'C', 12).Field("CAMPO", 'C', 12)
      .Field("DEPENDE", 'C', 10).Field("TIPO", 'C', 3).Field("TAMANHO", 'N', 3)
      .Field("DOMINIO", 'N', 1).Field("NULO", 'N', 1).Field("DATA", 'N', 1)
      .Field("POSITIVO", 'N', 1).Field("ZEROS", 'N', 1).Field("ORDEM", 'N', 3)
      .Field("ZEROSESQ", 'N', 1).Field("SOMA", 'N', 1)
      .Record({"VERURIVIZORU", "RISCOS", "COD_SEG", "", "abc", "5", "", "", "", "", "", "1"})
      .WriteTo(dir.Path("tabelas.dbf"));
  log.Opening();
  return TCase::Failure("", "", "Invalid value for field 'tipo'")
      .Where(WhereInFile(dir.Path("tabelas.dbf"), 1));
}

void NullCobertura(std::vector<TDataRecord>& r) { r[3].values[3] = ""; }
void NullPremiumTipo2InPeriod(std::vector<TDataRecord>& r) { r[1].values[6] = ""; }
// Record 7's date is valid; record 6 shows its message first.
void NullPremiumTipo3InPeriodAfterDate(std::vector<TDataRecord>& r) {
  r[6].values = {"00123", "3", "1", "100", "1", "20210701", "", "A0000007"};
}

const TNamedScenario kFailedRuns[] = {
    {"TabelasMissing", MissingProgramFile("tabelas.dbf")},
    {"AnexosMissing", MissingProgramFile("anexos.dbf")},
    {"ReferenceMissing", MissingProgramFile("DadosQdl.DBF")},
    {"RisksFileMissing", RisksFileMissing},
    {"RisksFileIsFolder", RisksFileIsFolder},
    {"RisksFileIsTheReferenceFile", RisksFileIsTheReferenceFile},
    {"RisksFileHeldByAnotherProgram", RisksFileHeldByAnotherProgram},
    {"RisksFileNotDbf", RisksFileNotDbf},
    {"BlobFieldInDbase3", BlobFieldInDbase3},
    {"NullCobertura", FailingRisksRecord(NullCobertura, kNullInteger, {4, "COBERTURA"})},
    {"NullPremiumTipo2InPeriod",
     FailingRisksRecord(NullPremiumTipo2InPeriod, kNullDouble, {2, "PREMIO"})},
    {"NullPremiumAfterDateMessage",
     FailingRisksRecord(NullPremiumTipo3InPeriodAfterDate, kNullDouble, {7, "PREMIO"}, {"20210230"})},
    {"CharacterClasseNotANumber", CharacterClasseNotANumber},
    {"DependeFieldMissing", DependeFieldMissing},
    {"DeductibleFieldMissing", DeductibleFieldMissing},
    {"ClaimsFailAfterRisksReport", ClaimsFailAfterRisksReport},
    {"CatalogueValueNotANumber", CatalogueValueNotANumber},
};

}  // namespace

KVR_AUDIT_SCENARIOS(FailedRun, kFailedRuns);

TEST(CliUsage, MissingBoxIsBadUsage) {
  TTempDir dir;
  EXPECT_EQ(RunCli({"criticar", "--program-dir", dir.Dir(), "only-one"}, "C", dir.Dir()).exitStatus, 2);
}

}  // namespace kvr::test
