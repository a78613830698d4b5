#pragma once
// The valor and mensagem of a coverage criticism's finding, spelt from its
// numbers (critica, tipo, classe, cobertura): valor tipo=T;classe=C;
// cobertura=K, mensagem as FindingMessage.h gives it. They are a function
// of those numbers alone, so a findings sink that formats the rows may
// spell them itself (TFindingSink::SpellsCriticisms) instead of being
// handed them.
#include <string>

#include "run/findings/Finding.h"
#include "run/findings/FindingMessage.h"

namespace kvr {

class TCriticismTexts {
 public:
  // Sets the finding's valor and mensagem; they are views into this
  // object, valid until its next call.
  void Spell(TFinding& finding);

 private:
  std::string valor_;
  TFindingMessage message_;
};

}  // namespace kvr
