#pragma once
// An earlier delivery's JSON report, as `criticar --compare-with FILE` reads
// it, and the comparison of this run's report with it. The file is outside
// input: every version from 1 (a report without versao_esquema) to
// kReportSchemaVersion is read; any other version, a text that is no JSON,
// or a document without the report's figures is refused with a
// kvr::Exception naming the file and what is wrong, before the run starts.
// Only the figures the comparison shows are kept; texts are converted to
// Windows-1252, like every text of the program.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run/RunReport.h"

namespace kvr {

struct TPreviousReport {
  struct TRule {
    std::string campo;
    TPreviousRuleLine counts;
  };
  struct TPass {
    std::string tabela;
    int64_t records = 0;     // total_registros
    bool reported = false;   // it had a report block
    std::vector<TRule> rules;
    std::vector<int64_t> criticisms;     // 1..18
    std::vector<TPreviousTotals> totals;  // modalities 1..3
  };

  int version = 1;
  std::string start;  // inicio, as written
  std::string companyCode, periodStart, periodEnd;
  std::vector<TPass> passes;
  std::optional<int64_t> claimsWithoutPolicy;
};

// The largest earlier report read (its figures, samples and all).
inline constexpr size_t kPreviousReportMaxBytes = size_t{64} << 20;

// `name` names the file in error texts.
TPreviousReport ParsePreviousReport(std::string_view text, const std::string& name);
TPreviousReport ReadPreviousReport(const std::string& path);

// Puts the earlier figures beside this run's: each pass, rule line (by
// table and field), criticism, total per modality and the claims without
// policy that both reports have; fills report.comparison.
void CompareWithPrevious(TRunReport& report, const TPreviousReport& previous, const std::string& file);

}  // namespace kvr
