#pragma once
// TField: one field of an open table (TSmartDBF, DBFDataSet.h) and the
// descriptor it is made from. The readers decode the field's bytes in a
// record image by its layout (DBFFieldLayout.h); their code is in
// DBFField.cpp. The two inline readers that need the table's current record
// and its settings stand after TSmartDBF in DBFDataSet.h.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Value.h"
#include "table/dbf/DBFFieldBytes.h"
#include "table/dbf/DBFFieldLayout.h"

namespace kvr {

// TFieldType ordinals (ftString = 1 ... ftLargeint = 25).
enum TFieldType : int {
  ftUnknown = 0, ftString = 1, ftSmallint = 2, ftInteger = 3, ftWord = 4, ftBoolean = 5,
  ftFloat = 6, ftCurrency = 7, ftBCD = 8, ftDate = 9, ftTime = 10, ftDateTime = 11,
  ftBytes = 12, ftVarBytes = 13, ftAutoInc = 14, ftBlob = 15, ftMemo = 16, ftGraphic = 17,
  ftFmtMemo = 18, ftParadoxOle = 19, ftDBaseOle = 20, ftTypedBinary = 21, ftCursor = 22,
  ftFixedChar = 23, ftWideString = 24, ftLargeint = 25
};

struct TFieldFlag {
  bool System = false, CanStoreNull = false, BinaryColumn = false, AutoIncrement = false;
};

// One descriptor as the engine keeps it.
struct TDBFFieldDef {
  std::string Name;       // trimmed, a-z upper-cased
  char field_type = 0;    // type letter
  int len = 0;            // bytes in the record
  int dec = 0;            // decimals (N and F only)
  int Offset = 0;         // first byte in the record (deletion flag = byte 0)
  int OffsetHD = 0;       // descriptor offset in the header
  TFieldFlag FieldFlag;
  TFieldType DataType = ftUnknown;
  int Size = 0;           // framework size: width for C, 0 for all else
};

class TSmartDBF;

// A field object: lives from Open to Close of its table. The readers decode
// the field's bytes of a record image afresh at every call:
//   null test  character fields never; other kinds when all bytes are blanks
//   as text    the value as text, "" when there is none
//   as variant the generic value, null when there is none (a large-integer
//              field that is not blank but does not parse gives 0)
//   as float   numbers and dates as they are, 0 when there is none; texts
//              read with the user's decimal separator
//   as integer integers (large ones cut to their low 32 bits), floats rounded
//              half to even and range-checked, 0 when there is none; texts
//              by the 32-bit integer rules
// With no record (closed table, no visible record) every field has no value.
// Reading a logical or large-object field as float or integer, or a date as
// integer, raises "<table>: Cannot access field '<name>' as type <type>".
class TField {
 public:
  TField(TSmartDBF& table, const TDBFFieldDef& def, int index);
  const std::string& FieldName() const { return Def().Name; }
  const std::string& FullName() const { return Def().Name; }
  TFieldType DataType() const { return Def().DataType; }
  int Size() const { return Def().Size; }
  int Index() const { return index_; }
  const TDBFFieldDef& Def() const { return *layout_.def; }

  // The five readers of the current record. (The variant reader, the one
  // a walk over every field calls per field, is inline below.)
  std::string AsString() const;
  TValue AsVariant() const;
  double AsFloat() const;
  int32_t AsInteger() const;
  bool IsNull() const;
  // A character field's text as AsString gives it, without a copy: a view
  // of the current record's bytes, valid until the cursor moves or the
  // table closes. "" with no record and for every other kind.
  std::string_view TextView() const;
  // The field's stored bytes in the current record (DBFFieldBytes.h); inline
  // below TSmartDBF.
  TFieldBytes Bytes() const;

  // The same readers on a given record image (record length bytes, the
  // deletion flag at byte 0), or on no record when image is null.
  std::string AsStringOf(const uint8_t* image) const;
  TValue AsVariantOf(const uint8_t* image) const;
  // AsVariantOf with the table's TrimCType setting replaced by trimCType.
  TValue AsVariantOf(const uint8_t* image, bool trimCType) const;
  double AsFloatOf(const uint8_t* image) const;
  int32_t AsIntegerOf(const uint8_t* image) const;
  bool IsNullOf(const uint8_t* image) const;
  // A character field's text in a record image without a copy (what
  // AsStringOf gives); valid while the image is. Only for ftString fields,
  // and only with an image.
  std::string_view CharText(const uint8_t* image) const;

 private:
  [[noreturn]] void AccessError(const char* typeName) const;

  TSmartDBF* table_;
  TFieldLayout layout_;  // worked out when the field is made
  int index_;
};

}  // namespace kvr
