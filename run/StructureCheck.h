#pragma once
// The structure check: before its records are read, a data file's fields
// must agree with the rules of its table, each field at its rule's position
// (ordem, from 1) under the rule's name (trimmed, case significant), kind
// (tipo = the DataType code) and size (tamanho). The file passes when as many
// rules match as it has fields.
#include "platform/ResultLog.h"
#include "run/RuleCatalogue.h"
#include "run/RunState.h"

namespace kvr {

class TSmartDBF;

// Sets state.structureOk when the file passes; otherwise, and on any error
// while comparing (a rule position outside the file's fields, say), adds
// "Erro: estrutura incorreta na tabela " + currentTableName and leaves it
// unset. Never raises. Leaves the rule cursor after the table's last rule.
void checkStructure(TSmartDBF& data, TRuleCatalogue& catalogue, TRunState& state, TResultLog& log);

// Whether the file passes the structure check of the catalogue's table
// number `table`; never raises, moves the rule cursor as checkStructure.
bool HasStructureOf(TSmartDBF& data, TRuleCatalogue& catalogue, int32_t table);

}  // namespace kvr
