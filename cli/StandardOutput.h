#pragma once
// Standard output as the place of an output: the name "-" given to
// --findings or --report-json streams it there (the log then goes to
// --output, so the two never mix).
#include <string>

namespace kvr::cli {

inline constexpr const char* kStandardOutput = "-";

// Writes all of text to standard output; raises WriteError (OutputFile.h)
// when it takes no more (a closed pipe, a full disk).
void WriteToStandardOutput(const std::string& text);

}  // namespace kvr::cli
