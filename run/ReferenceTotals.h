#pragma once
// The insurer's row of the reference totals file DadosQdl.DBF: its name,
// premiums issued and claims paid per modality, and the analysis period.
#include <string>

#include "run/RunState.h"

namespace kvr {

class TSmartDBF;

// Scans the open reference file from its first record for the first row
// whose cod_seg equals state.companyCode (byte for byte up to the first NUL,
// in full) and reads empresa, pr_resid, pr_cond, pr_emp, sin_resi, sin_cond,
// sin_emp, inivig and fimvig, in that order, into the state; a field read
// before a failure keeps its new value. No matching row changes nothing.
// Returns whether a row matched.
// Every look-up starts at the first record: one that continued from where
// an earlier scan stopped would miss the insurer after an empty first file.
bool LookUpReferenceTotals(TSmartDBF& tbDadosQdl, TRunState& state);

}  // namespace kvr
