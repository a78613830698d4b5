/*
 * Compares every two given outputs once and reports the first two that lead to one file.
 */
#include "cli/OutputChecks.h"

#include <filesystem>

#include "platform/Cp1252.h"

namespace kvr::cli {

namespace {

namespace fs = std::filesystem;

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  if (fs::equivalent(a, b, error)) return true;  // both exist: one file
  // A file not yet created cannot be matched by identity, so the existing part of each path is
  // resolved and the rest compared by name. A path that cannot be resolved counts as different.
  std::error_code errorA, errorB;
  const fs::path canonicalA = fs::weakly_canonical(a, errorA);
  const fs::path canonicalB = fs::weakly_canonical(b, errorB);
  return !errorA && !errorB && canonicalA == canonicalB;
}

}  // namespace

std::optional<std::string> OutputsConflict(const std::vector<TNamedPath>& outputs) {
  for (size_t i = 0; i < outputs.size(); ++i) {
    const TNamedPath& output = outputs[i];
    if (output.path.empty()) continue;
    for (size_t j = i + 1; j < outputs.size(); ++j)
      if (!outputs[j].path.empty() && SameFile(output.path, outputs[j].path))
        return output.option + " e " + outputs[j].option + " indicam o mesmo arquivo: " + TextOfOsPath(output.path);
  }
  return std::nullopt;
}

}  // namespace kvr::cli
