// Target findings: the bytes as the window's findings spool, read back line
// by line as an export does. Beyond crashes and sanitizer reports, a line
// that is accepted must come back the same when written in the form again
// and read once more; a broken promise aborts the process.
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/Exception.h"
#include "run/findings/FindingsFormat.h"
#include "run/findings/FindingsLineReader.h"
#include "tests/fuzz/FuzzInputs.h"

namespace kvr::fuzz {

namespace {

std::string LineOf(const TFinding& finding) {
  std::string line;
  AppendFinding(line, TFindingsFormat::JsonLines, finding);
  line.pop_back();  // the LF
  return line;
}

}  // namespace

void FindingsInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TFindingsLineReader reader, again;
  for (size_t from = 0; from <= text.size();) {
    const size_t end = std::min(text.find('\n', from), text.size());
    try {
      const std::string line = LineOf(reader.Parse(text.substr(from, end - from)));
      if (LineOf(again.Parse(line)) != line) std::abort();
    } catch (const Exception&) {
    }
    from = end + 1;
  }
}

}  // namespace kvr::fuzz
