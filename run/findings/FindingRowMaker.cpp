/*
 * Assembles each row from a start reused while tabela and arquivo stay the same, a middle written
 * every time, and an end that is kept when the finding is a criticism. Append works on a copy, so
 * completing the texts leaves the caller's finding alone. Kept parts stay usable because format_
 * and runId_ are set only at construction.
 */
#include "run/findings/FindingRowMaker.h"

#include <cstdint>
#include <utility>

namespace kvr {

TFindingRowMaker::TFindingRowMaker(TFindingsFormat format, std::string runId)
    : format_(format), runId_(std::move(runId)) {}

void TFindingRowMaker::Append(std::string& out, const TFinding& handed) {
  TFinding finding = handed;
  // Goes before the end is looked up, since CriticismEnd compares valor and mensagem too.
  if (finding.critica != 0 && finding.valor.empty()) criticismTexts_.Spell(finding);
  // Without startMade_, a first finding with both names empty would match the empty members and
  // get no start.
  if (!startMade_ || finding.tabela != tabela_ || finding.arquivo != arquivo_) {
    startMade_ = true;
    tabela_ = finding.tabela;
    arquivo_ = finding.arquivo;
    start_.clear();
    AppendFindingStart(start_, format_, finding);
  }
  out += start_;
  AppendFindingMiddle(out, format_, finding);
  if (finding.critica != 0)
    out += CriticismEnd(finding);
  else
    AppendFindingEnd(out, format_, finding, runId_);
}

namespace {

// The texts a row's end is made of, each after its size, in `out`.
void PackEndTexts(std::string& out, const TFinding& f) {
  out.clear();
  for (const std::string_view text : {f.campo, f.verificacao, f.valor, f.depende, f.mensagem}) {
    // The sizes keep "ab", "c" apart from "a", "bc", which would both join to "abc".
    const auto size = static_cast<uint32_t>(text.size());
    out.append(reinterpret_cast<const char*>(&size), sizeof size).append(text);
  }
}

}  // namespace

const std::string& TFindingRowMaker::CriticismEnd(const TFinding& finding) {
  TCriticismEnd& end = criticismEnds_[CriticismSlot(finding, criticismEnds_.size())];
  PackEndTexts(endTexts_, finding);
  const bool withItem = !finding.item.empty();
  if (end.numbers.critica == 0 || !SameCriticism(end.numbers, finding) || end.withItem != withItem ||
      end.texts != endTexts_) {
    // Only the numbers are copied: the finding's views may not outlive this call, so end.texts
    // holds the texts themselves.
    end.numbers.critica = finding.critica;
    end.numbers.tipo = finding.tipo, end.numbers.classe = finding.classe;
    end.numbers.cobertura = finding.cobertura;
    end.withItem = withItem;
    end.texts = endTexts_;
    end.bytes.clear();
    AppendFindingEnd(end.bytes, format_, finding, runId_);
  }
  return end.bytes;
}

}  // namespace kvr
