#pragma once
// The rule catalogue of a run: which data tables exist (mtTabelas), the
// rules of every field of each (mtEstrutTab) and the allowed values of coded
// fields (mtAnexos), loaded from tabelas.dbf and anexos.dbf in the program
// folder. Only rows whose ramo, trimmed, is "VERURIVIZORU" are kept.
//
// Column widths: text columns keep at most their width of characters (a
// longer text is cut when stored, a shorter one is stored unchanged). Integer
// columns may hold no value (a blank numeric source field); a flag counts as
// set only when it holds exactly the flag value.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/KeyedTable.h"

namespace kvr {

class TSmartDBF;

using TOptInt = std::optional<int32_t>;

inline bool FlagIs(const TOptInt& column, int32_t value) { return column && *column == value; }

// mtTabelas, key index1 = tabela.
struct TTableRow {
  TOptInt ordem;       // table number: 1, 2, 3... in order of first appearance
  std::string tabela;  // text 20, untrimmed
};

// mtEstrutTab: one rule per field of a data table. Keys index1 = (tabela,
// campo), used while the domain values load; index2 = (tabela, ordem), current
// for the rest of the run.
struct TRuleRow {
  TOptInt tabela;       // table number
  std::string campo;    // text 10, untrimmed
  std::string depende;  // text 10: field giving the second part of the domain key
  TOptInt tipo;         // expected DataType code
  TOptInt tamanho;      // expected size; exact trimmed length for zerosesq
  TOptInt dominio;      // 1: value must be a domain value
  TOptInt nulo;         // 0: value required
  TOptInt data;         // 1 with zeros = 1: zeros or a valid date
  TOptInt positivo;     // loaded, no effect
  TOptInt zeros;
  int32_t erroNulo = 0;  // missing values found
  int32_t erroDom = 0;   // length, date and domain failures found
  TOptInt ordem;         // field position in the data file, from 1
  std::string nometab;   // text 20, no effect
  TOptInt zerosesq;      // 1: trimmed value exactly tamanho characters
  TOptInt soma;          // loaded, no effect
  double total = 0;      // no effect
};

// mtAnexos, key index1 = (tabela, campo, valor1, valor2).
struct TDomainRow {
  TOptInt tabela;      // table number
  TOptInt campo;       // field position (the rule's ordem)
  std::string valor1;  // text 8
  std::string valor2;  // text 2: value of the depende field, blanks when none
};

inline constexpr size_t kTableNameWidth = 20;
inline constexpr size_t kFieldNameWidth = 10;
inline constexpr size_t kDomainValueWidth = 8;
inline constexpr size_t kDomainDependsWidth = 2;

class TRuleCatalogue {
 public:
  TKeyedTable<TTableRow> mtTabelas;
  TKeyedTable<TRuleRow> mtEstrutTab;
  TKeyedTable<TDomainRow> mtAnexos;

  // Clears the three tables and defines their keys anew (index1 current).
  void Define();

  // Moves the rule cursor (index2 order) to the first rule of the table, or
  // to the end when it has none.
  void MoveToFirstRuleOf(int32_t table);
  // Whether the cursor stands on a rule of the table.
  bool OnRuleOf(int32_t table);
  // The rule of the table at the position (index2 lookup), or null.
  TRuleRow* FindRule(int32_t table, int32_t position);
  // Whether the domain holds the key; texts are cut to 8 and 2 characters.
  bool HasDomainValue(int32_t table, int32_t position, std::string_view valor1,
                      std::string_view valor2);
};

// Reads tabelas.dbf and anexos.dbf of the folder (a trailing separator
// included) through the two tables into the catalogue. Afterwards index2 is
// the rules' current key and the table list stands on its first row in name
// order. Raises the table engine's errors and "Invalid value for field '%s'";
// the tables are closed on every path.
void loadRuleCatalogue(const std::string& programFolder, TSmartDBF& tbTabelas, TSmartDBF& tbAnexos,
                       TRuleCatalogue& catalogue);

}  // namespace kvr
