/*
 * Keeps a table's indexes and index bags in two owning lists, whose items are made by a factory.
 * At most one index is active, held as a pointer in TIndexes; an index's own Active and SetActive
 * only ask or change that pointer. Deleting from either list first deals with what still points at
 * the item, then destroys it.
 */
#include "table/ntx/IndexCollections.h"

#include <algorithm>
#include <exception>

#include <fmt/format.h>

#include "platform/AsciiCase.h"
#include "platform/Exception.h"

namespace kvr {

namespace {

[[noreturn]] void OutOfBounds(int position) {
  throw Exception(fmt::format("List index out of bounds ({})", position));
}

TIndexType TypeOfItemClass(const std::string& name) {
  if (name == "TNTXIndex") return itNTX;
  if (name == "TNDXIndex") return itNDX;
  if (name == "TMDXIndex") return itMDX;
  if (name == "TCDXIndex") return itCDX;
  return itNone;
}

}  // namespace

std::string FileNameStem(std::string_view path) {
  // Cuts at the first full stop after the last slash of either kind: "data/cust.v2.ntx" gives
  // "cust", and ".ntx" gives an empty text.
  const size_t slash = path.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return std::string(name.substr(0, name.find('.')));
}

bool TIndex::Active() const { return collection_.ActiveIndex() == this; }

// Deactivating an index that is not the active one leaves the active one alone.
void TIndex::SetActive(bool active) {
  if (active)
    collection_.SetActiveIndex(this);
  else if (Active())
    collection_.SetActiveIndex(nullptr);
}

TIndexes::TIndexes(TSmartDBF& owner, const std::string& itemClassName, TFactory factory)
    : owner_(owner), type_(TypeOfItemClass(itemClassName)), factory_(std::move(factory)) {}

TIndexes::~TIndexes() {
  // Cleared first, as an item's destructor may still call SetActive and must not meet a pointer to
  // an item already gone.
  active_ = nullptr;
  items_.clear();
}

TIndex& TIndexes::operator[](int position) const {
  if (position < 0 || position >= Count()) OutOfBounds(position);
  return *items_[size_t(position)];
}

TIndex& TIndexes::AddNamedIndex(const std::string& name) {
  if (type_ == itNone || !factory_) throw Exception("TIndex: IndexType not defined.");
  items_.push_back(factory_(*this));
  items_.back()->Name = name;
  return *items_.back();
}

void TIndexes::Delete(int position) {
  TIndex& index = (*this)[position];
  if (active_ == &index) active_ = nullptr;
  items_.erase(items_.begin() + position);
}

// Every index is closed even when one fails; the first failure is raised.
void TIndexes::CloseAll() {
  std::exception_ptr failure;
  for (const auto& index : items_) {
    try {
      index->Close();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

std::string TDBFIndexBag::LookupName() const {
  return Name.empty() ? FileNameStem(IndexFileName) : Name;
}

TDBFIndexBag& TDBFIndexDefs::operator[](int position) const {
  if (position < 0 || position >= Count()) OutOfBounds(position);
  return *bags_[size_t(position)];
}

TDBFIndexBag& TDBFIndexDefs::Add() {
  bags_.push_back(factory_());
  return *bags_.back();
}

// Of bags with equal names the earliest added wins.
TDBFIndexBag* TDBFIndexDefs::Find(std::string_view name) const {
  for (const auto& bag : bags_)
    if (EqualsIgnoringAsciiCase(bag->LookupName(), name)) return bag.get();
  return nullptr;
}

void TDBFIndexDefs::Delete(int position) {
  TDBFIndexBag& bag = (*this)[position];
  // Called while the bag still exists, so that its users can close their files and drop their
  // pointers to it.
  if (OnDestroying) OnDestroying(bag);
  bags_.erase(bags_.begin() + position);
}

}  // namespace kvr
