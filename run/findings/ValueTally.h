#pragma once
// Counts the failing values of each line of the report and keeps the line's
// first findings: the drill-down of the report page and the JSON report.
// A line is
//   a rule line     (a rule of the catalogue): the values of every failed
//                   check of that field;
//   a criticism     (1..18, of the risks or of the claims file): the tipo,
//                   classe and cobertura combinations of its records, over
//                   every pass over that kind of file so far, as the
//                   report's criticism counts run;
//   the claims without policy: their first findings only, no counts.
// The findings recorder (FindingRecorder.h) counts every finding here and
// makes a whole finding only for a line that still wants one of its first,
// so counting costs little more than reading the value.
//
// Counting has a fixed budget, kBudgetBytes for the whole run, shared
// equally among the lines Plan names before the data files are read. A line
// whose distinct values outgrow its share stops counting, drops what it
// counted and says so (tooManyValues): counts are exact or absent, never
// estimates. As the share and the findings' order are fixed before the run,
// so is every outcome. The first findings kept per line (at most
// TDrillDownReport::kSampleCount) are outside the budget, and bounded by it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "run/RunReport.h"
#include "run/findings/Finding.h"

namespace kvr {

class TValueTally {
 public:
  static constexpr size_t kBudgetBytes = size_t{64} << 20;
  static constexpr int kCriticisms = 18;

  class TLine {
   public:
    bool WantsSample() const { return samples_.size() < TDrillDownReport::kSampleCount; }

   private:
    friend class TValueTally;
    struct TTextHash {
      using is_transparent = void;
      size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    using TCodes = std::array<int32_t, 3>;  // tipo, classe, cobertura
    struct TCodesHash {
      size_t operator()(const TCodes& c) const {
        return (static_cast<size_t>(static_cast<uint32_t>(c[0])) * 1000003u ^
                static_cast<size_t>(static_cast<uint32_t>(c[1]))) * 1000003u ^ static_cast<uint32_t>(c[2]);
      }
    };

    bool counted_ = true;  // false: first findings only
    bool seen_ = false;
    bool tooManyValues_ = false;
    size_t bytes_ = 0;  // what the counts take, as charged against the share
    std::unordered_map<std::string, int64_t, TTextHash, std::equal_to<>> values_;
    std::unordered_map<TCodes, int64_t, TCodesHash> codes_;  // a criticism's
    std::vector<TFindingSample> samples_;
  };

  TValueTally();

  // Shares the budget among `lineCount` lines; before the first finding.
  void Plan(size_t lineCount);
  size_t LineShare() const { return share_; }

  // The lines. A rule line is known by its rule (an address that stays the
  // same for the run); the criticisms are those of the kind of file of the
  // pass begun last.
  void BeginPass(bool risks);
  TLine& RuleLine(const void* rule);
  TLine& CriticismLine(int number);
  TLine& ClaimsLine() { return claims_; }

  // One finding of the line: its value counted (a rule line), its codes (a
  // criticism), or only seen (the claims without policy).
  void CountValue(TLine& line, std::string_view value) const;
  void CountCodes(TLine& line, int32_t tipo, int32_t classe, int32_t cobertura) const;
  static void CountClaim(TLine& line) { line.seen_ = true; }
  // Keeps a finding as one of the line's first, while it wants one.
  static void Sample(TLine& line, const TFinding& finding);

  // What a line's findings were; none when it had none.
  std::optional<TDrillDownReport> RuleReport(const void* rule) const;
  std::optional<TDrillDownReport> CriticismReport(int number) const;  // as the last pass ends
  std::optional<TDrillDownReport> ClaimsReport() const { return Report(claims_); }

 private:
  static std::optional<TDrillDownReport> Report(const TLine& line);
  // Counts one finding of `key` in `counts`; a key of `entryBytes` outgrowing
  // the line's share drops them all.
  template <typename Counts, typename Key>
  void Count(TLine& line, Counts& counts, const Key& key, size_t entryBytes) const;

  size_t share_ = 0;
  std::unordered_map<const void*, TLine> rules_;
  std::array<TLine, kCriticisms> riskCriticisms_, claimCriticisms_;
  std::array<TLine, kCriticisms>* criticisms_ = &riskCriticisms_;
  TLine claims_;
};

// A criticism's codes, each name followed by `equals` and its number, the
// three joined by `between`: with "=" and ";" as its finding's valor gives
// them, tipo=T;classe=C;cobertura=K.
void AppendCriticismCodes(std::string& out, int32_t tipo, int32_t classe, int32_t cobertura,
                          std::string_view equals = "=", std::string_view between = ";");

}  // namespace kvr
