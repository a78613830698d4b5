#pragma once
// The claims-without-policy stage of a run: lists every claims record whose
// apolice + item does not occur among the live records of the risks file,
// through a temporary NTX index "apolice.ntx" in the program folder (or a
// private folder when the user may not create it there, PolicyIndexPlace.h),
// then the summary line. The caller has checked the start condition.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/ResultLog.h"
#include "run/RunReport.h"

namespace kvr {

class TFindingRecorder;

struct TClaimsWithoutPolicyInput {
  std::string arqRisco;       // the risks edit box, as typed
  std::string arqSinistro;    // the claims edit box, as typed
  std::string programFolder;  // with a trailing separator
  int32_t claimRecordCount = 0;
  TFindingRecorder* findings = nullptr;  // told of every claim listed, when set
  // Told how many of the risks file's records the index build has read, of
  // how many (every 4,096 and at the end), then how many of the claims
  // file's records were looked up, of how many, now and then and at the
  // end; may be empty. It may raise to stop the stage, which then cleans up
  // as on any error.
  std::function<void(uint64_t done, uint64_t total)> claimsLookedUp;
  // Makes the private folder the index goes to when the user may not create
  // it in the program folder (THost::PrivateFolder); may be empty.
  std::function<std::string()> makePrivateFolder;
  // Threads of the index build and of the look-ups: the run's own and
  // threads - 1 workers (TNTXIndex::BuildThreads; run/ParallelClaims.h,
  // whose claims are read on a thread of their own meanwhile); every count
  // gives the same results.
  unsigned threads = 1;
  // Claims per block (TClaimsBlock), 0 for the default: a block size gives
  // the same results whatever the threads, its progress told after each.
  uint32_t blockRecords = 0;
};

// Returns what the summary line says. Raises kvr::Exception when the stage
// ends by an error; both tables are then closed and the index file removed.
TClaimsSummaryReport ListClaimsWithoutPolicy(const TClaimsWithoutPolicyInput& input,
                                             TResultLog& log);

}  // namespace kvr
