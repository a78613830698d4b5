#include "run/CriticismRun.h"

#include "platform/Exception.h"
#include "platform/SameFile.h"
#include "run/ClaimsWithoutPolicy.h"
#include "run/CompanyCheck.h"
#include "run/FailureSink.h"
#include "run/FieldChecks.h"
#include "run/FileReport.h"
#include "run/OpenTable.h"
#include "run/ProgramFiles.h"
#include "run/RecordStatistics.h"
#include "run/ReferenceTotals.h"
#include "run/ReportFormat.h"
#include "run/RuleCatalogue.h"
#include "run/ReadContext.h"
#include "run/RunState.h"
#include "run/StructureCheck.h"
#include "run/Text.h"
#include "run/ValueRules.h"
#include "table/dbf/DBFDataSet.h"

namespace kvr {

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

  void Run(TRunState& state);
  void ProcessTable(const TTableRow& table, TRunState& state);
  void CheckDataFile(const std::string& path, TRunState& state);
  void TakeCompanyCode(TRunState& state);
  // The records of the data file open in tbDados, from its first on.
  void ReadRecords(TRunState& state);
  void ReadEachRecord(TRunState& state, TFieldChecks& checks, TRecordStatistics& statistics);
  void WriteEmptyFileNotices(const TRunState& state);
  void WriteClosingLines();
  void ExplainFileHeldByRun(TErrorContext& context, bool claimsStage);
};

TCriticismRun::TCriticismRun(THost& host) : impl_(std::make_unique<Impl>(host)) {}
TCriticismRun::~TCriticismRun() = default;

void TCriticismRun::Execute(const std::string& arqRisco, const std::string& arqSinistro) {
  impl_->arqRisco = arqRisco;
  impl_->arqSinistro = arqSinistro;
  impl_->programFolder = impl_->host.ProgramFolder();
  TResultLog& log = impl_->host.Log();
  log.Clear();
  log.Add("In\xed" "cio do processamento: " + DateTimeToStr(impl_->host.Now()));
  log.Add("Per\xedodo de an\xe1lise: 01/01/2021 a 31/12/2021");
  log.Add("");  // replaced by the insurer line when a file is reported
  impl_->criticisms.Reset();
  TRunState state(impl_->criticisms);
  impl_->Run(state);
}

void TCriticismRun::Impl::Run(TRunState& state) {
  loadRuleCatalogue(programFolder, tbTabelas, tbAnexos, catalogue);
  {
    TOpenTable reference(tbDadosQdl, programFolder + kDadosQdlFile, false);
    // Walk a copy of each row: the table list is not touched meanwhile, but
    // the copy keeps the loop independent of the cursor.
    for (catalogue.mtTabelas.First(); !catalogue.mtTabelas.Eof(); catalogue.mtTabelas.Next()) {
      const TTableRow table = catalogue.mtTabelas.Current();
      ProcessTable(table, state);
    }
    host.SetProgress(75);
    if (state.structureOk && state.fileAccepted && state.riskRecordCount != 0 &&
        state.claimRecordCount != 0) {
      try {
        const auto lookedUp = [this](uint64_t done, uint64_t total) {
          host.ShowRecordProgress(THost::TPhase::Policies, done, total);
        };
        ListClaimsWithoutPolicy({arqRisco, arqSinistro, programFolder, state.claimRecordCount, lookedUp},
                                host.Log());
      } catch (Exception& e) {
        ExplainFileHeldByRun(e.Context(), true);
        throw;
      }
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
    CheckDataFile(path, state);
  } catch (Exception& e) {
    e.Context().SetFile(path);
    ExplainFileHeldByRun(e.Context(), false);
    throw;
  }
}

// The data file open in tbDados: its company code, its structure, its
// records and its report.
void TCriticismRun::Impl::CheckDataFile(const std::string& path, TRunState& state) {
  TakeCompanyCode(state);
  state.structureOk = false;
  checkStructure(tbDados, catalogue, state, host.Log());
  if (state.structureOk) {
    state.fileAccepted = true;
    host.SetProgress(state.IsRisksTable() ? 25 : 50);
    ReadingRecords(tbDados, [&] { ReadRecords(state); });
    (state.IsRisksTable() ? state.riskRecordCount : state.claimRecordCount) = state.recordCount;
  }
  if (state.fileAccepted) WriteFileReport(catalogue, state, path, host.Log());
}

// Guarded: a failure empties the code again and the run goes on; what the
// look-up stored before the failure stays.
void TCriticismRun::Impl::TakeCompanyCode(TRunState& state) {
  if (!state.companyCode.empty()) return;
  try {
    state.companyCode = tbDados.FieldByName("cod_seg").AsString();
    LookUpReferenceTotals(tbDadosQdl, state);
  } catch (const Exception&) {
    state.companyCode.clear();
  }
}

void TCriticismRun::Impl::ReadRecords(TRunState& state) {
  TFieldChecks checks(tbDados, catalogue, state.currentTableNumber, host, counters);
  TRecordStatistics statistics(tbDados, state, state.IsRisksTable());
  try {
    ReadEachRecord(state, checks, statistics);
  } catch (Exception& e) {
    checks.NameFieldOf(e);
    throw;
  }
}

void TCriticismRun::Impl::ReadEachRecord(TRunState& state, TFieldChecks& checks,
                                         TRecordStatistics& statistics) {
  TField* companyField = nullptr;
  TCompanyCheck company{state.companyCode};
  const THost::TPhase phase = state.IsRisksTable() ? THost::TPhase::Risks : THost::TPhase::Claims;
  const uint64_t total = tbDados.RecordCount();
  for (; !tbDados.Eof(); tbDados.Next()) {
    ++state.recordCount;
    if (state.recordCount % kRecordProgressStep == 0) host.ShowRecordProgress(phase, tbDados.RecNo(), total);
    if (!companyField) companyField = &tbDados.FieldByName("cod_seg");
    if (!company.Matches(*companyField, tbDados.CurrentRecordImage())) {
      host.Log().Add("Erro: mais de uma empresa encontrada no arquivo da tabela " +
                     state.currentTableName);
      state.fileAccepted = false;
      return;
    }
    checks.checkRecordFields();
    statistics.AddRecord();
  }
  host.ShowRecordProgress(phase, total, total);
}

void TCriticismRun::Impl::WriteEmptyFileNotices(const TRunState& state) {
  TResultLog& log = host.Log();
  const auto notice = [&log](const char* text) {
    log.Add(ruleLine());
    log.Add("");
    log.Add(text);
    log.Add("");
  };
  if (state.riskRecordCount == 0) notice("Arquivo de riscos vazio ou n\xe3o selecionado.");
  if (state.claimRecordCount == 0) notice("Arquivo de sinistros vazio ou n\xe3o selecionado.");
}

void TCriticismRun::Impl::WriteClosingLines() {
  TResultLog& log = host.Log();
  log.Add("");
  log.Add(ruleLine());
  log.Add("");
  log.Add("Fim do processamento: " + DateTimeToStr(host.Now()));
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
  else if (IsSameFile(file, programFolder + "DadosQdl.DBF"))
    reason = TOsReason::ReferenceFileOfRun;
}

}  // namespace kvr
