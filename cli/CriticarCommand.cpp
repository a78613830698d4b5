// kvr-cli criticar: the criticism run of the window's Criticar command, on
// the texts of the two edit boxes given as arguments.
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <iostream>
#include <optional>
#include <random>
#include <utility>

#include <fmt/format.h>

#include "cli/Command.h"
#include "cli/ErrorReport.h"
#include "cli/FindingsOutput.h"
#include "cli/InputHashes.h"
#include "cli/JsonReport.h"
#include "cli/LogOutput.h"
#include "cli/OutputChecks.h"
#include "cli/OutputFile.h"
#include "cli/ProgramFolderOption.h"
#include "cli/ProgressDisplay.h"
#include "cli/StandardOutput.h"
#include "cli/UsageErrors.h"
#include "platform/Cp1252.h"
#include "platform/Exception.h"
#include "platform/ForeignError.h"
#include "platform/Host.h"
#include "platform/OutputGuard.h"
#include "platform/Processors.h"
#include "platform/ProgramFolders.h"
#include "platform/Trim.h"
#include "run/CriticismRun.h"
#include "run/ProgramFiles.h"
#include "run/RunReport.h"
#include "run/Verdict.h"
#include "run/RunHints.h"
#include "run/findings/HtmlReport.h"
#include "run/findings/PreviousReport.h"

