// Expressions that would build texts of any length (a key given to
// kvr-cli index is user input): each is refused with the evaluator's error
// before the memory is taken, while texts up to the widest character field
// still evaluate.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/Exception.h"
#include "table/expr/ExprParser.h"
#include "table/ntx/DBFNTX.h"
#include "tests/support/DbfBuilder.h"
#include "tests/support/TempDir.h"

namespace kvr::test {
namespace {

class ExprLimitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string path = dir_.Path("riscos.dbf");
    TDbfBuilder().Field("APOLICE", 'C', 20).Field("QTD", 'N', 5)
        .Record({"0001234567", "7"}).WriteTo(path);
    table_.DBFFileName = path;
    table_.AccessMode.SetAccessMode(16);
    table_.Open();
  }
  // The length of the key text, or the evaluator's error.
  std::string KeyOf(const std::string& text) {
    TDBFExprParser parser(table_);
    parser.IndexMode = true;
    try {
      parser.ParseExpression(text);
      return std::to_string(parser.EvaluateKey().size());
    } catch (const Exception& e) {
      return e.Message();
    }
  }
  TTempDir dir_;
  TDBFNTX table_{"tbRiscos"};
};

TEST_F(ExprLimitTest, TextsBeyondTheWidestFieldAreRefused) {
  const std::string error = "TDBFExprParser.Execute: Text longer than 65535 characters in ";
  struct Case { std::string text, outcome; };
  const Case cases[] = {
      {"strzero(qtd, 679009723)", error + "STRZERO."},  // a fuzzing finding
      {"strzero(qtd, 65535)", "65535"},
      {"space(65535)", "65535"},
      {"space(65536)", error + "SPACE."},
      {"space(2147483647)", error + "SPACE."},
      {"str(qtd, 100000)", error + "STR."},
      {"str(qtd, 5, 100000)", error + "STR."},
      {"left(apolice, 65536)", error + "LEFT."},
      {"right(apolice, 65536)", error + "RIGHT."},
      {"space(40000) + space(40000)", error + "+."},
      {"left(apolice, 40000) + left(apolice, 40000)", error + "+."},
      {"stuff(space(40000), 1, 0, space(40000))", error + "STUFF."},
      {"strtran(space(300), ' ', space(300))", error + "STRTRAN."},
      {"strtran(space(200), ' ', space(300))", "60000"},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyOf(c.text), c.outcome) << c.text;
}

}  // namespace
}  // namespace kvr::test
