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
#include "cli/OutputFile.h"
#include "cli/UsageErrors.h"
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
    "Critica muitos pares de arquivos de riscos e de sinistros, v\xe1rios ao mesmo tempo (uma lista de pares)";

// Windows-1252 bytes written as hex escapes, converted to UTF-8 where the footer is set. A literal
// is broken after an escape when the next letter is itself a hex digit: unbroken, \xe7 and the "a"
// of "alho" would be read as one longer escape.
constexpr const char* kFooter =
    "LISTA \xe9 um arquivo CSV: uma linha de cabe\xe7" "alho riscos,sinistros[,nome] (\",\"\n"
    "ou \";\"), depois uma linha por par: o arquivo de riscos, o de sinistros (como o\n"
    "criticar os recebe; um campo vazio \xe9 uma caixa em branco) e o nome que as\n"
    "sa\xed" "das do par levam (padr\xe3o: o nome do arquivo de riscos sem a extens\xe3o).\n"
    "Uma lista que indica um arquivo de dados em dois pares, ou um nome duas vezes,\n"
    "\xe9 recusada antes de qualquer execu\xe7\xe3o (c\xf3" "digo 1).\n"
    "\n"
    "Cada par \xe9 conferido por uma execu\xe7\xe3o pr\xf3pria de kvr-cli criticar --exit-code,\n"
    "-j N ao mesmo tempo (padr\xe3o: os processadores dispon\xed" "veis), cada uma com sua\n"
    "c\xf3pia do cat\xe1logo e seu apolice.ntx numa pasta privada, removida ao fim.\n"
    "Em --output-dir PASTA (padr\xe3o: a pasta atual) cada par NOME ganha\n"
    "NOME.log.txt (o log, Windows-1252, CR LF), NOME.ocorrencias.csv (as\n"
    "ocorr\xeancias), NOME.relatorio.json (o relat\xf3rio JSON) e NOME.mensagens.txt (o\n"
    "que a execu\xe7\xe3o escreveu na sa\xed" "da padr\xe3o e na de erros: datas inv\xe1lidas, seu\n"
    "erro). resumo.csv e resumo.json resumem o lote: por par, o c\xf3" "digo de sa\xed" "da e o\n"
    "veredito (0 aprovado, 3 com_falhas, 4 rejeitado, 1 erro) e as contagens de\n"
    "falhas.\n"
    "\n"
    "O lote termina com 1 quando uma execu\xe7\xe3o terminou com erro (ou foi morta),\n"
    "sen\xe3o com 0; com --exit-code, o c\xf3" "digo do pior veredito das execu\xe7\xf5" "es. Uma\n"
    "interrup\xe7\xe3o encerra as execu\xe7\xf5" "es em andamento e remove suas pastas\n"
    "privadas; nenhum resumo \xe9 gravado.\n"
    "\n"
    "Exemplo:\n"
    "  kvr-cli lote -j 8 --output-dir resultados --exit-code entregas.csv";

// What the command line fills in. A jobs of 0 means that -j was not given, and Run then takes the
// number of available processors.
struct TOptions {
  std::string manifest, programDir, outputDir = ".";
  unsigned jobs = 0;
  unsigned threads = 1;  // of each run
  bool exitCode = false;
};

// Every output of the batch, the summary's last, refused as criticar refuses
// its own: none may be the manifest, a data file of any pair or of the catalogue, nor an
// existing file that is not a regular one.
void GuardBatchOutputs(const std::string& manifest, const std::vector<TBatchPair>& pairs,
                       const std::string& catalogueFolder, const std::vector<std::string>& outputs) {
  // The file names are appended directly, so catalogueFolder must already end in a separator.
  std::vector<std::string> inputs = {manifest, catalogueFolder + kTabelasFile,
                                     catalogueFolder + kAnexosFile, catalogueFolder + kDadosQdlFile};
  for (const TBatchPair& pair : pairs) inputs.insert(inputs.end(), {pair.risks, pair.claims});
  for (const std::string& output : outputs) GuardOutput(output, inputs);
}

// Four files for each pair, then the two summaries: two pairs give ten names. The folder must end
// in a separator, and the pairs' names come from OutputsOf, which Run also uses to find a report,
// so the guarded path and the one read back agree.
std::vector<std::string> OutputsOfBatch(const std::vector<TBatchPair>& pairs, const std::string& folder) {
  std::vector<std::string> outputs;
  for (const TBatchPair& pair : pairs) {
    const TPairOutputs out = OutputsOf(folder, pair.name);
    outputs.insert(outputs.end(), {out.log, out.findings, out.report, out.messages});
  }
  outputs.insert(outputs.end(), {folder + "resumo.csv", folder + "resumo.json"});
  return outputs;
}

// The folder is never created here: a missing one, one that cannot be reached and a plain file all
// raise the same error. stat follows symbolic links, so a link to a folder is accepted.
void RequireFolder(const std::string& folder) {
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw Exception("--output-dir: \"" + TextOfOsPath(folder) + "\" n\xe3o \xe9 uma pasta");
}

// criticar --exit-code's statuses of its verdicts, the worst last.
constexpr int kVerdictStatuses[] = {0, 3, 4, 1};

// The rank of a run's status among them; a status of none of them (bad
// usage, a killed run) counts as an error.
size_t RankOf(int status) {
  // The rank is the position in the table, not the number itself, since 1 is worse than 4. Status
  // 4 has rank 2; status 137 is not in the table and gets rank 3, the same as status 1.
  const auto found = std::find(std::begin(kVerdictStatuses), std::end(kVerdictStatuses), status);
  return found == std::end(kVerdictStatuses) ? std::size(kVerdictStatuses) - 1
                                              : static_cast<size_t>(found - std::begin(kVerdictStatuses));
}

