#pragma once
// The claims of the claims-without-policy stage, a block at a time: a block
// of claims records in file order, their policies looked up in the order
// of their keys (so that consecutive look-ups walk the same index pages),
// then the block's claims without policy listed in file order.
//
// The answers are the ones claim-by-claim look-ups give (each look-up's
// answer does not depend on the ones before), and so are the errors: a
// failure at some claim (its search value, the move to the next record or
// its look-up) ends the stage after the claims before it are listed; of
// several, the first in file order is the one.
//
// On one thread: Fill (the search keys made as the records are taken, up
// to a failing one), LookUp, ListMissing. With workers: FillRecords on the
// thread that reads the claims, Process on a worker (the keys made from
// the records and looked up through the worker's searcher), then Settle
// and ListMissing on the run's thread.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "platform/Exception.h"
#include "platform/ResultLog.h"
#include "run/findings/FieldFailureSink.h"
#include "table/ntx/DBFNTX.h"
#include "table/ntx/NTXKeyOrder.h"

namespace kvr {

class TFindingRecorder;
class TNTXSearcher;

// The listing line of a claims record, from its image, through the fields
// it names, in the order it names them.
class TClaimLine {
 public:
  // The fields looked up by name in that order, so that a missing one
  // raises the error reading them would raise first.
  static TClaimLine Find(TDBFNTX& claims);
  // The same, without raising: nullopt when a field is missing.
  static std::optional<TClaimLine> FindIfPresent(TDBFNTX& claims);
  // Reads the image and the fields only: on any thread.
  std::string Of(const uint8_t* image) const;

 private:
  explicit TClaimLine(std::vector<TField*> fields) : fields_(std::move(fields)) {}
  std::vector<TField*> fields_;
};

// Where the claims without policy go: counted, listed in the log and, when
// findings are written out, each one a finding.
class TMissingClaims {
 public:
  TMissingClaims(TResultLog& log, TFindingRecorder* findings, TDBFNTX& claims, std::string arquivo);

  // The one place where a claim is found without policy: claims record
  // recNo, whose bytes are `image`; its listing line made already when
  // `line` is not null (taken), else made here, its fields looked up at
  // the first line.
  void List(const uint8_t* image, uint32_t recNo, std::string* line = nullptr);
  int32_t Count() const { return count_; }

 private:
  TResultLog& log_;
  TFindingRecorder* findings_;
  TDBFNTX& claims_;
  std::string arquivo_;                  // the claims file as the log shows it
  std::optional<TFailedRecord> record_;  // over the claims table, with findings
  std::optional<TClaimLine> line_;
  int32_t count_ = 0;
};

// The claims fields a search key is made of, looked up by name at the
// first claim, as its reading would, then kept.
struct TClaimKeyFields {
  TField* apolice = nullptr;
  TField* item = nullptr;
  void Find(TDBFNTX& claims);
};

class TClaimsBlock {
 public:
  // As many claims as kBlockBytes of their records hold, or blockRecords
  // when it is not 0.
  static constexpr size_t kBlockBytes = size_t(1) << 20;
  TClaimsBlock(TDBFNTX& risks, TDBFNTX& claims, TClaimKeyFields& keyFields, uint32_t blockRecords);

  // Takes the next claims records from the cursor on; false when there
  // was none left (and no failure to report). Fill makes each one's search
  // key as it takes it (through the risks table), and a failing key ends
  // the block; FillRecords leaves the keys to Process.
  bool Fill() { return Take(true); }
  bool FillRecords() { return Take(false); }
  // Whether the filling ended at a failure (no claim after it is taken).
  bool FillFailed() const { return fillFailure_ != nullptr; }

  // On the run's thread, after Fill.
  void LookUp() { LookUp(nullptr); }
  // On a worker, after FillRecords: the keys and their look-ups through
  // searcher, which may leave some look-ups, or the whole block, to Settle;
  // with line, the listing lines of the claims found without policy.
  void Process(TNTXSearcher& searcher, const TClaimLine* line) noexcept;
  // On the run's thread after Process: does what the worker left to it;
  // with pagesLost (the index's mapped pages may have read as zeros since
  // the block was processed) every look-up again, as the run's thread
  // alone would have done them then.
  void Settle(bool pagesLost);

  // The number of the block's last claim, 0 without one.
  uint32_t LastRecNo() const { return count_ > 0 ? recNos_[count_ - 1] : 0; }

  // Lists the claims without policy in file order up to the first failure,
  // which is then raised.
  void ListMissing(TMissingClaims& missing);

 private:
  bool Take(bool withKeys);
  void Add(bool withKeys);
  const uint8_t* Image(size_t i) const { return images_.data() + i * length_; }
  void MakeKeys(TNTXSearcher* searcher);
  void MakeLines(const TClaimLine& line);
  void LookUp(TNTXSearcher* searcher);
  void SortByKey();
  // The look-ups of a group ask for their index pages together first, so
  // that the group waits for memory about once per level, not once per
  // look-up and level.
  static constexpr size_t kPrefetchGroup = 16;
  void Prefetch(size_t at, TNTXSearcher* searcher);
  // Runs the step of claim i; its failure is the claim's.
  template <typename Step>
  void AtClaim(size_t i, Step&& step);
  void NoteClaim(Exception& e, uint32_t recNo) const;
  void Fail(size_t at);

  TDBFNTX& risks_;
  TDBFNTX& claims_;
  TClaimKeyFields& keyFields_;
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
  std::vector<TOrderItem> order_, orderScratch_;  // the scratch of its radix sort
  std::vector<const TDBFNTX::TKeySearch*> group_;
  std::vector<size_t> undecided_;  // the claims whose look-ups a worker left
  std::vector<std::string> lines_;  // the listing lines Process made
  std::vector<bool> lined_;         // whether Process made claim i's
  bool processed_ = false;         // Process ran to its end
  size_t count_ = 0;
  std::exception_ptr failure_, fillFailure_;
  size_t failedAt_ = SIZE_MAX, fillFailedAt_ = SIZE_MAX;  // the claim a failure belongs to
  std::vector<TValue> value_ = std::vector<TValue>(1);
};

}  // namespace kvr
