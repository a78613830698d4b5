/*
 * Looks keys up with an evaluator and search context held per searcher. Prepare turns values into
 * a key, Prefetch hints at several such keys, and Find seeks one, giving up when a record's
 * acceptance was not noted.
 */
#include "table/ntx/NTXSearcher.h"

namespace kvr {

namespace {

// Raised through a search whose acceptance test would read the table.
struct TUndecided {};

}  // namespace

std::unique_ptr<TNTXSearcher> TNTXSearcher::Of(TDBFNTX& table) {
  auto* index = static_cast<TNTXIndex*>(table.Indexes().ActiveIndex());  // a TDBFNTX's are NTX
  TNTXFile* file = index && table.Active() ? index->SharedFile() : nullptr;
  if (!file) return nullptr;
  return std::unique_ptr<TNTXSearcher>(new TNTXSearcher(table, *index, *file));
}

TNTXSearcher::TNTXSearcher(TDBFNTX& table, TNTXIndex& index, TNTXFile& file)
    : table_(table), index_(index), file_(file), key_(table) {
  index.ParseKeyInto(key_);
  keyFields_ = key_.KeyFieldList();
  keyFieldCount_ = key_.CountKeyFields(keyFields_);
}

TDBFNTX::TKeySearch TNTXSearcher::Prepare(const std::vector<TValue>& values, bool partialKey) {
  if (keyFieldCount_ == 0) return {};
  // A key of several fields is searched as partial even when the caller did not ask for it.
  const bool partial = partialKey || keyFieldCount_ > 1;
  key_.PartialMode = partial;
  return {&index_, key_.EvaluateKeyFromValues(keyFields_, values), partial};
}

std::optional<uint32_t> TNTXSearcher::Find(const TDBFNTX::TKeySearch& search) {
  if (!search.index) return 0;
  try {
    return file_.SeekEntry(context_, search.key, search.partial, false, 0, [this](uint32_t recNo) {
      if (const std::optional<bool> accepted = table_.NotedAcceptance(recNo)) return *accepted;
      // Guessing either answer could yield a wrong record, so the whole seek is abandoned.
      throw TUndecided{};
    });
  } catch (const TUndecided&) {
    return std::nullopt;
  }
}

void TNTXSearcher::Prefetch(const std::vector<const TDBFNTX::TKeySearch*>& searches) {
  // The first speaks for all of one searcher's searches: its field count, fixed at construction,
  // decides whether Prepare sets the index.
  if (searches.empty() || !searches.front()->index) return;
  keys_.clear();
  for (const TDBFNTX::TKeySearch* search : searches) keys_.push_back(search->key);
  file_.PrefetchSearches(context_, keys_);
}

}  // namespace kvr
