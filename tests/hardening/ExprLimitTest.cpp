// Expressions that would build texts of any length or trees of any depth (a
// key given to kvr-cli index is user input): each is refused with the
// evaluator's or the parser's error before the memory or the stack is taken,
// while texts up to the widest character field and trees up to the depth
// limit still evaluate.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Exception.h"
#include "table/expr/ExprCompiler.h"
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

// A text of `levels` levels of one nesting construct around a field.
struct TNesting {
  const char* what;
  std::string open, inner, close;  // repeated, once, repeated
  int levelsBeyond;                // the levels that the text adds to its repeats
};

std::string Nested(const TNesting& n, int levels) {
  std::string text;
  const int repeats = levels - n.levelsBeyond;
  for (int i = 0; i < repeats; ++i) text += n.open;
  text += n.inner;
  for (int i = 0; i < repeats; ++i) text += n.close;
  return text;
}

TEST_F(ExprLimitTest, TreesDeeperThanTheLimitAreRefusedWithoutOverflow) {
  const std::string error = "Expression nested deeper than 100 levels";
  ASSERT_EQ(kMaxExpressionDepth, 100);
  const TNesting constructs[] = {
      {"parentheses", "(", "apolice", ")", 1},
      {"NOT chain", "not (", "apolice = 'x'", ")", 2},
      {"function calls", "upper(", "apolice", ")", 1},
      {"IIF branches", "iif(qtd > 1, ", "apolice", ", apolice)", 2},
      {"IN lists", "qtd in (", "qtd", ")", 1},
      {"+ chain (left-deep)", "", "qtd", "+qtd", 1},
      {"- chain", "", "qtd", "-qtd", 1},
      {"* chain", "", "qtd", "*qtd", 1},
      {"AND chain", "", "qtd > 1", " and qtd > 1", 2},
      {"OR chain", "", "qtd > 1", " or qtd > 1", 2},
      {"right-deep +", "qtd+(", "qtd", ")", 1},
  };
  for (const TNesting& c : constructs) {
    const std::string deepest = KeyOf(Nested(c, kMaxExpressionDepth));
    EXPECT_EQ(deepest.find_first_not_of("0123456789"), std::string::npos) << c.what << ": " << deepest;
    EXPECT_EQ(KeyOf(Nested(c, kMaxExpressionDepth + 1)), error) << c.what;
    EXPECT_EQ(KeyOf(Nested(c, 100000)), error) << c.what;  // the stack would not hold these
  }
}

}  // namespace
}  // namespace kvr::test
