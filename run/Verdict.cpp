/*
 * Turns a run's report, and the error that ended it if there was one, into codes, fault totals and
 * one situation. JudgeRun gathers the codes pass by pass, then those on the insurer, then either
 * the error's code or those for absent files. The totals are counted from the finished code list,
 * and the situation is drawn from both, so these steps cannot change places.
 */
#include "run/Verdict.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "platform/Trim.h"
#include "run/ReportFormat.h"

namespace kvr {

namespace {

using S = TSituation;

TVerdictCode Code(const char* code, S situation, std::string file,
                  std::optional<std::string> text = std::nullopt) {
  TVerdictCode out;
  out.code = code;
  out.situation = situation;
  out.file = std::move(file);
  out.text = std::move(text);
  return out;
}

// A system error number of a write that found no room.
bool NoSpace(int osError) { return osError == ENOSPC || osError == EDQUOT || osError == EFBIG; }

// The codes of one pass over a data file, in the order the run met them.
void JudgePass(const TPassReport& pass, std::vector<TVerdictCode>& codes) {
  // Judged apart from the chain below, so a truncated file can also get one of its codes.
  if (pass.statedRecords != pass.fileRecords) {
    TVerdictCode code = Code("ARQUIVO_TRUNCADO", S::Rejected, pass.arquivo);
    code.statedRecords = pass.statedRecords;
    code.heldRecords = pass.fileRecords;
    codes.push_back(std::move(code));
  }
  const std::optional<std::string> line =
      pass.errorLines.empty() ? std::nullopt : std::optional<std::string>(pass.errorLines.front());
  // At most one of these three applies, the earliest stage first. The first two need a logged
  // line: a pass that stopped without one gets no code here.
  if (!pass.structureOk && line) {
    codes.push_back(Code("ESTRUTURA_INCORRETA", S::Rejected, pass.arquivo, line));
  } else if (pass.structureOk && !pass.accepted && line) {
    codes.push_back(Code("OUTRA_SEGURADORA", S::Rejected, pass.arquivo, line));
  } else if (pass.accepted && pass.recordCount == 0) {
    codes.push_back(Code("ARQUIVO_VAZIO", S::Rejected, pass.arquivo,
                         EmptyFileNotice(pass.risks)));
  }
}

// A data file kind no pass read: its box was blank, or no table named it.
void JudgeAbsentFiles(const TRunReport& report, std::vector<TVerdictCode>& codes) {
  for (const bool risks : {true, false}) {
    // A pass counts as read even when its file was rejected, so a kind gets this code only when no
    // pass of that kind exists.
    const bool read = std::any_of(report.passes.begin(), report.passes.end(),
                                  [risks](const TPassReport& p) { return p.risks == risks; });
    if (!read) codes.push_back(Code("ARQUIVO_AUSENTE", S::Rejected, "", EmptyFileNotice(risks)));
  }
}

// |(file - reference) / reference| * 100 above the limit, from the exact
// totals; a reference of 0 under a file total other than 0 always is.
bool BeyondLimit(const TComparisonReport& row, double limit) {
  // Tested first because the division below needs a reference other than 0. The comparison is
  // strict: a reference of 200 and a file total of 150 differ by 25 percent, which is beyond a
  // limit of 20 but not of 25.
  if (row.valorQdl == 0) return row.valorArquivo != 0;
  return std::fabs((row.valorArquivo - row.valorQdl) / row.valorQdl * 100) > limit;
}

void JudgeDifferences(const TPassReport& pass, double limit, std::vector<TVerdictCode>& codes) {
  if (!pass.block) return;
  // One code per pass holds all its modalities beyond the limit, so the fault totals count files
  // here, not modalities.
  TVerdictCode code = Code("DIFERENCA_ACIMA_DO_LIMITE", S::WithFaults, pass.arquivo);
  for (const TComparisonReport& row : pass.block->comparison)
    if (BeyondLimit(row, limit)) code.modalities.push_back(row.modalidade);
  if (!code.modalities.empty()) codes.push_back(std::move(code));
}

void JudgeInsurer(const TRunReport& report, const TVerdictRules& rules,
                  std::vector<TVerdictCode>& codes) {
  const std::string reference = report.catalogue.reference ? report.catalogue.reference->path : "";
  if (report.insurerInReference == false)
    codes.push_back(Code("SEGURADORA_FORA_DO_QDL", S::Rejected, reference));
  // An empty company code is not judged. The code names the first pass's file, or none when there
  // was no pass.
  if (rules.expectedInsurer && !report.companyCode.empty() &&
      TrimView(report.companyCode) != TrimView(*rules.expectedInsurer)) {
    const std::string file = report.passes.empty() ? "" : report.passes.front().arquivo;
    codes.push_back(Code("SEGURADORA_INESPERADA", S::Rejected, file));
  }
}

void AddFaultTotals(const TRunReport& report, TVerdict& verdict) {
  // The names follow the index order of failuresByKind; a reordering on one side alone would
  // mislabel the totals.
  static constexpr const char* kKinds[kFailureKinds] = {"nulo", "tamanho", "data", "dominio"};
  for (size_t kind = 0; kind < kFailureKinds; ++kind)
    verdict.faults.emplace_back(kKinds[kind], report.failuresByKind[kind]);
  verdict.faults.emplace_back("sem_apolice",
                              report.claimsWithoutPolicy ? report.claimsWithoutPolicy->missing : 0);
  for (const TVerdictCode& code : verdict.codes) {
    auto same = [&code](const auto& entry) { return entry.first == code.code; };
    // The search skips the kFailureKinds + 1 fixed entries, so codes are only merged with codes:
    // two truncated files give ARQUIVO_TRUNCADO once, with 2.
    const auto found = std::find_if(verdict.faults.begin() + kFailureKinds + 1, verdict.faults.end(), same);
    if (found == verdict.faults.end())
      verdict.faults.emplace_back(code.code, 1);
    else
      ++found->second;
  }
}

S SituationOf(const TVerdict& verdict) {
  S worst = S::Approved;
  // Relies on TSituation being declared from best to worst.
  for (const TVerdictCode& code : verdict.codes) worst = std::max(worst, code.situation);
  // Only the fixed data totals are looked at, as the codes have already weighed in with their own
  // situations. Faults in the data alone lift Approved to WithFaults but never lower a worse
  // result.
  const bool dataFaults = std::any_of(verdict.faults.begin(), verdict.faults.begin() + kFailureKinds + 1,
                                      [](const auto& entry) { return entry.second > 0; });
  return dataFaults ? std::max(worst, S::WithFaults) : worst;
}

}  // namespace

const char* SituationName(TSituation situation) {
  switch (situation) {
    case S::Approved: return "aprovado";
    case S::WithFaults: return "com_falhas";
    case S::Rejected: return "rejeitado";
    case S::Error: break;
  }
  return "erro";
}

TVerdictCode CodeOfError(const TRunFailure& failure) {
  const TErrorContext& c = failure.context;
  const std::string file = c.file.value_or("");
  const auto code = [&](const char* name, S situation) { return Code(name, situation, file, failure.boxText); };
  const int osError = c.os ? c.os->osError : 0;
  // The tests run from here in order of precedence and the first that fits wins. A full disk is
  // thus an output failure whatever file role the error carries.
  if (c.cause == TErrorCause::OutputFailed || NoSpace(osError)) return code("SAIDA_NAO_GRAVADA", S::Error);
  if (c.cause == TErrorCause::InputChanged) return code("ARQUIVO_ALTERADO", S::Error);
  // A read of an open file that failed is no verdict on the file's bytes.
  if (c.os && c.os->inUse) return code("ERRO_DE_LEITURA", S::Error);
  // Comes before the NotDbf test, so a catalogue that is no DBF is reported as an invalid
  // catalogue, an Error, and not as a rejected delivery.
  if (c.role == TFileRole::Catalogue) return code("CATALOGO_INVALIDO", S::Error);
  if (c.role == TFileRole::DataFile && c.os) {
    if (c.os->reason == TOsReason::Missing) return code("ARQUIVO_AUSENTE", S::Rejected);
    if (c.os->reason == TOsReason::HeldByAnotherProgram) return code("ARQUIVO_BLOQUEADO", S::Error);
  }
  if (c.cause == TErrorCause::NotDbf) return code("ARQUIVO_NAO_DBF", S::Rejected);
  if (c.cause == TErrorCause::Unconvertible && c.role == TFileRole::DataFile)
    return code("DADO_INCONVERTIVEL", S::Rejected);
  return code("ERRO_EXECUCAO", S::Error);
}

TVerdict JudgeRun(const TRunReport& report, const TVerdictRules& rules,
                  const std::optional<TRunFailure>& failure) {
  TVerdict verdict;
  for (const TPassReport& pass : report.passes) {
    JudgePass(pass, verdict.codes);
    if (rules.differenceLimit) JudgeDifferences(pass, *rules.differenceLimit, verdict.codes);
  }
  JudgeInsurer(report, rules, verdict.codes);
  // After an error the absent files are not judged, because a kind without a pass may simply not
  // have been reached.
  if (failure)
    verdict.codes.push_back(CodeOfError(*failure));
  else
    JudgeAbsentFiles(report, verdict.codes);
  AddFaultTotals(report, verdict);
  verdict.situation = SituationOf(verdict);
  return verdict;
}

}  // namespace kvr
