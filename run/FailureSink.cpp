/*
 * Looks up a record's identifying fields once, converts them to text only when asked, and tallies
 * each failure on its rule.
 */
#include "run/FailureSink.h"

#include "run/RuleCatalogue.h"
#include "table/dbf/DBFDataSet.h"

namespace kvr {

// A non-string value is converted into the shared `text`, so its view lasts only until the next
// call on this field.
std::string_view TFailedRecord::TNamedField::Text() const {
  if (!field) return {};
  if (field->DataType() == ftString) return field->TextView();
  text = field->AsString();
  return text;
}

TFailedRecord::TFailedRecord(TSmartDBF& data)
    : data_(data),
      policy_{data.FindField("apolice"), {}},
      endorsement_{data.FindField("endosso"), {}},
      item_{data.FindField("item"), {}} {}

uint32_t TFailedRecord::RecordNumber() const { return data_.RecNo(); }
std::string_view TFailedRecord::Policy() const { return policy_.Text(); }
std::string_view TFailedRecord::Endorsement() const { return endorsement_.Text(); }
std::string_view TFailedRecord::Item() const { return item_.Text(); }

// One value failing both Length and Date adds 2 to erroDom and to total_.
void TRuleCounterSink::Failed(const TFieldFailure& failure) {
  ++total_;
  if (failure.kind == TFailureKind::MissingValue)
    ++failure.rule.erroNulo;
  else
    ++failure.rule.erroDom;
}

}  // namespace kvr
