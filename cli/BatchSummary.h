#pragma once
// The summary of a batch (`kvr-cli lote`): one row per pair, in the
// manifest's order, with the run's exit status and its fault counts, read
// from the run's JSON report.
//
// resumo.csv is the spreadsheet form of the findings file (";", UTF-8 with a
// byte-order mark, CR LF, RFC 4180 quoting); resumo.json one document,
// {"status": the batch's exit status, "execucoes": [one object per pair]}.
// Columns and keys: nome riscos sinistros status erros_nulo erros_dom
// datas_invalidas sem_apolice arquivos_nao_lidos ocorrencias erro; the JSON
// objects also name the pair's four output files (log, ocorrencias_arquivo,
// relatorio, mensagens). A count the report does not give (no report: the
// run was killed; no claims stage) is empty in the CSV and null in the JSON.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/BatchManifest.h"
#include "cli/BatchRun.h"

namespace kvr::cli {

struct TPairResult {
  int status = -1;  // criticar --exit-code's exit status, or 128 + a signal
  std::optional<int64_t> nullErrors, domainErrors;  // the ErroNulo and ErroDom sums
  std::optional<int64_t> invalidDates, withoutPolicy, filesNotRead, findings;
  std::optional<std::string> error;  // the error that ended the run (UTF-8)
};

// The result of a run whose JSON report is at `reportPath`; only the status
// when the report is missing or is no report.
TPairResult ReadPairResult(int status, const std::string& reportPath);

std::string SummaryCsv(const std::vector<TBatchPair>& pairs, const std::vector<TPairResult>& results);
std::string SummaryJson(const std::vector<TBatchPair>& pairs, const std::vector<TPairResult>& results,
                        const std::string& outputFolder, int batchStatus);

}  // namespace kvr::cli
