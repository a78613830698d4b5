#include "run/FieldChecks.h"

#include "platform/Value.h"
#include "run/ReportFormat.h"
#include "run/Text.h"
#include "run/ValueRules.h"
#include "table/DBFDataSet.h"

namespace kvr {

namespace {

// A rule column used as an integer: no value raises the conversion error.
int32_t IntegerOf(const TOptInt& column) {
  return column ? *column : TValue::Null().ToInt32();
}

std::string_view Part(const std::string& text, size_t from, size_t length) {
  if (from >= text.size()) return {};
  return std::string_view(text).substr(from, length);
}

// The domain key part: the text padded with blanks, upper-cased.
std::string KeyPart(std::string_view text, int width) {
  return UpperCaseAZ(pad(std::string(text), width));
}

}  // namespace

bool hasFullLength(std::string_view text, int32_t size) {
  return static_cast<int64_t>(TrimView(text).size()) == size;
}

bool isValidDate(const std::string& text, THost& host) {
  int32_t year, month, day;
  if (!TryStrToInt(Part(text, 0, 4), year) || !TryStrToInt(Part(text, 4, 2), month) ||
      !TryStrToInt(Part(text, 6, 2), day))
    return false;
  int currentYear, currentMonth, currentDay;
  DecodeDate(host.Now(), currentYear, currentMonth, currentDay);
  if (year < 1900 || year > currentYear + 5) return false;
  TDateTime date;
  if (!TryEncodeDate(year, month, day, date)) {
    host.ShowMessage("Data Inv\xe1lida : " + text);
    return false;
  }
  return true;
}

TFieldChecks::TFieldChecks(TSmartDBF& data, TRuleCatalogue& catalogue, int32_t tableNumber,
                           THost& host, TFailureSink& sink)
    : data_(data), catalogue_(catalogue), table_(tableNumber), host_(host), sink_(sink),
      record_(data) {
  for (int32_t p = 1; p <= data.FieldCount(); ++p) {
    TRuleRow* rule = catalogue.FindRule(tableNumber, p);
    if (!rule) continue;
    TField& field = data.Fields(p - 1);
    positions_.push_back({p, &field, rule, FlagIs(rule->nulo, 0), FlagIs(rule->zerosesq, 1),
                          FlagIs(rule->data, 1) && FlagIs(rule->zeros, 1), FlagIs(rule->dominio, 1),
                          std::string(field.Size(), '0'), Trim(rule->depende)});
  }
}

void TFieldChecks::checkRecordFields() {
  for (const TPosition& p : positions_) CheckPosition(p);
}

void TFieldChecks::CheckPosition(const TPosition& p) {
  if (p.missing && IsMissing(p)) Fail(p, TFailureKind::MissingValue);
  if (p.length && !hasFullLength(TextOfValue(*p.field), IntegerOf(p.rule->tamanho)))
    Fail(p, TFailureKind::Length);
  if (p.date && !ValueEqualsText(*p.field, p.zeros) && !isValidDate(TextOfValue(*p.field), host_))
    Fail(p, TFailureKind::Date);
  if (p.domain && !HasDomainValue(p)) Fail(p, TFailureKind::Domain);
}

// A non-character field of blanks, or (rule of kind 1) a text that is empty
// once trimmed.
bool TFieldChecks::IsMissing(const TPosition& p) const {
  if (p.field->IsNull()) return true;
  return FlagIs(p.rule->tipo, 1) && TrimView(TextOfValue(*p.field)).empty();
}

bool TFieldChecks::HasDomainValue(const TPosition& p) {
  std::string second = "  ";
  if (!p.depends.empty())
    second = KeyPart(TrimView(TextOfValue(data_.FieldByName(p.depends))), kDomainDependsWidth);
  const std::string first =
      FlagIs(p.rule->tipo, 1) ? std::string(TrimView(TextOfValue(*p.field)))
                              : std::to_string(p.field->AsVariant().ToInt32());
  return catalogue_.HasDomainValue(table_, p.number, KeyPart(first, kDomainValueWidth), second);
}

void TFieldChecks::Fail(const TPosition& p, TFailureKind kind) {
  sink_.Failed({record_, p.field->FieldName(), *p.rule, kind});
}

}  // namespace kvr
