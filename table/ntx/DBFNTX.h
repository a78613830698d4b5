#pragma once
// Clipper NTX indexes on a table: TNTXIndex (one index and its build), the
// index file TNTXBag with its single order TNTXOrder (the header image), and
// TDBFNTX, the table with NTX support and the key lookup SeekKey.
//
// Life of an index: defined by AddNamedIndex; KeyExpresion (and
// ForExpresion) set, parsed at once on an open table; NTXFileName set;
// CreateNow = True builds the file from every record of the table (deleted
// ones included) and makes the index active; SeekKey looks keys up; deleting
// the item closes the file (leaving update mode advances the header's
// version), deleting its bag releases the stream.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SameFile.h"
#include "table/dbf/DBFDataSet.h"
#include "table/expr/ExprParser.h"
#include "table/ntx/IndexCollections.h"
#include "table/ntx/NTXFile.h"
#include "table/ntx/NTXHeader.h"

namespace kvr {

enum class TCLIPPER_VERSION { v500, v501, v520, v530 };

// The one order of an NTX file: the 1024-byte header image and the cache
// limits it was built with.
class TNTXOrder {
 public:
  std::string Name;
  TNTXHeader Header;
  TLimitIndexPages LimitPages;
};

class TNTXBag : public TDBFIndexBag {
 public:
  TProxyStream Stream;
  TNTXOrder* Order() const { return order_.get(); }
  // "TNTXOrder.Create: NTX bag can not content more then one order!" when
  // the bag has one already.
  TNTXOrder& AddOrder();

 private:
  std::unique_ptr<TNTXOrder> order_;
};

class TDBFNTX;
class TKeySort;

class TNTXIndex : public TIndex {
 public:
  TNTXIndex(TIndexes& collection, TDBFNTX& table);
  ~TNTXIndex() override;

  // Texts holding a character below 32 are stored as "". On an open table
  // the text is parsed at once (an unknown field raises the table's
  // field-not-found error), unless it is longer than an NTX header holds:
  // that text is never parsed, and CreateIndex refuses it.
  // Kept on purpose: KeyExpresion, ForExpresion are the engine's property
  // names as its users know them.
  const std::string& KeyExpresion() const { return keyExpression_; }
  void SetKeyExpresion(const std::string& text);
  const std::string& ForExpresion() const { return forExpression_; }
  void SetForExpresion(const std::string& text);
  // Also sets Name to the file name up to its first full stop.
  const std::string& NTXFileName() const { return fileName_; }
  void SetNTXFileName(const std::string& path);
  // True builds the file at once (keys sorted in blocks of 4 MiB) and
  // activates the index.
  void SetCreateNow(bool create);
  // Told while CreateIndex reads the table: the records read so far and the
  // table's record count, every kBuildProgressStep records and after the
  // last. It may raise to stop the build, which then ends as on any error.
  std::function<void(uint64_t read, uint64_t total)> OnBuildProgress;
  static constexpr uint32_t kBuildProgressStep = 4096;
  // The threads CreateIndex builds with: the calling thread, which reads
  // the table, tells the progress and writes the tree, and BuildThreads - 1
  // workers that evaluate the keys and sort the batches. Every count gives
  // the same file, progress reports and errors; 1 (or 0) is no worker.
  unsigned BuildThreads = 1;
  // presortBlockSize: the bytes of memory the keys are sorted in; more keys
  // than fit go to sorted runs in a scratch file beside the index.
  void CreateIndex(bool activate, int presortBlockSize);
  // The errors CreateIndex raises about the two expressions (a text too
  // long, checked before parsing; a parse error), on the open table and
  // without touching any file: a caller that makes a file for the build can
  // make it after this.
  void CheckExpressions();
  // Whether CreateIndex created (and so owns) the file at NTXFileName, even
  // when the build then failed; the file stays on disk until removed.
  bool Created() const { return created_; }
  // The created file's device and inode, as it was made: its name is to be
  // removed only while it still leads there (RemoveIfStill, SameFile.h).
  const std::optional<TFileIdentity>& CreatedFile() const { return createdFile_; }

