#pragma once
// TFieldLayout: how one field's bytes are decoded, worked out once when the
// field is made so that a read does no more than the field's own layout
// needs: where the bytes lie, the variant reader of the field's kind and
// width, and for number fields the way their last bytes are fetched as the
// two words the usual layouts are read from (DBFFieldWindow.h).
//
// Invariant: every read stays inside any image of the record's length: a
// number's window or a text's room reaches before the field's start only
// when the field ends at or past its size, a text's room past the field's
// end only when the record holds it.
#include <cstdint>

#include "platform/Value.h"

namespace kvr {

struct TDBFFieldDef;

namespace window {
struct TWindowNumber;
}

// The ways a number field's last sixteen bytes, its window, are fetched;
// bytes before the field become blanks.
enum class TWindowSource : uint8_t {
  kBackward,      // one load ending at the field's end
  kWordBackward,  // a field of at most eight bytes: one word ending at its end
  kWordForward,   // a field of at most eight bytes near the record's start: one
                  // word from its start, shifted up
  kCopied,        // the field copied after blanks (near both ends of a short record)
  kNone,          // no usual layout of this field is read from the window
};

struct TFieldLayout {
  // The value of the field in a record image (never null here); trimBlanks
  // drops a character field's trailing blanks.
  using TVariantReader = TValue (*)(const TFieldLayout& layout, const uint8_t* image,
                                    bool trimBlanks);

  const TDBFFieldDef* def = nullptr;
  uint32_t offset = 0;  // first byte in the record
  uint32_t width = 0;   // bytes in the record
  TVariantReader variantOf = nullptr;

  // Character fields of at most 32 bytes: the bit of each of their bytes in
  // a mask of the 16 or 32 bytes read at once from their start, or up to
  // their end.
  uint32_t textBytes = 0;

  // Number fields: the window (DBFFieldWindow.h) and its reader for the
  // field's decimals, which refuses every text when source is kNone.
  TWindowSource source = TWindowSource::kNone;
  uint32_t forwardShift = 0;  // kWordForward: 8 x the window's last word's bytes before the field
  // The window's bytes that lie in the field, as its two words (the first
  // eight bytes, then the last eight).
  uint64_t keep[2] = {0, 0};
  bool (*numberOf)(const TFieldLayout& layout, const uint8_t* image,
                   window::TWindowNumber& number) = nullptr;
};

// The layout of a field of a known kind in records of recordLength bytes.
TFieldLayout MakeFieldLayout(const TDBFFieldDef& def, int recordLength);

}  // namespace kvr
