#pragma once
// The example data of kvr: a realistic rule catalogue (tabelas.dbf,
// anexos.dbf), reference totals of several insurers (DadosQdl.DBF) and a
// risks and a claims file with a sprinkle of faults, all deterministic. The
// benchmark writes the same files with a million records each.
#include <cstdint>
#include <string>

namespace kvr::examples {

// Writes the five files into the folder (a trailing separator included):
// tabelas.dbf, anexos.dbf, DadosQdl.DBF, riscos.dbf and sinistros.dbf.
// Raises kvr::Exception when a file cannot be written.
void WriteExampleData(const std::string& folder, uint32_t riskCount, uint32_t claimCount);

}  // namespace kvr::examples
