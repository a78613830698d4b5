#include "run/findings/CriticismTexts.h"

#include "run/findings/ValueTally.h"

namespace kvr {

void TCriticismTexts::Spell(TFinding& finding) {
  valor_.clear();
  AppendCriticismCodes(valor_, finding.tipo, finding.classe, finding.cobertura);
  finding.valor = valor_;
  finding.mensagem = message_.Criticism(finding.critica, finding.tipo, finding.classe, finding.cobertura);
}

}  // namespace kvr
