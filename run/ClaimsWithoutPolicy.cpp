#include "run/ClaimsWithoutPolicy.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>
#include <vector>

#include "platform/Cp1252.h"
#include "platform/Exception.h"
#include "platform/SameFile.h"
#include "run/PolicyIndexPlace.h"
#include "run/ReadContext.h"
#include "run/ReportFormat.h"
#include "run/findings/FieldFailureSink.h"
#include "run/findings/FindingRecorder.h"
#include "table/ntx/DBFNTX.h"
#include "table/ntx/NTXKeyOrder.h"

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

// The listing line of a claims record, from its image. Its fields are
// looked up by name at the first line, in the order the line names them (so
// a missing one is the one reading them would miss first), then kept.
class TClaimLine {
 public:
  explicit TClaimLine(TDBFNTX& claims) : claims_(claims) {}

  std::string Of(const uint8_t* image) {
    if (fields_.empty()) {
      std::vector<TField*> found;
      for (const char* name : {"tipo", "classe", "apolice", "endosso", "item", "cobertura", "uf"})
        found.push_back(&claims_.FieldByName(name));
      fields_ = std::move(found);
    }
    auto text = [&](size_t i) { return fields_[i]->AsStringOf(image); };
    return pad(text(0), 5) + pad(text(1), 7) + pad(text(2), 22) + pad(text(3), 12) +
           pad(text(4), 12) + pad(text(5), 10) + text(6);
  }

 private:
  TDBFNTX& claims_;
  std::vector<TField*> fields_;
};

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

// Where the claims without policy go: counted, listed in the log and, when
// findings are written out, each one a finding.
struct TMissingClaims {
  TResultLog& log;
  TFindingRecorder* findings;
  std::string arquivo;                  // the claims file as the log shows it
  std::optional<TFailedRecord> record;  // over the claims table, with findings
  int32_t count = 0;
};

// The one place where a claim is found without policy: claims record recNo,
// whose bytes are `image`.
void ListClaimWithoutPolicy(TClaimLine& line, const uint8_t* image, uint32_t recNo,
                            TMissingClaims& missing) {
  ++missing.count;
  missing.log.Add(line.Of(image));
  if (!missing.findings) return;
  missing.record->SetImage(image, recNo);
  missing.findings->ClaimWithoutPolicy(*missing.record, missing.arquivo);
}

// The claims records' images a block keeps: a fixed size, whatever the
// number of records.
constexpr size_t kClaimsBlockBytes = size_t(1) << 20;

// A block of claims records in file order, their policies looked up in the
// order of their keys, so that consecutive look-ups walk the same index
// pages; the block's claims without policy are then listed in file order.
// The answers are the ones claim-by-claim look-ups give (each look-up's
// answer does not depend on the ones before), and so are the errors: a
// failure at some claim (its search value, the move to the next record or
// its look-up) ends the stage after the claims before it are listed.
class TClaimsBlock {
 public:
  TClaimsBlock(TDBFNTX& risks, TDBFNTX& claims)
      : risks_(risks),
        claims_(claims),
        length_(size_t(claims.RecordLength())),
        capacity_(std::max<size_t>(1, kClaimsBlockBytes / length_)),
        images_(capacity_ * length_),
        searches_(capacity_),
        found_(capacity_),
        recNos_(capacity_) {}

  // Takes the next claims records from the cursor on; false when there
  // was none left (and no failure to report).
  bool Fill() {
    count_ = 0;
    failure_ = nullptr;
    failedAt_ = SIZE_MAX;
    try {
      for (; count_ < capacity_ && !claims_.Eof(); claims_.Next()) Add();
    } catch (Exception& e) {
      NoteClaim(e, claims_.RecNo());
      Fail(count_);
    } catch (...) {
      Fail(count_);
    }
    return count_ > 0 || failure_;
  }

  void LookUp() {
    SortByKey();
    for (size_t at = 0; at < count_; ++at) {
      if (at % kPrefetchGroup == 0) Prefetch(at);
      const size_t i = order_[at].claim;
      if (i >= failedAt_) continue;
      try {
        found_[i] = risks_.FindKey(searches_[i]) != 0;
      } catch (Exception& e) {
        NoteClaim(e, recNos_[i]);
        Fail(i);
      } catch (...) {
        Fail(i);
      }
    }
  }

  // The number of the block's last claim, 0 without one.
  uint32_t LastRecNo() const { return count_ > 0 ? recNos_[count_ - 1] : 0; }

