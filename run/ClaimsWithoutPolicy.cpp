#include "run/ClaimsWithoutPolicy.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Cp1252.h"
#include "platform/Exception.h"
#include "platform/SameFile.h"
#include "run/ClaimsBlock.h"
#include "run/ParallelClaims.h"
#include "run/PolicyIndexPlace.h"
#include "run/ReadContext.h"
#include "run/ReportFormat.h"
#include "table/ntx/DBFNTX.h"
#include "table/ntx/NTXSearcher.h"

namespace kvr {

namespace {

constexpr int kShareExclusive = 16;

void Configure(TDBFNTX& table, const std::string& path) {
  table.DBFFileName = path;
  table.AccessMode.SetAccessMode(kShareExclusive);
  table.SetDeleted = true;
}

std::string Header() {
  return pad("Tipo", 5) + pad("Classe", 7) + pad("Ap\xf3lice", 22) + pad("Endosso", 12) +
         pad("Item", 12) + pad("Cobertura", 10) + "UF";
}

// The share of claims without policy, in percent; the product in 64 bits.
long double Share(int32_t missing, int32_t total) {
  return total == 0 ? 0.0L : (long double)(int64_t(missing) * 100) / total;
}

// The policy index over the risks table, built at once and left active;
// the build's progress is told as the look-ups' is.
TNTXIndex& BuildPolicyIndex(TDBFNTX& risks, const std::string& indexPath,
                            const TClaimsWithoutPolicyInput& input) {
  auto& index = static_cast<TNTXIndex&>(risks.Indexes().AddNamedIndex("apolice"));
  index.SetKeyExpresion("apolice+item");
  index.SetNTXFileName(indexPath);
  index.OnBuildProgress = input.claimsLookedUp;
  index.BuildThreads = input.threads;
  index.SetCreateNow(true);
  return index;
}

// Removes the index from the risks table, closes both tables and deletes
// the index file when this run created it and its name still leads there.
// Every step is taken even when one fails; the first failure is raised
// afterwards.
void CleanUp(TDBFNTX& risks, TDBFNTX& claims, const std::string& indexPath) {
  std::exception_ptr failure;
  auto step = [&](auto&& action) {
    try {
      action();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  };
  std::optional<TFileIdentity> created;
  step([&] {
    if (risks.Indexes().Count() > 0) {
      created = static_cast<TNTXIndex&>(risks.Indexes()[0]).CreatedFile();
      risks.Indexes().Delete(0);
    }
  });
  step([&] {
    if (risks.DBFIndexDefs().Count() > 0) risks.DBFIndexDefs().Delete(0);
  });
  step([&] { risks.Close(); });
  step([&] { claims.Close(); });
  // Only while the name still leads to the file made: another program may
  // have put a file of its own there meanwhile. A failed deletion is ignored.
  if (created) RemoveIfStill(indexPath, *created);
  if (failure) std::rethrow_exception(failure);
}

// Every block of claims in turn, looked up (on worker threads when there
// are any and the index can be searched from them), then its claims
// without policy listed; told after each block.
void ListBlocks(const TClaimsWithoutPolicyInput& input, TDBFNTX& risks, TDBFNTX& claims,
                TMissingClaims& missing, const std::function<void(uint64_t)>& tell) {
  TClaimKeyFields keyFields;
  std::vector<std::unique_ptr<TNTXSearcher>> searchers;
  for (unsigned i = 1; i < input.threads; ++i)
    if (auto searcher = TNTXSearcher::Of(risks)) searchers.push_back(std::move(searcher));
  if (searchers.empty()) {
    for (TClaimsBlock block(risks, claims, keyFields, input.blockRecords); block.Fill();) {
      block.LookUp();
      block.ListMissing(missing);
      tell(block.LastRecNo());
    }
    return;
  }
  TParallelClaims parallel(risks, claims, keyFields, input.blockRecords, std::move(searchers));
  while (TClaimsBlock* block = parallel.Next()) {
    block->ListMissing(missing);
    tell(block->LastRecNo());
  }
}

TClaimsSummaryReport ListMissing(const TClaimsWithoutPolicyInput& input, TResultLog& log,
                                 TDBFNTX& risks, TDBFNTX& claims, TPolicyIndexPlace& place) {
  risks.Open();
  claims.Open();
  ReadingFile(input.arqRisco, [&] {
    if (const auto& made = BuildPolicyIndex(risks, place.Path(), input).CreatedFile()) place.Made(*made);
  });
  TMissingClaims missing(log, input.findings, claims, TextOfOsPath(input.arqSinistro));
  log.Add(ruleLine());
  log.Add(Header());
  const std::size_t firstLine = log.Count();
  // The claims looked up so far are told after each block and at the end.
  uint64_t told = 0;
  const auto tell = [&](uint64_t done) {
    if (input.claimsLookedUp && done != told) input.claimsLookedUp(told = done, claims.RecordCount());
  };
  ListBlocks(input, risks, claims, missing, tell);
  tell(claims.RecordCount());
  log.Add(ruleLine());
  log.Add("");
  const long double share = Share(missing.Count(), input.claimRecordCount);
  log.Add(FormatInteger(missing.Count()) + " sinistros sem ap\xf3lice no per\xedodo, num total de " +
          FormatInteger(input.claimRecordCount) + " sinistros (" + FormatPercent2(share) + "%).");
  return {missing.Count(), input.claimRecordCount, Percent2Value(share), std::nullopt, std::nullopt, firstLine};
}

}  // namespace

TClaimsSummaryReport ListClaimsWithoutPolicy(const TClaimsWithoutPolicyInput& input,
                                             TResultLog& log) {
  TDBFNTX risks("tbRiscos"), claims("tbSinistros");
  Configure(risks, input.arqRisco);
  Configure(claims, input.arqSinistro);
  TPolicyIndexPlace place(input.programFolder, input.makePrivateFolder);
  const std::string& indexPath = place.Path();
  TClaimsSummaryReport summary;
  try {
    summary = ListMissing(input, log, risks, claims, place);
  } catch (...) {
    try {
      CleanUp(risks, claims, indexPath);
    } catch (const Exception&) {
      // The stage's own error is the one to report.
    }
    throw;
  }
  CleanUp(risks, claims, indexPath);
  return summary;
}

}  // namespace kvr
