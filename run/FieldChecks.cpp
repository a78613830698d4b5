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

// A view of the field's bytes in whatever image `image` shows.
TFieldBytes BytesIn(const TField& field, const uint8_t* const& image) {
  const TDBFFieldDef& def = field.Def();
  return TFieldBytes(image, static_cast<size_t>(def.Offset), static_cast<size_t>(def.len), def.field_type);
}

// The sink of a worker copy, which judges and emits nothing.
class TNoFailureSink : public TFieldFailureSink {
 public:
  void Failed(const TFieldFailure&) override {}
};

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
                          BytesIn(field, image_), {}});
  }
}

TFieldChecks::TFieldChecks(const TFieldChecks& model, TFieldFailureSink& sink)
    : data_(model.data_), host_(model.host_), sink_(sink), record_(model.data_),
      currentYear_(model.currentYear_) {
  for (const TPosition& p : model.positions_)
    positions_.push_back({p.number, p.field, p.rule, p.missing, p.length, p.date, p.domain,
                          p.textRule, p.character, p.zeros, p.depends, nullptr, p.domainValues,
                          VerdictsFor(*p.field, p.missing || p.length || p.date || p.domain, p.date),
                          BytesIn(*p.field, image_), {}});
}

std::unique_ptr<TFieldChecks> TFieldChecks::WorkerCopy() const {
  static TNoFailureSink none;
  return std::unique_ptr<TFieldChecks>(new TFieldChecks(*this, none));
}

void TFieldChecks::checkRecordFields() {
  image_ = data_.CurrentRecordImage();
  for (TPosition& p : positions_) CheckPosition(p);
}

// The verdict of each position, then its failures to the sink; a check that
// raises has what it found before emitted first.
void TFieldChecks::CheckPosition(TPosition& p) {
  text_.reset();
  TPositionVerdict judged;
  const TPositionVerdict* verdict = nullptr;
  try {
    verdict = &VerdictOf(p, judged);
  } catch (const Exception&) {
    EmitFoundBeforeError(p, judged);
    throw;
  }
  if (verdict->failures != 0) Replay(p, *verdict);
}

// A position whose bytes were judged before has that verdict; otherwise the
// checks run and their verdict is kept (checks that raise keep none, and
// leave in `judged` what they found before the error).
const TPositionVerdict& TFieldChecks::VerdictOf(TPosition& p, TPositionVerdict& judged) {
  uint64_t key;
  const bool keyed = KeyOf(p, key);
  if (keyed)
    if (const TPositionVerdict* kept = p.verdicts->Find(key)) return *kept;
  Evaluate(p, judged);
  if (keyed) p.verdicts->Keep(key, judged);
  return judged;
}

// The failures found before a check raised, emitted as the record's other
// failures are (an error of the sink names no field); the raising check's
// position stays the one NameFieldOf names.
void TFieldChecks::EmitFoundBeforeError(TPosition& p, const TPositionVerdict& found) {
  const TPosition* raised = judging_;
  judging_ = nullptr;
  if (found.failures != 0) Replay(p, found);
  judging_ = raised;
}

void TFieldChecks::JudgeImage(const uint8_t* image, TJudgedRecords& out) {
  image_ = image;
  TJudgedRecords::TRecord record{static_cast<uint32_t>(out.failed.size()), 0, -1};
  for (uint32_t i = 0; i < positions_.size(); ++i) {
    TPosition& p = positions_[i];
    text_.reset();
    TPositionVerdict judged;
    try {
      const TPositionVerdict& verdict = VerdictOf(p, judged);
      if (verdict.failures != 0) out.failed.push_back({i, verdict});
    } catch (const Exception& e) {
      judging_ = nullptr;
      record.error = static_cast<int32_t>(out.errors.size());
      out.errors.push_back({i, judged, e});
      break;
    }
  }
  record.endFailed = static_cast<uint32_t>(out.failed.size());
  out.records.push_back(record);
  image_ = nullptr;
}

