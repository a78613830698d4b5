#pragma once
// The runs of a batch (`kvr-cli lote`): each pair of the manifest is
// criticised by its own `kvr-cli criticar` process, at most `jobs` at once.
//
// Every run gets a private folder of its own (mode 0700, under the folder
// the policy index would fall back to) holding a copy of the catalogue
// (tabelas.dbf, anexos.dbf, DadosQdl.DBF, read once before the first run),
// which is its program folder: its exclusive opens of the catalogue and its
// apolice.ntx never meet another run's. The folder and all it holds are
// removed when the run ends. A run writes its log, findings and JSON report
// (TPairOutputs) and exits as `criticar --exit-code` does; what it writes on
// standard output and error goes to its messages file.
//
// A signal that would end the batch (hang-up, interrupt, termination, a
// broken pipe) ends the running runs (SIGTERM), starts no further one, lets
// the batch remove what it made, and then ends the process with that signal.
// A run also ends when the batch process dies.
#include <functional>
#include <string>
#include <vector>

#include "cli/BatchManifest.h"

namespace kvr::cli {

struct TPairOutputs {
  std::string log;       // NAME.log.txt: the log as criticar --output writes it
  std::string findings;  // NAME.ocorrencias.csv
  std::string report;    // NAME.relatorio.json
  std::string messages;  // NAME.mensagens.txt: the run's standard output and error
};

// The outputs of the pair named `name` in `folder` (ends in a separator).
TPairOutputs OutputsOf(const std::string& folder, const std::string& name);

struct TBatchSettings {
  std::string catalogueFolder;  // ends in a separator
  std::string outputFolder;     // ends in a separator
  unsigned jobs = 1;
  std::vector<std::string> runOptions;  // further options of every criticar run
};

// A run's end: its exit status, or 128 + the signal that ended it.
using TRunEnded = std::function<void(size_t pair, int status)>;

// Runs every pair; `ended` is called in the order the runs end. Raises
// kvr::Exception, before any run starts, when the catalogue cannot be read or
// no private folder can be made. Returns the signal that stopped the batch,
// or 0 when every pair was run (the caller ends the process with it once it
// has written what it must).
int RunBatch(const std::vector<TBatchPair>& pairs, const TBatchSettings& settings,
             const TRunEnded& ended);

}  // namespace kvr::cli
