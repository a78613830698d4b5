#pragma once
// The 18 fixed coverage criticisms: combinations of Tipo (modality), Classe
// and Cobertura that the report counts per data file. Entry i (1..18) of the
// three parallel tables holds criticism i's label and its counts in the risks
// and in the claims file. The tables live as long as the run object; every
// run resets them.
#include <array>
#include <cstdint>
#include <string>

namespace kvr {

inline constexpr int kCoverageCriticismCount = 18;
// One file's counter of each criticism, 1..18 (entry 0 unused).
using TCriticismCounters = std::array<int32_t, kCoverageCriticismCount + 1>;

struct TCoverageCriticisms {
  // Index 0 is unused so that entry i is criticism i.
  std::array<std::string, kCoverageCriticismCount + 1> criticismLabel;
  TCriticismCounters riskCriticismCount{};
  TCriticismCounters claimCriticismCount{};
  const TCriticismCounters& CountersOf(bool risks) const {
    return risks ? riskCriticismCount : claimCriticismCount;
  }

  // Both counts of every entry to 0, then the 18 labels assigned.
  void Reset();
  // Adds 1 to the risks (claims) count of every criticism the record meets;
  // returns the number of the one it met, 0 for none.
  int CountRiskCriticisms(int32_t tipo, int32_t classe, int32_t cobertura);
  int CountClaimCriticisms(int32_t tipo, int32_t classe, int32_t cobertura);
};

// The number (1..18) of the criticism that tipo, classe and cobertura meet,
// or 0 when none (the 18 Cobertura codes differ, so at most one applies).
int CoverageCriticismOf(int32_t tipo, int32_t classe, int32_t cobertura);

}  // namespace kvr