namespace kvr::cli {

namespace {

// The exit status of each verdict under --exit-code.
int ExitStatusOf(TSituation situation) {
  switch (situation) {
    case TSituation::Approved: return 0;
    // Status 2 is left out here because Run returns it for usage errors, so a script can tell a
    // delivery with faults (3) from a mistyped command (2).
    case TSituation::WithFaults: return 3;
    case TSituation::Rejected: return 4;
    case TSituation::Error: break;
  }
  // Error gets here through its break, and so would a value outside the enumeration. The switch
  // has no default label, so a compiler can still warn when a new situation is added without a
  // status.
  return 1;
}

// Accented letters are written as one-byte hex escapes. An escape takes in every hex digit that
// follows it, so the texts in this file are split into two literals where the next letter is a to
// f: \xed followed directly by "da" would be read as the single escape \xedda.
constexpr const char* kDescription =
    "Critica um arquivo de riscos e um de sinistros contra o cat\xe1logo de regras (o Criticar da janela)";

// Windows-1252, like every text of the program.
constexpr const char* kFooter =
    "RISCOS e SINISTROS s\xe3o os textos das duas caixas da janela, usados como\n"
    "digitados (\"\" \xe9 uma caixa em branco). A pasta do programa guarda\n"
    "tabelas.dbf, anexos.dbf e DadosQdl.DBF (e o apolice.ntx tempor\xe1rio, que vai\n"
    "para uma pasta tempor\xe1ria pr\xf3pria quando a pasta do programa n\xe3o pode ser\n"
    "gravada). --program-dir PASTA a indica; sem ela, \xe9 a primeira destas que\n"
    "tiver um arquivo do cat\xe1logo: a pasta do execut\xe1vel, $XDG_DATA_HOME/kvr\n"
    "(~/.local/share/kvr), o share/kvr instalado.\n"
    "\n"
    "Sem --output o log do resultado vai para a sa\xed" "da padr\xe3o em UTF-8. Com\n"
    "--output ARQUIVO ele \xe9 gravado como o comando de exporta\xe7\xe3o o grava: bytes\n"
    "Windows-1252, CR LF depois de cada linha; o arquivo s\xf3 \xe9 substitu\xed" "do quando\n"
    "o log inteiro foi gravado. Uma sa\xed" "da que seja um dos arquivos da execu\xe7\xe3o (os\n"
    "dois arquivos de dados, o cat\xe1logo, o apolice.ntx), um arquivo existente que\n"
    "n\xe3o seja um arquivo comum ou que o usu\xe1rio n\xe3o possa gravar, ou um arquivo\n"
    "numa pasta que falta ou que o usu\xe1rio n\xe3o pode gravar \xe9 recusada antes de a\n"
    "execu\xe7\xe3o come\xe7" "ar (c\xf3" "digo 1). Uma sa\xed" "da substitu\xed" "da guarda o modo do arquivo\n"
    "substitu\xed" "do. Uma sa\xed" "da que n\xe3o pode ser gravada inteira (um disco cheio)\n"
    "termina a execu\xe7\xe3o com o seu erro: o arquivo anterior dela fica como estava,\n"
    "o log termina com esse erro e o relat\xf3rio JSON o indica. Um arquivo de dados\n"
    "que muda enquanto a execu\xe7\xe3o o l\xea termina a execu\xe7\xe3o: Arquivo alterado\n"
    "durante a leitura: \"ARQUIVO\". Cada mensagem de data inv\xe1lida \xe9 uma linha\n"
    "\"Data Inv\xe1lida : \" + valor\n"
    "na sa\xed" "da de erros. Uma execu\xe7\xe3o que termina com erro grava as linhas do log\n"
    "at\xe9 ali, depois onde o erro surgiu, quando se sabe (arquivo, registro, campo,\n"
    "ou por que um arquivo n\xe3o p\xf4" "de ser aberto), numa linha em portugu\xeas, e\n"
    "ent\xe3o a mensagem do erro como \xfaltima linha da sa\xed" "da de erros, e termina\n"
    "com o c\xf3" "digo 1; uma execu\xe7\xe3o completa termina com 0; uso errado, com 2.\n"
    "--progress mostra na sa\xed" "da de erros, quando ela \xe9 um terminal para o qual\n"
    "o log n\xe3o vai, uma linha com a fase (riscos, sinistros, ap\xf3lices) e a parte\n"
    "dos seus registros j\xe1 feita; fora disso, as posi\xe7\xf5" "es do progresso (0..100),\n"
    "uma linha \"progress N FASE\" cada (25 riscos, 50 sinistros, 75 ap\xf3lices, 90\n"
    "encerramento, 0 fim). N\xfameros e datas seguem o locale do ambiente\n"
    "(LC_ALL=pt_BR.UTF-8 d\xe1 os brasileiros).\n"
    "--threads N faz as verifica\xe7\xf5" "es de campo, o \xedndice das ap\xf3lices e as\n"
    "buscas dos sinistros com N threads (padr\xe3o: os processadores dispon\xed" "veis):\n"
    "N - 1 auxiliares julgam os registros adiante, calculam e ordenam as chaves do\n"
    "\xedndice e buscam as ap\xf3lices de blocos de sinistros (e, com --findings .csv\n"
    "ou .jsonl, mais duas fazem e gravam as linhas); o log, as mensagens, as\n"
    "ocorr\xeancias, cada contagem e o \xedndice s\xe3o exatamente os de --threads 1,\n"
    "uma thread s\xf3. A pasta de trabalho (.xlsx) comprime suas linhas com at\xe9 N\n"
    "threads (no m\xe1ximo 8), e sai a mesma byte a byte.\n"
    "\n"
    "--findings ARQUIVO grava uma linha por ocorr\xeancia, na ordem em que a execu\xe7\xe3o\n"
    "as encontra: cada verifica\xe7\xe3o de campo que falhou (nulo, tamanho, data,\n"
    "dominio), cada registro contado numa cr\xedtica de cobertura (critica N) e cada\n"
    "sinistro sem ap\xf3lice (sem_apolice). Colunas: tabela arquivo registro apolice\n"
    "endosso item campo verificacao valor depende mensagem gravidade. ARQUIVO.csv \xe9 a forma\n"
    "de planilha (\";\", UTF-8 com BOM, CR LF; uma c\xe9lula que a planilha executaria\n"
    "como f\xf3rmula ganha um ap\xf3strofo na frente); ARQUIVO.jsonl, um objeto JSON por\n"
    "linha, cada valor exato; ARQUIVO.xlsx, uma pasta de trabalho (planilhas\n"
    "Ocorr\xeancias, Resumo, Execu\xe7\xe3o; toda c\xe9lula \xe9 texto, menos registro). O\n"
    "arquivo \xe9 gravado durante a execu\xe7\xe3o e posto no lugar quando ela termina; uma\n"
    "execu\xe7\xe3o encerrada por erro guarda as linhas encontradas at\xe9 o erro.\n"
    "--report-json ARQUIVO grava o relat\xf3rio inteiro como um documento JSON (o\n"
    "esquema \xe9 docs/relatorio.schema.json), tamb\xe9m quando a execu\xe7\xe3o termina com\n"
    "erro.\n"
    "--report-html ARQUIVO grava o mesmo relat\xf3rio como uma p\xe1gina HTML completa\n"
    "(gr\xe1" "ficos embutidos, imprim\xedvel, sem script): os n\xfameros e, para cada linha\n"
    "com falhas, os valores que mais falharam, com contagens exatas, e as primeiras\n"
    "ocorr\xeancias. A p\xe1gina vem de ajuda/modelo-relatorio.html, ao lado do guia.\n"
    "Contar os valores usa no m\xe1ximo 64 MiB, repartidos igualmente entre as linhas\n"
    "antes da execu\xe7\xe3o; uma linha cujos valores distintos n\xe3o cabem na sua parte\n"
    "o diz. --valores acrescenta as mesmas contagens e primeiras ocorr\xeancias ao\n"
    "--report-json.\n"
    "--compare-with ANTERIOR.json (o --report-json de uma execu\xe7\xe3o anterior, de\n"
    "qualquer vers\xe3o at\xe9 a desta) p\xf5" "e ao lado de cada n\xfamero do relat\xf3rio JSON e\n"
    "da p\xe1gina o n\xfamero anterior e a varia\xe7\xe3o, diz quando a seguradora difere ou\n"
    "o per\xedodo n\xe3o segue o anterior e lista os campos que s\xf3 uma das execu\xe7\xf5" "es\n"
    "tem; um arquivo que n\xe3o \xe9 um desses relat\xf3rios \xe9 recusado antes da execu\xe7\xe3o\n"
    "(status 1).\n"
    "A situacao do relat\xf3rio JSON \xe9 o veredito: aprovado (todo arquivo de dados\n"
    "lido, nenhuma falha), com_falhas (falhas nos dados: uma verifica\xe7\xe3o de campo\n"
    "que falhou, um sinistro sem ap\xf3lice, um total al\xe9m de --limite-diferenca),\n"
    "rejeitado (a entrega est\xe1 em falta: um arquivo de dados n\xe3o lido ou recusado,\n"
    "vazio, cortado, de outra seguradora) ou erro (a execu\xe7\xe3o n\xe3o p\xf4" "de julg\xe1-la);\n"
    "codigos nomeia cada condi\xe7\xe3o encontrada.\n"
    "--exit-code faz o c\xf3" "digo de sa\xed" "da distingui-los: 0 aprovado, 3 com_falhas,\n"
    "4 rejeitado, 1 erro (uma entrega rejeitada dava 3 antes de o veredito existir).\n"
    "Cr\xedticas de cobertura s\xe3o contagens para revis\xe3o, nunca falhas.\n"
    "--limite-diferenca PCT aponta cada modalidade cujo total de pr\xeamios ou de\n"
    "sinistros difere da refer\xeancia em mais de PCT por cento dela (uma refer\xeancia 0\n"
    "sob qualquer outro total, sempre). --seguradora CODIGO rejeita uma entrega cujo\n"
    "primeiro registro indica outra seguradora (ambos sem brancos nas pontas).\n"
    "--run-id ID d\xe1 a identifica\xe7\xe3o da execu\xe7\xe3o no relat\xf3rio (aleat\xf3ria sem\n"
    "ela); --hashes acrescenta o SHA-256 de cada entrada.\n"
    "--findings - transmite as ocorr\xeancias em JSON Lines pela sa\xed" "da padr\xe3o, e\n"
    "--report-json - o relat\xf3rio; cada um exige --output, e s\xf3 um deles pode\n"
    "(uso errado, sen\xe3o). As linhas JSON Lines v\xe3o direto para um banco de dados:\n"
    "null onde a ocorr\xeancia n\xe3o tem valor, critica, tipo, classe e cobertura como\n"
    "n\xfameros pr\xf3prios, gravidade (falha ou critica, tamb\xe9m no CSV e na pasta de\n"
    "trabalho) e execucao, a identifica\xe7\xe3o da execu\xe7\xe3o. --sem-criticas deixa de\n"
    "fora as linhas das cr\xedticas.\n"
    "--output, --findings, --report-json e --report-html devem indicar arquivos\n"
    "diferentes (uso errado, sen\xe3o); cada um \xe9 recusado como o --output quando \xe9\n"
    "um dos arquivos da execu\xe7\xe3o ou n\xe3o \xe9 um arquivo comum.\n"
    "\n"
    "Exemplo:\n"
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
    // The progress line may still stand on the terminal without a line end; clearing it first
    // keeps the message from being joined to it.
    progress_.Clear();
    std::cerr << Cp1252ToUtf8(text) << "\n";
  }
  void ClearProgress() { progress_.Clear(); }
  std::string ProgramFolder() override { return folder_; }
  TDateTime Now() override {
    // One reading of the clock serves both the whole seconds and the milliseconds; two readings
    // could fall on either side of a second's change and give a time that never was.
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The remainder keeps only the part within the second: 1700000000123 ms since the epoch gives
    // 123.
    const auto msec = std::chrono::duration_cast<std::chrono::milliseconds>(
                          now.time_since_epoch()).count() % 1000;
    std::tm local{};
    // localtime_r fills the caller's own struct, where localtime would use a buffer shared by the
    // whole process, which the threads of a run could overwrite.
    localtime_r(&seconds, &local);
    // tm_year counts from 1900 and tm_mon from 0, so January 2024 is held as 124 and 0 and needs
    // both corrections.
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                          local.tm_min, local.tm_sec, static_cast<int>(msec));
  }

 private:
  TResultLog log_;
  std::string folder_;
  TProgressDisplay progress_;
};

