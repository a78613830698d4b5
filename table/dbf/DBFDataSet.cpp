#include "table/dbf/DBFDataSet.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

#include "platform/Cp1252.h"
#include "platform/Exception.h"
#include "table/dbf/DBFHeader.h"
#include "table/dbf/DBFMemMgr.h"
#include "table/dbf/DBFRecordBuffer.h"

namespace kvr {

namespace {

constexpr uint64_t kMaxRecords = std::numeric_limits<uint32_t>::max();

// The start of the open's texts about a file: TSmartDBF.InternalOpen: File "<path>".
std::string FileText(const std::string& path) {
  return "TSmartDBF.InternalOpen: File \"" + TextOfOsPath(path) + "\"";
}

// osError: why a read of the header failed, 0 when the bytes were read
// (or came back short).
[[noreturn]] void NotDbfFile(const std::string& path, int osError = 0) {
  TErrorContext context = TErrorContext::OfIoError(osError);
  context.cause = TErrorCause::NotDbf;
  throw Exception(FileText(path) + " is not DBF file", std::move(context));
}

// The system's reason of a read that returned got bytes (-1: failed).
int ReadErrorOf(int64_t got) { return got < 0 ? errno : 0; }

// Field names are looked up ignoring Windows-1252 case (the names
// themselves keep their bytes).
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && Cp1252Upper(a[i]) != Cp1252Upper(b[i])) return false;
  return true;
}

}  // namespace

struct TSmartDBF::State {
  // Kept across opens: the design-time values until the first open.
  xBaseVersion version = xBaseVersion::xBaseIII;
  TTableFlag tableFlag;

  // Open state.
  bool active = false;
  bool hooked = false;  // AfterOpen was reached: BeforeClose is due
  TProxyStream stream;
  TDBFHeader header;
  int capacity = 0;  // K: whole records per read (ReadAheadRecords)
  std::vector<TDBFFieldDef> defs;
  std::vector<TField> fields;
  std::optional<TDBFRecordBuffer> buffer;
  uint8_t* current = nullptr;  // the current record, kept over a refill
  uint8_t* work = nullptr;     // one record for look-ups by number
  // The record work holds, 0 when unknown. Kept only when the open denies
  // other writers, so the bytes cannot change behind the table's back.
  uint32_t workRecNo = 0;
  bool writersDenied = false;
  // The deletion flags of records 1 .. size() as an index build read them,
  // one bit each; kept only while other writers are denied.
  std::vector<bool> deleted;
};

TSmartDBF::TSmartDBF(std::string componentName)
    : name_(std::move(componentName)), s_(std::make_unique<State>()) {}

TSmartDBF::~TSmartDBF() {
  // A subclass's BeforeClose has already run in its own destructor; closing
  // here only gives back what the engine holds.
  s_->hooked = false;
  Close();
}

bool TSmartDBF::Active() const { return s_->active; }
bool TSmartDBF::Bof() const { return !s_->active || bof_; }
xBaseVersion TSmartDBF::DbfVersion() const { return s_->version; }
uint8_t TSmartDBF::VersionByte() const { return s_->header.version; }
uint32_t TSmartDBF::StatedRecordCount() const { return s_->active ? s_->header.statedRecords : 0; }
TSmartDBF::TUpdateDate TSmartDBF::LastUpdate() const {
  const TDBFHeader& h = s_->header;
  return {1900 + h.updateYear, h.updateMonth, h.updateDay};
}
int64_t TSmartDBF::FileSize() { return s_->stream.Size(); }
TTableFlag TSmartDBF::FoxTableFlag() const { return s_->tableFlag; }
const std::vector<TDBFFieldDef>& TSmartDBF::DBFFieldDefs() const { return s_->defs; }
int TSmartDBF::FieldCount() const { return static_cast<int>(s_->fields.size()); }
int TSmartDBF::HeaderLength() const { return s_->header.headerLength; }
int TSmartDBF::RecordLength() const { return s_->header.recordLength; }
TProxyStream& TSmartDBF::Stream() { return s_->stream; }
uint32_t TSmartDBF::RecNo() const { return image_ ? currentRecNo_ : 0; }

void TSmartDBF::CopyCurrentRecord(uint8_t* image) const {
  std::memcpy(image, fieldImage_, static_cast<size_t>(RecordLength()));
}

void TSmartDBF::Open() {
  if (s_->active) return;
  try {
    OpenFile();
    ReadFieldDefs();
    MakeFields();
    s_->active = true;
    cursor_ = &*s_->buffer;
    First();
    s_->hooked = true;
    AfterOpen();
  } catch (Exception& e) {
    e.Context().SetFile(DBFFileName);
    Close();
    throw;
  } catch (...) {
    Close();
    throw;
  }
}

