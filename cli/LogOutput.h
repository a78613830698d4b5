#pragma once
// Where `kvr-cli criticar` writes the result log while the run goes on, a
// line at a time as each becomes final: standard output, as UTF-8 with a
// line feed after each line; or, with --output FILE, a temporary file beside
// FILE in the export form (Windows-1252 bytes, CR LF after every line),
// which replaces FILE only once every line is on disk.
//
// The file is created at once: a folder that is missing or closed to the
// user is an error before the run starts. A write that fails later is
// remembered, not raised, so the run goes on as it would have; Finish raises
// it, and no partial file is left behind.
#include <optional>
#include <string>

#include "cli/OutputFile.h"
#include "platform/Exception.h"

namespace kvr::cli {

class TLogOutput {
 public:
  // path "" is standard output. Raises kvr::Exception
  // with CannotWriteText (platform/OutputGuard.h) when the file cannot be
  // created.
  explicit TLogOutput(std::string path);
  TLogOutput(const TLogOutput&) = delete;
  TLogOutput& operator=(const TLogOutput&) = delete;

  void Write(const std::string& line);
  // Hands every line so far to the file (or to standard output). Raises
  // kvr::Exception with CannotWriteText (platform/OutputGuard.h) for the
  // first failure.
  void Flush();
  // Flush, then puts the file in place (the same error).
  void Finish();
  // True while lines written go into a file that has not failed.
  bool WritesFile() const { return file_.has_value(); }

 private:
  void WriteBuffer();
  // Runs a step on the file, remembering its failure instead of raising it.
  template <typename Step>
  void Remembering(Step&& step);

  bool toFile_ = false;
  std::optional<TOutputFile> file_;  // none for standard output or after a failure
  std::optional<Exception> error_;     // the first failure
  std::string buffer_;                 // bytes not yet written to the file
};

}  // namespace kvr::cli
