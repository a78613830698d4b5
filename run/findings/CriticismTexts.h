#pragma once
// The valor and mensagem of a coverage criticism's finding, spelt from its
// numbers (critica, tipo, classe, cobertura): valor tipo=T;classe=C;
// cobertura=K, mensagem as FindingMessage.h gives it. They are a function
// of those numbers alone, so a findings sink that formats the rows may
// spell them itself (TFindingSink::SpellsCriticisms) instead of being
// handed them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "run/findings/Finding.h"
#include "run/findings/FindingMessage.h"

namespace kvr {

// The texts last spelt are kept, a few of them, each for its numbers: a
// run's criticisms repeat few codes, so most are spelt once. Memory: kKept
// pairs of short texts, whatever the number of findings.
class TCriticismTexts {
 public:
  static constexpr size_t kKept = 64;

  // Sets the finding's valor and mensagem; they are views into this
  // object, valid until its next call.
  void Spell(TFinding& finding);

 private:
  struct TSpelt {
    int critica = 0;  // 0: none spelt here yet
    int32_t tipo = 0, classe = 0, cobertura = 0;
    std::string valor, mensagem;
  };

  std::array<TSpelt, kKept> kept_;
  TFindingMessage message_;
};

}  // namespace kvr