// The command line as parsed. An empty text means the option was not given: an empty output sends
// the log to standard output, an empty runId asks for a random one. In findings and reportJson,
// "-" stands for standard output.
struct TOptions {
  std::string programDir, output, findings, reportJson, reportHtml, compareWith, risks, claims;
  bool progress = false;
  bool exitCode = false;
  bool hashes = false;
  bool withoutCriticisms = false;
  std::string runId;
  TVerdictRules rules;
  bool values = false;  // --valores: the JSON report gets the drill-down too
  unsigned threads = 0;  // 0: the processors available

  // The HTML page shows the failing values itself, so --report-html turns the counting on even
  // without --valores.
  bool CountValues() const { return values || !reportHtml.empty(); }
};

// 32 random hex digits.
std::string NewRunId() {
  std::random_device random;
  std::string id;
  // Each draw gives 32 bits, padded to eight digits: 0x1f becomes 0000001f. Without the padding,
  // small draws would make the identifier shorter than 32 digits.
  for (int i = 0; i < 4; ++i) id += fmt::format("{:08x}", random());
  return id;
}

// The files a run reads: its data files (non-blank boxes) and the catalogue.
std::vector<std::string> InputsOf(const std::string& folder, const TOptions& options) {
  std::vector<std::string> paths;
  // Blanks are trimmed only to decide whether a box is blank; the path itself is kept as typed,
  // blanks included, because that is the text the run is given too.
  for (const std::string* box : {&options.risks, &options.claims})
    if (!TrimView(*box).empty()) paths.push_back(*box);
  // The names are appended without a separator, so the folder has to end in one already.
  for (const char* name : {kTabelasFile, kAnexosFile, kDadosQdlFile}) paths.push_back(folder + name);
  return paths;
}