  // Lists the claims without policy in file order up to the first failure,
  // which is then raised.
  void ListMissing(TMissingClaims& missing) {
    for (size_t i = 0; i < count_ && i < failedAt_; ++i)
      if (!found_[i]) ListClaimWithoutPolicy(line_, images_.data() + i * length_, recNos_[i], missing);
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  // The two fields are looked up at the first claim, as the first claim's
  // reading would; the one search value is reused for every claim.
  void Add() {
    if (!apolice_) apolice_ = &claims_.FieldByName("apolice");
    if (!item_) item_ = &claims_.FieldByName("item");
    value_[0] = apolice_->AsVariant() + item_->AsVariant();
    searches_[count_] = risks_.PrepareKeySearch(value_);
    claims_.CopyCurrentRecord(images_.data() + count_ * length_);
    recNos_[count_] = claims_.RecNo();
    ++count_;
  }

  // Any order gives the same answers; the index's order lets each look-up
  // start from the previous one's pages.
  void SortByKey() {
    order_.resize(count_);
    for (size_t i = 0; i < count_; ++i) {
      const std::string& key = searches_[i].key;
      order_[i] = {NTXKeyPrefix(reinterpret_cast<const uint8_t*>(key.data()), int(std::min<size_t>(key.size(), 16))), i};
    }
    std::sort(order_.begin(), order_.end(), [&](const TOrderItem& a, const TOrderItem& b) {
      if (a.prefix != b.prefix) return a.prefix < b.prefix;
      return searches_[a.claim].key < searches_[b.claim].key;
    });
  }

  // An error at a claim names the claims file and the claim's record.
  void NoteClaim(Exception& e, uint32_t recNo) { NoteRecord(e, claims_.DBFFileName, recNo); }

  // The look-ups of a group ask for their index pages together first, so
  // that the group waits for memory about once per level, not once per
  // look-up and level.
  static constexpr size_t kPrefetchGroup = 16;
  void Prefetch(size_t at) {
    group_.clear();
    for (size_t g = at; g < std::min(count_, at + kPrefetchGroup); ++g) group_.push_back(&searches_[order_[g].claim]);
    risks_.PrefetchKeySearches(group_);
  }

  void Fail(size_t at) {
    if (failure_ && failedAt_ <= at) return;
    failure_ = std::current_exception();
    failedAt_ = at;
  }

  TDBFNTX& risks_;
  TDBFNTX& claims_;
  const size_t length_, capacity_;
  std::vector<uint8_t> images_;
  std::vector<TDBFNTX::TKeySearch> searches_;
  std::vector<char> found_;
  std::vector<uint32_t> recNos_;
  // A claim and the first sixteen bytes of its search key as numbers in
  // the index's order, which settle most comparisons of the sort.
  struct TOrderItem {
    TNTXKeyPrefix prefix;
    size_t claim;
  };
  std::vector<TOrderItem> order_;
  std::vector<const TDBFNTX::TKeySearch*> group_;
  TClaimLine line_{claims_};
  size_t count_ = 0;
  std::exception_ptr failure_;
  size_t failedAt_ = SIZE_MAX;  // the claim the failure belongs to
  TField* apolice_ = nullptr;
  TField* item_ = nullptr;
  std::vector<TValue> value_ = std::vector<TValue>(1);
};

TClaimsSummaryReport ListMissing(const TClaimsWithoutPolicyInput& input, TResultLog& log,
                                 TDBFNTX& risks, TDBFNTX& claims, TPolicyIndexPlace& place) {
  risks.Open();
  claims.Open();
  ReadingFile(input.arqRisco, [&] {
    if (const auto& made = BuildPolicyIndex(risks, place.Path(), input).CreatedFile()) place.Made(*made);
  });
  TMissingClaims missing{log, input.findings, TextOfOsPath(input.arqSinistro), std::nullopt};
  if (input.findings) missing.record.emplace(claims);
  log.Add(ruleLine());
  log.Add(Header());
  const std::size_t firstLine = log.Count();
  // The claims looked up so far are told after each block and at the end.
  uint64_t told = 0;
  const auto tell = [&](uint64_t done) {
    if (input.claimsLookedUp && done != told) input.claimsLookedUp(told = done, claims.RecordCount());
  };
  for (TClaimsBlock block(risks, claims); block.Fill();) {
    block.LookUp();
    block.ListMissing(missing);
    tell(block.LastRecNo());
  }
  tell(claims.RecordCount());
  log.Add(ruleLine());
  log.Add("");
  const long double share = Share(missing.count, input.claimRecordCount);
  log.Add(FormatInteger(missing.count) + " sinistros sem ap\xf3lice no per\xedodo, num total de " +
          FormatInteger(input.claimRecordCount) + " sinistros (" + FormatPercent2(share) + "%).");
  return {missing.count, input.claimRecordCount, Percent2Value(share), std::nullopt, std::nullopt, firstLine};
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
