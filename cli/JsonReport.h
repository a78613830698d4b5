#pragma once
// The JSON report of a criticism run (`criticar --report-json FILE`): what
// the log reports, as data; docs/relatorio.schema.json describes the document.
// Texts are converted from Windows-1252 to UTF-8; times are ISO 8601 with
// the local offset.
#include <cstdint>
#include <optional>
#include <string>

#include <map>

#include "run/RunReport.h"
#include "run/Verdict.h"

namespace kvr::cli {

// Who ran what: the run's id, the program's version, and with --hashes the
// SHA-256 of every input file (path -> hash, null when it could not be read).
struct TExecutionFacts {
  std::string runId;
  std::string version;
  std::optional<std::map<std::string, std::optional<std::string>>> hashes;
};

std::string JsonReportText(const TRunReport& report, const TFindingsFacts& findings,
                           const std::optional<TRunError>& error, const TVerdict& verdict,
                           const TExecutionFacts& execution);

}  // namespace kvr::cli
