/*
 * Fills three in-memory tables from two DBF files in three passes, then answers look-ups on them.
 * The passes build on each other: the first numbers the table names, the second stores each rule
 * under such a number, the third files domain values under a rule's table number and field
 * position. Locate searches the current key, so index1 of the rules (table, field name) must stay
 * current until the domain values are in. Only then does loadRuleCatalogue switch to index2
 * (table, position), on which the rule cursor and FindRule rely.
 */
#include "run/RuleCatalogue.h"

#include "platform/Exception.h"
#include "platform/Trim.h"
#include "run/ColumnText.h"
#include "run/OpenTable.h"
#include "run/ProgramFiles.h"
#include "run/ReadContext.h"
#include "table/dbf/DBFDataSet.h"

namespace kvr {

namespace {

constexpr std::string_view kLineOfBusiness = "VERURIVIZORU";

// A column without a value becomes a null key part, not the number 0.
TKeyPart Part(const TOptInt& v) { return v ? TKeyPart::Number(*v) : TKeyPart::Null(); }
TKeyPart Part(const std::string& v) { return TKeyPart::Text(v); }

bool IsOurLineOfBusiness(TSmartDBF& table) {
  return TrimView(table.FieldByName("ramo").AsString()) == kLineOfBusiness;
}

// A source value stored into an integer column: no value stays none, numbers
// with decimals are rounded (halves to even), texts holding an integer are
// read; anything else cannot be stored.
TOptInt IntegerColumn(TSmartDBF& table, const char* column) {
  const TValue value = table.FieldByName(column).AsVariant();
  // No value must not turn into 0: for nulo a 0 means the value is required, while an empty column
  // makes FlagIs false for every flag value.
  if (value.IsNull()) return std::nullopt;
  try {
    return value.ToInt32();
  } catch (const Exception&) {
    // The caught error is replaced because the conversion knows only the value; the new text names
    // the column.
    throw Exception(std::string("Invalid value for field '") + column + "'");
  }
}

// Pass 1: the table list, one row per run of rows of the same table name.
void LoadTableList(TSmartDBF& tbTabelas, TRuleCatalogue& catalogue) {
  // Rows A, A, B give A the number 1 and B the number 2. Rows of other lines of business are
  // passed over before the comparison, so they do not end a run.
  int32_t counter = 1;
  std::string lastName;
  for (; !tbTabelas.Eof(); tbTabelas.Next()) {
    if (!IsOurLineOfBusiness(tbTabelas)) continue;
    const std::string name = tbTabelas.FieldByName("tabela").AsString();
    if (name == lastName) continue;
    catalogue.mtTabelas.Append({counter++, CutText(name, kTableNameWidth)});
    lastName = name;
  }
}

// The number of a table name, or none when the list lacks it.
TOptInt TableNumber(TRuleCatalogue& catalogue, const std::string& name) {
  if (!catalogue.mtTabelas.Locate({TKeyPart::Text(name)})) return std::nullopt;
  return catalogue.mtTabelas.Current().ordem;
}

// Pass 2: one rule per row of our line of business.
void LoadRules(TSmartDBF& tbTabelas, TRuleCatalogue& catalogue) {
  for (; !tbTabelas.Eof(); tbTabelas.Next()) {
    if (!IsOurLineOfBusiness(tbTabelas)) continue;
    const std::string name = tbTabelas.FieldByName("tabela").AsString();
    TRuleRow rule;
    rule.tabela = TableNumber(catalogue, name);
    rule.campo = CutText(tbTabelas.FieldByName("campo").AsString(), kFieldNameWidth);
    rule.depende = CutText(tbTabelas.FieldByName("depende").AsString(), kFieldNameWidth);
    rule.tipo = IntegerColumn(tbTabelas, "tipo");
    rule.tamanho = IntegerColumn(tbTabelas, "tamanho");
    rule.dominio = IntegerColumn(tbTabelas, "dominio");
    rule.nulo = IntegerColumn(tbTabelas, "nulo");
    rule.data = IntegerColumn(tbTabelas, "data");
    rule.positivo = IntegerColumn(tbTabelas, "positivo");
    rule.zeros = IntegerColumn(tbTabelas, "zeros");
    rule.ordem = IntegerColumn(tbTabelas, "ordem");
    rule.nometab = CutText(name, kTableNameWidth);
    rule.zerosesq = IntegerColumn(tbTabelas, "zerosesq");
    rule.soma = IntegerColumn(tbTabelas, "soma");
    catalogue.mtEstrutTab.Append(std::move(rule));
  }
}

// Pass 3: the domain values. A row whose table or field has no rule is
// skipped: attaching it to whatever rule happens to be current would put
// values into another field's domain.
void LoadDomainValues(TSmartDBF& tbAnexos, TRuleCatalogue& catalogue) {
  for (; !tbAnexos.Eof(); tbAnexos.Next()) {
    if (!IsOurLineOfBusiness(tbAnexos)) continue;
    const TOptInt table = TableNumber(catalogue, tbAnexos.FieldByName("tabela").AsString());
    if (!table) continue;
    // Cut to the same width as campo in LoadRules, so that a longer source name still finds its
    // rule.
    const std::string field = CutText(tbAnexos.FieldByName("campo").AsString(), kFieldNameWidth);
    if (!catalogue.mtEstrutTab.Locate({TKeyPart::Number(*table), TKeyPart::Text(field)})) continue;
    TDomainRow domain;
    domain.tabela = table;
    // Values are filed under the field's position, not its name: for a rule with ordem 7 they get
    // campo 7, the number HasDomainValue is asked with.
    domain.campo = catalogue.mtEstrutTab.Current().ordem;
    domain.valor1 = CutText(tbAnexos.FieldByName("valor1").AsString(), kDomainValueWidth);
    domain.valor2 = CutText(tbAnexos.FieldByName("valor2").AsString(), kDomainDependsWidth);
    catalogue.mtAnexos.Append(std::move(domain));
  }
}

}  // namespace

void TRuleCatalogue::Define() {
  mtTabelas.Clear();
  mtTabelas.AddKey("index1", {{[](const TTableRow& r) { return Part(r.tabela); }, kTableNameWidth}});
  mtTabelas.SetCurrentKey("index1");

  mtEstrutTab.Clear();
  mtEstrutTab.AddKey("index1", {{[](const TRuleRow& r) { return Part(r.tabela); }},
                                {[](const TRuleRow& r) { return Part(r.campo); }, kFieldNameWidth}});
  mtEstrutTab.AddKey("index2", {{[](const TRuleRow& r) { return Part(r.tabela); }},
                                {[](const TRuleRow& r) { return Part(r.ordem); }}});
  mtEstrutTab.SetCurrentKey("index1");

  mtAnexos.Clear();
  mtAnexos.AddKey("index1",
                  {{[](const TDomainRow& r) { return Part(r.tabela); }},
                   {[](const TDomainRow& r) { return Part(r.campo); }},
                   {[](const TDomainRow& r) { return Part(r.valor1); }, kDomainValueWidth},
                   {[](const TDomainRow& r) { return Part(r.valor2); }, kDomainDependsWidth}});
  mtAnexos.SetCurrentKey("index1");
}

// Walks from the first row in key order. With index2 current, a table's rules stand together by
// ascending position, so the stop is at the lowest one; rules without a table number never match.
void TRuleCatalogue::MoveToFirstRuleOf(int32_t table) {
  mtEstrutTab.First();
  while (!mtEstrutTab.Eof() && !FlagIs(mtEstrutTab.Current().tabela, table)) mtEstrutTab.Next();
}

// Serves as the loop condition after MoveToFirstRuleOf: stepping on with Next, it turns false at
// the next table's rule or at the end. Eof is tested first so that Current is not read past the
// last row.
bool TRuleCatalogue::OnRuleOf(int32_t table) {
  return !mtEstrutTab.Eof() && FlagIs(mtEstrutTab.Current().tabela, table);
}

// The look-up moves the rule cursor, so calling it during a walk over a table's rules can lose the
// place.
TRuleRow* TRuleCatalogue::FindRule(int32_t table, int32_t position) {
  if (!mtEstrutTab.Locate({TKeyPart::Number(table), TKeyPart::Number(position)})) return nullptr;
  return &mtEstrutTab.Current();
}

bool TRuleCatalogue::HasDomainValue(int32_t table, int32_t position, std::string_view valor1,
                                    std::string_view valor2) {
  return mtAnexos.Locate({TKeyPart::Number(table), TKeyPart::Number(position),
                          TKeyPart::Text(valor1), TKeyPart::Text(valor2)});
}

void loadRuleCatalogue(const std::string& programFolder, TSmartDBF& tbTabelas, TSmartDBF& tbAnexos,
                       TRuleCatalogue& catalogue) {
  catalogue.Define();
  const std::string tabelasPath = programFolder + kTabelasFile;
  {
    // The block closes the table before it is opened again; the loaders do not call First and
    // count on each opening to start at the first record.
    TOpenTable open(tbTabelas, tabelasPath, false);
    ReadingRecords(tbTabelas, [&] { LoadTableList(tbTabelas, catalogue); });
  }
  {
    TOpenTable open(tbTabelas, tabelasPath, false);
    ReadingRecords(tbTabelas, [&] { LoadRules(tbTabelas, catalogue); });
  }
  {
    TOpenTable open(tbAnexos, programFolder + kAnexosFile, false);
    ReadingRecords(tbAnexos, [&] { LoadDomainValues(tbAnexos, catalogue); });
  }
  // Not earlier: LoadDomainValues searches by field name, the second part of index1.
  catalogue.mtEstrutTab.SetCurrentKey("index2");
  catalogue.mtTabelas.First();
}

}  // namespace kvr