// The usage errors found before the run (Windows-1252 texts): a findings
// file of no known form, two outputs naming one file.
std::optional<std::string> UsageError(const TOptions& options) {
  // The two "-" cases are settled first: "-" has no extension and would otherwise be refused by
  // the file name test below. Only the first error found is returned.
  const bool findingsOut = options.findings == kStandardOutput, reportOut = options.reportJson == kStandardOutput;
  if ((findingsOut || reportOut) && options.output.empty())
    return "--findings - e --report-json - exigem --output: o log tamb\xe9m iria para a sa\xed" "da padr\xe3o";
  if (findingsOut && reportOut) return "--findings - e --report-json - n\xe3o podem dividir a sa\xed" "da padr\xe3o";
  if (!options.findings.empty() && !findingsOut && !IsFindingsFileName(options.findings))
    return "--findings: o nome do arquivo deve terminar em .csv, .jsonl ou .xlsx: " + TextOfOsPath(options.findings);
  // With nothing wrong so far, the result of this comparison is the answer; an empty optional lets
  // the run go on. The option names go along with the paths so that the message can name the two
  // that clash.
  return OutputsConflict({{"--output", options.output},
                          {"--findings", options.findings},
                          {"--report-json", options.reportJson},
                          {"--report-html", options.reportHtml}});
}

