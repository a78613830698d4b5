#pragma once
// TSmartDBF: a read-only xBase (DBF) table with a buffered forward cursor and
// field objects (TField, DBFField.h) that decode values from the current
// record's bytes.
//
// On-disk layout (little-endian):
//   header: byte 0 version, 4..7 record count (only reported), 8..9 header length,
//   10..11 record length (deletion flag included), 28 table flags;
//   descriptors of 32 bytes from offset 32 (48 bytes from 68 for dBASE VII)
//   up to the first one whose first byte is 0x0D;
//   records from the header length, numbered from 1; byte 0 of a record is
//   the deletion flag ('*' = deleted).
// The record count is (file size - header length) div record length.
//
// Contract of the cursor (what callers see): after Open the first visible
// record is current, or Eof() is true when there is none. Next() from the last
// visible record sets Eof() and leaves that record current; Next() at Eof()
// does nothing. First() starts again from record 1. Reads are made in blocks
// of whole records only, of BufferSize bytes or the read-ahead size
// (kReadAheadBytes) when that is larger; a record longer than BufferSize is
// refused all the same.
//
// Errors raise kvr::Exception with the engine's texts, e.g.
//   TSmartDBF.InternalOpen: Open error "<path>"
//   TSmartDBF.InternalOpen: File "<path>" is not DBF file
//   TSmartDBF.InternalOpen: BufferSize too small!
// A failed Open leaves the table closed and no file open.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Value.h"
#include "table/dbf/DBFField.h"
#include "table/dbf/DBFRecordBuffer.h"
#include "table/dbf/ProxyStream.h"

namespace kvr {

enum class xBaseVersion { xUnknown, xClipper, xBaseIII, xBaseIV, xBaseV, xBaseVII, xFoxPro,
                          xVisualFoxPro };

struct TTableFlag {
  bool HasGotIndex = false, HasGotMemo = false, ItIsDatabase = false;
};

class TSmartDBF {
 public:
  // componentName prefixes field errors ("tbDados: Field 'X' not found").
  explicit TSmartDBF(std::string componentName);
  virtual ~TSmartDBF();
  TSmartDBF(const TSmartDBF&) = delete;
  TSmartDBF& operator=(const TSmartDBF&) = delete;

  // Settings (read at Open).
  std::string DBFFileName;
  TAccessMode AccessMode;   // the system uses OpenRead + ShareExclusive
  bool SetDeleted = false;  // hide deleted records from the cursor
  int BufferSize = 4096;
  bool OEM = false;
  bool TrimCType = false;

  const std::string& Name() const { return name_; }

  // Does nothing when already open. Besides the texts above it raises
  //   TSmartDBF.InternalOpen: File "<path>" has record length 0
  //   TSmartDBF.InternalOpen: File "<path>": field "<name>" does not fit in
  //     the record length <n>
  //   TSmartDBF.InternalOpen: File "<path>" holds more than 4294967295 records
  //   TSmartDBF.InternalOpen: OEM conversion is not supported
  // and the descriptor errors of DBFHeader.h; a file that ends inside its
  // header or its descriptors, or whose header length (the start of the
  // records) does not lie past the 0x0D terminator, is "not DBF file".
  void Open();
  void Close();  // does nothing when closed
  bool Active() const;

  bool Eof() const { return eof_; }  // true on a closed table
  bool Bof() const;
  // On a closed table both raise "<Name()>: Cannot perform this operation on
  // a closed dataset".
  void First();
  void Next();  // inline below

  uint32_t RecNo() const;        // current record's number, 0 when none
  uint32_t RecordCount() const;  // from the file size, deleted included; 0 closed
  // The record count the header states (bytes 4..7), which a cut or padded
  // file contradicts; the table never reads by it. 0 closed.
  uint32_t StatedRecordCount() const;

  xBaseVersion DbfVersion() const;
  uint8_t VersionByte() const;  // header byte 0 of the open file
  // The date of last update in the open file's header, as stored: the year
  // (1900 + the stored byte), month and day, not checked.
  struct TUpdateDate {
    int year, month, day;
  };
  TUpdateDate LastUpdate() const;
  int64_t FileSize();  // of the open file, in bytes
  TTableFlag FoxTableFlag() const;
  const std::vector<TDBFFieldDef>& DBFFieldDefs() const;

  int FieldCount() const;
  TField& Fields(int index);  // "List index out of bounds (%d)"
  // Case-insensitive; "<Name()>: Field '<name>' not found".
  TField& FieldByName(std::string_view name);
  TField* FindField(std::string_view name);
  // The variant of a named field.
  TValue FieldValues(std::string_view name);
  // The variants of the fields named in a list separated by ';', in order.
  std::vector<TValue> FieldValuesList(std::string_view names);

