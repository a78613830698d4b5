#pragma once
// The summary of a batch (`kvr-cli lote`): one row per pair, in the
// manifest's order, with the run's exit status, its verdict and its fault
// counts, read from the run's JSON report.
//
// resumo.csv is the spreadsheet form of the findings file (";", UTF-8 with a
// byte-order mark, CR LF, RFC 4180 quoting); resumo.json one document,
// {"status": the batch's exit status, "execucoes": [one object per pair]}.
// Columns and keys: nome riscos sinistros status situacao codigos nulo
// tamanho data dominio sem_apolice datas_invalidas ocorrencias erro (codigos:
// the codes the report met, in its order; in the CSV joined by ","); the JSON objects also
// name the pair's four output files (log, ocorrencias_arquivo, relatorio,
// mensagens). What the report does not give (no report: the run was killed)
// is empty in the CSV and null in the JSON.
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "cli/BatchManifest.h"
#include "cli/BatchRun.h"

namespace kvr::cli {

// The fault kinds of the verdict that the summary counts, in its order.
inline constexpr const char* kSummaryFaults[] = {"nulo", "tamanho", "data", "dominio", "sem_apolice"};

struct TPairResult {
  int status = -1;  // criticar --exit-code's exit status, or 128 + a signal
  std::optional<std::string> situation;  // the verdict: aprovado, com_falhas, rejeitado, erro
  std::vector<std::string> codes;        // the verdict's codes, in the report's order
  std::optional<int64_t> faults[std::size(kSummaryFaults)];
  std::optional<int64_t> invalidDates, findings;
  std::optional<std::string> error;  // the error that ended the run (UTF-8)
  bool reported = false;             // its JSON report was read
};

// The result of a run whose JSON report is at `reportPath`; only the status
// when the report is missing or is no report.
TPairResult ReadPairResult(int status, const std::string& reportPath);

std::string SummaryCsv(const std::vector<TBatchPair>& pairs, const std::vector<TPairResult>& results);
std::string SummaryJson(const std::vector<TBatchPair>& pairs, const std::vector<TPairResult>& results,
                        const std::string& outputFolder, int batchStatus);

}  // namespace kvr::cli
