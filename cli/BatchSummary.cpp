/*
 * Turns the JSON reports of a batch's runs into its two summaries. ReadPairResult reads one report
 * into a TPairResult, and SummaryCsv and SummaryJson then render the collected results. What a
 * report did not give stays an empty optional up to the rendering, where it becomes an empty cell
 * or null, so an unknown count is not mistaken for zero. Both renderers pair results[i] with
 * pairs[i], so the results must be in the manifest's order, at least one for each pair.
 */
#include "cli/BatchSummary.h"

#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "platform/Cp1252.h"
#include "run/findings/FindingsFormat.h"

namespace kvr::cli {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Fills the result member by member. A missing key or a value of the wrong type raises a json
// exception midway, so the caller has to discard what was filled by then.
void ReadReport(const json& report, TPairResult& result) {
  result.situation = report.at("situacao").get<std::string>();
  for (const json& code : report.at("codigos")) result.codes.push_back(code.at("codigo").get<std::string>());
  const json& faults = report.at("falhas");
  // A fault kind the report does not name keeps its empty optional; the other keys read here are
  // required.
  for (size_t k = 0; k < std::size(kSummaryFaults); ++k)
    if (faults.contains(kSummaryFaults[k])) result.faults[k] = faults.at(kSummaryFaults[k]).get<int64_t>();
  // The sum over the report's passes: 2 and 3 invalid dates give 5, and an empty list gives 0, not
  // an unknown count.
  int64_t invalidDates = 0;
  for (const json& pass : report.at("arquivos")) invalidDates += pass.at("datas_invalidas").get<int64_t>();
  result.invalidDates = invalidDates;
  if (const json& findings = report.at("ocorrencias"); !findings.is_null())
    result.findings = findings.at("quantidade").get<int64_t>();
  if (const json& error = report.at("erro"); !error.is_null())
    result.error = error.at("mensagem").get<std::string>();
  // Set last, so it holds only when the whole report was read.
  result.reported = true;
}

// The counts as columns, in the summary's order.
std::vector<std::optional<int64_t>> CountsOf(const TPairResult& r) {
  // The order must match CountKeys: SummaryJson pairs the two lists by index, and SummaryCsv
  // writes its header from one and its cells from the other.
  std::vector<std::optional<int64_t>> counts(std::begin(r.faults), std::end(r.faults));
  counts.insert(counts.end(), {r.invalidDates, r.findings});
  return counts;
}

std::vector<std::string> CountKeys() {
  std::vector<std::string> keys(std::begin(kSummaryFaults), std::end(kSummaryFaults));
  keys.insert(keys.end(), {"datas_invalidas", "ocorrencias"});
  return keys;
}

// The codes as one CSV cell (they hold no separator).
std::string JoinedCodes(const TPairResult& r) {
  std::string joined;
  for (const std::string& code : r.codes) joined += (joined.empty() ? "" : ",") + code;
  return joined;
}

// A path as a text of the summary (UTF-8; what the code page cannot show
// is "?", as wherever the system shows a path).
std::string PathUtf8(const std::string& path) { return Cp1252ToUtf8(TextOfOsPath(path)); }

}  // namespace

TPairResult ReadPairResult(int status, const std::string& reportPath) {
  TPairResult result;
  result.status = status;
  std::ifstream file(reportPath, std::ios::binary);
  if (!file) return result;
  try {
    ReadReport(json::parse(file), result);
  } catch (const json::exception&) {
    // Drops the members read before the failure, so that a damaged report counts as none and only
    // the status remains.
    result = TPairResult();
    result.status = status;
  }
  return result;
}

std::string SummaryCsv(const std::vector<TBatchPair>& pairs, const std::vector<TPairResult>& results) {
  std::string out = "\xef\xbb\xbfnome;riscos;sinistros;status;situacao;codigos";
  for (const std::string& key : CountKeys()) out += ";" + key;
  out += ";erro\r\n";
  for (size_t i = 0; i < pairs.size(); ++i) {
    AppendCsvField(out, TextOfOsPath(pairs[i].name));
    for (const std::string* path : {&pairs[i].risks, &pairs[i].claims}) {
      out += ';';
      AppendCsvField(out, TextOfOsPath(*path));
    }
    // These cells are written without quoting. The codes' "," is no separator here, as the columns
    // are split by ";".
    out += ';' + std::to_string(results[i].status) + ';' + results[i].situation.value_or("") + ';' +
           JoinedCodes(results[i]);
    for (const auto& count : CountsOf(results[i])) out += ';' + (count ? std::to_string(*count) : "");
    out += ';';
    // The error is held in UTF-8, while the other fields given to AppendCsvField are code page
    // text, so it is converted first.
    AppendCsvField(out, Utf8ToCp1252(results[i].error.value_or("")));
    out += "\r\n";
  }
  return out;
}

std::string SummaryJson(const std::vector<TBatchPair>& pairs, const std::vector<TPairResult>& results,
                        const std::string& outputFolder, int batchStatus) {
  ordered_json runs = ordered_json::array();
  for (size_t i = 0; i < pairs.size(); ++i) {
    const TPairResult& r = results[i];
    const TPairOutputs out = OutputsOf(outputFolder, pairs[i].name);
    // An empty code list is written as [] when the report was read and as null when it was not;
    // r.reported tells the two apart, as the vector alone cannot.
    ordered_json run = {{"nome", PathUtf8(pairs[i].name)},
                        {"riscos", PathUtf8(pairs[i].risks)},
                        {"sinistros", PathUtf8(pairs[i].claims)},
                        {"status", r.status},
                        {"situacao", r.situation ? ordered_json(*r.situation) : ordered_json(nullptr)},
                        {"codigos", r.reported ? ordered_json(r.codes) : ordered_json(nullptr)}};
    const auto counts = CountsOf(r);
    const auto keys = CountKeys();
    for (size_t k = 0; k < counts.size(); ++k)
      run[keys[k]] = counts[k] ? ordered_json(*counts[k]) : ordered_json(nullptr);
    run["erro"] = r.error ? ordered_json(*r.error) : ordered_json(nullptr);
    // The names are computed from the pair's name alone, so they are given even when the run left
    // no such file.
    run["log"] = PathUtf8(out.log);
    run["ocorrencias_arquivo"] = PathUtf8(out.findings);
    run["relatorio"] = PathUtf8(out.report);
    run["mensagens"] = PathUtf8(out.messages);
    runs.push_back(std::move(run));
  }
  const ordered_json document = {{"status", batchStatus}, {"execucoes", runs}};
  // With the replace handler, bytes that are not valid UTF-8 become U+FFFD; the default handler
  // would raise and lose the whole summary.
  return document.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace kvr::cli
