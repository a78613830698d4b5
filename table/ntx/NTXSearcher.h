#pragma once
// TNTXSearcher: the key look-ups of a table's active NTX index from a
// thread of its own, beside other searchers on other threads. Each searcher
// makes search keys with an evaluator of its own of the index's key
// expression and searches with a search context of its own over the index
// file's pages, which all share read-only (TNTXFile::ShareForSearches): the
// keys, answers and errors are those of the table's PrepareKeySearch and
// FindKey.
//
// Made on the table's thread, while the index is active, all before any of
// them searches. While searchers are in use the table stays open with that
// index active and unchanged, and the table's thread may use it for
// FindKey alone. A record's
// acceptance test is answered from the deletion flags the build noted;
// a look-up that would need the record read (a flag not noted) is left
// to the table's thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Value.h"
#include "table/expr/ExprParser.h"
#include "table/ntx/DBFNTX.h"
#include "table/ntx/NTXFile.h"

namespace kvr {

class TNTXSearcher {
 public:
  // A searcher of the table's active index; nullptr when there is none or
  // its file cannot be searched from several threads at once.
  static std::unique_ptr<TNTXSearcher> Of(TDBFNTX& table);

  // PrepareKeySearch's search.
  TDBFNTX::TKeySearch Prepare(const std::vector<TValue>& values, bool partialKey = false);
  // FindKey's answer for a search this searcher prepared; nullopt when
  // only FindKey on the table's thread can give it.
  std::optional<uint32_t> Find(const TDBFNTX::TKeySearch& search);
  // PrefetchKeySearches's hint, through this searcher's context.
  void Prefetch(const std::vector<const TDBFNTX::TKeySearch*>& searches);
  // Whether a page of the index's mapping was lost to another process
  // cutting the file short (NTXMapping.h): answers given since may come
  // from its zeros.
  bool PagesLost() const { return file_.Cache().MappingFaulted(); }

 private:
  TNTXSearcher(TDBFNTX& table, TNTXIndex& index, TNTXFile& file);

  TDBFNTX& table_;
  TNTXIndex& index_;
  TNTXFile& file_;
  TDBFExprParser key_;
  std::string keyFields_;
  int keyFieldCount_ = 0;
  TNTXFile::TSearchContext context_;
  std::vector<std::string_view> keys_;  // of a prefetch, kept for their memory
};

}  // namespace kvr
