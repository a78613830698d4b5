#include "table/ntx/DBFNTX.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "platform/Cp1252.h"
#include "platform/Exception.h"
#include "table/dbf/DBFRecordBuffer.h"
#include "platform/WorkerPool.h"
#include "table/ntx/BuildReader.h"
#include "table/ntx/KeySort.h"
#include "table/ntx/RecordKeys.h"
#include "table/ntx/NTXTreeWriter.h"

namespace kvr {

namespace {

constexpr int kCreateNowBlockSize = 4 << 20;

bool HasControlCharacter(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 32; });
}

bool FitsTheHeader(const std::string& text) { return int(text.size()) <= kNTXMaxExpressionLength; }

void CheckExpressionLength(const std::string& text, const char* which) {
  if (!FitsTheHeader(text))
    throw Exception(fmt::format("TNTXIndex.CreateIndex: {} expression longer than {} characters",
                                which, kNTXMaxExpressionLength));
}

}  // namespace

TNTXOrder& TNTXBag::AddOrder() {
  // Kept on purpose: the engine's text as it has always stood, misspellings included.
  if (order_) throw Exception("TNTXOrder.Create: NTX bag can not content more then one order!");
  order_ = std::make_unique<TNTXOrder>();
  return *order_;
}

TNTXIndex::TNTXIndex(TIndexes& collection, TDBFNTX& table)
    : TIndex(collection), table_(table), key_(table), for_(table) {
  key_.IndexMode = true;
  for_.IndexMode = true;
}

TNTXIndex::~TNTXIndex() {
  try {
    Close();
  } catch (const Exception&) {
    // A failed write-back while the item is destroyed has nobody to tell.
  }
  SetActive(false);
}

void TNTXIndex::SetKeyExpresion(const std::string& text) {
  keyExpression_ = HasControlCharacter(text) ? std::string() : text;
  if (table_.Active()) ParseKeyInto(key_);
}

void TNTXIndex::ParseKeyInto(TDBFExprParser& evaluator) const {
  evaluator.IndexMode = true;
  evaluator.ParseExpression(FitsTheHeader(keyExpression_) ? keyExpression_ : "");
}

void TNTXIndex::SetForExpresion(const std::string& text) {
  forExpression_ = HasControlCharacter(text) ? std::string() : text;
  if (table_.Active()) for_.ParseExpression(FitsTheHeader(forExpression_) ? forExpression_ : "");
}

void TNTXIndex::SetNTXFileName(const std::string& path) {
  fileName_ = path;
  Name = FileNameStem(path);
}

void TNTXIndex::SetCreateNow(bool create) {
  if (create) CreateIndex(true, kCreateNowBlockSize);
}

bool TNTXIndex::Unique() const { return file_ ? ntxOrder_->Header.Unique() : unique_; }
void TNTXIndex::SetUnique(bool unique) {
  if (file_) ntxOrder_->Header.SetUnique(unique);
  unique_ = unique;
}
bool TNTXIndex::Desc() const { return file_ ? ntxOrder_->Header.Descending() : desc_; }
void TNTXIndex::SetDesc(bool desc) {
  if (file_) {
    ntxOrder_->Header.SetDescending(desc);
    file_->Descending = desc;
  }
  desc_ = desc;
}
std::string TNTXIndex::Order() const { return file_ ? ntxOrder_->Header.OrderName() : order_; }
void TNTXIndex::SetOrder(const std::string& name) {
  order_ = HasControlCharacter(name) ? std::string() : name.substr(0, kNTXMaxOrderNameLength);
  if (file_) ntxOrder_->Header.SetOrderName(order_);
}

void TNTXIndex::CheckExpressions() {
  if (!table_.Active()) throw Exception("TNTXIndex.CreateIndex: Create index only on active DataSet");
  CheckExpressionLength(keyExpression_, "Key");
  CheckExpressionLength(forExpression_, "FOR");
  key_.ParseExpression(keyExpression_);
  for_.ParseExpression(forExpression_);
}

// The key of the all-blank record gives the key size.
int TNTXIndex::EvaluateKeySize() {
  const int size = int(key_.EvaluateKey().size());
  if (size < 1 || size > kNTXMaxKeySize)
    throw Exception(fmt::format("TNTXIndex.CreateIndex: Key size {} is outside 1..{} bytes", size,
                                kNTXMaxKeySize));
  return size;
}

