#pragma once
// A field's bytes in its table's current record, as the file stores them:
// where they lie in every record (the offset, the deletion flag being byte
// 0, and the width) and the field's kind (its descriptor's type letter).
// TField::Bytes() makes one. A view follows its table's cursor: Current()
// shows the bytes of the record current at the call (the image override of
// an index build included, as for every field read), valid until the
// cursor moves or the table closes; the view itself is valid while its
// table lives. A default view is of no field: width 0, never a record, and
// an empty Current().
//
// It lets a caller tell records apart by a field's bytes (a cache of
// verdicts by those bytes) without knowing the record layout.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kvr {

class TFieldBytes {
 public:
  TFieldBytes() = default;
  // `record` is the table's current record image (null without one), read
  // at every call.
  TFieldBytes(const uint8_t* const& record, size_t offset, size_t width, char kind)
      : record_(&record), offset_(offset), width_(width), kind_(kind) {}

  size_t Width() const { return width_; }
  char Kind() const { return kind_; }
  bool HasRecord() const { return *record_ != nullptr; }
  // The field's bytes in the current record; only while HasRecord() (a
  // default view's are empty).
  std::string_view Current() const {
    return {reinterpret_cast<const char*>(*record_) + offset_, width_};
  }

 private:
  static constexpr const uint8_t* kNoRecord = nullptr;
  const uint8_t* const* record_ = &kNoRecord;
  size_t offset_ = 0, width_ = 0;
  char kind_ = 0;
};

}  // namespace kvr