// Opens the file, reads and checks the header and takes the buffers.
void TSmartDBF::OpenFile() {
  State& s = *s_;
  if (OEM) throw Exception("TSmartDBF.InternalOpen: OEM conversion is not supported");
  s.stream.FileName = DBFFileName;
  s.stream.AccessMode = AccessMode.AccessMode();
  s.writersDenied = AccessMode.ShareExclusive || AccessMode.ShareDenyWrite;
  s.stream.StorageType = TProxyStreamType::pstFile;
  if (!s.stream.Open()) {
    TErrorContext context;
    context.os = s.stream.LastFailure();
    throw Exception("TSmartDBF.InternalOpen: Open error \"" + TextOfOsPath(DBFFileName) + "\"", std::move(context));
  }

  uint8_t bytes[kDbfHeaderSize + kDbfVIIHeaderExtra];
  const int64_t got = s.stream.Seek(0, TSeekOrigin::soBeginning) == 0 ? s.stream.Read(bytes, kDbfHeaderSize) : 0;
  if (got != kDbfHeaderSize) NotDbfFile(DBFFileName, ReadErrorOf(got));
  s.header = TDBFHeader::Decode(bytes);
  s.tableFlag = DecodeTableFlags(s.header.tableFlags);
  if (!DecodeVersion(s.header.version, s.version)) NotDbfFile(DBFFileName);
  if (s.version == xBaseVersion::xBaseVII) {
    const int64_t extra = s.stream.Read(bytes + kDbfHeaderSize, kDbfVIIHeaderExtra);
    if (extra != kDbfVIIHeaderExtra) NotDbfFile(DBFFileName, ReadErrorOf(extra));
  }

  const int recordLength = s.header.recordLength;
  if (recordLength == 0) throw Exception(FileText(DBFFileName) + " has record length 0");
  s.capacity = BufferSize > 0 ? BufferSize / recordLength : 0;
  if (s.capacity == 0) throw Exception("TSmartDBF.InternalOpen: BufferSize too small!");
  if (RecordCountOf(s.stream.Size()) > kMaxRecords)
    throw Exception(FileText(DBFFileName) + " holds more than 4294967295 records");

  s.capacity = ReadAheadRecords(BufferSize, recordLength);
  TDBFMemMgr& memory = TDBFMemMgr::Instance();
  uint8_t* block = memory.Alloc(this, static_cast<size_t>(s.capacity) * recordLength + 10);
  s.buffer.emplace(s.stream, block, s.header.headerLength, recordLength, s.capacity);
  s.current = memory.Alloc(this, recordLength);
  s.work = memory.Alloc(this, recordLength);
}

// Reads the descriptors up to the 0x0D terminator into the field
// definitions; each field's place in the record follows from the widths of
// the fields before it. A file that ends first is not a DBF file, nor is one
// whose descriptors reach its header length: their bytes would be read again
// as records. (The header length is 16 bits, so this also bounds the read.)
void TSmartDBF::ReadFieldDefs() {
  State& s = *s_;
  const TDescriptorForm& form = DescriptorFormOf(s.version);
  uint8_t descriptor[48];
  int64_t at = form.firstOffset;
  int offset = 1;  // byte 0 is the deletion flag
  if (s.stream.Seek(at, TSeekOrigin::soBeginning) != at) NotDbfFile(DBFFileName);
  for (;; at += form.size) {
    if (at >= s.header.headerLength) NotDbfFile(DBFFileName);
    const int64_t got = s.stream.Read(descriptor, form.size);
    if (got <= 0) NotDbfFile(DBFFileName, ReadErrorOf(got));
    if (descriptor[0] == kDescriptorTerminator) return;
    if (got < form.size) NotDbfFile(DBFFileName);
    TDBFFieldDef def = DecodeDescriptor(descriptor, form, s.version, offset, static_cast<int>(at));
    if (offset + def.len > s.header.recordLength)
      throw Exception(FileText(DBFFileName) + ": field \"" + def.Name +
                      "\" does not fit in the record length " +
                      std::to_string(s.header.recordLength));
    offset += def.len;
    s.defs.push_back(std::move(def));
  }
}

// One field object per definition of a known kind, numbered from 0. Names
// must be present and unique.
void TSmartDBF::MakeFields() {
  State& s = *s_;
  s.fields.reserve(s.defs.size());  // the objects must not move once made
  for (const TDBFFieldDef& def : s.defs) {
    if (def.DataType == ftUnknown) continue;
    if (def.Name.empty()) throw Exception(name_ + ": Field name missing");
    for (const TField& made : s.fields)
      if (made.FieldName() == def.Name)
        throw Exception("A component named " + def.Name + " already exists");
    s.fields.emplace_back(*this, def, static_cast<int>(s.fields.size()));
  }
}

void TSmartDBF::Close() {
  State& s = *s_;
  if (s.hooked) {
    s.hooked = false;
    BeforeClose();
  }
  s.active = false;
  cursor_ = nullptr;
  s.fields.clear();
  s.defs.clear();
  s.buffer.reset();
  TDBFMemMgr::Instance().FreeAll(this);
  s.current = s.work = nullptr;
  s.workRecNo = 0;
  s.deleted = {};
  s.stream.Close();
  image_ = imageOverride_ = fieldImage_ = nullptr;
  bof_ = eof_ = true;
}

void TSmartDBF::RequireActive() const {
  if (!s_->active) throw Exception(name_ + ": Cannot perform this operation on a closed dataset");
}

