#pragma once
// Hints for the common mistakes a run's data shows, beside the report's
// own texts (never in the log): the two files swapped, the same file in
// both boxes, a file of another table's structure, a file of another
// insurer, a data file last updated before the analysis period ends. Each
// is decided from what the run found (each file's structure, the files'
// identity, the insurer codes, the header dates), never from texts.
// Texts are Windows-1252, one hint each, beginning with "Dica: ".
#include <string>
#include <vector>

#include "run/RunReport.h"

namespace kvr {

std::vector<std::string> RunHints(const TRunReport& report);

}  // namespace kvr
