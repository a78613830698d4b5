#pragma once
// The one place every failed field check goes through. The report's error
// counters consume it; an export of every failing record can consume it too.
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

// The identifying fields of the failing record, read only when asked (empty
// when the data file lacks the field).
class TFailedRecord {
 public:
  explicit TFailedRecord(TSmartDBF& data);
  uint32_t RecordNumber() const;
  std::string Policy() const;       // apolice
  std::string Endorsement() const;  // endosso
  std::string Item() const;         // item

 private:
  TSmartDBF& data_;
  TField* policy_;
  TField* endorsement_;
  TField* item_;
};

struct TFieldFailure {
  const TFailedRecord& record;
  std::string_view fieldName;
  TRuleRow& rule;
  TFailureKind kind;
};

class TFailureSink {
 public:
  virtual ~TFailureSink() = default;
  virtual void Failed(const TFieldFailure& failure) = 0;
};

// Adds 1 to the failing rule's erroNulo (missing value) or erroDom (length,
// date, domain).
class TRuleCounterSink : public TFailureSink {
 public:
  void Failed(const TFieldFailure& failure) override;
};

}  // namespace kvr