// The outputs that are files: not empty, not standard output.
std::vector<std::string> FilesAmong(const std::vector<std::string>& outputs) {
  std::vector<std::string> files;
  for (const std::string& output : outputs)
    if (!output.empty() && output != kStandardOutput) files.push_back(output);
  return files;
}

// The JSON report's place: a file, replaced when the whole text is written,
// or standard output ("-").
class TReportJsonOutput {
 public:
  // An empty file_ is what marks standard output in the other methods.
  explicit TReportJsonOutput(const std::string& path) {
    if (path != kStandardOutput) file_.emplace(path);
  }
  // Writes the document; to a file, over one written before, and it
  // replaces the target at Commit. Standard output takes only the first.
  void Write(const std::string& text) {
    if (file_) return file_->Rewrite(text);
    // Bytes sent to standard output cannot be taken back, so a second document would follow the
    // first and spoil the JSON for its reader. The flag is set before writing, so a write that
    // fails halfway is not tried again either.
    if (std::exchange(streamed_, true)) return;
    WriteToStandardOutput(text);
  }
  void Commit() {
    if (file_) file_->Commit();
  }

 private:
  std::optional<TOutputFile> file_;
  bool streamed_ = false;
};

// Runs an output step; its error becomes the run's when the run has none.
template <typename Step>
void Finish(std::optional<Exception>& error, Step&& step) {
  try {
    // The step's error is kept, not passed on, so that the steps after it still run and the other
    // outputs are still written.
    RaisingOwnErrors(step);
  } catch (const Exception& e) {
    // The first error wins. Later ones are often its consequences, and the user should see the one
    // that started the trouble.
    if (!error) error = e;
  }
}

// One criticar: its outputs, opened and checked before the run, the run
// with the console host, then every output written whole before any
// replaces its target, so each knows the failures of the others: a failed
// one keeps its earlier file, and the log and the reports written name the
// failure.
class TCriticar {
 public:
  // Members are initialised in the order of their declaration, so folder_ is ready when host_ is
  // built. host_ has to take folder_ and not the parameter, which has been moved from by then.
  TCriticar(const TOptions& options, std::string folder)
      : options_(options),
        folder_(std::move(folder)),
        runId_(options.runId.empty() ? NewRunId() : options.runId),
        host_(folder_, TProgressDisplay::ModeFor(options.progress, /*logToStdout=*/options.output.empty())) {}

  // Everything the run needs before its first record: the earlier report,
  // the page's template, the outputs.
  void Prepare() {
    // What is only read comes first, so a bad earlier report or a missing template ends the
    // command before any output is opened. Errors are not caught here: they leave Run, and Execute
    // is never reached.
    if (!options_.compareWith.empty()) previous_.emplace(ReadPreviousReport(options_.compareWith));
    if (!options_.reportHtml.empty()) pageTemplate_ = ReadReportTemplate(ReportTemplateFile(ExecutableFolder()));
    if (!options_.reportJson.empty()) reportFile_.emplace(options_.reportJson);
    if (!options_.reportHtml.empty()) pageFile_.emplace(options_.reportHtml);
    // The run identifier is given to the findings as well as to the JSON report, so that rows
    // loaded elsewhere can be matched with their report.
    if (!options_.findings.empty())
      findings_.emplace(options_.findings, runId_, !options_.withoutCriticisms, Threads());
    // Made in every run, even without --output, so the other methods use output_ without testing
    // it, unlike the optional outputs above.
    output_.emplace(options_.output);
    // The sink uses output_ at once, so it is set only after output_ exists. It also holds this
    // object's address: a TCriticar must not be moved or copied once prepared.
    host_.Log().SetSink([this](const std::string& line) { output_->Write(line); });
    if (options_.hashes) hashes_.emplace(InputsOf(folder_, options_));
  }

