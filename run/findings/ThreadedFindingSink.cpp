/*
 * Copies findings into the block being filled; when one does not fit, that block is handed over
 * and the finding starts the next.
 */
#include "run/findings/ThreadedFindingSink.h"

#include <vector>

namespace kvr {

TThreadedFindingSink::TThreadedFindingSink(TFindingSink& out)
    : thread_(std::vector<TFindingBlock>(kBlocks, TFindingBlock(kBlockBytes)),
              [&out](TFindingBlock& block) { block.HandTo(out); }) {}

void TThreadedFindingSink::Found(const TFinding& finding) {
  if (thread_.Filling().Add(finding)) return;
  thread_.HandOver();
  thread_.Filling().Add(finding);  // an empty block takes any finding
}

}  // namespace kvr
