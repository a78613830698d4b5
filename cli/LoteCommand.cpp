// kvr-cli lote: many pairs of data files criticised at once, each by its own
// criticar run (BatchRun.h), with a summary of them all (BatchSummary.h).
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <iostream>

#include "cli/BatchManifest.h"
#include "cli/BatchRun.h"
#include "cli/BatchSummary.h"
#include "cli/Command.h"
#include "cli/ProgramFolderOption.h"
#include "cli/ReplacedFile.h"
#include "cli/WholeFile.h"
#include "platform/Cp1252.h"
#include "platform/Exception.h"
#include "platform/OutputGuard.h"
#include "platform/Processors.h"
#include "platform/ProgramFolders.h"

namespace kvr::cli {

namespace {

// A manifest of this size names far more pairs than any batch runs.
constexpr size_t kMaxManifest = size_t{16} << 20;

constexpr const char* kDescription =
    "Criticise many pairs of risks and claims files, several at once (a manifest of pairs)";

constexpr const char* kFooter =
    "MANIFEST is a CSV file: a header row riscos,sinistros[,nome] (\",\" or \";\"),\n"
    "then one row per pair: the risks file, the claims file (as criticar takes\n"
    "them; an empty field is a blank box) and the name the pair's outputs are\n"
    "named after (default: the risks file's name without its extension). A\n"
    "manifest that names one data file in two pairs, or one name twice, is\n"
    "refused before anything runs (status 1).\n"
    "\n"
    "Each pair is checked by its own kvr-cli criticar --exit-code run, -j N runs\n"
    "at once (default: the processors available), each with its own copy of the\n"
    "catalogue and its own apolice.ntx in a private folder, removed at its end.\n"
    "In --output-dir DIR (default: the current folder) each pair NAME gets\n"
    "NAME.log.txt (the log, Windows-1252, CR LF), NAME.ocorrencias.csv (the\n"
    "findings), NAME.relatorio.json (the JSON report) and NAME.mensagens.txt (what\n"
    "the run wrote on standard output and error: invalid dates, its error).\n"
    "resumo.csv and resumo.json sum the batch up: per pair its exit status and\n"
    "verdict (0 aprovado, 3 com_falhas, 4 rejeitado, 1 erro) and its fault counts.\n"
    "\n"
    "The batch exits 1 when a run ended with an error (or was killed), else 0;\n"
    "with --exit-code the worst verdict's status of its runs. An interrupt ends\n"
    "the runs going on and removes their private folders; no summary is written.\n"
    "\n"
    "Example:\n"
    "  kvr-cli lote -j 8 --output-dir resultados --exit-code entregas.csv";

struct TOptions {
  std::string manifest, programDir, outputDir = ".";
  unsigned jobs = 0;
  unsigned threads = 1;  // of each run
  bool exitCode = false;
};

// Every output of the batch, the summary's last, refused as criticar refuses
// its own: none may be a data file of any pair or of the catalogue, nor an
// existing file that is not a regular one.
void GuardBatchOutputs(const std::vector<TBatchPair>& pairs, const std::string& catalogueFolder,
                       const std::vector<std::string>& outputs) {
  std::vector<std::string> inputs = {catalogueFolder + kTabelasFile, catalogueFolder + kAnexosFile,
                                     catalogueFolder + kDadosQdlFile};
  for (const TBatchPair& pair : pairs) inputs.insert(inputs.end(), {pair.risks, pair.claims});
  for (const std::string& output : outputs) GuardOutput(output, inputs);
}

std::vector<std::string> OutputsOfBatch(const std::vector<TBatchPair>& pairs, const std::string& folder) {
  std::vector<std::string> outputs;
  for (const TBatchPair& pair : pairs) {
    const TPairOutputs out = OutputsOf(folder, pair.name);
    outputs.insert(outputs.end(), {out.log, out.findings, out.report, out.messages});
  }
  outputs.insert(outputs.end(), {folder + "resumo.csv", folder + "resumo.json"});
  return outputs;
}

void RequireFolder(const std::string& folder) {
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw Exception("--output-dir: \"" + TextOfOsPath(folder) + "\" is not a folder");
}

// criticar --exit-code's statuses of its verdicts, the worst last.
constexpr int kVerdictStatuses[] = {0, 3, 4, 1};

// The rank of a run's status among them; a status of none of them (bad
// usage, a killed run) counts as an error.
size_t RankOf(int status) {
  const auto found = std::find(std::begin(kVerdictStatuses), std::end(kVerdictStatuses), status);
  return found == std::end(kVerdictStatuses) ? std::size(kVerdictStatuses) - 1
                                              : static_cast<size_t>(found - std::begin(kVerdictStatuses));
}

// With --exit-code the worst verdict of the runs, as criticar --exit-code
// gives it; without, 1 when a run ended with an error, as criticar does.
int BatchStatus(const std::vector<TPairResult>& results, bool exitCode) {
  size_t worst = 0;
  bool error = false;
  for (const TPairResult& r : results) {
    worst = std::max(worst, RankOf(r.status));
    error = error || r.error || !r.reported;
  }
  if (exitCode) return kVerdictStatuses[worst];
  return error || worst == std::size(kVerdictStatuses) - 1 ? 1 : 0;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  TReplacedFile file(path);
  file.Write(bytes);
  file.Commit();
}

// One line on standard output as each run ends.
void ShowEnded(const TBatchPair& pair, const TPairResult& result) {
  std::cout << Cp1252ToUtf8(TextOfOsPath(pair.name)) << ": " << result.situation.value_or("erro")
            << " (status " << result.status << ")" << std::endl;
}

int Run(const TOptions& options) {
  const std::string catalogue = ProgramFolderOf(options.programDir);
  const std::string folder = WithTrailingSeparator(options.outputDir);
  const std::vector<TBatchPair> pairs = ParseBatchManifest(ReadWholeFile(options.manifest, kMaxManifest));
  RefuseSharedDataFiles(pairs);
  RequireFolder(folder);
  GuardBatchOutputs(pairs, catalogue, OutputsOfBatch(pairs, folder));

  std::vector<TPairResult> results(pairs.size());
  const TBatchSettings settings{catalogue, folder, options.jobs ? options.jobs : AvailableProcessors(),
                                {"--threads", std::to_string(options.threads)}};
  const int stopSignal = RunBatch(pairs, settings, [&](size_t pair, int status) {
    results[pair] = ReadPairResult(status, OutputsOf(folder, pairs[pair].name).report);
    ShowEnded(pairs[pair], results[pair]);
  });
  if (stopSignal) {
    std::signal(stopSignal, SIG_DFL);
    std::raise(stopSignal);
    return 128 + stopSignal;
  }
  const int status = BatchStatus(results, options.exitCode);
  WriteFile(folder + "resumo.csv", SummaryCsv(pairs, results));
  WriteFile(folder + "resumo.json", SummaryJson(pairs, results, folder, status));
  return status;
}

const TCommand kLote("lote", kDescription, [](CLI::App& app) {
  auto options = std::make_shared<TOptions>();
  app.footer(Cp1252ToUtf8(kFooter));
  app.add_option("-j,--jobs", options->jobs, "Runs at once (default: the processors available)")
      ->check(CLI::Range(1u, 1024u));
  app.add_option("--threads", options->threads, "Threads of each run's field checks (default 1)")
      ->check(CLI::Range(1u, 256u));
  app.add_option("--program-dir", options->programDir,
                 "Folder of tabelas.dbf, anexos.dbf and DadosQdl.DBF, the only one read");
  app.add_option("--output-dir", options->outputDir, "Folder of every run's outputs and the summary");
  app.add_flag("--exit-code", options->exitCode,
               "Exit with the worst verdict's status: 0 aprovado, 3 com_falhas, 4 rejeitado, 1 erro");
  app.add_option("MANIFEST", options->manifest, "The CSV file of the pairs")->required();
  return [options] { return Run(*options); };
});

}  // namespace

}  // namespace kvr::cli