  void Execute() {
    // The run's error is stored in error_ and does not leave this method, so that WriteOutputs and
    // CommitOutputs still deliver the log and the reports of a failed run.
    TCriticismRun run(host_);
    try {
      RaisingOwnErrors([&] {
        // A null sink means no findings were asked for. report_ is passed by address, so what the
        // run has put there before an error remains for the reports.
        run.Execute(options_.risks, options_.claims,
                    {findings_ ? &findings_->Sink() : nullptr, &report_, options_.CountValues()},
                    {Threads()});
      });
    } catch (const Exception& e) {
      error_ = e;
    }
    // Fixed here, before any output is written: a disk that fills up later sets error_ but does
    // not turn a finished run into an unfinished one.
    completed_ = !error_;
    host_.ClearProgress();  // a run that ended by an error leaves its line
    host_.Log().Settle();  // a run that ended by an error leaves lines held
  }

  // The option's check admits 1 to 256, so 0 can only mean that --threads was not given. The run
  // and the findings writer both ask here and thus start from the same number.
  unsigned Threads() const { return options_.threads ? options_.threads : AvailableProcessors(); }

  // The order lets each output tell the failures of those before it: findings, then the log's
  // flush, then the JSON report, then the page. What fails too late for an earlier one is made
  // good in CommitOutputs.
  void WriteOutputs() {
    if (findings_) {
      TWorkbookRunFacts facts{KVR_VERSION, std::nullopt};
      // Findings are the first output written, so an error present here is the run's own.
      if (error_) facts.error = ErrorBoxText(error_->Message());
      Finish(error_, [&] { findings_->Write(report_, facts); });
    }
    Finish(error_, [&] { output_->Flush(); });
    // This has to come before both reports, which are built from report_ and show the earlier
    // numbers beside the new ones.
    if (previous_) CompareWithPrevious(report_, *previous_, options_.compareWith);
    // Kept in a member because CommitOutputs may have to write the JSON report again, while the
    // hashes are taken only once.
    execution_ = {runId_, KVR_VERSION, hashes_ ? std::optional(hashes_->Take()) : std::nullopt};
    if (reportFile_) WriteJsonReport();
    if (pageFile_) WritePage();
    LogOutputFailure();
  }

  // The outputs go in place one by one, each written again before when it
  // was written before an error that an earlier one met in its flush to
  // disk or its rename; the log goes last, so that it tells any of them.
  void CommitOutputs() {
    // If an error was there already, WriteOutputs has had its chance to log it, and a second call
    // below would repeat the same lines. Only an error that first appears during the commits is
    // still to be logged.
    const bool failedBefore = error_.has_value();
    if (findings_) Finish(error_, [&] { findings_->Commit(); });
    if (pageFile_) {
      // Example: all outputs were written without error, then the findings fail to commit. error_
      // is now set while pageTellsError_ is false, so the page is written again with the error
      // before it goes in place; the JSON report below follows the same path.
      if (error_ && !pageTellsError_) WritePage();
      Finish(error_, [&] { pageFile_->Commit(); });
    }
    if (reportFile_) {
      // A failure of the page's commit can still be told here. A failure of this report's own
      // commit comes too late for both reports and is left to the log and standard error.
      if (error_ && !reportTellsError_) WriteJsonReport();
      Finish(error_, [&] { reportFile_->Commit(); });
    }
    if (!failedBefore) LogOutputFailure();
    // Lines may reach the log until the call just above, so it cannot be finished earlier.
    Finish(error_, [&] { output_->Finish(); });
  }

  // The hints and the error on standard error; the exit status.
  int End() {
    // Judged only now, after the commits, so that a failure to put an output in place counts in
    // the exit status.
    const TSituation situation = Verdict().situation;
    // Hints go before the error, because the help promises the error message as the last line of
    // standard error.
    for (const std::string& hint : RunHints(report_)) std::cerr << Cp1252ToUtf8(hint) << "\n";
    if (error_) WriteError(*error_, ErrorBoxText(error_->Message()));
    if (options_.exitCode) return ExitStatusOf(situation);
    // Without --exit-code only an error counts: a delivery judged Rejected still ends with 0 when
    // the run and its outputs completed.
    return error_ ? 1 : 0;
  }

