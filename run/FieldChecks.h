#pragma once
// The field checks: every field of every record of an accepted data file
// against the rule of its position. Four independent checks, each on when its
// flags are set: missing value (nulo = 0), full length (zerosesq = 1), date
// (data = 1 and zeros = 1) and domain (dominio = 1). Every failure goes to the
// failure sink.
//
// A position's verdict depends only on the bytes of its field (and of the
// depende field for a domain), so for up to eight such bytes it is kept
// by those bytes: a record that repeats them gets the same failures, in the
// same order, and the date message again, without the values being read.
//
// For the same reason a record's verdicts may be drawn from a copy of its
// image on another thread (a worker copy, JudgeImage) and emitted later on
// the run's thread at that record (ReplayJudged): the failures, the date
// messages and an error then come out exactly as the record's own checks
// give them. Emitting is apart from judging, so an error of the sink (a
// findings file that cannot be written) names no field, whichever way.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Exception.h"
#include "platform/Host.h"
#include "run/FieldBytesKey.h"
#include "run/RuleCatalogue.h"
#include "run/VerdictCache.h"
#include "run/findings/FieldFailureSink.h"
#include "table/dbf/DBFFieldBytes.h"

namespace kvr {

// True when the text, trimmed, has exactly `size` characters.
bool hasFullLength(std::string_view text, int32_t size);

// True when the text holds a date written YYYYMMDD (each part read by the
// integer text rules: leading blanks, sign, decimal or $/x/0x hex digits)
// with a year from 1900 to the current year + 5. A readable year, month and
// day that form no calendar date show the modal message "Data Inválida : "
// followed by the text.
bool isValidDate(std::string_view text, THost& host);
// The same with the current year given.
bool isValidDate(std::string_view text, int currentYear, THost& host);

// A valor1 + valor2 key of exactly kDomainValueWidth + kDomainDependsWidth
// bytes, and the same bytes as two big-endian numbers, which order and
// compare as the bytes do (unsigned) without a call to memcmp. A position's
// domain is the sorted list of its keys' numbers, searched by halving
// (domains are small: a few dozen keys).
using TDomainKey = std::array<char, kDomainValueWidth + kDomainDependsWidth>;
using TDomainOrder = std::pair<uint64_t, uint16_t>;
using TDomainValues = std::vector<TDomainOrder>;

// What the checks of a position made of one value: its failures, a bit per
// TFailureKind, and whether the date check showed its message. A function
// of the bytes of the field (and of the depende field for a domain), so kept
// by them.
struct TPositionVerdict {
  uint8_t failures = 0;
  bool dateMessage = false;
};
using TPositionVerdicts = TVerdictCache<TPositionVerdict>;

// The verdicts of a run of records judged on their images (JudgeImage): per
// record, its failed positions in their order and, when a check raised, the
// error, its position and what that position had found before it.
struct TJudgedRecords {
  struct TFailed {
    uint32_t position;  // index among the checked positions
    TPositionVerdict verdict;
  };
  struct TError {
    uint32_t position;
    TPositionVerdict found;
    Exception error;
  };
  struct TRecord {
    uint32_t firstFailed, endFailed;
    int32_t error;  // index into errors; -1: none
  };
  std::vector<TFailed> failed;
  std::vector<TError> errors;
  std::vector<TRecord> records;
  void Clear() {
    failed.clear();
    errors.clear();
    records.clear();
  }
};

class TFieldChecks {
 public:
  // Prepares the checks of table `tableNumber` for the data file open in
  // `data`: the rule of every position is looked up once, and the current
  // year of the date check is read from the host's clock once per file. A
  // position without a rule of its own is left unchecked.
  TFieldChecks(TSmartDBF& data, TRuleCatalogue& catalogue, int32_t tableNumber, THost& host,
               TFieldFailureSink& sink);
  // The positions' byte views follow the object's own image: it stays put.
  TFieldChecks(const TFieldChecks&) = delete;
  TFieldChecks& operator=(const TFieldChecks&) = delete;

  // Checks every field of the current record. Conversion errors of the value
  // rules and a missing depende field raise and end the run.
  void checkRecordFields();
  // Names in the context of an error that checkRecordFields raised the
  // field whose checks raised it. Only judging a value reads and converts
  // it, so only the judging marks its position: a verdict replayed from the
  // kept ones costs nothing more.
  void NameFieldOf(Exception& error) const;
  // The invalid-date messages shown so far (dates that form no calendar date).
  int64_t InvalidDateCount() const { return invalidDates_; }

  // A copy for another thread: the same positions, rules and current year,
  // verdicts of its own; it only judges images (JudgeImage), and reads
  // nothing of the table but its field layouts.
  std::unique_ptr<TFieldChecks> WorkerCopy() const;
  // Judges the record image (RecordLength bytes) as checkRecordFields would
  // judge it, emitting nothing: appends its verdicts to `out`.
  void JudgeImage(const uint8_t* image, TJudgedRecords& out);
  // Emits record `record` of `judged` for the current record, as
  // checkRecordFields would (and raises its error); the judged image must
  // be the current record's bytes.
  void ReplayJudged(const TJudgedRecords& judged, size_t record);

 private:
  struct TPosition {
    int32_t number;  // from 1
    TField* field;
    TRuleRow* rule;
    bool missing, length, date, domain;
    bool textRule;        // tipo = 1: the value is checked as text
    bool character;       // a character field: its value is its stored text
    std::string zeros;    // the field's width of "0" characters
    std::string depends;  // depende, trimmed
    TField* dependsField;   // found at its first use
    TDomainValues domainValues;  // valor1 + valor2 of the position
    std::unique_ptr<TPositionVerdicts> verdicts;  // null: none kept
    TFieldBytes bytes, dependsBytes;  // of the field and of dependsField (once found)
  };

  TFieldChecks(const TFieldChecks& model, TFieldFailureSink& sink);
  void CheckPosition(TPosition& p);
  const TPositionVerdict& VerdictOf(TPosition& p, TPositionVerdict& judged);
  bool KeyOf(const TPosition& p, uint64_t& key) const;
  void Evaluate(TPosition& p, TPositionVerdict& verdict);
  void Replay(TPosition& p, const TPositionVerdict& verdict);
  void EmitFoundBeforeError(TPosition& p, const TPositionVerdict& found);
  TField& DependsField(TPosition& p);
  std::string_view Text(const TPosition& p);
  bool IsMissing(const TPosition& p);
  bool IsZeros(const TPosition& p);
  bool HasDomainValue(TPosition& p);
  TFieldFailure FailureOf(TPosition& p, TFailureKind kind);
  void ShowInvalidDate(std::string_view text);

  TSmartDBF& data_;
  THost& host_;
  TFieldFailureSink& sink_;
  TFailedRecord record_;
  std::vector<TPosition> positions_;
  int currentYear_;
  // The record image the checks read: the current record's, or the image a
  // worker copy judges. The positions' byte views follow it.
  const uint8_t* image_ = nullptr;
  // The text of the position being checked, once read, and where the text
  // of a non-character value is made (for the position and its depende).
  std::optional<std::string_view> text_;
  std::string scratch_, dependsScratch_;
  const TPosition* judging_ = nullptr;  // the position whose checks run, while they run
  int64_t invalidDates_ = 0;
};

}  // namespace kvr
