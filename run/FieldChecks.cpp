#include "run/FieldChecks.h"

#include <algorithm>
#include <charconv>

#include "platform/AsciiCase.h"
#include "platform/ByteOrder.h"
#include "platform/Exception.h"
#include "platform/FieldWords.h"
#include "platform/Trim.h"
#include "platform/Value.h"
#include "run/ValueRules.h"
#include "table/dbf/DBFDataSet.h"

namespace kvr {

namespace {

// A rule column used as an integer: no value raises the conversion error.
int32_t IntegerOf(const TOptInt& column) {
  return column ? *column : TValue::Null().ToInt32();
}

std::string_view Part(std::string_view text, size_t from, size_t length) {
  if (from >= text.size()) return {};
  return text.substr(from, length);
}

// A date part by the integer text rules; parts of decimal digits only (the
// usual case) are read directly, with the same result.
bool ReadDatePart(std::string_view part, int32_t& value) {
  if (part.empty()) return false;
  int32_t v = 0;
  for (char c : part) {
    if (c < '0' || c > '9') return TryStrToInt(part, value);
    v = v * 10 + (c - '0');
  }
  value = v;
  return true;
}

// YYYYMMDD's parts. Eight decimal digits, the usual case, are read as one
// word: each part is then the number its digits write, as the integer text
// rules read it.
bool ReadDateParts(std::string_view text, int32_t& year, int32_t& month, int32_t& day) {
  if (text.size() >= 8) {
    const uint64_t w = words::Word(text.data());
    if (words::NonDigitBytes(w) == 0) {
      const auto digits = static_cast<int32_t>(words::EightDigits(w));
      year = digits / 10000, month = digits / 100 % 100, day = digits % 100;
      return true;
    }
  }
  return ReadDatePart(Part(text, 0, 4), year) && ReadDatePart(Part(text, 4, 2), month) &&
         ReadDatePart(Part(text, 6, 2), day);
}

// The domain key part into out[0 .. width): the text cut or padded with
// blanks to the width, upper-cased.
void KeyPart(std::string_view text, size_t width, char* out) {
  for (size_t i = 0; i < width; ++i) {
    out[i] = i < text.size() ? AsciiUpper(text[i]) : ' ';
  }
}

int YearOf(TDateTime now) {
  int year, month, day;
  DecodeDate(now, year, month, day);
  return year;
}

// The key's ten bytes as two big-endian numbers (see TDomainKey).
TDomainOrder OrderOf(const TDomainKey& key) {
  static_assert(sizeof key == 10);
  return {ReadBE64(key.data()), ReadBE16(key.data() + 8)};
}

// The domain of a position: the numbers of its valor1 + valor2 keys, sorted.
// Search keys are always 8 + 2 characters and compare with the stored texts
// byte for byte, so only rows stored with full widths can match, as in a
// lookup in mtAnexos.
TDomainValues DomainValuesOf(TRuleCatalogue& catalogue, int32_t table, int32_t position) {
  TDomainValues values;
  auto& domains = catalogue.mtAnexos;
  for (domains.First(); !domains.Eof(); domains.Next()) {
    const TDomainRow& row = domains.Current();
    if (FlagIs(row.tabela, table) && FlagIs(row.campo, position) &&
        row.valor1.size() == kDomainValueWidth && row.valor2.size() == kDomainDependsWidth) {
      TDomainKey key;
      std::copy(row.valor2.begin(), row.valor2.end(),
                std::copy(row.valor1.begin(), row.valor1.end(), key.begin()));
      values.push_back(OrderOf(key));
    }
  }
  std::sort(values.begin(), values.end());
  return values;
}

// What the date check makes of a text: a readable year, month and day that
// form no calendar date is the case the user is told of.
enum class TDateVerdict { Valid, Invalid, NoCalendarDate };

TDateVerdict DateVerdictOf(std::string_view text, int currentYear) {
  int32_t year, month, day;
  if (!ReadDateParts(text, year, month, day)) return TDateVerdict::Invalid;
  if (year < 1900 || year > currentYear + 5) return TDateVerdict::Invalid;
  TDateTime date;
  return TryEncodeDate(year, month, day, date) ? TDateVerdict::Valid : TDateVerdict::NoCalendarDate;
}

void ShowDateMessage(THost& host, std::string_view text) {
  host.ShowDateMessage("Data Inv\xe1lida : " + std::string(text));
}

constexpr uint8_t BitOf(TFailureKind kind) { return uint8_t{1} << static_cast<int>(kind); }

// Fields of up to a word's bytes have their verdicts kept: a date takes some
// hundreds of values in a file, a code a few dozen.
std::unique_ptr<TPositionVerdicts> VerdictsFor(const TField& field, bool anyCheck, bool date) {
  const int size = field.Def().len;
  if (!anyCheck || size < 1 || size > static_cast<int>(kWordBytes)) return nullptr;
  return std::make_unique<TPositionVerdicts>(date ? 11 : 7);
}

}  // namespace

bool hasFullLength(std::string_view text, int32_t size) {
  return static_cast<int64_t>(TrimView(text).size()) == size;
}

bool isValidDate(std::string_view text, THost& host) {
  return isValidDate(text, YearOf(host.Now()), host);
}

bool isValidDate(std::string_view text, int currentYear, THost& host) {
  const TDateVerdict verdict = DateVerdictOf(text, currentYear);
  if (verdict == TDateVerdict::NoCalendarDate) ShowDateMessage(host, text);
  return verdict == TDateVerdict::Valid;
}

TFieldChecks::TFieldChecks(TSmartDBF& data, TRuleCatalogue& catalogue, int32_t tableNumber,
                           THost& host, TFieldFailureSink& sink)
    : data_(data), host_(host), sink_(sink),
      record_(data), currentYear_(YearOf(host.Now())) {
  for (int32_t p = 1; p <= data.FieldCount(); ++p) {
    TRuleRow* rule = catalogue.FindRule(tableNumber, p);
    if (!rule) continue;
    TField& field = data.Fields(p - 1);
    const bool missing = FlagIs(rule->nulo, 0), length = FlagIs(rule->zerosesq, 1);
    const bool date = FlagIs(rule->data, 1) && FlagIs(rule->zeros, 1);
    const bool domain = FlagIs(rule->dominio, 1);
    positions_.push_back({p, &field, rule, missing, length, date, domain, FlagIs(rule->tipo, 1),
                          IsCharacterField(field), std::string(field.Size(), '0'),
                          Trim(rule->depende), nullptr, DomainValuesOf(catalogue, tableNumber, p),
                          VerdictsFor(field, missing || length || date || domain, date),
                          field.Bytes(), {}});
  }
}

void TFieldChecks::checkRecordFields() {
  for (TPosition& p : positions_) CheckPosition(p);
}

// A position whose bytes were judged before replays that verdict; otherwise
// the checks run and their verdict is kept (checks that raise keep none).
void TFieldChecks::CheckPosition(TPosition& p) {
  text_.reset();
  uint64_t key;
  if (!KeyOf(p, key)) {
    Judge(p);
  } else if (const TPositionVerdict* kept = p.verdicts->Find(key)) {
    if (kept->failures != 0) Replay(p, *kept);
  } else {
    p.verdicts->Keep(key, Judge(p));
  }
}

// The key of the position's bytes in the record: the field's, then for a
// domain with a depende the depende field's. None when the position keeps
// no verdicts, without a record (a character field then reads as missing),
// before the depende field is found (at its first use) and when the two
// hold more than a word.
bool TFieldChecks::KeyOf(const TPosition& p, uint64_t& key) const {
  if (!p.verdicts || !p.bytes.HasRecord()) return false;
  if (p.domain && !p.depends.empty() &&
      (!p.dependsField || p.bytes.Width() + p.dependsBytes.Width() > kWordBytes))
    return false;
  TKeyOfBytes bytes;
  bytes.Add(p.bytes.Current());
  if (p.dependsField) bytes.Add(p.dependsBytes.Current());
  key = bytes.Key();
  return true;
}

// The four checks in their order, every failure to the sink.
TPositionVerdict TFieldChecks::Judge(TPosition& p) {
  judging_ = &p;
  TPositionVerdict verdict;
  if (p.missing && IsMissing(p)) Fail(p, TFailureKind::MissingValue, verdict);
  if (p.length && !hasFullLength(Text(p), IntegerOf(p.rule->tamanho)))
    Fail(p, TFailureKind::Length, verdict);
  if (p.date && !IsZeros(p)) {
    const TDateVerdict date = DateVerdictOf(Text(p), currentYear_);
    verdict.dateMessage = date == TDateVerdict::NoCalendarDate;
    if (verdict.dateMessage) ShowInvalidDate(Text(p));
    if (date != TDateVerdict::Valid) Fail(p, TFailureKind::Date, verdict);
  }
  if (p.domain && !HasDomainValue(p)) Fail(p, TFailureKind::Domain, verdict);
  judging_ = nullptr;
  return verdict;
}

void TFieldChecks::NameFieldOf(Exception& error) const {
  if (judging_) error.Context().SetField(judging_->field->FieldName());
}

// The same failures in the same order, the date message shown again.
void TFieldChecks::Replay(const TPosition& p, const TPositionVerdict& verdict) {
  for (const TFailureKind kind : {TFailureKind::MissingValue, TFailureKind::Length,
                                  TFailureKind::Date, TFailureKind::Domain}) {
    if (!(verdict.failures & BitOf(kind))) continue;
    if (kind == TFailureKind::Date && verdict.dateMessage) ShowInvalidDate(Text(p));
    sink_.Failed(FailureOf(p, kind));
  }
}

void TFieldChecks::ShowInvalidDate(std::string_view text) {
  ++invalidDates_;
  ShowDateMessage(host_, text);
}

// The text of the position's value, read at its first use by a check of
// the record and kept for the others (a failed conversion raises each time).
// A character field's text is read from the record's bytes directly.
std::string_view TFieldChecks::Text(const TPosition& p) {
  if (!text_)
    text_ = p.character ? p.field->TextView() : TextOfValue(*p.field, scratch_);
  return *text_;
}

// A character field on a record never lacks a value; any other one does when
// all blanks. Under a rule of kind 1 a text that is empty once trimmed is
// missing too.
bool TFieldChecks::IsMissing(const TPosition& p) {
  if ((!p.character || !p.bytes.HasRecord()) && p.field->IsNull()) return true;
  return p.textRule && TrimView(Text(p)).empty();
}

// The value equals the field's width of "0" characters (a character field's
// text as it is read for the other checks).
bool TFieldChecks::IsZeros(const TPosition& p) {
  if (!p.character) return ValueEqualsText(*p.field, p.zeros);
  const std::string_view text = Text(p);
  // Most texts differ from the zeros at once: a date's first digit.
  return text.size() == p.zeros.size() && (text.empty() || text[0] == '0') && text == p.zeros;
}

// The search key is valor1 (8 characters) + valor2 (2 characters), each
// part upper-cased and cut or padded with blanks to its width.
bool TFieldChecks::HasDomainValue(TPosition& p) {
  if (!p.depends.empty() && !p.dependsField) {
    p.dependsField = &data_.FieldByName(p.depends);
    p.dependsBytes = p.dependsField->Bytes();
  }
  TDomainKey key;
  char* const second = key.data() + kDomainValueWidth;
  if (p.depends.empty()) {
    KeyPart({}, kDomainDependsWidth, second);
  } else {
    KeyPart(TrimView(TextOfValue(*p.dependsField, dependsScratch_)), kDomainDependsWidth, second);
  }
  if (p.textRule) {
    KeyPart(TrimView(Text(p)), kDomainValueWidth, key.data());
  } else {
    char digits[16];
    const int32_t value = p.field->AsVariant().ToInt32();
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    KeyPart(std::string_view(digits, static_cast<size_t>(end - digits)), kDomainValueWidth,
            key.data());
  }
  return std::binary_search(p.domainValues.begin(), p.domainValues.end(), OrderOf(key));
}

void TFieldChecks::Fail(const TPosition& p, TFailureKind kind, TPositionVerdict& verdict) {
  verdict.failures |= BitOf(kind);
  sink_.Failed(FailureOf(p, kind));
}

// A domain failure names its dependent field; it was found by the domain
// check that failed (a kept verdict needs it found too).
TFieldFailure TFieldChecks::FailureOf(const TPosition& p, TFailureKind kind) const {
  const bool depends = kind == TFailureKind::Domain && p.dependsField;
  return {record_, p.field->FieldName(), *p.rule, kind, *p.field,
          depends ? p.dependsField : nullptr, depends ? std::string_view(p.depends) : ""};
}

}  // namespace kvr