void TFieldChecks::ReplayJudged(const TJudgedRecords& judged, size_t index) {
  image_ = data_.CurrentRecordImage();
  const TJudgedRecords::TRecord& record = judged.records[index];
  for (uint32_t k = record.firstFailed; k < record.endFailed; ++k) {
    text_.reset();
    Replay(positions_[judged.failed[k].position], judged.failed[k].verdict);
  }
  if (record.error < 0) return;
  const TJudgedRecords::TError& error = judged.errors[static_cast<size_t>(record.error)];
  TPosition& p = positions_[error.position];
  text_.reset();
  judging_ = &p;
  EmitFoundBeforeError(p, error.found);
  throw error.error;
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

// The four checks in their order, each failure noted in the verdict as it
// is found.
void TFieldChecks::Evaluate(TPosition& p, TPositionVerdict& verdict) {
  judging_ = &p;
  if (p.missing && IsMissing(p)) verdict.failures |= BitOf(TFailureKind::MissingValue);
  if (p.length && !hasFullLength(Text(p), IntegerOf(p.rule->tamanho)))
    verdict.failures |= BitOf(TFailureKind::Length);
  if (p.date && !IsZeros(p)) {
    const TDateVerdict date = DateVerdictOf(Text(p), currentYear_);
    verdict.dateMessage = date == TDateVerdict::NoCalendarDate;
    if (date != TDateVerdict::Valid) verdict.failures |= BitOf(TFailureKind::Date);
  }
  if (p.domain && !HasDomainValue(p)) verdict.failures |= BitOf(TFailureKind::Domain);
  judging_ = nullptr;
}

void TFieldChecks::NameFieldOf(Exception& error) const {
  if (judging_) error.Context().SetField(judging_->field->FieldName());
}

// The failures in the checks' order, each to the sink, the date message
// shown before the date's.
void TFieldChecks::Replay(TPosition& p, const TPositionVerdict& verdict) {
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
  if (!text_) {
    if (p.character)
      text_ = image_ ? p.field->CharText(image_) : std::string_view();
    else
      text_ = TextOfValueIn(*p.field, image_, scratch_);
  }
  return *text_;
}

// A character field on a record never lacks a value; any other one does when
// all blanks. Under a rule of kind 1 a text that is empty once trimmed is
// missing too.
bool TFieldChecks::IsMissing(const TPosition& p) {
  if ((!p.character || !image_) && p.field->IsNullOf(image_)) return true;
  return p.textRule && TrimView(Text(p)).empty();
}

// The value equals the field's width of "0" characters (a character field's
// text as it is read for the other checks).
bool TFieldChecks::IsZeros(const TPosition& p) {
  if (!p.character) return ValueEqualsTextIn(*p.field, image_, p.zeros);
  const std::string_view text = Text(p);
  // Most texts differ from the zeros at once: a date's first digit.
  return text.size() == p.zeros.size() && (text.empty() || text[0] == '0') && text == p.zeros;
}

// The search key is valor1 (8 characters) + valor2 (2 characters), each
// part upper-cased and cut or padded with blanks to its width.
bool TFieldChecks::HasDomainValue(TPosition& p) {
  TDomainKey key;
  char* const second = key.data() + kDomainValueWidth;
  if (p.depends.empty()) {
    KeyPart({}, kDomainDependsWidth, second);
  } else {
    KeyPart(TrimView(TextOfValueIn(DependsField(p), image_, dependsScratch_)), kDomainDependsWidth,
            second);
  }
  if (p.textRule) {
    KeyPart(TrimView(Text(p)), kDomainValueWidth, key.data());
  } else {
    char digits[16];
    const int32_t value = p.field->AsVariantOf(image_).ToInt32();
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    KeyPart(std::string_view(digits, static_cast<size_t>(end - digits)), kDomainValueWidth,
            key.data());
  }
  return std::binary_search(p.domainValues.begin(), p.domainValues.end(), OrderOf(key));
}

// The depende field of a domain, found at its first use (a missing one
// raises the table's error).
TField& TFieldChecks::DependsField(TPosition& p) {
  if (!p.dependsField) {
    p.dependsField = &data_.FieldByName(p.depends);
    p.dependsBytes = BytesIn(*p.dependsField, image_);
  }
  return *p.dependsField;
}

// A domain failure names its dependent field, which the domain check that
// failed found (here or in the worker copy that judged the record).
TFieldFailure TFieldChecks::FailureOf(TPosition& p, TFailureKind kind) {
  const bool depends = kind == TFailureKind::Domain && !p.depends.empty();
  return {record_, p.field->FieldName(), *p.rule, kind, *p.field,
          depends ? &DependsField(p) : nullptr, depends ? std::string_view(p.depends) : ""};
}

}  // namespace kvr
