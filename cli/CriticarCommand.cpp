// kvr-cli criticar: the criticism run of the window's Criticar command, on
// the texts of the two edit boxes given as arguments.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <iostream>
#include <optional>

#include "cli/Command.h"
#include "cli/ErrorReport.h"
#include "cli/ProgressDisplay.h"
#include "cli/TemporaryFile.h"
#include "platform/Cp1252.h"
#include "platform/Exception.h"
#include "platform/Host.h"
#include "platform/OutputGuard.h"
#include "run/CriticismRun.h"
#include "run/ProgramFiles.h"

namespace kvr::cli {

namespace {

constexpr const char* kDescription =
    "Criticise a risks and a claims file against the rule catalogue (the window's Criticar)";

// Windows-1252, like every text of the program.
constexpr const char* kFooter =
    "RISKS and CLAIMS are the texts of the two edit boxes, used as typed (\"\" is a\n"
    "blank box). The program folder holds tabelas.dbf, anexos.dbf and DadosQdl.DBF\n"
    "(and the temporary apolice.ntx); it defaults to the folder of the executable.\n"
    "\n"
    "Without --output the result log goes to standard output as UTF-8. With\n"
    "--output FILE it is written as the export command writes it: Windows-1252\n"
    "bytes, CR LF after every line; the file is replaced only when the whole log\n"
    "was written. An output that is one of the run's files (the two data files,\n"
    "the catalogue, apolice.ntx) or an existing file that is not a regular file\n"
    "is refused before the run starts (status 1). Each invalid-date message is a\n"
    "line \"Data Inv\xe1lida : \" + value on standard error. A run that ends with\n"
    "an error writes the lines logged so far, then where the error arose when that\n"
    "is known (file, record, field, or why a file could not be opened) as a line\n"
    "in Portuguese, then the error message as the last line of standard error,\n"
    "and exits with status 1; a completed run exits 0; bad usage exits 2.\n"
    "--progress shows on standard error, when it is a terminal the log does not\n"
    "go to, one line with the phase (riscos, sinistros, ap\xf3lices) and the share\n"
    "of its records done; elsewhere the progress positions (0..100), one line\n"
    "\"progress N\" each. Numbers and dates follow the locale of the environment\n"
    "(LC_ALL=pt_BR.UTF-8 gives the Brazilian ones).";

std::string ExecutableFolder() {
  char buffer[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "./";
  const std::string path(buffer, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/') + 1);
}

std::string WithTrailingSeparator(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// The host of a batch run: the log kept in memory, messages and progress on
// standard error, the local clock.
class TConsoleHost : public THost {
 public:
  TConsoleHost(std::string folder, TProgressDisplay::TMode progress)
      : folder_(std::move(folder)), progress_(progress) {}
  TResultLog& Log() override { return log_; }
  void SetProgress(int position) override { progress_.Position(position); }
  void ShowRecordProgress(TPhase phase, uint64_t done, uint64_t total) override {
    progress_.Records(phase, done, total);
  }
  void ShowMessage(const std::string& text) override {
    progress_.Clear();
    std::cerr << Cp1252ToUtf8(text) << "\n";
  }
  void ClearProgress() { progress_.Clear(); }
  std::string ProgramFolder() override { return folder_; }
  TDateTime Now() override {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto msec = std::chrono::duration_cast<std::chrono::milliseconds>(
                          now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                          local.tm_min, local.tm_sec, static_cast<int>(msec));
  }

 private:
  TResultLog log_;
  std::string folder_;
  TProgressDisplay progress_;
};

[[noreturn]] void WriteFailed(const std::string& path) {
  throw Exception("Cannot write \"" + path + "\": " + std::strerror(errno));
}

void WriteAll(int fd, const std::string& bytes, const std::string& path) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) WriteFailed(path);
    done += static_cast<size_t>(n);
  }
}

// Writes the bytes to a temporary file beside the target and renames it
// over the target, so a failed write leaves no partial file behind.
void ReplaceFile(const std::string& path, const std::string& bytes) {
  TReplacementFile file(path);
  if (!file.Create()) WriteFailed(path);
  WriteAll(file.Descriptor(), bytes, path);
  if (!file.Close(true) || !file.ReplaceTarget()) WriteFailed(path);
}

void WriteLog(const TResultLog& log, const std::string& output) {
  if (!output.empty()) return ReplaceFile(output, log.ExportText());
  for (const std::string& line : log.Lines()) std::cout << Cp1252ToUtf8(line) << "\n";
  std::cout.flush();
}

struct TOptions {
  std::string programDir, output, risks, claims;
  bool progress = false;
};

int Run(const TOptions& options) {
  const std::string folder =
      options.programDir.empty() ? ExecutableFolder() : WithTrailingSeparator(options.programDir);
  const TRunFiles files = FilesOfRun(folder, options.risks, options.claims);
  GuardOutputs({options.output}, files.read, files.written);
  TConsoleHost host(TextOfOsPath(folder),
                    TProgressDisplay::ModeFor(options.progress, /*logToStdout=*/options.output.empty()));
  TCriticismRun run(host);
  std::optional<Exception> error;
  try {
    run.Execute(TextOfOsPath(options.risks), TextOfOsPath(options.claims));
  } catch (const Exception& e) {
    error = e;
  }
  host.ClearProgress();  // a run that ended by an error leaves its line
  WriteLog(host.Log(), options.output);
  if (!error) return 0;
  WriteError(*error, ErrorBoxText(error->Message()));
  return 1;
}

const TCommand kCriticar("criticar", kDescription, [](CLI::App& app) {
  auto options = std::make_shared<TOptions>();
  app.footer(Cp1252ToUtf8(kFooter));
  app.add_option("--program-dir", options->programDir,
                 "Folder of tabelas.dbf, anexos.dbf and DadosQdl.DBF (default: the executable's)");
  app.add_option("--output", options->output,
                 "Write the log to FILE as the export does (Windows-1252, CR LF)");
  app.add_flag("--progress", options->progress, "Show the run's progress on standard error");
  app.add_option("RISKS", options->risks, "The risks file (the Arquivo de Riscos box)")->required();
  app.add_option("CLAIMS", options->claims, "The claims file (the Arquivo de Sinistros box)")
      ->required();
  return [options] { return Run(*options); };
});

}  // namespace

}  // namespace kvr::cli