// The current record moves to the table's own copy before the buffer it
// lies in is filled again.
void TSmartDBF::KeepCurrent() {
  if (!image_ || image_ == s_->current) return;
  std::memcpy(s_->current, image_, s_->header.recordLength);
  SetImage(s_->current);
}

// Raw steps forward until a record the cursor shows, which becomes current.
// False at the end: the current record stays as it was.
bool TSmartDBF::FetchVisible() {
  TDBFRecordBuffer& buffer = *s_->buffer;
  for (;;) {
    if (buffer.RefillDue()) KeepCurrent();
    if (!buffer.Next()) return false;
    if (Accepted(buffer.Current())) break;
  }
  SetImage(buffer.Current());
  currentRecNo_ = buffer.CurrentRecNo();
  return true;
}

void TSmartDBF::First() {
  RequireActive();
  State& s = *s_;
  SetImage(nullptr);
  s.buffer->First();
  bof_ = true;
  eof_ = !FetchVisible();
}

void TSmartDBF::NextSlow() {
  RequireActive();
  if (eof_) return;
  bof_ = false;
  if (!FetchVisible()) eof_ = true;
}

uint64_t TSmartDBF::RecordCountOf(int64_t fileSize) const {
  const int64_t data = fileSize - s_->header.headerLength;
  return data > 0 ? static_cast<uint64_t>(data) / s_->header.recordLength : 0;
}

uint32_t TSmartDBF::RecordCount() const {
  if (!s_->active) return 0;
  const uint64_t count = RecordCountOf(s_->stream.Size());
  return static_cast<uint32_t>(std::min(count, kMaxRecords));
}

bool TSmartDBF::ReadRecord(uint32_t recNo, uint8_t* image) {
  RequireActive();
  const int length = s_->header.recordLength;
  if (recNo == 0) return false;
  const int64_t at = s_->header.headerLength + static_cast<int64_t>(recNo - 1) * length;
  TProxyStream& stream = s_->stream;
  if (stream.Seek(at, TSeekOrigin::soBeginning) != at) return false;
  const int64_t got = stream.Read(image, length);
  if (got < 0)
    throw Exception("TSmartDBF.GetRecord: Read error \"" + TextOfOsPath(DBFFileName) + "\"",
                    TErrorContext::OfIoError(errno));
  return got == length;
}

// A look-up by number usually asks for the record the acceptance test of
// an index search has just read: that one is not read again.
bool TSmartDBF::ReadWorkRecord(uint32_t recNo) {
  State& s = *s_;
  if (recNo == 0 || recNo != s.workRecNo) {
    s.workRecNo = 0;
    if (!ReadRecord(recNo, s.work)) return false;
    if (s.writersDenied) s.workRecNo = recNo;
  }
  return true;
}

bool TSmartDBF::RecordAccepted(uint32_t recNo) {
  if (const std::optional<bool> noted = NotedAcceptance(recNo)) return *noted;
  return ReadWorkRecord(recNo) && Accepted(s_->work);
}

std::optional<bool> TSmartDBF::NotedAcceptance(uint32_t recNo) const {
  const State& s = *s_;
  if (recNo != 0 && recNo <= s.deleted.size()) return !SetDeleted || !s.deleted[recNo - 1];
  return std::nullopt;
}

void TSmartDBF::NoteDeletionFlag(uint32_t recNo, const uint8_t* record) {
  State& s = *s_;
  if (!s.writersDenied || recNo == 0 || recNo > s.deleted.size() + 1) return;
  if (recNo == s.deleted.size() + 1)
    s.deleted.push_back(record[0] == '*');
  else
    s.deleted[recNo - 1] = record[0] == '*';
}

void TSmartDBF::GoToRecord(uint32_t recNo) {
  State& s = *s_;
  if (!ReadWorkRecord(recNo) || !Accepted(s.work)) throw Exception(name_ + ": Record not found");
  KeepCurrent();
  s.buffer->Hold(recNo, s.work);
  SetImage(s.buffer->Current());
  currentRecNo_ = recNo;
  bof_ = eof_ = false;
}

TField* TSmartDBF::FindField(std::string_view name) {
  for (TField& field : s_->fields)
    if (SameName(field.FieldName(), name)) return &field;
  return nullptr;
}

TField& TSmartDBF::Fields(int index) {
  if (index < 0 || index >= FieldCount())
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  return s_->fields[static_cast<size_t>(index)];
}

TField& TSmartDBF::FieldByName(std::string_view name) {
  TField* field = FindField(name);
  if (!field) throw Exception(name_ + ": Field '" + std::string(name) + "' not found");
  return *field;
}

TValue TSmartDBF::FieldValues(std::string_view name) { return FieldByName(name).AsVariant(); }

std::vector<TValue> TSmartDBF::FieldValuesList(std::string_view names) {
  std::vector<TValue> values;
  for (size_t start = 0;;) {
    const size_t end = names.find(';', start);
    values.push_back(FieldValues(names.substr(start, end - start)));
    if (end == std::string_view::npos) return values;
    start = end + 1;
  }
}

}  // namespace kvr
