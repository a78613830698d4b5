#pragma once
// A generated delivery for the audits that need many records of every kind:
// a catalogue with every rule kind (a risks table and two claims tables, so
// the claims file is read twice), the standard reference file, and risks
// and claims files drawn by a small deterministic generator, so that a
// failure can be replayed from its seed. With faults, some values fail
// their rules, some records are deleted and some claims name no policy.
#include <cstdint>
#include <string>

#include "tests/support/TempDir.h"

namespace kvr::test {

struct TGenerated {
  std::string risks, claims;
  uint32_t errorRecord = 0;  // the risks record that ends the run, 0 for none
};

struct TGeneration {
  uint32_t seed = 1;
  int risks = 400, claims = 150;
  bool faults = true;        // failing values, deleted records, unknown policies
  bool endWithError = false;  // a TIPO 2 record in the period without PREMIO
  // A risks record (1-based, 0: none) whose TIPO is blank, so that its
  // missing check fails (TIPO gets one) and its domain check raises, and
  // one of another insurer, which stops the pass.
  int checkErrorAt = 0, otherInsurerAt = 0;
  // With faults, the share (in percent) of claims whose policy is in no
  // risk, and of those whose policy is only a deleted risk's.
  int unknownPolicies = 15, deletedPolicies = 0;
  // Narrower than the risks' 4, the claims' ITEM is the beginning of the
  // risk's, so that every search key is a prefix of the risks' keys.
  int claimItemWidth = 4;
  // A claim (1-based, 0: none) whose search value cannot be made: the
  // claims' ITEM is then a number, added to the APOLICE read as a number,
  // and that claim's APOLICE is no number (the other claims' all are).
  int failingClaimAt = 0;
};

// Writes tabelas.dbf, anexos.dbf, DadosQdl.DBF, riscos.dbf and sinistros.dbf in dir.
TGenerated Generate(const TTempDir& dir, const TGeneration& g);

}  // namespace kvr::test
