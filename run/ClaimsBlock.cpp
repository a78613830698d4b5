#include "run/ClaimsBlock.h"

#include <algorithm>

#include "platform/Exception.h"
#include "run/ReadContext.h"
#include "run/ReportFormat.h"
#include "run/findings/FindingRecorder.h"
#include "table/ntx/NTXSearcher.h"

namespace kvr {

TMissingClaims::TMissingClaims(TResultLog& log, TFindingRecorder* findings, TDBFNTX& claims,
                               std::string arquivo)
    : log_(log), findings_(findings), claims_(claims), arquivo_(std::move(arquivo)) {
  if (findings_) record_.emplace(claims);
}

void TMissingClaims::List(const uint8_t* image, uint32_t recNo) {
  ++count_;
  log_.Add(LineOf(image));
  if (!findings_) return;
  record_->SetImage(image, recNo);
  findings_->ClaimWithoutPolicy(*record_, arquivo_);
}

std::string TMissingClaims::LineOf(const uint8_t* image) {
  if (lineFields_.empty()) {
    std::vector<TField*> found;
    for (const char* name : {"tipo", "classe", "apolice", "endosso", "item", "cobertura", "uf"})
      found.push_back(&claims_.FieldByName(name));
    lineFields_ = std::move(found);
  }
  auto text = [&](size_t i) { return lineFields_[i]->AsStringOf(image); };
  return pad(text(0), 5) + pad(text(1), 7) + pad(text(2), 22) + pad(text(3), 12) +
         pad(text(4), 12) + pad(text(5), 10) + text(6);
}

void TClaimKeyFields::Find(TDBFNTX& claims) {
  if (!apolice) apolice = &claims.FieldByName("apolice");
  if (!item) item = &claims.FieldByName("item");
}

TClaimsBlock::TClaimsBlock(TDBFNTX& risks, TDBFNTX& claims, TClaimKeyFields& keyFields,
                           uint32_t blockRecords)
    : risks_(risks),
      claims_(claims),
      keyFields_(keyFields),
      length_(size_t(claims.RecordLength())),
      capacity_(blockRecords ? blockRecords : std::max<size_t>(1, kBlockBytes / length_)),
      images_(capacity_ * length_),
      searches_(capacity_),
      found_(capacity_),
      recNos_(capacity_) {}

bool TClaimsBlock::Take(bool withKeys) {
  count_ = 0;
  failure_ = nullptr;
  failedAt_ = SIZE_MAX;
  undecided_.clear();
  processed_ = false;
  try {
    for (; count_ < capacity_ && !claims_.Eof(); claims_.Next()) Add(withKeys);
  } catch (Exception& e) {
    NoteClaim(e, claims_.RecNo());
    Fail(count_);
  } catch (...) {
    Fail(count_);
  }
  fillFailure_ = failure_;
  fillFailedAt_ = failedAt_;
  return count_ > 0 || failure_;
}

// The key fields are looked up at the first claim, as the first claim's
// reading would; the one search value is reused for every claim.
void TClaimsBlock::Add(bool withKeys) {
  keyFields_.Find(claims_);
  if (withKeys) {
    value_[0] = keyFields_.apolice->AsVariant() + keyFields_.item->AsVariant();
    searches_[count_] = risks_.PrepareKeySearch(value_);
  }
  claims_.CopyCurrentRecord(images_.data() + count_ * length_);
  recNos_[count_] = claims_.RecNo();
  ++count_;
}

// The keys Add makes from the current record, made from the records kept:
// the same bytes give the same values. The first failing key ends them.
void TClaimsBlock::MakeKeys(TNTXSearcher* searcher) {
  for (size_t i = 0; i < count_ && i < failedAt_; ++i)
    AtClaim(i, [&] {
      value_[0] = keyFields_.apolice->AsVariantOf(Image(i)) + keyFields_.item->AsVariantOf(Image(i));
      searches_[i] = searcher ? searcher->Prepare(value_) : risks_.PrepareKeySearch(value_);
    });
}

// Through a searcher a look-up it cannot answer is left for Settle.
void TClaimsBlock::LookUp(TNTXSearcher* searcher) {
  SortByKey();
  for (size_t at = 0; at < order_.size(); ++at) {
    if (at % kPrefetchGroup == 0) Prefetch(at, searcher);
    const size_t i = order_[at].claim;
    if (i >= failedAt_) continue;
    AtClaim(i, [&] {
      if (!searcher) {
        found_[i] = risks_.FindKey(searches_[i]) != 0;
      } else if (const std::optional<uint32_t> found = searcher->Find(searches_[i])) {
        found_[i] = *found != 0;
      } else {
        undecided_.push_back(i);
      }
    });
  }
}

void TClaimsBlock::Process(TNTXSearcher& searcher) noexcept {
  try {
    MakeKeys(&searcher);
    LookUp(&searcher);
    processed_ = true;
  } catch (...) {
    // Out of memory, or a failure outside every claim's look-up: the
    // run's thread does the block as it would alone, and meets it there.
  }
}

void TClaimsBlock::Settle(bool pagesLost) {
  if (!processed_) {
    failure_ = fillFailure_;
    failedAt_ = fillFailedAt_;
    MakeKeys(nullptr);
  }
  if (!processed_ || pagesLost) return LookUp(nullptr);
  for (const size_t i : undecided_)
    if (i < failedAt_) AtClaim(i, [&] { found_[i] = risks_.FindKey(searches_[i]) != 0; });
}

void TClaimsBlock::ListMissing(TMissingClaims& missing) {
  for (size_t i = 0; i < count_ && i < failedAt_; ++i)
    if (!found_[i]) missing.List(Image(i), recNos_[i]);
  if (failure_) std::rethrow_exception(failure_);
}

// Any order gives the same answers; the index's order lets each look-up
// start from the previous one's pages. Only the claims before a failure
// have keys.
void TClaimsBlock::SortByKey() {
  order_.resize(std::min(count_, failedAt_));
  for (size_t i = 0; i < order_.size(); ++i) {
    const std::string& key = searches_[i].key;
    order_[i] = {NTXKeyPrefix(reinterpret_cast<const uint8_t*>(key.data()), int(std::min<size_t>(key.size(), 16))), i};
  }
  std::sort(order_.begin(), order_.end(), [&](const TOrderItem& a, const TOrderItem& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return searches_[a.claim].key < searches_[b.claim].key;
  });
}

void TClaimsBlock::Prefetch(size_t at, TNTXSearcher* searcher) {
  group_.clear();
  for (size_t g = at; g < std::min(order_.size(), at + kPrefetchGroup); ++g)
    group_.push_back(&searches_[order_[g].claim]);
  if (searcher)
    searcher->Prefetch(group_);
  else
    risks_.PrefetchKeySearches(group_);
}

template <typename Step>
void TClaimsBlock::AtClaim(size_t i, Step&& step) {
  try {
    step();
  } catch (Exception& e) {
    NoteClaim(e, recNos_[i]);
    Fail(i);
  } catch (...) {
    Fail(i);
  }
}

// An error at a claim names the claims file and the claim's record.
void TClaimsBlock::NoteClaim(Exception& e, uint32_t recNo) const {
  NoteRecord(e, claims_.DBFFileName, recNo);
}

void TClaimsBlock::Fail(size_t at) {
  if (failure_ && failedAt_ <= at) return;
  failure_ = std::current_exception();
  failedAt_ = at;
}

}  // namespace kvr
