#pragma once
// The rows of a findings file (FindingsFormat.h), made one finding after
// another. What every row of a pass shares (its start: tabela and arquivo)
// and the end of a coverage criticism's row (from campo on, a function of
// its numbers and texts and of whether its item is empty) are made once and
// kept, for the last pass and the few codes last met: a run repeats them
// row after row. Keeping them changes nothing in the rows made, so makers
// that have seen different findings before make the same row of a finding.
//
// Memory: a few short rows' parts, whatever the number of findings.
#include <array>
#include <string>
#include <string_view>

#include "run/findings/CriticismTexts.h"
#include "run/findings/Finding.h"
#include "run/findings/FindingsFormat.h"

namespace kvr {

class TFindingRowMaker {
 public:
  // runId, when not empty, is each JSON Lines row's execucao.
  TFindingRowMaker(TFindingsFormat format, std::string runId);

  // Appends the finding's row to `out`. A coverage criticism may come
  // without its valor and mensagem (TFindingSink::SpellsCriticisms): they
  // are spelt here.
  void Append(std::string& out, const TFinding& finding);

 private:
  struct TCriticismEnd {
    TFinding numbers;  // critica 0: none made here yet
    bool withItem = false;
    std::string texts;  // campo, verificacao, valor, depende, mensagem, each after its size
    std::string bytes;
  };
  const std::string& CriticismEnd(const TFinding& finding);

  TFindingsFormat format_;
  std::string runId_;
  TCriticismTexts criticismTexts_;
  std::array<TCriticismEnd, TCriticismTexts::kKept> criticismEnds_;
  std::string endTexts_;  // the texts of the row being made, packed as TCriticismEnd's
  std::string tabela_, arquivo_, start_;  // the start of the rows of the last pass
  bool startMade_ = false;
};

}  // namespace kvr
