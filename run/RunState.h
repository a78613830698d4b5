#pragma once
// The state of one criticism run, shared in place by its phases. Created
// fresh for every run: every number 0, every text empty. Entries 1..3 of the
// per-modality arrays are the modalities Residencial, Condomínio and
// Empresarial (TIPO 1, 2, 3); index 0 is unused.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "run/CoverageCriticism.h"

namespace kvr {

inline constexpr int kModalityCount = 3;
using TModalityTotals = std::array<double, kModalityCount + 1>;
// The decimals of the fields amounts are read from; none for a field whose
// kind has no fixed decimals (its amounts are kept as read).
using TModalityDecimals = std::array<std::optional<int>, kModalityCount + 1>;

struct TRunState {
  explicit TRunState(TCoverageCriticisms& c) : criticisms(c) {}

  // The insurer: cod_seg of the first data file it could be read from
  // (untrimmed), and the reference row found for it.
  std::string companyCode;
  std::string companyName;
  std::string periodStart, periodEnd;  // trimmed
  TModalityTotals referencePremiums{};
  TModalityTotals referenceClaims{};
  TModalityDecimals referencePremiumDecimals{}, referenceClaimDecimals{};

  // Sums of the in-period records of the two data files.
  TModalityTotals premiumTotals{};
  TModalityTotals claimTotals{};
  int32_t riskRecordCount = 0;
  int32_t claimRecordCount = 0;

  // The table being processed: its name as the table list holds it and its
  // number (1 = the risks file, any other number = the claims file).
  std::string currentTableName;
  int32_t currentTableNumber = 0;

  // Per data file; structureOk and fileAccepted keep the last file's values
  // after the table loop.
  int32_t recordCount = 0;
  bool structureOk = false;
  bool fileAccepted = false;
  int32_t otherClassCount = 0;
  int32_t otherCoverageCount = 0;
  int32_t otherDeductibleCount = 0;
  std::optional<int> amountDecimals;  // of PREMIO (risks) or INDENIZ (claims)

  TCoverageCriticisms& criticisms;

  bool IsRisksTable() const { return currentTableNumber == 1; }
};

}  // namespace kvr
