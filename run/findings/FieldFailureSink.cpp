/*
 * Reads the identifying fields of a failing record on demand, from the table's cursor or a kept
 * image, and counts failures both per kind and in the rule that failed.
 */
#include "run/findings/FieldFailureSink.h"

#include "run/RuleCatalogue.h"
#include "table/dbf/DBFDataSet.h"

namespace kvr {

// A character field's text is returned as a view without a copy; any other is converted into
// `text`, which the next call overwrites.
std::string_view TFailedRecord::TNamedField::Text(const uint8_t* kept) const {
  if (!field) return {};
  if (field->DataType() == ftString) return kept ? field->CharText(kept) : field->TextView();
  text = kept ? field->AsStringOf(kept) : field->AsString();
  return text;
}

TFailedRecord::TFailedRecord(TSmartDBF& data)
    : data_(data),
      policy_{data.FindField("apolice"), {}},
      endorsement_{data.FindField("endosso"), {}},
      item_{data.FindField("item"), {}} {}

void TFailedRecord::SetImage(const uint8_t* image, uint32_t recNo) {
  image_ = image;
  recNo_ = recNo;
}

uint32_t TFailedRecord::RecordNumber() const { return image_ ? recNo_ : data_.RecNo(); }
std::string_view TFailedRecord::Policy() const { return policy_.Text(image_); }
std::string_view TFailedRecord::Endorsement() const { return endorsement_.Text(image_); }
std::string_view TFailedRecord::Item() const { return item_.Text(image_); }

int64_t TRuleCounterSink::Total() const {
  int64_t total = 0;
  for (const int64_t count : byKind_) total += count;
  return total;
}

void TRuleCounterSink::Failed(const TFieldFailure& failure) {
  // The kind's value is the index, so a new kind needs kFailureKinds raised with it.
  ++byKind_[static_cast<size_t>(failure.kind)];
  if (failure.kind == TFailureKind::MissingValue)
    ++failure.rule.erroNulo;
  else
    ++failure.rule.erroDom;
}

}  // namespace kvr
