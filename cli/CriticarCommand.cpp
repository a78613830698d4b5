// kvr-cli criticar: the criticism run of the window's Criticar command, on
// the texts of the two edit boxes given as arguments.
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <iostream>
#include <optional>
#include <random>

#include <fmt/format.h>

#include "cli/Command.h"
#include "cli/ErrorReport.h"
#include "cli/InputHashes.h"
#include "cli/JsonReport.h"
#include "cli/LogOutput.h"
#include "cli/OutputChecks.h"
#include "cli/ProgramFolderOption.h"
#include "cli/ProgressDisplay.h"
#include "cli/ReplacedFile.h"
#include "platform/Cp1252.h"
#include "platform/Exception.h"
#include "platform/Host.h"
#include "platform/OutputGuard.h"
#include "platform/Processors.h"
#include "platform/ProgramFolders.h"
#include "platform/Trim.h"
#include "run/CriticismRun.h"
#include "run/ProgramFiles.h"
#include "run/RunReport.h"
#include "run/Verdict.h"
#include "run/findings/FindingsWriter.h"
#include "run/findings/HtmlReport.h"

namespace kvr::cli {

namespace {

// The exit status of each verdict under --exit-code.
int ExitStatusOf(TSituation situation) {
  switch (situation) {
    case TSituation::Approved: return 0;
    case TSituation::WithFaults: return 3;
    case TSituation::Rejected: return 4;
    case TSituation::Error: break;
  }
  return 1;
}

constexpr const char* kDescription =
    "Criticise a risks and a claims file against the rule catalogue (the window's Criticar)";

// Windows-1252, like every text of the program.
constexpr const char* kFooter =
    "RISKS and CLAIMS are the texts of the two edit boxes, used as typed (\"\" is a\n"
    "blank box). The program folder holds tabelas.dbf, anexos.dbf and DadosQdl.DBF\n"
    "(and the temporary apolice.ntx, which goes to a private temporary folder when\n"
    "the program folder may not be written). --program-dir DIR names it; otherwise\n"
    "it is the first of these holding a catalogue file: the executable's folder,\n"
    "$XDG_DATA_HOME/kvr (~/.local/share/kvr), the installed share/kvr.\n"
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
    "\"progress N PHASE\" each (25 riscos, 50 sinistros, 75 ap\xf3lices, 90\n"
    "encerramento, 0 fim). Numbers and dates follow the locale of the environment\n"
    "(LC_ALL=pt_BR.UTF-8 gives the Brazilian ones).\n"
    "--threads N runs the field checks with N threads (default: the processors\n"
    "available): N - 1 workers judge the records ahead, the log, the messages, the\n"
    "findings and every count stay exactly those of --threads 1, one thread.\n"
    "\n"
    "--findings FILE writes one row per finding, in the order the run finds them:\n"
    "each failed field check (nulo, tamanho, data, dominio), each record counted in\n"
    "a coverage criticism (critica N) and each claim without policy (sem_apolice).\n"
    "Columns: tabela arquivo registro apolice endosso item campo verificacao valor\n"
    "depende mensagem. FILE.csv is the spreadsheet form (\";\", UTF-8 with BOM, CR\n"
    "LF; a cell a spreadsheet would run as a formula gets a leading apostrophe);\n"
    "FILE.jsonl one JSON object per line, every value exact. The file is written\n"
    "as the run goes and renamed into place when it ends; a run ended by an error\n"
    "keeps the rows found up to the error.\n"
    "--report-json FILE writes the whole report as one JSON document (the schema\n"
    "is docs/relatorio.schema.json), also when the run ends with an error.\n"
    "--report-html FILE writes the same report as one self-contained HTML page\n"
    "(charts inline, printable, no script): the figures, and for each line with\n"
    "failures its most frequent failing values with exact counts and its first\n"
    "findings. The page comes from ajuda/modelo-relatorio.html beside the guide.\n"
    "Counting the values takes at most 64 MiB, shared equally among the lines\n"
    "before the run; a line whose distinct values do not fit its share says so.\n"
    "--valores adds the same counts and first findings to --report-json.\n"
    "The JSON report's situacao is the verdict: aprovado (every data file read, no\n"
    "fault), com_falhas (faults in the data: a failed field check, a claim without\n"
    "policy, a total beyond --limite-diferenca), rejeitado (the delivery is at\n"
    "fault: a data file not read or refused, empty, cut short, of another insurer)\n"
    "or erro (the run could not judge it); codigos names each condition met.\n"
    "--exit-code makes the exit status tell them apart: 0 aprovado, 3 com_falhas,\n"
    "4 rejeitado, 1 erro (a rejected delivery gave 3 before the verdict existed).\n"
    "Coverage criticisms are counts for review, never faults.\n"
    "--limite-diferenca PCT flags each modality whose premium or claims total\n"
    "differs from the reference by more than PCT percent of it (a reference of 0\n"
    "under any other total always). --seguradora CODE rejects a delivery whose\n"
    "first record names another insurer (both trimmed). --run-id ID sets the\n"
    "report's run id (random otherwise); --hashes adds the SHA-256 of every input.\n"
    "--output, --findings, --report-json and --report-html must name different files (bad\n"
    "usage otherwise); each is refused as --output is when it is one of the\n"
    "run's files or not a regular file.\n"
    "\n"
    "Example:\n"
    "  kvr-cli criticar --output log.txt --findings ocorrencias.csv \\\n"
    "      --report-json relatorio.json --exit-code riscos.dbf sinistros.dbf";

// The host of a batch run: the log (streamed by its sink), messages and
// progress on standard error, the local clock.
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

struct TOptions {
  std::string programDir, output, findings, reportJson, reportHtml, risks, claims;
  bool progress = false;
  bool exitCode = false;
  bool hashes = false;
  std::string runId;
  TVerdictRules rules;
  bool values = false;  // --valores: the JSON report gets the drill-down too
  unsigned threads = 0;  // 0: the processors available

