#pragma once
// Fixtures of the audit: a catalogue (tabelas.dbf, anexos.dbf), a reference
// totals file (DadosQdl.DBF) and data files written into a program folder,
// and the case runner that runs kvr-cli criticar on them and compares the
// exported log, the exit status and standard error with what is expected.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/audit/ExpectedLog.h"
#include "tests/support/ExampleDbf.h"
#include "tests/support/TempDir.h"

namespace kvr::test {

// The rule of `campo` (trimmed name) in `rules`; raises when there is none.
TRuleSpec& RuleOf(std::vector<TRuleSpec>& rules, const std::string& campo);

struct TDataRecord {
  std::vector<std::string> values;
  bool deleted = false;
};

// Writers of the program folder's files and of data files.
void WriteTabelas(const std::string& path, const std::vector<TRuleSpec>& rules,
                  uint16_t tabelaWidth = 12);
void WriteAnexos(const std::string& path, const std::vector<TDomainSpec>& domains);
// Without `withFimvig` the file lacks the FIMVIG column.
void WriteReference(const std::string& path, const std::vector<TReferenceSpec>& rows,
                    uint16_t codSegWidth = 5, bool withFimvig = true);
void WriteData(const std::string& path, const std::vector<TDbfFieldSpec>& fields,
               const std::vector<TDataRecord>& records);

// What a case expects besides the log.
struct TCase {
  // A run that completes, showing the invalid-date messages of `dateMessages`.
  TCase(std::string risksBox, std::string claimsBox, std::vector<std::string> dates = {})
      : risks(std::move(risksBox)), claims(std::move(claimsBox)), dateMessages(std::move(dates)) {}
  // A run that ends with the error box's text `error`.
  static TCase Failure(std::string risksBox, std::string claimsBox, std::string error,
                       std::vector<std::string> dates = {}) {
    TCase c(std::move(risksBox), std::move(claimsBox), std::move(dates));
    c.exitStatus = 1;
    c.errorLine = std::move(error);
    return c;
  }

  std::string risks, claims;              // the two boxes, as typed
  std::vector<std::string> dateMessages;  // values of the invalid-date messages, in order
  int exitStatus = 0;
  std::string errorLine;  // the error box's text (Windows-1252), for exitStatus 1
  // The line that says where the error arose, just before errorLine; none
  // when empty.
  std::string where;
  TCase& Where(std::string line) {
    where = std::move(line);
    return *this;
  }
  // The hints written after the date messages (Windows-1252).
  std::vector<std::string> hints;
  TCase& Hints(std::vector<std::string> lines) {
    hints = std::move(lines);
    return *this;
  }
  // Checks of the files left behind, run after the run while the case's
  // folder still exists; none when empty.
  std::function<void()> afterRun;
  // Where the exported log and the child's output go; the case's folder
  // when empty.
  std::string outputFolder;
  // The command that starts kvr-cli (RunCli); kvr-cli itself when empty.
  std::vector<std::string> launcher;
};

// Builds a case's files in `dir` and writes the log it must produce.
using TScenario = std::function<TCase(const TTempDir& dir, TExpectedLog& log)>;

struct TNamedScenario {
  const char* name;
  TScenario build;
};

// Names for test output.
inline void PrintTo(const TNamedScenario& s, std::ostream* os) { *os << s.name; }
inline void PrintTo(const TAuditLocale& l, std::ostream* os) { *os << l.name; }

// The lines that say where an error arose (Windows-1252): in a file (with
// a record and a field when given), or at the open of a file, for `reason`.
std::string WhereInFile(const std::string& path, int record = 0, const std::string& field = "");
std::string WhereOpenFailed(const std::string& path, const std::string& reason);
std::string WhereCreateFailed(const std::string& path, const std::string& reason);
inline const char* kFileMissing = "o arquivo n\xe3o existe";

// The hint for a data file (of the risks box or the claims box) holding a
// record of insurer `found` after the run took `first` (Windows-1252).
std::string OtherInsurerHint(bool risksBox, const std::string& path, const std::string& found,
                             const std::string& first);

// Runs `scenario` under `locale` and checks log, status and standard error.
void CheckScenario(const TScenario& scenario, const TAuditLocale& locale);

inline const TAuditLocale kBrazil{"pt_BR.UTF-8", ',', '.'};
inline const TAuditLocale kCLocale{"C", '.', ','};

}  // namespace kvr::test
