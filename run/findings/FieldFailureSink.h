#pragma once
// The one place every failed field check goes through, while the check
// still stands on the record: a TFieldFailure names the rule row, the field
// and the record, so a consumer may count in the rule or read the record.
// The report's error counters consume it, and the findings recorder
// (FindingRecorder.h) when the run's findings are written out; it is the
// recorder that makes rows (TFinding) for a TFindingSink out of it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kvr {

class TField;
class TSmartDBF;
struct TRuleRow;

enum class TFailureKind {
  MissingValue,  // counted in erroNulo
  Length,        // the others in erroDom
  Date,
  Domain,
};
inline constexpr size_t kFailureKinds = 4;

// Failures counted per kind, indexed by TFailureKind.
using TFailureCounts = std::array<int64_t, kFailureKinds>;

// The identifying fields of the failing record, read only when asked (empty
// when the data file lacks the field): the table's current record, or a
// record image kept apart from the cursor once SetImage names one. The
// texts are those AsString gives, as views valid until the record moves or
// the same text is asked again.
class TFailedRecord {
 public:
  explicit TFailedRecord(TSmartDBF& data);
  // The record is from now on record recNo, whose bytes are `image`.
  void SetImage(const uint8_t* image, uint32_t recNo);
  uint32_t RecordNumber() const;
  std::string_view Policy() const;       // apolice
  std::string_view Endorsement() const;  // endosso
  std::string_view Item() const;         // item

 private:
  struct TNamedField {
    TField* field;
    mutable std::string text;  // a non-character field's text
    // In the kept image, or the current record when that is null.
    std::string_view Text(const uint8_t* kept) const;
  };

  TSmartDBF& data_;
  TNamedField policy_, endorsement_, item_;
  const uint8_t* image_ = nullptr;  // null: the current record
  uint32_t recNo_ = 0;
};

struct TFieldFailure {
  const TFailedRecord& record;
  std::string_view fieldName;
  TRuleRow& rule;
  TFailureKind kind;
  const TField& field;  // the checked field, on the failing record
  // For a domain check with a dependent field: that field and its name as
  // the rule gives it (depende, trimmed); else null and empty.
  const TField* dependsField = nullptr;
  std::string_view dependsName;
};

class TFieldFailureSink {
 public:
  virtual ~TFieldFailureSink() = default;
  virtual void Failed(const TFieldFailure& failure) = 0;
};

// Adds 1 to the failing rule's erroNulo (missing value) or erroDom (length,
// date, domain), and keeps the number of failures of each kind since the
// last Reset.
class TRuleCounterSink : public TFieldFailureSink {
 public:
  void Failed(const TFieldFailure& failure) override;
  int64_t Total() const;
  const TFailureCounts& ByKind() const { return byKind_; }
  void Reset() { byKind_ = {}; }

 private:
  TFailureCounts byKind_{};
};

}  // namespace kvr
