#include "run/ClaimsBlock.h"

#include <algorithm>

#include "platform/Exception.h"
#include "run/ReadContext.h"
#include "run/findings/FindingRecorder.h"
#include "table/ntx/NTXSearcher.h"
#include "table/ntx/PrefixRadixSort.h"

namespace kvr {

TMissingClaims::TMissingClaims(TResultLog& log, TFindingRecorder* findings, TDBFNTX& claims,
                               std::string arquivo)
    : log_(log), findings_(findings), claims_(claims), arquivo_(std::move(arquivo)) {
  if (findings_) record_.emplace(claims);
}

void TMissingClaims::List(const uint8_t* image, uint32_t recNo, std::string* line) {
  ++count_;
  if (line) {
    log_.Add(std::move(*line));
  } else {
    if (!line_) line_ = TClaimLine::Find(claims_);
    log_.Add(line_->Of(image));
  }
  if (!findings_) return;
  record_->SetImage(image, recNo);
  findings_->ClaimWithoutPolicy(*record_, arquivo_);
}

namespace {

// The fields of the line, each with its column's width (the last one's
// text stands as it is).
struct TLineColumn {
  const char* field;
  size_t width;
};
constexpr TLineColumn kLineColumns[] = {{"tipo", 5},  {"classe", 7},    {"apolice", 22}, {"endosso", 12},
                                        {"item", 12}, {"cobertura", 10}, {"uf", 0}};

}  // namespace

TClaimLine TClaimLine::Find(TDBFNTX& claims) {
  std::vector<TField*> fields;
  for (const TLineColumn& column : kLineColumns) fields.push_back(&claims.FieldByName(column.field));
  return TClaimLine(std::move(fields));
}

std::optional<TClaimLine> TClaimLine::FindIfPresent(TDBFNTX& claims) {
  std::vector<TField*> fields;
  for (const TLineColumn& column : kLineColumns)
    if (!fields.emplace_back(claims.FindField(column.field))) return std::nullopt;
  return TClaimLine(std::move(fields));
}

// Each field's text padded to its column's width, a character field's
// straight from the image.
std::string TClaimLine::Of(const uint8_t* image) const {
  std::string line;
  line.reserve(82);
  for (size_t i = 0; i < fields_.size(); ++i) {
    const TField& field = *fields_[i];
    const size_t start = line.size();
    if (field.DataType() == ftString)
      line.append(field.CharText(image));
    else
      line.append(field.AsStringOf(image));
    if (line.size() < start + kLineColumns[i].width) line.resize(start + kLineColumns[i].width, ' ');
  }
  return line;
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
      recNos_(capacity_),
      lines_(capacity_),
      lined_(capacity_) {}

bool TClaimsBlock::Take(bool withKeys) {
  count_ = 0;
  failure_ = nullptr;
  failedAt_ = SIZE_MAX;
  undecided_.clear();
  std::fill(lined_.begin(), lined_.end(), false);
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

void TClaimsBlock::Process(TNTXSearcher& searcher, const TClaimLine* line) noexcept {
  try {
    MakeKeys(&searcher);
    LookUp(&searcher);
    if (line) MakeLines(*line);
    processed_ = true;
  } catch (...) {
    // Out of memory, or a failure outside every claim's look-up: the
    // run's thread does the block as it would alone, and meets it there.
  }
}

// The lines of the claims without policy before the first failure; a
// look-up left to Settle leaves its claim without one.
void TClaimsBlock::MakeLines(const TClaimLine& line) {
  for (size_t i = 0; i < count_ && i < failedAt_; ++i) {
    lined_[i] = !found_[i];
    if (lined_[i]) lines_[i] = line.Of(Image(i));
  }
  for (const size_t i : undecided_) lined_[i] = false;
}

void TClaimsBlock::Settle(bool pagesLost) {
  if (!processed_ || pagesLost) std::fill(lined_.begin(), lined_.end(), false);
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
    if (!found_[i]) missing.List(Image(i), recNos_[i], lined_[i] ? &lines_[i] : nullptr);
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
  PrefixRadixSort(order_, orderScratch_, false);
  SortEqualPrefixes(order_, [&](const TOrderItem& a, const TOrderItem& b) {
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
