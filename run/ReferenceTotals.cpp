/*
 * Finds the insurer's row by a linear scan and copies it into the run state, amounts at indexes 1
 * to 3 by modality, each with its field's decimals. The scan moves the table's cursor, leaving it
 * on the matching row or at the end.
 */
#include "run/ReferenceTotals.h"

#include <cstring>

#include "platform/Trim.h"
#include "run/ReportFormat.h"
#include "table/dbf/DBFDataSet.h"

namespace kvr {

namespace {

bool SameCode(const std::string& a, const std::string& b) {
  // Stops at the first NUL, where operator== would compare whole lengths; case and blanks still
  // count.
  return std::strcmp(a.c_str(), b.c_str()) == 0;
}

// Reads the amount and keeps its field's decimals.
void ReadAmount(TSmartDBF& table, const char* name, double& amount, std::optional<int>& decimals) {
  TField& field = table.FieldByName(name);
  amount = field.AsFloat();
  decimals = AmountDecimals(field);
}

void ReadRow(TSmartDBF& table, TRunState& state) {
  state.companyName = table.FieldByName("empresa").AsString();
  ReadAmount(table, "pr_resid", state.referencePremiums[1], state.referencePremiumDecimals[1]);
  ReadAmount(table, "pr_cond", state.referencePremiums[2], state.referencePremiumDecimals[2]);
  ReadAmount(table, "pr_emp", state.referencePremiums[3], state.referencePremiumDecimals[3]);
  ReadAmount(table, "sin_resi", state.referenceClaims[1], state.referenceClaimDecimals[1]);
  ReadAmount(table, "sin_cond", state.referenceClaims[2], state.referenceClaimDecimals[2]);
  ReadAmount(table, "sin_emp", state.referenceClaims[3], state.referenceClaimDecimals[3]);
  // Trimmed because InPeriod compares the bounds byte by byte: a start kept as "20240101 " would
  // sort after the date "20240101" and exclude that day.
  state.periodStart = Trim(table.FieldByName("inivig").AsString());
  state.periodEnd = Trim(table.FieldByName("fimvig").AsString());
}

}  // namespace

bool LookUpReferenceTotals(TSmartDBF& tbDadosQdl, TRunState& state) {
  for (tbDadosQdl.First(); !tbDadosQdl.Eof(); tbDadosQdl.Next()) {
    if (SameCode(tbDadosQdl.FieldByName("cod_seg").AsString(), state.companyCode)) {
      ReadRow(tbDadosQdl, state);
      return true;
    }
  }
  return false;
}

}  // namespace kvr
