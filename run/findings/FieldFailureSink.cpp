#include "run/findings/FieldFailureSink.h"

#include "run/RuleCatalogue.h"
#include "table/dbf/DBFDataSet.h"

namespace kvr {

std::string_view TFailedRecord::TNamedField::Text(const uint8_t* image) const {
  if (!field) return {};
  if (field->DataType() == ftString) return image ? field->CharText(image) : std::string_view();
  text = field->AsStringOf(image);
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

const uint8_t* TFailedRecord::Image() const { return image_ ? image_ : data_.CurrentRecordImage(); }
uint32_t TFailedRecord::RecordNumber() const { return image_ ? recNo_ : data_.RecNo(); }
std::string_view TFailedRecord::Policy() const { return policy_.Text(Image()); }
std::string_view TFailedRecord::Endorsement() const { return endorsement_.Text(Image()); }
std::string_view TFailedRecord::Item() const { return item_.Text(Image()); }

void TRuleCounterSink::Failed(const TFieldFailure& failure) {
  ++total_;
  if (failure.kind == TFailureKind::MissingValue)
    ++failure.rule.erroNulo;
  else
    ++failure.rule.erroDom;
}

}  // namespace kvr
