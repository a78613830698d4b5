// Target previous: the bytes as the earlier report of --compare-with. Beyond
// crashes and sanitizer reports, a report that is read must keep the
// reader's promises (a version this program reads, counts not negative), and
// comparing a run's report with it must leave every earlier figure on a line
// both have; a broken promise aborts the process.
#include <cstdlib>
#include <string_view>

#include "platform/Exception.h"
#include "run/findings/PreviousReport.h"
#include "tests/fuzz/FuzzInputs.h"

namespace kvr::fuzz {

namespace {

void Promise(bool kept) {
  if (!kept) std::abort();
}

// A report with a pass of each earlier table, each with one rule line.
TRunReport ReportLike(const TPreviousReport& previous) {
  TRunReport report;
  for (const TPreviousReport::TPass& earlier : previous.passes) {
    TPassReport& pass = report.passes.emplace_back();
    pass.tabela = earlier.tabela;
    TFileBlockReport& block = pass.block.emplace();
    block.rules.emplace_back().campo = earlier.rules.empty() ? "X" : earlier.rules.front().campo;
    block.criticisms.resize(18);
    block.comparison.resize(3);
  }
  return report;
}

}  // namespace

void PreviousReportInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const TPreviousReport previous = ParsePreviousReport(text, "anterior.json");
    Promise(previous.version >= 1 && previous.version <= kReportSchemaVersion);
    for (const TPreviousReport::TPass& pass : previous.passes) {
      Promise(pass.records >= 0);
      for (const TPreviousReport::TRule& rule : pass.rules)
        Promise(rule.counts.erroNulo >= 0 && rule.counts.erroDom >= 0);
    }
    TRunReport report = ReportLike(previous);
    CompareWithPrevious(report, previous, "anterior.json");
    Promise(report.comparison.has_value());
    for (const TPassReport& pass : report.passes) Promise(pass.previousRecordCount.has_value());
  } catch (const Exception&) {
  }
}

}  // namespace kvr::fuzz