  // --- Access for the index engine -------------------------------------
  int HeaderLength() const;
  int RecordLength() const;
  TProxyStream& Stream();
  // The record image field reads use: the override when one is set (the
  // build buffer of an index build), else the current record, else null.
  const uint8_t* CurrentRecordImage() const { return fieldImage_; }
  // Copies the record CurrentRecordImage shows (RecordLength bytes) to
  // `image`, to be read later through the fields' readers of an image;
  // only with a current record.
  void CopyCurrentRecord(uint8_t* image) const;
  void SetRecordImageOverride(const uint8_t* image) {  // nullptr clears
    imageOverride_ = image;
    fieldImage_ = image ? image : image_;
  }
  // Reads record recNo (1-based) into image (RecordLength bytes); false when
  // it does not exist. Does not move the cursor.
  bool ReadRecord(uint32_t recNo, uint8_t* image);
  // Makes record recNo current (the cursor continues from it). A record that
  // does not exist or is not accepted raises "<Name()>: Record not found".
  void GoToRecord(uint32_t recNo);
  // Whether record recNo is acceptable to the cursor (live, or SetDeleted off).
  bool RecordAccepted(uint32_t recNo);
  // RecordAccepted's answer when it needs no read (the record's deletion
  // flag was noted), else nullopt. Reads nothing but the noted flags, so
  // other threads may ask while nothing notes flags or changes SetDeleted.
  std::optional<bool> NotedAcceptance(uint32_t recNo) const;
  // Notes the deletion flag of record recNo as a read of the whole file (an
  // index build) meets it, from record 1 on, so that RecordAccepted need not
  // read the record again: one bit per record, kept until the table closes.
  // Ignored unless the open denies other writers (the flag cannot change).
  void NoteDeletionFlag(uint32_t recNo, const uint8_t* record);

 protected:
  // Hooks for subclasses (index support): AfterOpen runs when the table is
  // open with its first record current (an error from it fails the open);
  // BeforeClose runs on every close of a table that reached AfterOpen. The
  // base destructor cannot call a subclass's hook: a subclass that needs
  // BeforeClose at destruction calls Close() in its own destructor.
  virtual void AfterOpen() {}
  virtual void BeforeClose() {}

 private:
  struct State;
  void OpenFile();
  void ReadFieldDefs();
  void MakeFields();
  bool FetchVisible();
  bool ReadWorkRecord(uint32_t recNo);
  void KeepCurrent();
  void NextSlow();
  bool Accepted(const uint8_t* record) const { return !SetDeleted || record[0] != '*'; }
  void RequireActive() const;
  uint64_t RecordCountOf(int64_t fileSize) const;
  friend class TField;  // its byte views follow fieldImage_
  std::string name_;
  std::unique_ptr<State> s_;
  // The current record's bytes: a slot of the read-ahead buffer, or the
  // table's own copy of it once a refill is due; null without a record.
  // What follows changes with every record, on the cursor's thread, while
  // other threads read the settings above through the fields (TrimCType
  // with every text): it starts a cache line of its own, or each step of
  // the cursor would take the settings' line from the readers' caches.
  alignas(64) const uint8_t* image_ = nullptr;
  const uint8_t* imageOverride_ = nullptr;
  const uint8_t* fieldImage_ = nullptr;  // the override when set, else image_
  // The cursor: the read-ahead buffer while the table is open (else null),
  // the current record's number and the ends; eof_ is true whenever the
  // table is closed.
  TDBFRecordBuffer* cursor_ = nullptr;
  uint32_t currentRecNo_ = 0;
  bool bof_ = true;
  bool eof_ = true;
  void SetImage(const uint8_t* image) {
    image_ = image;
    fieldImage_ = imageOverride_ ? imageOverride_ : image;
  }
};

inline TValue TField::AsVariantOf(const uint8_t* image, bool trimCType) const {
  return image ? layout_.variantOf(layout_, image, trimCType) : TValue::Null();
}

inline TValue TField::AsVariantOf(const uint8_t* image) const {
  return AsVariantOf(image, table_->TrimCType);
}

// The usual step, inline: the next record is in the read-ahead block and
// the cursor shows it; every other step (a refill, a hidden record, the
// end, a closed table) is the full one.
inline void TSmartDBF::Next() {
  if (cursor_ && !eof_ && !cursor_->RefillDue()) {
    cursor_->Next();
    const uint8_t* record = cursor_->Current();
    if (Accepted(record)) {
      SetImage(record);
      currentRecNo_ = cursor_->CurrentRecNo();
      bof_ = false;
      return;
    }
  }
  NextSlow();
}

inline TValue TField::AsVariant() const { return AsVariantOf(table_->CurrentRecordImage()); }

inline TFieldBytes TField::Bytes() const {
  return TFieldBytes(table_->fieldImage_, static_cast<size_t>(Def().Offset), static_cast<size_t>(Def().len),
                     Def().field_type);
}

}  // namespace kvr