  bool CountValues() const { return values || !reportHtml.empty(); }
};

// 32 random hex digits.
std::string NewRunId() {
  std::random_device random;
  std::string id;
  for (int i = 0; i < 4; ++i) id += fmt::format("{:08x}", random());
  return id;
}

// The files a run reads: its data files (non-blank boxes) and the catalogue.
std::vector<std::string> InputsOf(const std::string& folder, const TOptions& options) {
  std::vector<std::string> paths;
  for (const std::string* box : {&options.risks, &options.claims})
    if (!TrimView(*box).empty()) paths.push_back(*box);
  for (const char* name : {kTabelasFile, kAnexosFile, kDadosQdlFile}) paths.push_back(folder + name);
  return paths;
}

// The usage errors found before the run: a findings file of neither form,
// two outputs naming one file.
std::optional<std::string> UsageError(const TOptions& options) {
  if (!options.findings.empty() && !FindingsFormatOf(options.findings))
    return "--findings: the file name must end in .csv or .jsonl: " + options.findings;
  return OutputsConflict({{"--output", options.output},
                          {"--findings", options.findings},
                          {"--report-json", options.reportJson},
                          {"--report-html", options.reportHtml}});
}

// The findings file, written while the run goes and renamed into place when
// it ends, also when it ends by an error (the rows up to it are whole).
class TFindingsOutput {
 public:
  explicit TFindingsOutput(const std::string& path)
      : file_(path), writer_(file_.Descriptor(), file_.DisplayName(), *FindingsFormatOf(path)) {}
  TFindingSink& Sink() { return writer_; }
  int64_t Count() const { return writer_.Count(); }
  // After a write that failed part-way the file is discarded.
  void Finish() {
    if (writer_.Failed()) return file_.Discard();
    writer_.Flush();
    file_.Commit();
  }

