#pragma once
// Turns the run's failure events into findings for a findings sink: every
// failed field check (after counting it in its rule, as the report's
// counters do), every record counted in a coverage criticism and every claim
// without policy. The run uses it only when findings are written out or
// their values counted (ValueTally.h); without one, the field checks count
// through TRuleCounterSink alone. A whole finding is made only for the
// findings sink or a tally line that still wants one of its first findings;
// otherwise the tally gets the value alone.
//
// The texts of a finding (the record's apolice, endosso and item, the
// checked value) are read when the finding is made: failures are few next
// to records, so the checks and their verdict cache read nothing for them.
#include <cstdint>
#include <string>
#include <string_view>

#include "run/findings/CriticismTexts.h"
#include "run/findings/FieldFailureSink.h"
#include "run/findings/Finding.h"
#include "run/findings/FindingMessage.h"
#include "run/findings/ValueTally.h"

namespace kvr {

class TFindingRecorder : public TFieldFailureSink {
 public:
  // Every failure is counted by `counters`, then by `tally` and written to
  // `out`, each when given.
  TFindingRecorder(TFindingSink* out, TRuleCounterSink& counters, TValueTally* tally = nullptr)
      : out_(out), counters_(counters), tally_(tally), outSpellsCriticisms_(out && out->SpellsCriticisms()) {}

  // The pass over a data file that the next findings belong to: the table's
  // name as the table list holds it, the file as the report shows it, and
  // whether it is the risks file.
  void BeginPass(std::string_view tableName, std::string arquivo, bool risks);

  void Failed(const TFieldFailure& failure) override;
  // The current record of the pass counted in criticism `number` (1..18).
  void CountedInCriticism(const TFailedRecord& record, int number, int32_t tipo, int32_t classe,
                          int32_t cobertura);
  // A claims record whose policy and item the risks file lacks; arquivo is
  // the claims file as the report shows it. Its tabela is the table of the
  // last pass over the claims file.
  void ClaimWithoutPolicy(const TFailedRecord& claim, const std::string& arquivo);

 private:
  std::string_view MessageOf(const TFieldFailure& failure, const TFinding& finding);
  TFinding RecordFinding(const TFailedRecord& record, std::string_view tabela,
                         std::string_view arquivo) const;
  // A whole finding is wanted: by the findings sink, or as one of the line's first.
  bool Wanted(const TValueTally::TLine* line) const { return out_ || (line && line->WantsSample()); }
  void Hand(const TFinding& finding, TValueTally::TLine* line);

  TFindingSink* out_;
  TRuleCounterSink& counters_;
  TValueTally* tally_;
  bool outSpellsCriticisms_;  // criticisms go to out_ without valor and mensagem
  std::string tabela_, arquivo_;
  std::string claimsTabela_;  // of the last pass over the claims file
  TFindingMessage message_;
  TCriticismTexts criticismTexts_;
  std::string campo_, valor_, depende_;  // made for the finding being handed over
};

}  // namespace kvr