// Builds the file from every record of the open table: the data file is
// read in blocks of whole records (ReadAheadRecords), each record's key
// evaluated on its image (TBuildReader: on BuildThreads - 1 workers when
// there are several threads); the keys are sorted (in batches of
// presortBlockSize bytes, merged from a scratch file beside the index when
// there are several, sorted on the workers) and the tree written bottom-up
// from them on the calling thread.
void TNTXIndex::CreateIndex(bool activate, int presortBlockSize) {
  CheckExpressions();
  Close();
  std::vector<uint8_t> buffer(size_t(table_.RecordLength()), ' ');  // the all-blank record
  struct TBuildImage {
    TSmartDBF& t;
    ~TBuildImage() { t.SetRecordImageOverride(nullptr); }
  } image{table_};
  table_.SetRecordImageOverride(buffer.data());
  const int keySize = EvaluateKeySize();
  const int keyDecimals = key_.RootDecimals();
  DefineBagAndOrder();
  CreateFile();
  try {
    FillHeader(keySize, keyDecimals);
    file_ = std::make_unique<TNTXFile>(bag_->Stream, ntxOrder_->Header, fileName_);
    // Nobody else writes the file of a table that denies writers, so its
    // pages can be served from a mapping of it; else they are read.
    if (table_.AccessMode.ShareExclusive || table_.AccessMode.ShareDenyWrite)
      file_->Cache().MapFile();
    file_->Descending = desc_;
    file_->BeingCreated = true;
    file_->Cache().SetLimits(LimitPages, table_.RecordCount(), ntxOrder_->Header.Geometry().halfPage);
    file_->StartEmptyTree();
    if (table_.BufferSize / table_.RecordLength() < 1)
      throw Exception("TNTXIndex.CreateIndex: Record size too lage");
    TWorkerPool workers(std::max(BuildThreads, 1u) - 1);
    std::vector<std::unique_ptr<TRecordKeys>> keys;
    for (unsigned w = 0; w <= workers.Workers(); ++w)  // and the calling thread's
      keys.push_back(std::make_unique<TRecordKeys>(table_, keyExpression_, forExpression_, keySize));
    TKeySort sort(keySize, size_t(std::max(presortBlockSize, 0)), desc_, unique_,
                  std::filesystem::path(fileName_).parent_path().string(), TextOfOsPath(fileName_),
                  &workers);
    TBuildReader(table_, keys, keySize, workers).Read(sort, OnBuildProgress, kBuildProgressStep);
    WriteTree(sort);
    FinishBuild();
  } catch (...) {
    AbandonBuild();
    throw;
  }
  table_.SetRecordImageOverride(nullptr);
  SetKeyExpresion(ntxOrder_->Header.KeyExpression());
  SetForExpresion(ntxOrder_->Header.ForExpression());
  if (activate) SetActive(true);
}

void TNTXIndex::DefineBagAndOrder() {
  std::string bagName = FileNameStem(fileName_);
  if (bagName.empty()) bagName = order_;
  if (bagName.empty()) bagName = Name;
  TDBFIndexDefs& defs = table_.DBFIndexDefs();
  TDBFIndexBag* bag = defs.Find(BagName.empty() ? bagName : BagName);
  if (!bag) {
    bag = &defs.Add();
    bag->Name = bagName;
    bag->IndexFileName = fileName_;
    bag->StorageType = table_.Stream().StorageType;
  }
  bag_ = static_cast<TNTXBag*>(bag);  // the bags of a TDBFNTX are NTX bags
  if (TNTXOrder* existing = bag_->Order()) {
    ntxOrder_ = existing;
    LimitPages = existing->LimitPages;
  } else {
    ntxOrder_ = &bag_->AddOrder();
    ntxOrder_->LimitPages = LimitPages;
  }
  ntxOrder_->Header.Clear();
  ntxOrder_->Name = FileNameStem(fileName_);
}

// The file is created anew (an existing one is overwritten), never through
// a symbolic link, read and write and unshared whatever the table's mode.
void TNTXIndex::CreateFile() {
  TProxyStream& stream = bag_->Stream;
  stream.Close();
  stream.FileName = fileName_;
  stream.AccessMode = table_.AccessMode.AccessMode();
  if (!stream.Create(true)) {
    TErrorContext context;
    context.file = fileName_;
    context.os = stream.LastFailure();
    throw Exception(fmt::format("TNTXIndex.CreateIndex: Create error \"{}\"", TextOfOsPath(Name)),
                    std::move(context));
  }
  created_ = true;
  createdFile_ = IdentityOf(stream.Handle());
}

void TNTXIndex::FillHeader(int keySize, int keyDecimals) {
  TNTXHeader& h = ntxOrder_->Header;
  h.Clear();
  const bool clipper52 = ClipperVer == TCLIPPER_VERSION::v520 || ClipperVer == TCLIPPER_VERSION::v530;
  h.SetSignature(clipper52 ? 7 : 6);
  h.SetVersion(1);
  h.SetRoot(kNTXPageSize);
  h.SetFreeList(0);
  h.SetGeometry(TNTXGeometry::ForKeySize(keySize));
  h.SetKeyDecimals(uint16_t(keyDecimals));
  h.SetKeyExpression(keyExpression_);
  h.SetForExpression(forExpression_);
  h.SetUnique(unique_);
  h.SetDescending(desc_);
  h.SetOrderName(order_);
  Name = h.OrderName();
}

void TNTXIndex::WriteTree(TKeySort& sort) {
  const uint64_t count = sort.Finish();
  TNTXTreeWriter(*file_).Write(count, [&sort](uint32_t& recNo, const uint8_t*& key) {
    sort.Next(recNo, key);
  });
}

