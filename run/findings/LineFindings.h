#pragma once
// The findings a line of the result log stands for, decided from the run's
// report (which knows where it wrote each line), never from the line's
// text: a rule line's are the field checks of its table and field, a
// criticism line's the records its table counted in that criticism, and a
// claim of the claims-without-policy listing is the claim without policy
// in the same place of the findings.
#include <cstddef>
#include <optional>
#include <string>

#include "run/RunReport.h"
#include "run/findings/Finding.h"

namespace kvr {

class TLineFindings {
 public:
  // None when the line stands for no findings.
  static std::optional<TLineFindings> OfLine(const TRunReport& report, std::size_t logLine);

  // Whether the finding is one of the line's; the findings must be given in
  // the run's order, each once.
  bool Matches(const TFinding& finding);

  // The index in the report's passes of the pass that read the line's data
  // file.
  std::size_t Pass() const { return pass_; }

 private:
  std::size_t pass_ = 0;
  std::string tabela_, campo_;  // a rule line
  int critica_ = 0;             // a criticism line
  std::optional<std::size_t> claim_;  // a claim: its place among the claims without policy
  std::size_t claimsSeen_ = 0;
};

}  // namespace kvr