// With --exit-code the worst verdict of the runs, as criticar --exit-code
// gives it; without, 1 when a run ended with an error, as criticar does.
int BatchStatus(const std::vector<TPairResult>& results, bool exitCode) {
  // Rank 0 is the start, so a batch with no results ends with 0. Statuses 0, 4 and 3 have ranks 0,
  // 2 and 1; the worst is 2, which gives 4 with --exit-code.
  size_t worst = 0;
  bool error = false;
  for (const TPairResult& r : results) {
    worst = std::max(worst, RankOf(r.status));
    error = error || r.error || !r.reported;
  }
  if (exitCode) return kVerdictStatuses[worst];
  // Verdicts 3 and 4 are ordinary outcomes here and give 0; only the last rank, a run marked as an
  // error or one without a report gives 1.
  return error || worst == std::size(kVerdictStatuses) - 1 ? 1 : 0;
}

// Write raises on failure, so Commit is reached only with all the bytes written; until then an
// existing file at path keeps its old content.
void WriteFile(const std::string& path, const std::string& bytes) {
  TOutputFile file(path);
  file.Write(bytes);
  file.Commit();
}

// One line on standard output as each run ends.
void ShowEnded(const TBatchPair& pair, const TPairResult& result) {
  std::cout << Cp1252ToUtf8(TextOfOsPath(pair.name)) << ": " << result.situation.value_or("erro")
            << " (c\xc3\xb3" "digo " << result.status << ")" << std::endl;
}

// Checks everything first, runs the pairs, then writes the summaries. The refusals come before
// RunBatch so that a bad list or folder costs no run and touches no output.
int Run(const TOptions& options) {
  const std::string catalogue = ProgramFolderOf(options.programDir);
  // OutputsOf and the summary names below build on this form of the folder, with its separator.
  const std::string folder = WithTrailingSeparator(options.outputDir);
  const std::vector<TBatchPair> pairs = ParseBatchManifest(ReadWholeFile(options.manifest, kMaxManifest));
  RefuseSharedDataFiles(pairs);
  RequireFolder(folder);
  GuardBatchOutputs(options.manifest, pairs, catalogue, OutputsOfBatch(pairs, folder));

  // One place for each pair, made in advance and filled by index, so the summaries follow the
  // order of the list whatever order the runs end in.
  std::vector<TPairResult> results(pairs.size());
  const TBatchSettings settings{catalogue, folder, options.jobs ? options.jobs : AvailableProcessors(),
                                {"--threads", std::to_string(options.threads)}};
  // Called with the pair's index and exit status as its run ends. The report is read back from the
  // path the run was to write, and results must outlive the call because the lambda holds it by
  // reference.
  const int stopSignal = RunBatch(pairs, settings, [&](size_t pair, int status) {
    results[pair] = ReadPairResult(status, OutputsOf(folder, pairs[pair].name).report);
    ShowEnded(pairs[pair], results[pair]);
  });
  // A nonzero value is the signal that stopped the batch. Restoring the default action and raising
  // it again lets the parent process see a death by that signal. The return is reached only if the
  // signal does not end the process; for SIGINT, 2, it gives 130. Leaving here also skips the
  // summaries.
  if (stopSignal) {
    std::signal(stopSignal, SIG_DFL);
    std::raise(stopSignal);
    return 128 + stopSignal;
  }
  // Worked out before the summaries are written because resumo.json carries it too.
  const int status = BatchStatus(results, options.exitCode);
  WriteFile(folder + "resumo.csv", SummaryCsv(pairs, results));
  WriteFile(folder + "resumo.json", SummaryJson(pairs, results, folder, status));
  return status;
}

// The outer lambda declares the options and returns the action to run after parsing. CLI11 keeps
// references to the option fields, so they live in a shared_ptr that the returned action also
// holds; a local TOptions would be gone by the time the command line is parsed.
const TCommand kLote("lote", kDescription, [](CLI::App& app) {
  auto options = std::make_shared<TOptions>();
  app.footer(Cp1252ToUtf8(kFooter));
  // The range starts at 1, so a user cannot pass the 0 that stands for an absent option.
  app.add_option("-j,--jobs", options->jobs,
                 Cp1252ToUtf8("Execu\xe7\xf5" "es ao mesmo tempo (padr\xe3o: os processadores dispon\xed" "veis)"))
      ->type_name("N")
      ->check(WholeNumberFrom(1, 1024));
  // Counted per run and handed to each one as its own --threads, so it multiplies with -j: -j 8
  // --threads 4 allows up to 32 such threads at once.
  app.add_option("--threads", options->threads,
                 Cp1252ToUtf8("Threads das verifica\xe7\xf5" "es de campo e das buscas de ap\xf3lices de cada execu\xe7\xe3o (padr\xe3o 1)"))
      ->type_name("N")
      ->check(WholeNumberFrom(1, 256));
  app.add_option("--program-dir", options->programDir,
                 Cp1252ToUtf8("Pasta de tabelas.dbf, anexos.dbf e DadosQdl.DBF, a \xfanica lida"))
      ->type_name("PASTA");
  app.add_option("--output-dir", options->outputDir,
                 Cp1252ToUtf8("Pasta das sa\xed" "das de cada execu\xe7\xe3o e do resumo"))
      ->type_name("PASTA");
  app.add_flag("--exit-code", options->exitCode,
               Cp1252ToUtf8("Termina com o c\xf3" "digo do pior veredito: 0 aprovado, 3 com_falhas, 4 rejeitado, "
                            "1 erro"));
  // The empty type name keeps CLI11 from printing a type beside LISTA in the help.
  app.add_option("LISTA", options->manifest, "O arquivo CSV dos pares")->type_name("")->required();
  return [options] { return Run(*options); };
});

}  // namespace

}  // namespace kvr::cli
