#pragma once
// The example data of kvr: a realistic rule catalogue (tabelas.dbf,
// anexos.dbf), reference totals of several insurers (DadosQdl.DBF) and a
// risks and a claims file with a sprinkle of faults, all deterministic. The
// benchmark writes the same files with a million records each.
#include <cstdint>
#include <string>

namespace kvr::examples {

// How the data files are laid out. The defaults give the example files;
// the benchmark of the whole run asks for the shape of real files: risks in
// random order of policy, a wide claims record (409 bytes, with the rules
// that describe it), a quarter of the claims without policy and a few risks
// marked deleted.
struct TExampleShape {
  bool shuffledRisks = false;
  bool wideClaims = false;
  uint32_t missingPolicyPercent = 1;
  uint32_t deletedRiskPerMille = 0;

  static TExampleShape Realistic() { return {true, true, 25, 5}; }
};

// Writes the five files into the folder (a trailing separator included):
// tabelas.dbf, anexos.dbf, DadosQdl.DBF, riscos.dbf and sinistros.dbf.
// Raises kvr::Exception when a file cannot be written.
void WriteExampleData(const std::string& folder, uint32_t riskCount, uint32_t claimCount,
                      const TExampleShape& shape = {});

}  // namespace kvr::examples
