#pragma once
// The block of the result report written for every accepted data file: the
// error table of its rules, the OUTROS counts, the comparison of its totals
// with the reference totals, the 18 coverage criticisms and the
// observations. Also replaces line index 2 of the log with the insurer line.
#include <optional>
#include <string>

#include "platform/ResultLog.h"
#include "run/RuleCatalogue.h"
#include "run/RunReport.h"
#include "run/RunState.h"

namespace kvr {

// The log's line the insurer line replaces: the third, left blank by the
// run's opening lines.
inline constexpr std::size_t kInsurerLine = 2;

// arquivo: the path of the file's edit box, as typed (the file system's
// name). Moves the rule cursor. For a file with records, `block` receives
// what the block shows, as data.
void WriteFileReport(TRuleCatalogue& catalogue, const TRunState& state, const std::string& arquivo,
                     TResultLog& log, std::optional<TFileBlockReport>& block);

// The counts of a pass refused part-way: its rule lines as they stand, and
// each criticism's growth since `atStart` (the file's counters when the
// pass began). Moves the rule cursor.
TPartialCountsReport PartialCounts(TRuleCatalogue& catalogue, const TRunState& state,
                                   const TCriticismCounters& atStart);

}  // namespace kvr