// Changed pages are written and the header rewritten with the version the
// build started with; on an exclusive table the index then stays in update
// mode until it is closed.
void TNTXIndex::FinishBuild() {
  file_->LeaveUpdateMode();
  file_->WriteHeader();
  file_->Cache().Clear();
  file_->BeingCreated = false;
  if (table_.AccessMode.ShareExclusive || table_.AccessMode.ShareDenyWrite) file_->EnterUpdateMode();
}

// After a failed build what was built is written and the file closed; it
// stays on disk for the caller to remove.
void TNTXIndex::AbandonBuild() noexcept {
  try {
    if (file_) {
      file_->Cache().WriteBackAll();
      file_->WriteHeader();
    }
  } catch (const Exception&) {
    // The build's own error is the one to report.
  }
  file_.reset();
  bag_->Stream.Close();
}

void TNTXIndex::Close() {
  if (ntxOrder_) ntxOrder_->LimitPages = LimitPages;
  if (!file_) return;
  std::unique_ptr<TNTXFile> file = std::move(file_);
  struct TCloseStream {
    TProxyStream& s;
    ~TCloseStream() { s.Close(); }
  } closer{bag_->Stream};
  file->LeaveUpdateMode();
}

void TNTXIndex::LetGoOfBag() {
  Close();
  bag_ = nullptr;
  ntxOrder_ = nullptr;
}

void TNTXIndex::SetActive(bool active) {
  TIndex::SetActive(active);
  if (active) Reposition();
}

// Keeps the cursor on its record when the index has it, else moves it to
// the first record in key order.
void TNTXIndex::Reposition() {
  if (!table_.Active() || !file_ || table_.RecNo() == 0 || table_.Eof()) return;
  uint32_t found = SeekEntry(key_.EvaluateKey(), false, true, table_.RecNo());
  std::string firstKey;
  uint32_t first = 0;
  if (!found && file_->FirstKey(firstKey, first) && table_.RecordAccepted(first)) found = first;
  if (found) table_.GoToRecord(found);
}

std::string TNTXIndex::EvaluateKeyFromValues(std::string_view fieldList,
                                             const std::vector<TValue>& values, bool partial) {
  struct TPartial {
    TDBFExprParser& p;
    ~TPartial() { p.PartialMode = false; }
  } guard{key_};
  key_.PartialMode = partial;
  return key_.EvaluateKeyFromValues(fieldList, values);
}

uint32_t TNTXIndex::SeekEntry(std::string_view key, bool partial, bool softSeek, uint32_t recNo) {
  if (!table_.Active() || !file_) return 0;
  return file_->SeekEntry(key, partial, softSeek, recNo,
                          [this](uint32_t r) { return table_.RecordAccepted(r); });
}

void TNTXIndex::PrefetchSearches(const std::vector<std::string_view>& keys) {
  if (table_.Active() && file_) file_->PrefetchSearches(keys);
}

TDBFNTX::TDBFNTX(std::string componentName)
    : TSmartDBF(std::move(componentName)),
      indexDefs_([] { return std::make_unique<TNTXBag>(); }),
      indexes_(*this, "TNTXIndex",
               [this](TIndexes& c) { return std::make_unique<TNTXIndex>(c, *this); }) {
  indexDefs_.OnDestroying = [this](TDBFIndexBag& bag) {
    for (int i = 0; i < indexes_.Count(); ++i) {
      auto& index = static_cast<TNTXIndex&>(indexes_[i]);  // items of a TDBFNTX are NTX
      if (index.Uses(bag)) index.LetGoOfBag();
    }
  };
}

TDBFNTX::~TDBFNTX() {
  try {
    Close();
  } catch (const Exception&) {
    // Closing while the table goes: an index write error has nobody to tell.
  }
}

void TDBFNTX::BeforeClose() { indexes_.CloseAll(); }

TDBFNTX::TKeySearch TDBFNTX::PrepareKeySearch(const std::vector<TValue>& values, bool partialKey) {
  TIndex* index = indexes_.ActiveIndex();
  if (!index) return {};
  const std::string fields = index->KeyFieldList();
  const int count = index->CountKeyFields(fields);
  if (count == 0) return {};
  // The values form one list: a key of several fields is always searched
  // by the leading part the values give.
  const bool partial = partialKey || count > 1;
  return {index, index->EvaluateKeyFromValues(fields, values, partial), partial};
}

void TDBFNTX::PrefetchKeySearches(const std::vector<const TKeySearch*>& searches) {
  if (searches.empty() || !searches.front()->index) return;
  std::vector<std::string_view> keys;
  keys.reserve(searches.size());
  for (const TKeySearch* search : searches) keys.push_back(search->key);
  searches.front()->index->PrefetchSearches(keys);
}

uint32_t TDBFNTX::FindKey(const TKeySearch& search) {
  return search.index ? search.index->SeekEntry(search.key, search.partial, false, 0) : 0;
}

bool TDBFNTX::SeekKey(const std::vector<TValue>& values, bool partialKey) {
  const uint32_t found = FindKey(values, partialKey);
  if (found == 0) return false;
  GoToRecord(found);
  return true;
}

}  // namespace kvr
