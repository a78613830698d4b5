#include "run/CriticismRun.h"

#include <optional>
#include <utility>

#include "platform/Cp1252.h"
#include "platform/Exception.h"
#include "platform/SameFile.h"
#include "platform/Trim.h"
#include "run/ClaimsWithoutPolicy.h"
#include "run/CompanyCheck.h"
#include "run/FieldChecks.h"
#include "run/FileReport.h"
#include "run/InputStamps.h"
#include "run/OpenTable.h"
#include "run/ParallelFieldChecks.h"
#include "run/ProgramFiles.h"
#include "run/ReadContext.h"
#include "run/RecordStatistics.h"
#include "run/ReferenceTotals.h"
#include "run/ReportFormat.h"
#include "run/RuleCatalogue.h"
#include "run/RunReport.h"
#include "run/RunState.h"
#include "run/StructureCheck.h"
#include "run/ValueRules.h"
#include "run/findings/FieldFailureSink.h"
#include "run/findings/FindingRecorder.h"
#include "run/findings/ValueTally.h"
#include "table/dbf/DBFDataSet.h"

namespace kvr {

namespace {

// The open table's file as its header describes it.
TInputFileReport DescribeTable(TSmartDBF& table) {
  const TSmartDBF::TUpdateDate update = table.LastUpdate();
  return {table.DBFFileName, table.FileSize(), update.year, update.month, update.day};
}

// Errors of body() concern a file of the given role.
template <typename Body>
void InFileOfRole(TFileRole role, Body&& body) {
  try {
    body();
  } catch (Exception& e) {
    e.Context().SetRole(role);
    throw;
  }
}

}  // namespace

// The components a run works with; they live as long as the run object.
// Every table is opened and closed by the phase that reads it (TOpenTable),
// so a run that ends by an error leaves none open.
struct TCriticismRun::Impl {
  explicit Impl(THost& h) : host(h) {}

  THost& host;
  TCoverageCriticisms criticisms;
  TRuleCatalogue catalogue;
  TRuleCounterSink counters;
  TSmartDBF tbDados{"tbDados"};
  TSmartDBF tbTabelas{"tbTabelas"};
  TSmartDBF tbAnexos{"tbAnexos"};
  TSmartDBF tbDadosQdl{"tbDadosQdl"};

  // Per run.
  std::string arqRisco, arqSinistro, programFolder;
  std::optional<TValueTally> tally;          // when values are counted
  std::optional<TFindingRecorder> recorder;  // when findings are written out or counted
  TRunReport* report = nullptr;              // the caller's, or ownReport
  TRunReport ownReport;
  TInputStamps inputs;                       // the data files as first opened
  TRunSettings settings;
  std::vector<TTableRow> tables;             // the table list, as loaded

