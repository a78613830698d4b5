#include "run/FailureSink.h"

#include "run/RuleCatalogue.h"
#include "table/dbf/DBFDataSet.h"

namespace kvr {

namespace {
std::string TextOf(const TField* field) { return field ? field->AsString() : std::string(); }
}  // namespace

TFailedRecord::TFailedRecord(TSmartDBF& data)
    : data_(data),
      policy_(data.FindField("apolice")),
      endorsement_(data.FindField("endosso")),
      item_(data.FindField("item")) {}

uint32_t TFailedRecord::RecordNumber() const { return data_.RecNo(); }
std::string TFailedRecord::Policy() const { return TextOf(policy_); }
std::string TFailedRecord::Endorsement() const { return TextOf(endorsement_); }
std::string TFailedRecord::Item() const { return TextOf(item_); }

void TRuleCounterSink::Failed(const TFieldFailure& failure) {
  ++total_;
  if (failure.kind == TFailureKind::MissingValue)
    ++failure.rule.erroNulo;
  else
    ++failure.rule.erroDom;
}

}  // namespace kvr