  // Held here while the file is closed, in the header image while it is open.
  bool Unique() const;
  void SetUnique(bool unique);
  bool Desc() const;
  void SetDesc(bool desc);
  std::string Order() const;
  void SetOrder(const std::string& name);
  TCLIPPER_VERSION ClipperVer = TCLIPPER_VERSION::v500;

  void SetActive(bool active) override;
  bool IsOpen() const override { return file_ != nullptr; }
  void Close() override;
  std::string KeyFieldList() const override { return key_.KeyFieldList(); }
  int CountKeyFields(std::string_view fieldList) const override {
    return key_.CountKeyFields(fieldList);
  }
  std::string EvaluateKeyFromValues(std::string_view fieldList, const std::vector<TValue>& values,
                                    bool partial) override;
  uint32_t SeekEntry(std::string_view key, bool partial, bool softSeek, uint32_t recNo) override;
  void PrefetchSearches(const std::vector<std::string_view>& keys) override;

  // The open file readied for searches from several threads at once
  // (TNTXFile::ShareForSearches); nullptr when it cannot be searched so.
  TNTXFile* SharedFile() { return file_ && file_->ShareForSearches() ? file_.get() : nullptr; }
  // Parses the key expression into an evaluator of index mode, as the
  // index's own is parsed (TNTXSearcher.h).
  void ParseKeyInto(TDBFExprParser& evaluator) const;

  // Whether this index uses bag (told before the bag goes).
  bool Uses(const TDBFIndexBag& bag) const { return bag_ == &bag; }
  void LetGoOfBag();

 private:
  int EvaluateKeySize();
  void DefineBagAndOrder();
  void CreateFile();
  void FillHeader(int keySize, int keyDecimals);
  void WriteTree(TKeySort& sort);
  void FinishBuild();
  void AbandonBuild() noexcept;
  void Reposition();

  TDBFNTX& table_;
  std::string keyExpression_, forExpression_, fileName_, order_;
  bool unique_ = false, desc_ = false, created_ = false;
  std::optional<TFileIdentity> createdFile_;
  TDBFExprParser key_, for_;
  TNTXBag* bag_ = nullptr;
  TNTXOrder* ntxOrder_ = nullptr;
  std::unique_ptr<TNTXFile> file_;
};

// The table through which every DBF file is read, with NTX index support.
class TDBFNTX : public TSmartDBF {
 public:
  explicit TDBFNTX(std::string componentName);
  ~TDBFNTX() override;

  TIndexes& Indexes() { return indexes_; }
  TDBFIndexDefs& DBFIndexDefs() { return indexDefs_; }

  // Looks values up in the active index: the key fields take the values in
  // order; with a key of two or more fields (or partialKey) the search is
  // partial, over the length of the search text. True moves the cursor to
  // the first accepted record found; false (also when there is no active
  // index) leaves it where it was.
  bool SeekKey(const std::vector<TValue>& values, bool partialKey = false);
  // The look-up of SeekKey without moving the cursor: the number of the
  // record SeekKey would move to, 0 when it would return false. Made of
  // two steps, so a caller can prepare many look-ups and run them in the
  // order of their keys (each one's answer is the same in any order).
  struct TKeySearch {
    TIndex* index = nullptr;  // null: no look-up, the answer is 0
    std::string key;          // the search text
    bool partial = false;
  };
  TKeySearch PrepareKeySearch(const std::vector<TValue>& values, bool partialKey = false);
  uint32_t FindKey(const TKeySearch& search);
  // A hint before FindKey on each of searches (all of the same index): the
  // index may fetch the pages they will read all at once, so that their
  // memory waits overlap. Changes nothing.
  void PrefetchKeySearches(const std::vector<const TKeySearch*>& searches);
  uint32_t FindKey(const std::vector<TValue>& values, bool partialKey = false) {
    return FindKey(PrepareKeySearch(values, partialKey));
  }

 protected:
  void BeforeClose() override;

 private:
  TDBFIndexDefs indexDefs_;  // declared first: the indexes go before their bags
  TIndexes indexes_;
};

}  // namespace kvr
