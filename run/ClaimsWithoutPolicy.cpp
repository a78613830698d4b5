#include "run/ClaimsWithoutPolicy.h"

namespace kvr {

// Placeholder until the NTX index exists: the stage writes nothing.
void ListClaimsWithoutPolicy(const TClaimsWithoutPolicyInput&, TResultLog&) {}

}  // namespace kvr
