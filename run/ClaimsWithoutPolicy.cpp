#include "run/ClaimsWithoutPolicy.h"

#include <cstdio>
#include <exception>
#include <vector>

#include "platform/Cp1252.h"
#include "platform/Exception.h"
#include "platform/Host.h"
#include "run/ProgramFiles.h"
#include "run/ReadContext.h"
#include "run/ReportFormat.h"
#include "table/ntx/DBFNTX.h"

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

std::string ClaimLine(TDBFNTX& claims) {
  auto text = [&](const char* name) { return claims.FieldByName(name).AsString(); };
  return pad(text("tipo"), 5) + pad(text("classe"), 7) + pad(text("apolice"), 22) +
         pad(text("endosso"), 12) + pad(text("item"), 12) + pad(text("cobertura"), 10) + text("uf");
}

// The share of claims without policy, in percent; the product in 64 bits.
long double Share(int32_t missing, int32_t total) {
  return total == 0 ? 0.0L : (long double)(int64_t(missing) * 100) / total;
}

// The policy index over the risks table, built at once and left active.
TNTXIndex& BuildPolicyIndex(TDBFNTX& risks, const std::string& indexPath) {
  auto& index = static_cast<TNTXIndex&>(risks.Indexes().AddNamedIndex("apolice"));
  index.SetKeyExpresion("apolice+item");
  index.SetNTXFileName(indexPath);
  index.SetCreateNow(true);
  return index;
}

// Removes the index from the risks table, closes both tables and deletes
// the index file when this run created it. Every step is taken even when
// one fails; the first failure is raised afterwards.
void CleanUp(TDBFNTX& risks, TDBFNTX& claims, const std::string& indexPath) {
  std::exception_ptr failure;
  auto step = [&](auto&& action) {
    try {
      action();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  };
  bool created = false;
  step([&] {
    if (risks.Indexes().Count() > 0) {
      created = static_cast<TNTXIndex&>(risks.Indexes()[0]).Created();
      risks.Indexes().Delete(0);
    }
  });
  step([&] {
    if (risks.DBFIndexDefs().Count() > 0) risks.DBFIndexDefs().Delete(0);
  });
  step([&] { risks.Close(); });
  step([&] { claims.Close(); });
  if (created) std::remove(OsPathOf(indexPath).c_str());  // a failed deletion is ignored
  if (failure) std::rethrow_exception(failure);
}

void ListMissing(const TClaimsWithoutPolicyInput& input, TResultLog& log, TDBFNTX& risks,
                 TDBFNTX& claims, const std::string& indexPath) {
  risks.Open();
  claims.Open();
  ReadingFile(input.arqRisco, [&] { BuildPolicyIndex(risks, indexPath); });
  int32_t missing = 0;
  log.Add(ruleLine());
  log.Add(Header());
  // The two fields are looked up at the first claim, as the first claim's
  // reading would; the one search value is reused for every claim.
  TField* apolice = nullptr;
  TField* item = nullptr;
  std::vector<TValue> search(1);
  ReadingRecords(claims, [&] {
    for (; !claims.Eof(); claims.Next()) {
      if (!apolice) apolice = &claims.FieldByName("apolice");
      if (!item) item = &claims.FieldByName("item");
      if (input.claimsLookedUp && claims.RecNo() % kRecordProgressStep == 0)
        input.claimsLookedUp(claims.RecNo(), claims.RecordCount());
      search[0] = apolice->AsVariant() + item->AsVariant();
      if (risks.SeekKey(search)) continue;
      ++missing;
      log.Add(ClaimLine(claims));
    }
  });
  if (input.claimsLookedUp) input.claimsLookedUp(claims.RecordCount(), claims.RecordCount());
  log.Add(ruleLine());
  log.Add("");
  log.Add(FormatInteger(missing) + " sinistros sem ap\xf3lice no per\xedodo, num total de " +
          FormatInteger(input.claimRecordCount) + " sinistros (" +
          FormatPercent2(Share(missing, input.claimRecordCount)) + "%).");
}

}  // namespace

void ListClaimsWithoutPolicy(const TClaimsWithoutPolicyInput& input, TResultLog& log) {
  TDBFNTX risks("tbRiscos"), claims("tbSinistros");
  Configure(risks, input.arqRisco);
  Configure(claims, input.arqSinistro);
  const std::string indexPath = input.programFolder + kPolicyIndexFile;
  try {
    ListMissing(input, log, risks, claims, indexPath);
  } catch (...) {
    try {
      CleanUp(risks, claims, indexPath);
    } catch (const Exception&) {
      // The stage's own error is the one to report.
    }
    throw;
  }
  CleanUp(risks, claims, indexPath);
}

}  // namespace kvr
