#pragma once
// The JSON report of a criticism run (`criticar --report-json FILE`): what
// the log reports, as data; docs/relatorio.schema.json describes the document.
// Texts are converted from Windows-1252 to UTF-8; times are ISO 8601 with
// the local offset.
#include <cstdint>
#include <optional>
#include <string>

#include "run/RunReport.h"

namespace kvr::cli {

std::string JsonReportText(const TRunReport& report, const TFindingsFacts& findings,
                           const std::optional<TRunError>& error);

}  // namespace kvr::cli