 private:
  TFindingsFacts FindingsFacts() const {
    // The last value says whether the findings are whole: the run reached its end and no write of
    // them failed. Without --findings it follows the run alone.
    return {options_.findings, findings_ ? findings_->Count() : 0,
            completed_ && !(findings_ && findings_->Failed())};
  }
  std::optional<TRunError> Ended() const {
    return error_ ? std::optional<TRunError>(TRunError::Of(*error_)) : std::nullopt;
  }
  // The reports, from what the run and the outputs have told so far.
  void WriteJsonReport() {
    // Set from the state before the write. If this very write fails, error_ becomes set while the
    // flag stays false, so CommitOutputs builds and writes the report once more, now with the
    // error in it.
    reportTellsError_ = error_.has_value();
    Finish(error_, [&] {
      // The text is built inside the step, so an error while composing it is kept in the same way
      // as one while writing it.
      reportFile_->Write(JsonReportText(report_, FindingsFacts(), Ended(), Verdict(), execution_));
    });
  }
  void WritePage() {
    pageTellsError_ = error_.has_value();
    Finish(error_, [&] {
      pageFile_->Rewrite(HtmlReportText(pageTemplate_, report_, {KVR_VERSION, FindingsFacts(), Ended()}));
    });
  }

  // When an output failed, the log (whole, in its own file) ends with where
  // and what.
  void LogOutputFailure() {
    // Errors of the run itself are not added here, only those of an output. When the log goes to
    // standard output nothing is added either; End still reports the error on standard error.
    if (!error_ || error_->Context().cause != TErrorCause::OutputFailed || !output_->WritesFile()) return;
    // The place is not known for every error; when its text is empty only the message is written,
    // with no blank line before it.
    if (const std::string where = ContextText(error_->Context()); !where.empty()) output_->Write(where);
    output_->Write(ErrorBoxText(error_->Message()));
  }

  // Worked out anew at each call, because error_ can change between the first writing of a report,
  // its rewriting and the exit status.
  TVerdict Verdict() const {
    return JudgeRun(report_, options_.rules,
                    error_ ? std::optional<TRunFailure>({ErrorBoxText(error_->Message()), error_->Context()})
                           : std::nullopt);
  }

  // A reference, not a copy: the options must outlive this object, as they do in Run.
  const TOptions& options_;
  const std::string folder_;
  const std::string runId_;
  TConsoleHost host_;
  std::optional<TPreviousReport> previous_;
  std::string pageTemplate_;
  std::optional<TReportJsonOutput> reportFile_;
  std::optional<TOutputFile> pageFile_;
  std::optional<TFindingsOutput> findings_;
  std::optional<TLogOutput> output_;  // the log: standard output, or --output's file
  std::optional<TInputHashes> hashes_;
  TRunReport report_;
  // The first error of the run or of an output. Every later step reads it, so it is only set,
  // never cleared.
  std::optional<Exception> error_;
  bool completed_ = false;
  TExecutionFacts execution_;
  // Whether each report was last written after an error had ended the run.
  bool reportTellsError_ = false, pageTellsError_ = false;
};

int Run(const TOptions& options) {
  const std::string folder = ProgramFolderOf(options.programDir);
  // Usage errors end the command with 2 before any output is checked or opened.
  if (const auto usage = UsageError(options)) {
    std::cerr << Cp1252ToUtf8(*usage) << "\n";
    return 2;
  }
  const TRunFiles files = FilesOfRun(folder, options.risks, options.claims);
  // This has to come before Prepare, which opens the outputs: an output that names a data file
  // must be refused while that file is still untouched. No result is looked at, so a refusal has
  // to arrive as an exception.
  GuardOutputs(FilesAmong({options.output, options.findings, options.reportJson, options.reportHtml}),
               files.read, files.written);
  TCriticar criticar(options, folder);
  criticar.Prepare();
  // From here to End, errors are collected in the object. The calls depend on one another:
  // CommitOutputs puts in place what WriteOutputs wrote, and both need the report and the error
  // left by Execute.
  criticar.Execute();
  criticar.WriteOutputs();
  criticar.CommitOutputs();
  return criticar.End();
}

