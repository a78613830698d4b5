// The rule catalogue loader and the structure check.
#include <gtest/gtest.h>

#include "platform/Exception.h"
#include "run/RuleCatalogue.h"
#include "run/StructureCheck.h"
#include "table/dbf/DBFDataSet.h"
#include "tests/run/RunFixture.h"
#include "tests/support/DbfBuilder.h"

namespace kvr {
namespace {

using test::TDomainSpec;
using test::TRuleSpec;

// Each test writes its files into the scratch folder, calls Load and reads the resulting catalogue
// through Tables, Rules or the lookups. The DBF tables and the catalogue are members, so a second
// Load in one test works on the same objects as the first.
class Catalogue : public ::testing::Test {
 protected:
  void Load() { loadRuleCatalogue(folder.Folder(), tbTabelas, tbAnexos, catalogue); }

  // The table list as "number:name" in walking order.
  std::vector<std::string> Tables() {
    std::vector<std::string> out;
    auto& t = catalogue.mtTabelas;
    for (t.First(); !t.Eof(); t.Next()) out.push_back(std::to_string(*t.Current().ordem) + ":" + t.Current().tabela);
    return out;
  }
  // The rules as "table/position/campo" in index2 order.
  std::vector<std::string> Rules() {
    std::vector<std::string> out;
    auto& r = catalogue.mtEstrutTab;
    // value_or(-1) makes a missing number show up as -1 in the text, where dereferencing an empty
    // optional would be undefined.
    for (r.First(); !r.Eof(); r.Next())
      out.push_back(std::to_string(r.Current().tabela.value_or(-1)) + "/" +
                    std::to_string(r.Current().ordem.value_or(-1)) + "/" + r.Current().campo);
    return out;
  }

  // A tabelas.dbf whose TIPO column is of the given kind (N or C, width 2).
  static test::TDbfBuilder Tabelas(char tipoKind) {
    test::TDbfBuilder b;
    b.Field("RAMO", 'C', 15).Field("TABELA", 'C', 20).Field("CAMPO", 'C', 12).Field("DEPENDE", 'C', 10);
    b.Field("TIPO", tipoKind, 2);
    for (const char* name : {"TAMANHO", "DOMINIO", "NULO", "DATA", "POSITIVO", "ZEROS", "ORDEM",
                             "ZEROSESQ", "SOMA"})
      b.Field(name, 'N', 3);
    return b;
  }

  // Gives a rule that loads as it stands, with numeric texts for kind, size and position, so a
  // test changes only the column it is about.
  static TRuleSpec Rule(std::string table, std::string campo, std::string ordem,
                        std::string ramo = "VERURIVIZORU") {
    TRuleSpec r;
    r.tabela = std::move(table);
    r.campo = std::move(campo);
    r.tipo = "1";
    r.tamanho = "5";
    r.ordem = std::move(ordem);
    r.ramo = std::move(ramo);
    return r;
  }

