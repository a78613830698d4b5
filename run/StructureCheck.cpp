/*
 * Judges a data file by its fields, logging one line when they disagree with the rules.
 * HasStructureOf places the rule cursor first, since the count starts wherever it stands, and
 * turns an exception from a bad rule position into a plain mismatch.
 */
#include "run/StructureCheck.h"

#include "platform/Exception.h"
#include "platform/Trim.h"
#include "table/dbf/DBFDataSet.h"

namespace kvr {

namespace {

// The file's field at the rule's position; a position without value or
// outside 1..field count raises.
TField& FieldAt(TSmartDBF& data, const TOptInt& position) {
  if (!position) throw Exception("Could not convert variant of type (Null) into type (Integer)");
  // Positions count from 1 but the message gives the index from 0: position 12 in a file of 10
  // fields reports 11.
  if (*position < 1 || *position > data.FieldCount())
    throw Exception("List index out of bounds (" + std::to_string(int64_t{*position} - 1) + ")");
  return data.Fields(*position - 1);
}

bool RuleMatches(const TRuleRow& rule, TField& field) {
  const bool name = Trim(rule.campo) == TrimView(field.FieldName());
  const bool kind = FlagIs(rule.tipo, field.DataType());
  const bool size = FlagIs(rule.tamanho, field.Size());
  return name && kind && size;
}

int MatchedRuleCount(TSmartDBF& data, TRuleCatalogue& catalogue, int32_t table) {
  int matched = 0;
  for (; catalogue.OnRuleOf(table); catalogue.mtEstrutTab.Next()) {
    const TRuleRow& rule = catalogue.mtEstrutTab.Current();
    if (RuleMatches(rule, FieldAt(data, rule.ordem))) ++matched;
  }
  return matched;
}

}  // namespace

bool HasStructureOf(TSmartDBF& data, TRuleCatalogue& catalogue, int32_t table) {
  catalogue.MoveToFirstRuleOf(table);
  try {
    // With 10 fields, 9 matches fail; a surplus rule that matches nothing does no harm while its
    // position exists.
    return data.FieldCount() == MatchedRuleCount(data, catalogue, table);
  } catch (const Exception&) {
    return false;
  }
}

void checkStructure(TSmartDBF& data, TRuleCatalogue& catalogue, TRunState& state, TResultLog& log) {
  state.structureOk = HasStructureOf(data, catalogue, state.currentTableNumber);
  if (!state.structureOk) log.Add("Erro: estrutura incorreta na tabela " + state.currentTableName);
}

}  // namespace kvr
