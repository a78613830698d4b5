#include "table/dbf/DBFHeader.h"

#include <string_view>

#include "platform/AsciiCase.h"
#include "platform/ByteOrder.h"
#include "platform/Exception.h"
#include "platform/Trim.h"

namespace kvr {

namespace {

constexpr TDescriptorForm kShortForm{32, 32, 11, 11, 16, 17, 18};
constexpr TDescriptorForm kLongForm{48, 68, 32, 32, 33, 34, 37};

// The name bytes up to the first NUL, without the characters of code 32 or
// less at both ends, a-z upper-cased; no code-page conversion.
std::string FieldNameOf(const uint8_t* bytes, int width) {
  std::string_view raw(reinterpret_cast<const char*>(bytes), static_cast<size_t>(width));
  return AsciiUpperText(Trim(raw.substr(0, raw.find('\0'))));
}

// Kept on purpose: the texts ("greater then ...") stand as the engine has
// always written them, misspelling included.
[[noreturn]] void VersionError(const char* requirement) {
  throw Exception(std::string("TSmartDBF.HiddenInitFieldDefs: DBF Version must be ") + requirement);
}

// Memo, blob and picture fields hold a 10-byte block number. The dBASE VII
// and Visual FoxPro variants of these letters have other widths; their
// descriptor's length keeps the following fields in place.
int LargeObjectWidth(xBaseVersion version, int descriptorLength) {
  const bool laterForm = version == xBaseVersion::xBaseVII || version == xBaseVersion::xVisualFoxPro;
  return laterForm ? descriptorLength : 10;
}

// Sets DataType, len, dec and Size from the type letter.
void SetKind(TDBFFieldDef& def, uint8_t length, uint8_t decimals, xBaseVersion version) {
  def.len = length;
  switch (def.field_type) {
    case 'C':
      def.DataType = ftString;
      def.len = length | decimals << 8;
      def.Size = def.len;
      return;
    case 'N':
    case 'F':
      def.dec = decimals;
      def.DataType = decimals != 0 ? ftFloat : length >= 10 ? ftLargeint : ftInteger;
      return;
    case 'D':
      def.DataType = ftDate;
      def.len = 8;
      return;
    case 'L':
      def.DataType = ftBoolean;
      def.len = 1;
      return;
    case 'M':
      def.DataType = ftMemo;
      def.len = LargeObjectWidth(version, length);
      return;
    case 'B':
    case 'G':
      if (version < xBaseVersion::xBaseIV)
        VersionError("greater then xBaseIII for field type \"B\" and \"G\"!");
      def.DataType = def.field_type == 'B' ? ftBlob : ftGraphic;
      def.len = LargeObjectWidth(version, length);
      return;
    case 'P':
      if (version < xBaseVersion::xFoxPro)
        VersionError("xFoxPro or greater for field type \"P\"!");
      def.DataType = ftGraphic;
      def.len = LargeObjectWidth(version, length);
      return;
    case 'T':
    case 'Y':
      if (version < xBaseVersion::xVisualFoxPro)
        VersionError(def.field_type == 'T' ? "xVisualFoxPro or greater for field type \"T\"!"
                                           : "xVisualFoxPro or greater for field type \"Y\"!");
      return;  // a later kind this engine does not decode: ftUnknown
    case '+':
    case 'I':
    case 'O':
    case '@':
      if (version != xBaseVersion::xBaseVII && version != xBaseVersion::xVisualFoxPro)
        VersionError("greater then xBaseV for field type \"+\", \"I\", \"O\" and \"@\"!");
      return;
    default:
      return;  // unknown letter: ftUnknown, its own length
  }
}

}  // namespace

TDBFHeader TDBFHeader::Decode(const uint8_t* bytes) {
  TDBFHeader header;
  header.version = bytes[0];
  header.updateYear = bytes[1];
  header.updateMonth = bytes[2];
  header.updateDay = bytes[3];
  header.statedRecords = ReadLE32(bytes + 4);
  header.headerLength = ReadLE16(bytes + 8);
  header.recordLength = ReadLE16(bytes + 10);
  header.tableFlags = bytes[28];
  return header;
}

bool DecodeVersion(uint8_t versionByte, xBaseVersion& version) {
  switch (versionByte) {
    case 0x03: case 0x83: version = xBaseVersion::xBaseIII; return true;
    case 0x07: version = xBaseVersion::xClipper; return true;
    case 0x7B: case 0x8B: case 0x8E: version = xBaseVersion::xBaseIV; return true;
    case 0x04: case 0x8C: version = xBaseVersion::xBaseVII; return true;
    case 0xF5: version = xBaseVersion::xFoxPro; return true;
    case 0x30: case 0x31: version = xBaseVersion::xVisualFoxPro; return true;
    default: return false;
  }
}

TTableFlag DecodeTableFlags(uint8_t flags) {
  return TTableFlag{(flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0};
}

const TDescriptorForm& DescriptorFormOf(xBaseVersion version) {
  return version == xBaseVersion::xBaseVII ? kLongForm : kShortForm;
}

TDBFFieldDef DecodeDescriptor(const uint8_t* descriptor, const TDescriptorForm& form,
                              xBaseVersion version, int offset, int offsetHD) {
  TDBFFieldDef def;
  def.Name = FieldNameOf(descriptor, form.nameWidth);
  def.field_type = static_cast<char>(descriptor[form.letter]);
  def.Offset = offset;
  def.OffsetHD = offsetHD;
  const uint8_t flags = descriptor[form.flags];
  def.FieldFlag = TFieldFlag{(flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0, (flags & 8) != 0};
  SetKind(def, descriptor[form.length], descriptor[form.decimals], version);
  return def;
}

}  // namespace kvr