  TFieldFailureSink& FieldSink() { return recorder ? static_cast<TFieldFailureSink&>(*recorder) : counters; }
  void Run(TRunState& state);
  void ProcessTable(const TTableRow& table, TRunState& state);
  TPassReport& BeginPass(const TTableRow& table, const std::string& path);
  void CheckDataFile(const std::string& path, TRunState& state, TPassReport& pass);
  void TakeCompanyCode(TRunState& state);
  // The records of the data file open in tbDados, from its first on.
  void ReadRecords(TRunState& state, TPassReport& pass);
  void ReadEachRecord(TRunState& state, TPassReport& pass, TFieldChecks& checks,
                      TParallelFieldChecks* parallel, TRecordStatistics& statistics);
  void KeepInsurer(const TRunState& state);
  void NoteStructureOfAnotherTable(const TRunState& state, TPassReport& pass);
  void PlanTally();
  void AddDrillDown(TPassReport& pass, int32_t tableNumber);
  void WriteEmptyFileNotices(const TRunState& state);
  void WriteClosingLines();
  void ExplainFileHeldByRun(TErrorContext& context, bool claimsStage);
  void DescribeCatalogue();
  TFileRole RoleInClaimsStage(const TErrorContext& context) const;
};

TCriticismRun::TCriticismRun(THost& host) : impl_(std::make_unique<Impl>(host)) {}
TCriticismRun::~TCriticismRun() = default;

void TCriticismRun::Execute(const std::string& arqRisco, const std::string& arqSinistro,
                            const TRunOutputs& outputs, const TRunSettings& settings) {
  Impl& run = *impl_;
  run.settings = settings;
  run.arqRisco = arqRisco;
  run.arqSinistro = arqSinistro;
  run.programFolder = run.host.ProgramFolder();
  run.counters.Reset();
  run.recorder.reset();
  run.tally.reset();
  if (outputs.countValues) run.tally.emplace();
  if (outputs.findings || run.tally)
    run.recorder.emplace(outputs.findings, run.counters, run.tally ? &*run.tally : nullptr);
  run.ownReport = {};
  run.report = outputs.report ? outputs.report : &run.ownReport;
  TRunReport& report = *run.report;
  report = {};
  TResultLog& log = run.host.Log();
  log.Clear();
  log.HoldFrom(kInsurerLine);  // a log that streams keeps it, and what follows, until final
  report.start = run.host.Now();
  log.Add("In\xed" "cio do processamento: " + DateTimeToStr(report.start));
  // Kept on purpose: the period line is a fixed text, whatever the
  // reference file says, as stored reports show it.
  report.periodLine = "Per\xedodo de an\xe1lise: 01/01/2021 a 31/12/2021";
  log.Add(report.periodLine);
  log.Add("");  // replaced by the insurer line when a file is reported
  run.criticisms.Reset();
  run.inputs.Clear();
  TRunState state(run.criticisms);
  // The failures are counted up to an error too.
  struct TFailureTotals {
    const TRuleCounterSink& counters;
    TRunReport& report;
    ~TFailureTotals() {
      report.fieldFailures = counters.Total();
      report.failuresByKind = counters.ByKind();
    }
  } totals{run.counters, report};
  run.Run(state);
}

void TCriticismRun::Impl::Run(TRunState& state) {
  InFileOfRole(TFileRole::Catalogue, [&] {
    loadRuleCatalogue(programFolder, tbTabelas, tbAnexos, catalogue);
    DescribeCatalogue();
  });
  PlanTally();
  {
    std::optional<TOpenTable> reference;
    InFileOfRole(TFileRole::Catalogue, [&] {
      reference.emplace(tbDadosQdl, programFolder + kDadosQdlFile, false);
      report->catalogue.reference = DescribeTable(tbDadosQdl);
    });
    // Walk a copy of the rows: the table list is not touched meanwhile, but
    // the copy keeps the loop independent of the cursor.
    tables.clear();
    for (catalogue.mtTabelas.First(); !catalogue.mtTabelas.Eof(); catalogue.mtTabelas.Next())
      tables.push_back(catalogue.mtTabelas.Current());
    for (const TTableRow& table : tables) ProcessTable(table, state);
    host.Log().Settle();  // no later step replaces the insurer line
    host.SetProgress(75);
    if (state.structureOk && state.fileAccepted && state.riskRecordCount != 0 &&
        state.claimRecordCount != 0) {
      inputs.CheckAll();  // the stage opens both files again
      try {
        const auto lookedUp = [this](uint64_t done, uint64_t total) {
          host.ShowRecordProgress(THost::TPhase::Policies, done, total);
        };
        const auto privateFolder = [this] { return host.PrivateFolder(); };
        report->claimsWithoutPolicy = ListClaimsWithoutPolicy(
            {arqRisco, arqSinistro, programFolder, state.claimRecordCount,
             recorder ? &*recorder : nullptr, lookedUp, privateFolder, settings.threads,
             settings.claimBlockRecords},
            host.Log());
        if (tally) report->claimsWithoutPolicy->values = tally->ClaimsReport();
      } catch (Exception& e) {
        inputs.CheckAll();  // a file changed under the stage is what went wrong
        ExplainFileHeldByRun(e.Context(), true);
        e.Context().SetRole(RoleInClaimsStage(e.Context()));
        throw;
      }
      inputs.CheckAll();
    }
    WriteEmptyFileNotices(state);
    host.SetProgress(90);
  }
  WriteClosingLines();
  host.SetProgress(0);
}

void TCriticismRun::Impl::ProcessTable(const TTableRow& table, TRunState& state) {
  state.currentTableName = table.tabela;
  state.currentTableNumber = table.ordem.value_or(0);
  const std::string& path = state.IsRisksTable() ? arqRisco : arqSinistro;
  if (TrimView(path).empty()) return;
  state.recordCount = 0;
  state.fileAccepted = false;
  state.otherClassCount = state.otherCoverageCount = state.otherDeductibleCount = 0;
  try {
    TOpenTable data(tbDados, path, true);
    inputs.Note(path);
    TPassReport& pass = BeginPass(table, path);
    if (recorder) recorder->BeginPass(state.currentTableName, TextOfOsPath(path), state.IsRisksTable());
    CheckDataFile(path, state, pass);
    if (inputs.Changed(path)) InputChanged(path);
  } catch (Exception& e) {
    // A file cut short or grown while read fails or reads wrong: the
    // change is the error to report.
    if (e.Context().cause != TErrorCause::InputChanged && inputs.Changed(path)) InputChanged(path);
    e.Context().SetFile(path);
    e.Context().SetRole(TFileRole::DataFile);
    ExplainFileHeldByRun(e.Context(), false);
    throw;
  }
}

// The data file open in tbDados: its company code, its structure, its
// records and its report.
void TCriticismRun::Impl::CheckDataFile(const std::string& path, TRunState& state,
                                        TPassReport& pass) {
  pass.risks = state.IsRisksTable();
  TakeCompanyCode(state);
  KeepInsurer(state);
  state.structureOk = false;
  checkStructure(tbDados, catalogue, state, host.Log());
  pass.structureOk = state.structureOk;
  // The structure check's error line, still kept: the log holds every line
  // from the insurer line on until the data files are read.
  const TResultLog& log = host.Log();
  if (!state.structureOk && log.Count() > log.First()) pass.errorLines.push_back(log[log.Count() - 1]);
  if (!state.structureOk) NoteStructureOfAnotherTable(state, pass);
  if (state.structureOk) {
    state.fileAccepted = true;
    const TField* amount = tbDados.FindField(state.IsRisksTable() ? "PREMIO" : "INDENIZ");
    state.amountDecimals = amount ? AmountDecimals(*amount) : std::nullopt;
    host.SetProgress(state.IsRisksTable() ? 25 : 50);
    const TCriticismCounters atStart = state.criticisms.CountersOf(state.IsRisksTable());
    ReadingRecords(tbDados, [&] { ReadRecords(state, pass); });
    (state.IsRisksTable() ? state.riskRecordCount : state.claimRecordCount) = state.recordCount;
    if (!state.fileAccepted) pass.partialCounts = PartialCounts(catalogue, state, atStart);
  }
  pass.recordCount = state.recordCount;
  pass.accepted = state.fileAccepted;
  if (state.fileAccepted) WriteFileReport(catalogue, state, path, host.Log(), pass.block);
  AddDrillDown(pass, state.currentTableNumber);
}

// Every rule line and every criticism of every table gets an equal share.
void TCriticismRun::Impl::PlanTally() {
  if (tally)
    tally->Plan(catalogue.mtEstrutTab.Count() + catalogue.mtTabelas.Count() * kCoverageCriticismCount);
}

// The block's rule lines are the table's rules in their order.
void TCriticismRun::Impl::AddDrillDown(TPassReport& pass, int32_t tableNumber) {
  if (!tally || !pass.block) return;
  catalogue.MoveToFirstRuleOf(tableNumber);
  for (TRuleLineReport& rule : pass.block->rules) {
    rule.values = tally->RuleReport(&catalogue.mtEstrutTab.Current());
    catalogue.mtEstrutTab.Next();
  }
  int number = 0;
  for (TCriticismReport& criticism : pass.block->criticisms)
    criticism.values = tally->CriticismReport(++number);
}

// The pass's entry of the report, with what the data file's header says.
TPassReport& TCriticismRun::Impl::BeginPass(const TTableRow& table, const std::string& path) {
  TPassReport& pass = report->passes.emplace_back();
  pass.tabela = std::string(TrimRightView(table.tabela));
  pass.ordem = table.ordem.value_or(0);
  pass.arquivo = TextOfOsPath(path);  // as the log's "Arquivo:" line shows it
  pass.path = path;
  pass.identity = IdentityOf(tbDados.Stream().Handle());
  pass.fileSize = tbDados.FileSize();
  pass.versionByte = tbDados.VersionByte();
  const TSmartDBF::TUpdateDate update = tbDados.LastUpdate();
  pass.updateYear = update.year, pass.updateMonth = update.month, pass.updateDay = update.day;
  pass.fileRecords = tbDados.RecordCount();
  pass.statedRecords = tbDados.StatedRecordCount();
  return pass;
}

// A file refused for its structure may be the file of another table (the
// two boxes swapped, the same file in both): the first such table.
void TCriticismRun::Impl::NoteStructureOfAnotherTable(const TRunState& state, TPassReport& pass) {
  for (const TTableRow& table : tables) {
    const int32_t number = table.ordem.value_or(0);
    if (number == state.currentTableNumber || !HasStructureOf(tbDados, catalogue, number)) continue;
    pass.structureOfTable = std::string(TrimRightView(table.tabela));
    return;
  }
}

void TCriticismRun::Impl::KeepInsurer(const TRunState& state) {
  report->companyCode = state.companyCode;
  report->companyName = std::string(TrimRightView(state.companyName));
  report->periodStart = state.periodStart;
  report->periodEnd = state.periodEnd;
}

// Guarded: a failure empties the code again and the run goes on; what the
// look-up stored before the failure stays.
void TCriticismRun::Impl::TakeCompanyCode(TRunState& state) {
  if (!state.companyCode.empty()) return;
  try {
    state.companyCode = tbDados.FieldByName("cod_seg").AsString();
    report->insurerInReference = LookUpReferenceTotals(tbDadosQdl, state);
  } catch (const Exception&) {
    state.companyCode.clear();
  }
}

void TCriticismRun::Impl::ReadRecords(TRunState& state, TPassReport& pass) {
  TFieldChecks checks(tbDados, catalogue, state.currentTableNumber, host, FieldSink());
  TRecordStatistics statistics(tbDados, state, state.IsRisksTable(),
                               recorder ? &*recorder : nullptr);
  // The invalid dates are counted up to an error too.
  struct TDateCount {
    const TFieldChecks& checks;
    TPassReport& pass;
    ~TDateCount() { pass.invalidDates = checks.InvalidDateCount(); }
  } dates{checks, pass};
  std::optional<TParallelFieldChecks> parallel;
  if (settings.threads > 1 && tbDados.RecordCount() > 1)
    parallel.emplace(tbDados, checks, settings.threads - 1, settings.blockRecords);
  try {
    ReadEachRecord(state, pass, checks, parallel ? &*parallel : nullptr, statistics);
  } catch (Exception& e) {
    checks.NameFieldOf(e);
    throw;
  }
}

void TCriticismRun::Impl::ReadEachRecord(TRunState& state, TPassReport& pass, TFieldChecks& checks,
                                         TParallelFieldChecks* parallel,
                                         TRecordStatistics& statistics) {
  TField* companyField = nullptr;
  TCompanyCheck company{state.companyCode};
  const THost::TPhase phase = state.IsRisksTable() ? THost::TPhase::Risks : THost::TPhase::Claims;
  const uint64_t total = tbDados.RecordCount();
  for (; !tbDados.Eof(); tbDados.Next()) {
    ++state.recordCount;
    if (state.recordCount % kRecordProgressStep == 0) host.ShowRecordProgress(phase, tbDados.RecNo(), total);
    if (!companyField) companyField = &tbDados.FieldByName("cod_seg");
    if (!company.Matches(*companyField)) {
      const std::string line = "Erro: mais de uma empresa encontrada no arquivo da tabela " +
                               state.currentTableName;
      host.Log().Add(line);
      pass.errorLines.push_back(line);
      pass.otherInsurerCode = Trim(companyField->AsString());
      state.fileAccepted = false;
      return;
    }
    if (parallel)
      parallel->CheckCurrentRecord();
    else
      checks.checkRecordFields();
    statistics.AddRecord();
  }
  host.ShowRecordProgress(phase, total, total);
}

void TCriticismRun::Impl::WriteEmptyFileNotices(const TRunState& state) {
  TResultLog& log = host.Log();
  const auto notice = [&log](bool risks) {
    log.Add(ruleLine());
    log.Add("");
    log.Add(EmptyFileNotice(risks));
    log.Add("");
  };
  if (state.riskRecordCount == 0) notice(true);
  if (state.claimRecordCount == 0) notice(false);
}

void TCriticismRun::Impl::WriteClosingLines() {
  TResultLog& log = host.Log();
  log.Add("");
  log.Add(ruleLine());
  log.Add("");
  report->end = host.Now();
  log.Add("Fim do processamento: " + DateTimeToStr(report->end));
  log.Add("");
  log.Add(ruleLine());
}

// Every file is opened exclusively, so one that this run holds open already
// refuses a second open as if another program held it: the reference file
// (open from the first data file to the end), and in the claims stage the
// risks file, opened before the claims file and the index are.
void TCriticismRun::Impl::ExplainFileHeldByRun(TErrorContext& context, bool claimsStage) {
  if (!context.os || context.os->reason != TOsReason::HeldByAnotherProgram || !context.file) return;
  const std::string& file = *context.file;
  TOsReason& reason = context.os->reason;
  if (claimsStage && context.os->creating && (IsSameFile(file, arqRisco) || IsSameFile(file, arqSinistro)))
    reason = TOsReason::DataFileOfRun;
  else if (claimsStage && !context.os->creating && IsSameFile(arqRisco, arqSinistro) &&
           IsSameFile(file, arqRisco))
    reason = TOsReason::SameFileInBothBoxes;
  else if (IsSameFile(file, programFolder + kDadosQdlFile))
    reason = TOsReason::ReferenceFileOfRun;
}

// The catalogue's two files, each opened once more after the load to note
// its size and header date (the reference file is noted while it is open).
void TCriticismRun::Impl::DescribeCatalogue() {
  for (const auto& [name, file] : {std::pair{kTabelasFile, &report->catalogue.tabelas},
                                    std::pair{kAnexosFile, &report->catalogue.anexos}}) {
    TOpenTable open(tbTabelas, programFolder + name, false);
    *file = DescribeTable(tbTabelas);
  }
}

// The claims stage reads the two data files again and writes the policy
// index; an error names the file it arose in as the run named it.
TFileRole TCriticismRun::Impl::RoleInClaimsStage(const TErrorContext& context) const {
  const bool dataFile = context.file && (*context.file == arqRisco || *context.file == arqSinistro);
  return dataFile ? TFileRole::DataFile : TFileRole::PolicyIndex;
}

}  // namespace kvr
