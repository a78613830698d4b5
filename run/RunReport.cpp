#include "run/RunReport.h"

#include <cstdio>

namespace kvr {

bool TRunReport::FoundFault() const {
  if (fieldFailures > 0) return true;
  if (claimsWithoutPolicy && claimsWithoutPolicy->missing > 0) return true;
  bool risksRead = false, claimsRead = false;
  for (const TPassReport& pass : passes) {
    if (!pass.structureOk || !pass.accepted) return true;
    (pass.risks ? risksRead : claimsRead) = true;
  }
  return !risksRead || !claimsRead;
}

std::string TPassReport::UpdateDateIso() const {
  TDateTime date;
  if (!TryEncodeDate(updateYear, updateMonth, updateDay, date)) return {};
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", updateYear, updateMonth, updateDay);
  return text;
}

}  // namespace kvr
