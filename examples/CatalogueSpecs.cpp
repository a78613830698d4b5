/*
 * Builds catalogue rows from a data file's fields and flattens rows into lists of values. RulesFor
 * makes one rule for each field, in order, with kind and size from KindAndSize; the three
 * functions at the end turn a row struct into texts in the column order of its file.
 */
#include "examples/CatalogueSpecs.h"

#include <tuple>
#include <utility>

namespace kvr::examples {

namespace {

// The kind code (TFieldType ordinal) and size the engine reports for a field.
std::pair<std::string, std::string> KindAndSize(const TDbfFieldSpec& f) {
  switch (f.type) {
    case 'C': return {"1", std::to_string(f.length)};
    case 'N':
    // Decimals decide first, then the width: N 14,2 gives 6, N 10 gives 25 and N 4 gives 3. The
    // size is 0 for every kind but C.
    case 'F': return {f.decimals != 0 ? "6" : f.length >= 10 ? "25" : "3", "0"};
    case 'D': return {"9", "0"};
    case 'L': return {"5", "0"};
    default: return {"16", "0"};
  }
}

}  // namespace

std::vector<TRuleSpec> RulesFor(const std::string& tabela, const std::vector<TDbfFieldSpec>& fields) {
  std::vector<TRuleSpec> rules;
  for (size_t i = 0; i < fields.size(); ++i) {
    TRuleSpec rule;
    rule.tabela = tabela;
    rule.campo = fields[i].name;
    std::tie(rule.tipo, rule.tamanho) = KindAndSize(fields[i]);
    rule.ordem = std::to_string(i + 1);
    rules.push_back(rule);
  }
  return rules;
}

// A record is filled by position, so this order must match the field list of the file being
// written.
std::vector<std::string> TabelasValues(const TRuleSpec& r) {
  return {r.ramo, r.tabela,   r.campo, r.depende, r.tipo,     r.tamanho, r.dominio,
          r.nulo, r.data,     r.positivo, r.zeros, r.ordem, r.zerosesq, r.soma};
}

std::vector<std::string> AnexosValues(const TDomainSpec& d) {
  return {d.ramo, d.tabela, d.campo, d.valor1, d.valor2};
}

std::vector<std::string> DadosQdlValues(const TReferenceSpec& r) {
  return {r.codSeg, r.empresa, r.prResid, r.prCond, r.prEmp, r.sinResi, r.sinCond, r.sinEmp,
          r.inivig, r.fimvig};
}

}  // namespace kvr::examples
