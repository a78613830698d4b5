/*
 * Decides which of the 18 criticisms a record meets and counts it for the risks or the claims
 * file. One table of definitions drives everything: an array built from it at compile time leads
 * from a Cobertura code straight to its criticism number, and the scope of that row then tests
 * Tipo and Classe. Both counting methods share this decision and differ just in the counts they
 * raise. The labels stay empty until Reset copies them from the table.
 */
#include "run/CoverageCriticism.h"

#include <algorithm>

namespace kvr {

namespace {

// Which modalities a criticism applies to.
enum class TScope {
  Tipo1,              // Tipo = 1
  Tipo1OrTipo2Class3, // Tipo = 1 (any Classe), or Tipo = 2 with Classe = 3
  Tipo1Or3,           // Tipo = 1 or Tipo = 3
  Tipo2Or3,           // Tipo = 2 or Tipo = 3
};

// A row's position is its number, so moving a row renumbers its label and counts. The label is
// text alone; the decision uses scope and cobertura, so a change to a row belongs in both.
struct TCriticismDef {
  const char* label;
  TScope scope;
  int32_t cobertura;
};

// Entries 1..18 in report order (860 and 870 follow 920).
constexpr TCriticismDef kCriticisms[kCoverageCriticismCount] = {
    {"Tipo=1; Cobertura=170", TScope::Tipo1, 170},
    {"(Tipo=1,2;Classe=*,03);Cob=180", TScope::Tipo1OrTipo2Class3, 180},
    {"(Tipo=1,2;Classe=*,03);Cob=210", TScope::Tipo1OrTipo2Class3, 210},
    {"(Tipo=1,2;Classe=*,03);Cob=290", TScope::Tipo1OrTipo2Class3, 290},
    {"(Tipo=1,2;Classe=*,03);Cob=360", TScope::Tipo1OrTipo2Class3, 360},
    {"(Tipo=1,2;Classe=*,03);Cob=630", TScope::Tipo1OrTipo2Class3, 630},
    {"Tipo=1; Cobertura=640", TScope::Tipo1, 640},
    {"(Tipo=1,2;Classe=*,03);Cob=670", TScope::Tipo1OrTipo2Class3, 670},
    {"(Tipo=1,2;Classe=*,03);Cob=790", TScope::Tipo1OrTipo2Class3, 790},
    {"Tipo=1,3;Cobertura=800", TScope::Tipo1Or3, 800},
    {"(Tipo=1,2;Classe=*,03);Cob=810", TScope::Tipo1OrTipo2Class3, 810},
    {"(Tipo=1,2;Classe=*,03);Cob=890", TScope::Tipo1OrTipo2Class3, 890},
    {"(Tipo=1,2;Classe=*,03);Cob=910", TScope::Tipo1OrTipo2Class3, 910},
    {"(Tipo=1,2;Classe=*,03);Cob=920", TScope::Tipo1OrTipo2Class3, 920},
    {"Tipo=1; Cobertura=860", TScope::Tipo1, 860},
    {"Tipo=1; Cobertura=870", TScope::Tipo1, 870},
    {"Tipo=2,3;Cobertura=930", TScope::Tipo2Or3, 930},
    {"(Tipo=1,2;Classe=*,03);Cob=1060", TScope::Tipo1OrTipo2Class3, 1060},
};

bool InScope(TScope scope, int32_t tipo, int32_t classe) {
  switch (scope) {
    case TScope::Tipo1: return tipo == 1;
    case TScope::Tipo1OrTipo2Class3: return tipo == 1 || (tipo == 2 && classe == 3);
    case TScope::Tipo1Or3: return tipo == 1 || tipo == 3;
    case TScope::Tipo2Or3: return tipo == 2 || tipo == 3;
  }
  return false;
}

constexpr int32_t kHighestCobertura = [] {
  int32_t highest = 0;
  for (const TCriticismDef& c : kCriticisms) highest = std::max(highest, c.cobertura);
  return highest;
}();

// The number of the criticism of each Cobertura code from 0 to the highest,
// 0 for a code of none; the codes differ, so each names at most one.
constexpr auto kCriticismOfCobertura = [] {
  std::array<uint8_t, kHighestCobertura + 1> numbers{};
  for (int i = 0; i < kCoverageCriticismCount; ++i) {
    // The sign is tested before the code serves as an index. A second row with code 170 would find
    // 1 already stored and reach the throw.
    if (kCriticisms[i].cobertura < 0 || numbers[kCriticisms[i].cobertura] != 0)
      throw "each criticism needs a Cobertura code of its own";  // fails the compilation
    // Stored from 1 up, since 0 means no criticism: 860, at index 14, gives 15.
    numbers[kCriticisms[i].cobertura] = static_cast<uint8_t>(i + 1);
  }
  return numbers;
}();

}  // namespace

int CoverageCriticismOf(int32_t tipo, int32_t classe, int32_t cobertura) {
  // Keeps codes outside the array, such as -1 or 1061, from being read.
  if (cobertura < 0 || cobertura > kHighestCobertura) return 0;
  const int number = kCriticismOfCobertura[static_cast<size_t>(cobertura)];
  // The zero test must come first, or the index would be -1. Cobertura 180 with Tipo 2 gives 2 for
  // Classe 3 and 0 for Classe 4.
  return number != 0 && InScope(kCriticisms[number - 1].scope, tipo, classe) ? number : 0;
}

void TCoverageCriticisms::Reset() {
  riskCriticismCount.fill(0);
  claimCriticismCount.fill(0);
  for (int i = 1; i <= kCoverageCriticismCount; ++i) criticismLabel[i] = kCriticisms[i - 1].label;
}

int TCoverageCriticisms::CountRiskCriticisms(int32_t tipo, int32_t classe, int32_t cobertura) {
  const int i = CoverageCriticismOf(tipo, classe, cobertura);
  // Without this test, records meeting no criticism would be counted in the unused entry 0.
  if (i) ++riskCriticismCount[i];
  return i;
}

int TCoverageCriticisms::CountClaimCriticisms(int32_t tipo, int32_t classe, int32_t cobertura) {
  const int i = CoverageCriticismOf(tipo, classe, cobertura);
  if (i) ++claimCriticismCount[i];
  return i;
}

}  // namespace kvr