const TCommand kCriticar("criticar", kDescription, [](CLI::App& app) {
  // The parser keeps references to these fields and fills them after this function has returned,
  // so they live on the heap; the function returned below holds a share and keeps them alive until
  // the command has run.
  auto options = std::make_shared<TOptions>();
  app.footer(Cp1252ToUtf8(kFooter));
  // Takes any field type through auto&, so texts, numbers and the verdict's limits go through one
  // helper, and converts each help text to UTF-8 in one place.
  const auto describe = [&app](const std::string& name, auto& value, const char* type, const char* text) {
    return app.add_option(name, value, Cp1252ToUtf8(text))->type_name(type);
  };
  describe("--program-dir", options->programDir, "PASTA",
           "Pasta de tabelas.dbf, anexos.dbf e DadosQdl.DBF, a \xfanica lida");
  describe("--output", options->output, "ARQUIVO",
           "Grava o log em ARQUIVO como a exporta\xe7\xe3o (Windows-1252, CR LF)");
  describe("--findings", options->findings, "ARQUIVO",
           "Grava cada ocorr\xeancia, registro a registro, em ARQUIVO (.csv, .jsonl ou .xlsx)");
  CLI::Option* reportJson = describe("--report-json", options->reportJson, "ARQUIVO",
                                     "Grava o relat\xf3rio inteiro como um documento JSON em ARQUIVO");
  describe("--report-html", options->reportHtml, "ARQUIVO",
           "Grava o relat\xf3rio como uma p\xe1gina HTML completa em ARQUIVO");
  describe("--compare-with", options->compareWith, "ANTERIOR.json",
           "P\xf5" "e ao lado de cada n\xfamero o de ANTERIOR.json, o --report-json de uma execu\xe7\xe3o anterior");
  // The counts would have nowhere to go in the JSON report without --report-json, so the parser
  // refuses --valores alone. The page needs no such flag, as CountValues shows.
  app.add_flag("--valores", options->values,
               Cp1252ToUtf8("Conta os valores que falharam em cada linha para o relat\xf3rio JSON (como a "
                            "p\xe1gina)"))
      ->needs(reportJson);
  app.add_flag("--exit-code", options->exitCode,
               Cp1252ToUtf8("Termina com o c\xf3" "digo do veredito: 0 aprovado, 3 com_falhas, 4 rejeitado, 1 erro"));
  describe("--limite-diferenca", options->rules.differenceLimit, "PCT",
           "Aponta cada modalidade cujo total difere da refer\xeancia em mais de PCT %")
      ->check(NonNegativeNumber());
  describe("--seguradora", options->rules.expectedInsurer, "CODIGO",
           "O c\xf3" "digo da seguradora que a entrega deve ter (comparado sem brancos nas pontas)");
  describe("--run-id", options->runId, "ID",
           "A identifica\xe7\xe3o da execu\xe7\xe3o no relat\xf3rio JSON (aleat\xf3ria sem esta op\xe7\xe3o)");
  app.add_flag("--hashes", options->hashes,
               Cp1252ToUtf8("D\xe1 o SHA-256 de cada arquivo de entrada no relat\xf3rio JSON"));
  app.add_flag("--sem-criticas", options->withoutCriticisms,
               Cp1252ToUtf8("Deixa de fora das ocorr\xeancias as linhas das cr\xedticas de cobertura (o "
                            "relat\xf3rio ainda as conta)"));
  app.add_flag("--progress", options->progress,
               Cp1252ToUtf8("Mostra o andamento da execu\xe7\xe3o na sa\xed" "da de erros"));
  // 0 is refused when typed, which keeps it free to mean "not given" in Threads.
  describe("--threads", options->threads, "N",
           "Threads das verifica\xe7\xf5" "es de campo, do \xedndice e das buscas de ap\xf3lices (padr\xe3o: os processadores dispon\xed" "veis; 1: uma s\xf3)")
      ->check(WholeNumberFrom(1, 256));
  // Required means that the argument must be present, not that it has text: "" stands for a blank
  // box, which InputsOf then leaves out of the files to hash.
  describe("RISCOS", options->risks, "", "O arquivo de riscos (a caixa Arquivo de Riscos)")->required();
  describe("SINISTROS", options->claims, "", "O arquivo de sinistros (a caixa Arquivo de Sinistros)")
      ->required();
  return [options] { return Run(*options); };
});

}  // namespace

}  // namespace kvr::cli
