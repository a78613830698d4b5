#pragma once
// Counts the failing values of each line of the report and keeps the line's
// first findings: the drill-down of the report page and the JSON report.
// A line is
//   a rule line     (tabela, campo): the values of every failed check of
//                   that field;
//   a criticism     (tabela, number): the tipo=T;classe=C;cobertura=K
//                   combinations of its records;
//   the claims without policy: their first findings only, no counts.
//
// Counting has a fixed budget, kBudgetBytes for the whole run, shared
// equally among the lines Plan names before the data files are read. A line
// whose distinct values outgrow its share stops counting, drops what it
// counted and says so (tooManyValues): counts are exact or absent, never
// estimates. As the share and the findings' order are fixed before the run,
// so is every outcome. The first findings kept per line (at most
// TDrillDownReport::kSampleCount) are outside the budget, and bounded by it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "run/findings/Finding.h"
#include "run/RunReport.h"

namespace kvr {

class TValueTally : public TFindingSink {
 public:
  static constexpr size_t kBudgetBytes = size_t{64} << 20;

  // Every finding is handed on to `next` after it is counted, when given.
  explicit TValueTally(TFindingSink* next = nullptr) : next_(next) {}

  // Shares the budget among `lineCount` lines; before the first finding.
  void Plan(size_t lineCount);
  size_t LineShare() const { return share_; }

  void Found(const TFinding& finding) override;

  // What a line's findings were; none when it had none.
  std::optional<TDrillDownReport> RuleLine(std::string_view tabela, std::string_view campo) const;
  std::optional<TDrillDownReport> Criticism(std::string_view tabela, int number) const;
  std::optional<TDrillDownReport> ClaimsWithoutPolicy() const;

 private:
  struct TTextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  using TCounts = std::unordered_map<std::string, int64_t, TTextHash, std::equal_to<>>;

  struct TLine {
    bool counted = true;
    bool tooManyValues = false;
    size_t bytes = 0;  // what the counts take, as charged against the share
    TCounts counts;
    std::vector<TFindingSample> samples;
  };

  void Count(TLine& line, std::string_view value) const;
  std::optional<TDrillDownReport> Report(const std::string& key) const;

  TFindingSink* next_;
  size_t share_ = 0;
  std::unordered_map<std::string, TLine> lines_;
  std::string key_;  // the key of the finding being counted
};

}  // namespace kvr
