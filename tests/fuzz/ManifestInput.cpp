// Target manifest: the bytes as the manifest of kvr-cli lote. Beyond crashes
// and sanitizer reports, a manifest that is accepted must keep the reader's
// promises (BatchManifest.h); a broken promise aborts the process.
#include <cstdlib>
#include <set>
#include <string_view>

#include "cli/BatchManifest.h"
#include "platform/Exception.h"
#include "tests/fuzz/FuzzInputs.h"

namespace kvr::fuzz {

namespace {

bool IsPlainName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.size() > cli::kMaxPairName) return false;
  for (const char c : name)
    if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == '\x7f') return false;
  return true;
}

void Promise(bool kept) {
  if (!kept) std::abort();
}

}  // namespace

void ManifestInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const std::vector<cli::TBatchPair> pairs = cli::ParseBatchManifest(text);
    Promise(!pairs.empty());
    std::set<std::string> names;
    int line = 1;
    for (const cli::TBatchPair& pair : pairs) {
      Promise(IsPlainName(pair.name) && names.insert(pair.name).second);
      Promise(pair.risks.find('\0') == std::string::npos && pair.claims.find('\0') == std::string::npos);
      Promise(pair.line > line);
      line = pair.line;
    }
  } catch (const Exception&) {
  }
}

}  // namespace kvr::fuzz
