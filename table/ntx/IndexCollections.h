#pragma once
// The index objects a table owns: TIndexes, the ordered collection of its
// index items (TIndex) with the one active index, and TDBFIndexDefs, the
// collection of its index files (bags, TDBFIndexBag). Deleting an item
// destroys it; destroying an open index closes it first.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Value.h"
#include "table/dbf/ProxyStream.h"
#include "table/ntx/NTXBuffers.h"

namespace kvr {

class TSmartDBF;
class TIndexes;

// An index item. The operations are those a table's key lookup needs; each
// index kind implements them for its file format.
class TIndex {
 public:
  explicit TIndex(TIndexes& collection) : collection_(collection) {}
  virtual ~TIndex() = default;
  TIndex(const TIndex&) = delete;
  TIndex& operator=(const TIndex&) = delete;

  std::string Name;
  std::string BagName;
  TLimitIndexPages LimitPages;

  TIndexes& Collection() const { return collection_; }
  bool Active() const;
  // True: makes this the table's only active index and repositions the
  // cursor; False: the table has no active index when this one was it.
  virtual void SetActive(bool active);

  virtual bool IsOpen() const = 0;
  virtual void Close() = 0;
  virtual std::string KeyFieldList() const = 0;
  virtual int CountKeyFields(std::string_view fieldList) const = 0;
  virtual std::string EvaluateKeyFromValues(std::string_view fieldList,
                                            const std::vector<TValue>& values, bool partial) = 0;
  // The record number of the first accepted entry matching key; 0 for none.
  virtual uint32_t SeekEntry(std::string_view key, bool partial, bool softSeek, uint32_t recNo) = 0;
  // A hint before SeekEntry on each of keys: the index may fetch what the
  // searches will read, all at once. Changes nothing; by default does nothing.
  virtual void PrefetchSearches(const std::vector<std::string_view>& keys) { (void)keys; }

 private:
  TIndexes& collection_;
};

// Index type of a collection, from its item class name.
enum TIndexType : int { itNone = 0, itNTX = 1, itNDX = 2, itMDX = 3, itCDX = 5 };

class TIndexes {
 public:
  using TFactory = std::function<std::unique_ptr<TIndex>(TIndexes&)>;

  TIndexes(TSmartDBF& owner, const std::string& itemClassName, TFactory factory);
  ~TIndexes();

  TSmartDBF& Owner() const { return owner_; }
  TIndexType IndexType() const { return type_; }
  int Count() const { return int(items_.size()); }
  TIndex& operator[](int position) const;

  // Appends an item named name; "TIndex: IndexType not defined." when the
  // collection has no index type.
  TIndex& AddNamedIndex(const std::string& name);
  void Delete(int position);
  // Closes every index (the table closes).
  void CloseAll();

  TIndex* ActiveIndex() const { return active_; }
  void SetActiveIndex(TIndex* index) { active_ = index; }

 private:
  TSmartDBF& owner_;
  TIndexType type_;
  TFactory factory_;
  std::vector<std::unique_ptr<TIndex>> items_;
  TIndex* active_ = nullptr;
};

// One index file.
class TDBFIndexBag {
 public:
  virtual ~TDBFIndexBag() = default;
  std::string Name;
  std::string IndexFileName;
  TProxyStreamType StorageType = TProxyStreamType::pstFile;
  // The name the bag is found by: Name, or the file name without folder
  // and extension when Name is empty.
  std::string LookupName() const;
};

class TDBFIndexDefs {
 public:
  using TFactory = std::function<std::unique_ptr<TDBFIndexBag>()>;
  explicit TDBFIndexDefs(TFactory factory) : factory_(std::move(factory)) {}

  int Count() const { return int(bags_.size()); }
  TDBFIndexBag& operator[](int position) const;
  TDBFIndexBag& Add();
  // The bag whose LookupName() equals name, ignoring case; nullptr if none.
  TDBFIndexBag* Find(std::string_view name) const;
  // Told before a bag is destroyed, so indexes using it let go of it.
  std::function<void(TDBFIndexBag&)> OnDestroying;
  void Delete(int position);

 private:
  TFactory factory_;
  std::vector<std::unique_ptr<TDBFIndexBag>> bags_;
};

// The file name of a path without folder, cut at its first full stop.
std::string FileNameStem(std::string_view path);

}  // namespace kvr
