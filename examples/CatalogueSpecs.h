#pragma once
// The rows of the catalogue and reference files as the tests, the audits and
// the example generator write them: tabelas.dbf (the rules), anexos.dbf (the
// domains) and DadosQdl.DBF (the reference totals). Every value is the text
// written into its DBF field; "" leaves the field blank (a flag without a
// value). The layouts (field widths) are each writer's own: the widths are
// part of what a case tests.
#include <string>
#include <vector>

#include "examples/DbfLayout.h"

namespace kvr::examples {

// One row of tabelas.dbf.
struct TRuleSpec {
  std::string ramo = "VERURIVIZORU";
  std::string tabela, campo, depende;
  std::string tipo, tamanho, dominio, nulo, data, positivo, zeros, ordem, zerosesq, soma;
  bool deleted = false;
};

// One row of anexos.dbf.
struct TDomainSpec {
  std::string tabela, campo, valor1, valor2;
  std::string ramo = "VERURIVIZORU";
};

// One row of DadosQdl.DBF; amounts as their DBF texts.
struct TReferenceSpec {
  std::string codSeg, empresa;
  std::string prResid, prCond, prEmp, sinResi, sinCond, sinEmp;
  std::string inivig = "20210101", fimvig = "20211231";
  bool deleted = false;
};

// Rules with every check off for the fields of a data file, positions in
// their order: kind and size as the structure check expects them.
std::vector<TRuleSpec> RulesFor(const std::string& tabela, const std::vector<TDbfFieldSpec>& fields);

// A row's values in the column order of its file: tabelas.dbf RAMO, TABELA,
// CAMPO, DEPENDE, TIPO, TAMANHO, DOMINIO, NULO, DATA, POSITIVO, ZEROS, ORDEM,
// ZEROSESQ, SOMA; anexos.dbf RAMO, TABELA, CAMPO, VALOR1, VALOR2;
// DadosQdl.DBF COD_SEG, EMPRESA, PR_RESID, PR_COND, PR_EMP, SIN_RESI,
// SIN_COND, SIN_EMP, INIVIG, FIMVIG.
std::vector<std::string> TabelasValues(const TRuleSpec& rule);
std::vector<std::string> AnexosValues(const TDomainSpec& domain);
std::vector<std::string> DadosQdlValues(const TReferenceSpec& row);

}  // namespace kvr::examples