  test::TRunFolder folder;
  TSmartDBF tbTabelas{"tbTabelas"}, tbAnexos{"tbAnexos"};
  TRuleCatalogue catalogue;
};

TEST_F(Catalogue, KeepsOnlyOurLineOfBusinessAndNumbersTablesByFirstAppearance) {
  // Spaces around the line of business are ignored but its case counts: RIS B is kept, both ZZZ
  // rules are dropped. A number is given at each change of table name among the kept rows, so SIN,
  // RIS, SIN become 1, 2, 3. OUTRO, dropped between SIN and RIS, uses up no number.
  folder.WriteCatalogue({Rule("SIN", "A", "1"), Rule("OUTRO", "X", "1", "AUTOMOVEL"),
                         Rule("RIS", "B", "1", "  VERURIVIZORU "), Rule("RIS", "C", "2"),
                         Rule("SIN", "D", "2"), Rule("ZZZ", "E", "1", "verurivizoru"),
                         Rule("ZZZ", "F", "1", "Verurivizoru")});
  Load();
  // Table names are held at 20 characters, so a name of three letters carries 17 blanks.
  const std::string pad17(17, ' ');
  // Walked by name; A, B, A gives A two numbers (1 and 3).
  EXPECT_EQ(Tables(), (std::vector<std::string>{"2:RIS" + pad17, "1:SIN" + pad17, "3:SIN" + pad17}));
  // The rules of a repeated name take the first number in key order.
  const std::string blanks9(9, ' ');
  // SIN D stands in the file after the second appearance of SIN, yet it is stored under 1. Number
  // 3 therefore has a table entry but no rules.
  EXPECT_EQ(Rules(), (std::vector<std::string>{"1/1/A" + blanks9, "1/2/D" + blanks9,
                                                "2/1/B" + blanks9, "2/2/C" + blanks9}));
}

TEST_F(Catalogue, StoresColumnsCutAndBlankNumbersAsNoValue) {
  TRuleSpec rule = Rule("RIS", "CAMPO_LONGO1", "1");
  // A blank and a written 0 must stay apart: this one loads as no value, the "0" of the second
  // rule as the number 0.
  rule.nulo = "";
  rule.depende = "TIPO";
  TRuleSpec second = Rule("RIS", "B", "2");
  second.nulo = "0";
  folder.WriteCatalogue({rule, second},
                        {{"RIS", "CAMPO_LONGO1", "abcdefghij", "123"}, {"RIS", "B", "X", ""}});
  Load();
  TRuleRow* first = catalogue.FindRule(1, 1);
  // Stops the test here when the rule is missing, because the lines below go through the pointer.
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->campo, "CAMPO_LONG");
  EXPECT_EQ(first->depende, "TIPO      ");
  EXPECT_FALSE(first->nulo.has_value());
  EXPECT_EQ(catalogue.FindRule(1, 2)->nulo, 0);
  EXPECT_EQ(first->nometab, "RIS" + std::string(17, ' '));
  // The field name of 12 characters matches the rule by its first 10; values
  // are cut to 8 and 2 characters and keep their case.
  EXPECT_TRUE(catalogue.HasDomainValue(1, 1, "abcdefgh", "12"));
  // The stored value is "abcdefgh", so the same letters in upper case must not be found.
  EXPECT_FALSE(catalogue.HasDomainValue(1, 1, "ABCDEFGH", "12"));
  EXPECT_TRUE(catalogue.HasDomainValue(1, 2, "X       ", "  "));
}

TEST_F(Catalogue, LoadsDeletedRowsAndSkipsDomainRowsWithoutRule) {
  test::TDbfBuilder tabelas = Tabelas('N');
  tabelas.Record({"VERURIVIZORU", "RIS", "A", "", "1", "5", "1", "", "", "", "", "1", "", ""});
  tabelas.Record({"VERURIVIZORU", "RIS", "B", "", "1", "5", "1", "", "", "", "", "2", "", ""},
                 /*deleted=*/true);
  tabelas.WriteTo(folder.Path("tabelas.dbf"));
  // Only the first row finds a rule, and that rule comes from the deleted record. Z is no field of
  // RIS and NONE is no table, so one domain row of three remains.
  folder.WriteDomains({{"RIS", "B", "V1", ""}, {"RIS", "Z", "V2", ""}, {"NONE", "A", "V3", ""}});
  Load();
  EXPECT_EQ(catalogue.mtEstrutTab.Count(), 2u);
  EXPECT_TRUE(catalogue.HasDomainValue(1, 2, "V1      ", "  "));
  EXPECT_EQ(catalogue.mtAnexos.Count(), 1u);
}

TEST_F(Catalogue, FailsOnMissingFilesColumnsAndValuesThatCannotBeStored) {
  EXPECT_THROW(Load(), Exception);  // no tabelas.dbf

  test::TDbfBuilder()
      .Field("RAMO", 'C', 15).Field("TABELA", 'C', 10).Field("CAMPO", 'C', 10)
      .Record({"VERURIVIZORU", "RIS", "A"})
      .WriteTo(folder.Path("tabelas.dbf"));
  // An empty domain file is put in place so that the missing columns of tabelas.dbf are the only
  // reason left for the load to fail.
  folder.WriteDomains({});
  try {
    Load();
    FAIL();
  } catch (const Exception& e) {
    // Several columns are absent, but the message names just one of them, in lower case and after
    // the name of the table object.
    EXPECT_EQ(e.Message(), "tbTabelas: Field 'depende' not found");
  }

  test::TDbfBuilder tabelas = Tabelas('C');  // a text holding an integer is stored
  // Records may give fewer values than there are fields; here everything after TIPO is left out.
  // The next record differs in holding "x", which is no integer, and the whole load fails on it.
  tabelas.Record({"VERURIVIZORU", "RIS", "A", "", "12"});
  tabelas.Record({"VERURIVIZORU", "RIS", "B", "", "x"});
  tabelas.WriteTo(folder.Path("tabelas.dbf"));
  try {
    Load();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Invalid value for field 'tipo'");
  }
}

// --- The structure check -----------------------------------------------------

struct TStructureCase {
  const char* name;
  std::vector<test::TDbfFieldSpec> fields;
  bool ok;
};

TEST_F(Catalogue, StructureCheckComparesNamePositionKindAndSize) {
  // Rules: CODIGO C5, VALOR N9 without decimals (kind 3), DATA D.
  std::vector<TRuleSpec> rules = test::RulesFor(
      "RIS", {{"CODIGO", 'C', 5}, {"VALOR", 'N', 9}, {"DATA", 'D', 8}});
  TRuleSpec lower = Rule("LOW", "codigo", "1");
  // Coming after the RIS rules, LOW gets table number 2, which the loop at the end of the test
  // uses. Number 7 belongs to no table.
  rules.push_back(lower);
  folder.WriteCatalogue(rules);
  Load();

  // Each case after the first changes one thing against the rules. The decimals case keeps the
  // width of 9, so only the decimals can give it away.
  const TStructureCase cases[] = {
      {"all agree", {{"CODIGO", 'C', 5}, {"VALOR", 'N', 9}, {"DATA", 'D', 8}}, true},
      {"one field more", {{"CODIGO", 'C', 5}, {"VALOR", 'N', 9}, {"DATA", 'D', 8}, {"X", 'C', 1}}, false},
      {"last field missing", {{"CODIGO", 'C', 5}, {"VALOR", 'N', 9}}, false},
      {"two swapped", {{"VALOR", 'N', 9}, {"CODIGO", 'C', 5}, {"DATA", 'D', 8}}, false},
      {"wider character", {{"CODIGO", 'C', 6}, {"VALOR", 'N', 9}, {"DATA", 'D', 8}}, false},
      {"9 to 10 digits", {{"CODIGO", 'C', 5}, {"VALOR", 'N', 10}, {"DATA", 'D', 8}}, false},
      {"decimals", {{"CODIGO", 'C', 5}, {"VALOR", 'N', 9, 2}, {"DATA", 'D', 8}}, false},
  };
  for (const auto& c : cases) {
    // The file is written without records, since the check needs only the field descriptions.
    const std::string path = folder.WriteData("data.dbf", c.fields, {});
    TSmartDBF data("tbDados");
    data.DBFFileName = path;
    data.Open();
    TResultLog log;
    TCoverageCriticisms criticisms;
    TRunState state(criticisms);
    // The number picks the rules to compare with; the name is used for the message. RIS is 1
    // because its rules come first in the catalogue.
    state.currentTableNumber = 1;
    state.currentTableName = "RIS";
    checkStructure(data, catalogue, state, log);
    EXPECT_EQ(state.structureOk, c.ok) << c.name;
    // One line is logged per file, not per field: the swapped case has two wrong positions and
    // still gives a single line.
    EXPECT_EQ(log.Count(), c.ok ? 0u : 1u) << c.name;
    // EXPECT does not stop the test, so the count is asked again before log[0] is read.
    if (!c.ok && log.Count() == 1) {
      EXPECT_EQ(log[0], "Erro: estrutura incorreta na tabela RIS") << c.name;
    }
    // The rules in lower case and a table without rules never match.
    for (int32_t table : {2, 7}) {
      state.currentTableNumber = table;
      // Cleared first, because the "all agree" case has left it true; the check must not turn it
      // on for these tables.
      state.structureOk = false;
      checkStructure(data, catalogue, state, log);
      EXPECT_FALSE(state.structureOk) << c.name << table;
    }
  }
}

}  // namespace
}  // namespace kvr
