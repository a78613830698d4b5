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
// Where among `slots` kept things those of a criticism's numbers go.
size_t CriticismSlot(const TFinding& finding, size_t slots);

// Whether two findings have a criticism's numbers alike.
inline bool SameCriticism(const TFinding& a, const TFinding& b) {
  return a.critica == b.critica && a.tipo == b.tipo && a.classe == b.classe && a.cobertura == b.cobertura;
}

class TCriticismTexts {
 public:
  static constexpr size_t kKept = 64;

  // Sets the finding's valor and mensagem; they are views into this
  // object, valid until its next call.
  void Spell(TFinding& finding);

 private:
  struct TSpelt {
    TFinding numbers;  // critica 0: none spelt here yet
    std::string valor, mensagem;
  };

  std::array<TSpelt, kKept> kept_;
  TFindingMessage message_;
};

}  // namespace kvr