 private:
  TReplacedFile file_;
  TFindingsWriter writer_;
};

// Runs an output step; its error becomes the run's when the run has none.
template <typename Step>
void Finish(std::optional<Exception>& error, Step&& step) {
  try {
    step();
  } catch (const Exception& e) {
    if (!error) error = e;
  }
}

// The error as the JSON report gives it: the error box's text and where it
// arose, as far as known.
TRunError RunErrorOf(const Exception& error) {
  const TErrorContext& context = error.Context();
  TRunError out{ErrorBoxText(error.Message()), context.file, context.field, std::nullopt,
                std::nullopt, ContextText(context)};
  if (context.record) out.record = *context.record;
  if (const std::string reason = OsReasonText(context); !reason.empty()) out.reason = reason;
  return out;
}

int Run(const TOptions& options) {
  const std::string folder = ProgramFolderOf(options.programDir);
  if (const auto usage = UsageError(options)) {
    std::cerr << *usage << "\n";
    return 2;
  }
  const TRunFiles files = FilesOfRun(folder, options.risks, options.claims);
  GuardOutputs({options.output, options.findings, options.reportJson, options.reportHtml}, files.read,
               files.written);
  const std::string pageTemplate =
      options.reportHtml.empty() ? std::string() : ReadReportTemplate(ReportTemplateFile(ExecutableFolder()));
  std::optional<TReplacedFile> reportFile, pageFile;
  if (!options.reportJson.empty()) reportFile.emplace(options.reportJson);
  if (!options.reportHtml.empty()) pageFile.emplace(options.reportHtml);
  std::optional<TFindingsOutput> findings;
  if (!options.findings.empty()) findings.emplace(options.findings);
  TConsoleHost host(folder, TProgressDisplay::ModeFor(options.progress, /*logToStdout=*/options.output.empty()));
  TLogOutput output(options.output);
  host.Log().SetSink([&output](const std::string& line) { output.Write(line); });
  std::optional<TInputHashes> hashes;
  if (options.hashes) hashes.emplace(InputsOf(folder, options));
  TCriticismRun run(host);
  TRunReport report;
  std::optional<Exception> error;
  try {
    run.Execute(options.risks, options.claims,
                {findings ? &findings->Sink() : nullptr, &report, options.CountValues()},
                {options.threads ? options.threads : AvailableProcessors()});
  } catch (const Exception& e) {
    error = e;
  }
  const bool completed = !error;
  host.ClearProgress();  // a run that ended by an error leaves its line
  host.Log().Settle();  // a run that ended by an error leaves lines held
  if (findings) Finish(error, [&] { findings->Finish(); });
  Finish(error, [&] { output.Finish(); });
  const auto verdictNow = [&] {
    return JudgeRun(report, options.rules,
                    error ? std::optional<TRunFailure>({ErrorBoxText(error->Message()), error->Context()})
                          : std::nullopt);
  };
  const TFindingsFacts facts{options.findings, findings ? findings->Count() : 0, completed};
  const std::optional<TRunError> ended = error ? std::optional<TRunError>(RunErrorOf(*error)) : std::nullopt;
  if (reportFile) {
    const TExecutionFacts execution{options.runId.empty() ? NewRunId() : options.runId, KVR_VERSION,
                                    hashes ? std::optional(hashes->Take()) : std::nullopt};
    Finish(error, [&] {
      reportFile->Write(JsonReportText(report, facts, ended, verdictNow(), execution));
      reportFile->Commit();
    });
  }
  if (pageFile)
    Finish(error, [&] {
      pageFile->Write(HtmlReportText(pageTemplate, report, {KVR_VERSION, facts, ended}));
      pageFile->Commit();
    });
  const TSituation situation = verdictNow().situation;
  if (error) {
    WriteError(*error, ErrorBoxText(error->Message()));
    return options.exitCode ? ExitStatusOf(situation) : 1;
  }
  return options.exitCode ? ExitStatusOf(situation) : 0;
}

const TCommand kCriticar("criticar", kDescription, [](CLI::App& app) {
  auto options = std::make_shared<TOptions>();
  app.footer(Cp1252ToUtf8(kFooter));
  app.add_option("--program-dir", options->programDir,
                 "Folder of tabelas.dbf, anexos.dbf and DadosQdl.DBF, the only one read");
  app.add_option("--output", options->output,
                 "Write the log to FILE as the export does (Windows-1252, CR LF)");
  app.add_option("--findings", options->findings,
                 "Write every finding, record by record, to FILE (.csv or .jsonl)");
  CLI::Option* reportJson = app.add_option("--report-json", options->reportJson,
                                           "Write the whole report as one JSON document to FILE");
  app.add_option("--report-html", options->reportHtml,
                 "Write the report as one self-contained HTML page to FILE");
  app.add_flag("--valores", options->values,
               "Count the failing values of every line for the JSON report (as the page does)")
      ->needs(reportJson);
  app.add_flag("--exit-code", options->exitCode,
               "Exit with the verdict's status: 0 aprovado, 3 com_falhas, 4 rejeitado, 1 erro");
  app.add_option("--limite-diferenca", options->rules.differenceLimit,
                 "Flag each modality whose total differs from the reference by more than PCT %")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--seguradora", options->rules.expectedInsurer,
                 "The insurer code the delivery must carry (compared trimmed)");
  app.add_option("--run-id", options->runId, "The run's id in the JSON report (random otherwise)");
  app.add_flag("--hashes", options->hashes,
               "Give the SHA-256 of every input file in the JSON report");
  app.add_flag("--progress", options->progress, "Show the run's progress on standard error");
  app.add_option("--threads", options->threads,
                 "Threads of the field checks (default: the processors available; 1: one thread)")
      ->check(CLI::Range(1u, 256u));
  app.add_option("RISKS", options->risks, "The risks file (the Arquivo de Riscos box)")->required();
  app.add_option("CLAIMS", options->claims, "The claims file (the Arquivo de Sinistros box)")
      ->required();
  return [options] { return Run(*options); };
});

}  // namespace

}  // namespace kvr::cli
