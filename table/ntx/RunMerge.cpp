#include "table/ntx/RunMerge.h"

#include <utility>

#include "platform/ByteOrder.h"

namespace kvr {

// The tree is played from the leaves up: each inner node keeps the loser
// of its two subtrees' winners, the root's winner is the least.
void TRunMerge::Start(const std::vector<TRunBytes>& runs) {
  cursors_.clear();
  for (const TRunBytes& run : runs) {
    const TNTXKeyPrefix prefix =
        run.begin == run.end ? TNTXKeyPrefix{} : NTXKeyPrefix(run.begin + kRunRecNoBytes, keySize_);
    cursors_.push_back(TCursor{prefix, run.begin, run.end});
  }
  const size_t n = cursors_.size();
  std::vector<size_t> winners(2 * n);
  for (size_t i = 0; i < n; ++i) winners[n + i] = i;
  losers_.assign(n, 0);
  for (size_t node = n; node-- > 1;) {
    const size_t a = winners[2 * node], b = winners[2 * node + 1];
    const bool bWins = Before(b, a);
    winners[node] = bWins ? b : a;
    losers_[node] = bWins ? a : b;
  }
  winner_ = n > 1 ? winners[1] : 0;
  lastKey_ = nullptr;
}

// Equal keys come out in record order, whichever runs hold them; an
// exhausted run comes after every other.
bool TRunMerge::Before(size_t a, size_t b) const {
  const TCursor &x = cursors_[a], &y = cursors_[b];
  if (x.at == x.end || y.at == y.end) return y.at == y.end && x.at != x.end;
  if (x.prefix != y.prefix) return (x.prefix < y.prefix) != descending_;
  const int d = keySize_ > 16 ? CompareNTXKeys(x.at + kRunRecNoBytes, y.at + kRunRecNoBytes, keySize_,
                                               descending_)
                              : 0;
  return d != 0 ? d < 0 : ReadLE32(x.at) < ReadLE32(y.at);
}

bool TRunMerge::Next(uint32_t& recNo, const uint8_t*& key) {
  const size_t n = cursors_.size();
  while (n > 0) {
    TCursor& top = cursors_[winner_];
    if (top.at == top.end) return false;
    recNo = ReadLE32(top.at);
    key = top.at + kRunRecNoBytes;
    top.at += stride_;
    if (top.at != top.end) top.prefix = NTXKeyPrefix(top.at + kRunRecNoBytes, keySize_);
    // The winner's run plays its way back up to the root.
    size_t w = winner_;
    for (size_t node = (n + w) / 2; node > 0; node /= 2)
      if (Before(losers_[node], w)) std::swap(losers_[node], w);
    winner_ = w;
    if (unique_ && lastKey_ && CompareNTXKeys(key, lastKey_, keySize_, descending_) == 0) continue;
    lastKey_ = key;
    return true;
  }
  return false;
}

}  // namespace kvr
