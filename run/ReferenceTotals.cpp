#include "run/ReferenceTotals.h"

#include <cstring>

#include "run/Text.h"
#include "table/dbf/DBFDataSet.h"

namespace kvr {

namespace {

bool SameCode(const std::string& a, const std::string& b) {
  return std::strcmp(a.c_str(), b.c_str()) == 0;
}

void ReadRow(TSmartDBF& table, TRunState& state) {
  state.companyName = table.FieldByName("empresa").AsString();
  state.referencePremiums[1] = table.FieldByName("pr_resid").AsFloat();
  state.referencePremiums[2] = table.FieldByName("pr_cond").AsFloat();
  state.referencePremiums[3] = table.FieldByName("pr_emp").AsFloat();
  state.referenceClaims[1] = table.FieldByName("sin_resi").AsFloat();
  state.referenceClaims[2] = table.FieldByName("sin_cond").AsFloat();
  state.referenceClaims[3] = table.FieldByName("sin_emp").AsFloat();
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
