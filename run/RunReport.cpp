/*
 * Derives the run's fault verdict from figures already collected, without changing them.
 */
#include "run/RunReport.h"

namespace kvr {

bool TRunReport::FoundFault() const {
  if (fieldFailures > 0) return true;
  if (claimsWithoutPolicy && claimsWithoutPolicy->missing > 0) return true;
  bool risksRead = false, claimsRead = false;
  for (const TPassReport& pass : passes) {
    if (!pass.structureOk || !pass.accepted) return true;
    (pass.risks ? risksRead : claimsRead) = true;
  }
  // With no passes both flags stay false, so the result is a fault.
  return !risksRead || !claimsRead;
}

}  // namespace kvr
