// Key and filter expressions: parse errors, key texts in index and partial
// modes, and the evaluation of operators and functions on a record.
#include <gtest/gtest.h>

#include "platform/Exception.h"
#include "table/expr/ExprParser.h"
#include "tests/dbf/TableFixture.h"
#include "tests/support/DbfBuilder.h"

namespace kvr::test {
namespace {

// Holds one open table with two records, and expressions are evaluated on whichever is current:
// the first one after SetUp. The parsers are built on *table_, so they must not outlive the
// fixture's table.
class ExprTest : public TTableTest {
 protected:
  void SetUp() override {
    TTableTest::SetUp();
    // The second record is laid out by hand to get a NUL inside APOLICE. Its first 5 bytes are the
    // deletion flag, "12", the NUL and "9", with the length given explicitly because of the NUL;
    // 16 blanks then complete the 20 bytes of APOLICE, and the remaining pieces follow the field
    // widths 6, 12, 5, 8, 1 and 10.
    table_ = Open(TDbfBuilder()
                      .Field("APOLICE", 'C', 20)
                      .Field("ITEM", 'C', 6)
                      .Field("VALOR", 'N', 12, 2)
                      .Field("QTD", 'N', 5)
                      .Field("DATA", 'D', 8)
                      .Field("ATIVO", 'L', 1)
                      .Field("OBS", 'M', 10)
                      .Record({"123", "1", "150.25", "5", "20210131", "T", ""})
                      .RawRecord(std::string(" 12\0" "9", 5) + std::string(16, ' ') + "7     " +
                                 std::string(12, ' ') + std::string(5, ' ') + std::string(8, ' ') +
                                 " " + std::string(10, ' '))
                      .Bytes());
  }
  // IndexMode is set before the text is parsed. It is on by default, so tests that call Parser
  // directly get key texts, while Value turns it off to get filter behaviour.
  TDBFExprParser Parser(const std::string& text, bool indexMode = true,
                        int options = eoExtendedSyntax) {
    TDBFExprParser p(*table_);
    p.IndexMode = indexMode;
    p.ParseExpression(text, options);
    return p;
  }
  // The text "(parsed)" stands for success, so an expression that is unexpectedly accepted shows
  // up as a readable mismatch, and a test can also ask for acceptance.
  std::string ParseError(const std::string& text, int options = eoExtendedSyntax) {
    try {
      Parser(text, true, options);
    } catch (const Exception& e) {
      return e.Message();
    }
    return "(parsed)";
  }
  // The value of a filter expression on the first record.
  TValue Value(const std::string& text) {
    TDBFExprParser p = Parser(text, false);
    return p.Execute();
  }
  std::unique_ptr<TSmartDBF> table_;
};

TEST_F(ExprTest, ParseErrorsGiveTheParserTexts) {
  struct Case { const char* text; const char* message; };
  // Types are checked while parsing, so adding a number to a character field fails before any
  // record is read. A call of upper with no argument is refused here too, unlike the wrong counts
  // in ArgumentCountsAreCheckedAtEvaluation, which parse. An unknown field is reported in upper
  // case whatever the case in the text.
  for (const Case& c : {
           Case{"apolice $ item", "Invalid filter expression character: '$'"},
           Case{"apolice /* comment", "Invalid filter expression character: '/'"},
           Case{"apolice = 'abc", "Unterminated string constant"},
           Case{"[apolice + item", "Unterminated field name"},
           Case{"apolice IS 5", "Invalid use of keyword"},
           Case{"apolice IS NOT 5", "Invalid use of keyword"},
           Case{"apolice IN 'a'", "'(' expected but 'a' found"},
           Case{"apolice IN ()", "IN predicate list may not be empty"},
           Case{"apolice IN ('a' 'b')", "')' or ',' expected but 'b' found"},
           Case{"(apolice = 'a'", "')' expected but nothing found"},
           Case{"upper(apolice", "')' or ',' expected but nothing found"},
           Case{"apolice = ", "Expression expected but nothing found"},
           Case{"apolice = )", "Expression expected but ')' found"},
           Case{"apolice + 5", "Type mismatch in expression"},
           Case{"qtd + apolice", "Type mismatch in expression"},
           Case{"obs = 'x'", "Type mismatch in expression"},
           Case{"upper()", "Type mismatch in expression"},
           Case{"sum(valor) + valor", "Operation cannot mix aggregate value with record-varying value"},
           Case{"apolice .XOR. item", "Filter expression incorrectly terminated"},
           Case{"apolice item", "Filter expression incorrectly terminated"},
           Case{"apolice + nada", "tbDados: Field 'NADA' not found"},
       })
    EXPECT_EQ(ParseError(c.text), c.message) << c.text;
  // Without eoExtendedSyntax even a plain concatenation is refused as arithmetic.
  EXPECT_EQ(ParseError("apolice + item", 0), "Arithmetic in filter expressions not supported");
  // The memo field cannot be compared with a string, as the table above shows, but testing it for
  // null is allowed.
  EXPECT_EQ(ParseError("obs IS NULL"), "(parsed)");
}

TEST_F(ExprTest, ApoliceAndItemConcatenateAtFullWidth) {
  // Letter case, brackets, blanks and an embedded comment must not change the key: 20 bytes of
  // APOLICE and 6 of ITEM, 26 in all. The field list holds upper-case names, each followed by a
  // semicolon, the last one too.
  for (const char* text : {"apolice+item", "APOLICE + ITEM", "[apolice]+[Item]", "apolice+/* c */item"}) {
    TDBFExprParser p = Parser(text);
    EXPECT_EQ(p.EvaluateKey(), "123" + std::string(17, ' ') + "1     ") << text;
    EXPECT_EQ(p.KeyFieldList(), "APOLICE;ITEM;") << text;
    EXPECT_EQ(p.CountKeyFields(p.KeyFieldList()), 2) << text;
  }
  TDBFExprParser p = Parser("apolice+item");
  // ITEM alone counts as 0 because the key starts with APOLICE, while APOLICE alone counts as 1: a
  // field helps only if the key fields before it are listed as well.
  EXPECT_EQ(p.CountKeyFields("ITEM;"), 0);
  EXPECT_EQ(p.CountKeyFields("apolice;"), 1);
  const std::string blank(table_->RecordLength(), ' ');
  // The override is a bare pointer into blank, so it is cleared below before blank goes out of
  // scope; table_ lives on after that.
  table_->SetRecordImageOverride(reinterpret_cast<const uint8_t*>(blank.data()));
  EXPECT_EQ(p.EvaluateKey(), std::string(26, ' '));
  table_->SetRecordImageOverride(nullptr);
}

TEST_F(ExprTest, KeysKeepFullWidthWhileFiltersFollowTheTrimSetting) {
  table_->TrimCType = true;
  // Index keys need fixed widths to stay comparable, so the 17 blanks after "123" remain although
  // trimming is on. The filter on the next line does follow the setting and gets "123" without
  // them.
  EXPECT_EQ(Parser("apolice+item").EvaluateKey(), "123" + std::string(17, ' ') + "1     ");
  EXPECT_EQ(Value("apolice + '|'").ToString(), "123|");
  // Evaluating a key must not leave the table's own setting changed.
  EXPECT_TRUE(table_->TrimCType);
}

TEST_F(ExprTest, ANulByteEndsTheFieldTextAndBlanksFillIt) {
  table_->Next();
  // The "9" behind the NUL is dropped and not moved up: "12" is filled with 18 blanks to the full
  // 20 bytes.
  EXPECT_EQ(Parser("apolice+item").EvaluateKey(), "12" + std::string(18, ' ') + "7     ");
}

TEST_F(ExprTest, SubstitutedValuesFormTheSearchText) {
  TDBFExprParser p = Parser("apolice+item");
  p.PartialMode = true;
  // In partial mode the single value is used as it stands, inner blanks included, and is not
  // padded to the 26 bytes of a full key. The missing second value adds nothing.
  EXPECT_EQ(p.EvaluateKeyFromValues("APOLICE;ITEM;", {TValue::FromString("0042  x")}), "0042  x");
  EXPECT_EQ(p.EvaluateKeyFromValues("APOLICE;ITEM;", {}), "");
  p.PartialMode = false;
  // With partial mode off, the same kind of call pads to the full key: 4 characters and 22 blanks.
  EXPECT_EQ(p.EvaluateKeyFromValues("APOLICE;ITEM;", {TValue::FromString("0042")}),
            "0042" + std::string(22, ' '));
  // APOLICE is not in the list, so its 20 bytes are blank; the "123" of the current record must
  // not leak into the search text.
  EXPECT_EQ(p.EvaluateKeyFromValues("ITEM;", {TValue::FromString("9")}),
            std::string(20, ' ') + "9     ");
  EXPECT_EQ(p.EvaluateKeyFromValues("APOLICE;ITEM;", {TValue::FromString("7")}),
            "7" + std::string(25, ' '));  // back to the first list
  EXPECT_EQ(p.EvaluateKey(), "123" + std::string(17, ' ') + "1     ");  // substitution is over
  p.ParseExpression("item+apolice");  // a new expression, the same list
  // Values belong to fields by their place in the list, not in the expression: APOLICE gets "7"
  // and ITEM gets "2". The key puts ITEM first, which gives "2" with 5 blanks, then "7" with 19.
  EXPECT_EQ(p.EvaluateKeyFromValues("APOLICE;ITEM;", {TValue::FromString("7"), TValue::FromString("2")}),
            "2     7" + std::string(19, ' '));
}

TEST_F(ExprTest, KeyTextsOfNumbersDatesAndFunctions) {
  struct Case { const char* text; std::string key; };
  // Numeric fields are zero-filled to their declared width, so 150.25 in a 12-wide field becomes
  // "000000150.25". In str(valor, 8, 1) the value lies exactly between 150.2 and 150.3, and the
  // lower one is expected. The last two arguments of strtran start at the second match and replace
  // one, so only the middle dash changes.
  for (const Case& c : {
           Case{"qtd", "00005"},
           Case{"valor", "000000150.25"},
           Case{"qtd - 10", ",,,,'"},  // minus five in five digits
           Case{"data", "20210131"},
           Case{"dtos(data)", "20210131"},
           Case{"ativo", "T"},
           Case{"str(qtd, 4)", "   5"},
           Case{"str(valor, 8, 1)", "   150.2"},
           Case{"strzero(qtd, 4)", "0005"},
           Case{"strzero(qtd * 1e20, 25)", "0000500000000000000000000"},  // beyond 64 bits
           Case{"upper('abc') + item", "ABC1     "},
           Case{"left(apolice, 2) + right(item, 3)", "12   "},
           Case{"substr(apolice, 2, 2)", "23"},
           Case{"stuff('abcdef', 2, 3, 'XY')", "aXYef"},
           Case{"strtran('a-b-c-d', '-', '+', 2, 1)", "a-b+c-d"},
           Case{"alltrim(apolice) + '|'", "123|"},
           Case{"iif(qtd > 2, 'big', 'small')", "big"},
           Case{"space(3) + 'x'", "   x"},
           Case{"ansiupper('a\xe7\xe3o')", "A\xc7\xc3O"},
       }) {
    TDBFExprParser p = Parser(c.text);
    EXPECT_EQ(p.EvaluateKey(), c.key) << c.text;
  }
}

TEST_F(ExprTest, ANegativeNumberKeySortsBeforePositiveOnes) {
  TDBFExprParser p = Parser("qtd - 10");
  // For minus five, each 0 becomes a comma (code 44) and the 5 becomes an apostrophe (code 39,
  // five lower). Both codes lie below the digit 0 (code 48), so a plain text comparison puts
  // negative keys first.
  EXPECT_EQ(p.EvaluateKey(), ",,,,'");
  EXPECT_LT(p.EvaluateKey(), Parser("qtd").EvaluateKey());
}

TEST_F(ExprTest, FilterConditionsEvaluateOnTheRecord) {
  struct Case { const char* text; bool expected; };
  // A trailing * in the compared string matches any rest, and LIKE uses % and _, so '_ %' fits "1"
  // followed by blanks. NOT covers the whole comparison: qtd < 5 is false for 5, so its negation
  // holds. The val call skips leading blanks and stops at the first letter.
  for (const Case& c : {
           Case{"valor > 100 .AND. qtd = 5", true},
           Case{"valor > 200 .OR. ativo", true},
           Case{"!ativo", false},
           Case{"NOT qtd < 5", true},
           Case{"apolice = '12*'", true},
           Case{"apolice = '13*'", false},
           Case{"apolice = '123'", false},  // the field keeps its trailing blanks
           Case{"alltrim(apolice) = '123'", true},
           Case{"apolice LIKE '12%'", true},
           Case{"item LIKE '_ %'", true},
           Case{"apolice LIKE '%9%'", false},
           Case{"qtd IN (1, 5, 9)", true},
           Case{"qtd IN (1, 2)", false},
           Case{"year(data) = 2021 and month(data) = 1 and day(data) = 31", true},
           Case{"obs IS NULL", true},
           Case{"data IS NOT NULL", true},
           Case{"1 + 2 = 3", true},
           Case{"qtd * 2 - 1 = 9", true},
           Case{"valor / 2 > 75", true},
           Case{"1e2 = 100", true},
           Case{"val('  12.5abc') = 12.5", true},
           Case{"qtd 9 2 = 3", true},  // a digit after a word is a one-character minus
           Case{".T. and TRUE", true},
       }) {
    const TValue v = Value(c.text);
    // A Null result would mean the condition gave no answer, so it is ruled out before ToBool; the
    // ASSERT ends the test at the first such case.
    ASSERT_FALSE(v.IsNull()) << c.text;
    EXPECT_EQ(v.ToBool(), c.expected) << c.text;
  }
}

TEST_F(ExprTest, ArgumentCountsAreCheckedAtEvaluation) {
  struct Case { const char* text; const char* message; };
  for (const Case& c : {
           Case{"substr(apolice)", "TDBFExprParser.Execute: Incorrect number of arguments in SUBSTR call."},
           Case{"substr(apolice, 1, 2, 3)", "TDBFExprParser.Execute: Incorrect number of arguments in SUBSTR call."},
           Case{"stuff(apolice, 1)", "TDBFExprParser.Execute: Incorrect number of arguments in STUFF call."},
           Case{"strtran(apolice)", "TDBFExprParser.Execute: Incorrect number of arguments in STRTRAN call."},
       }) {
    // Parsing stays outside the try block: these texts must parse, and the error may come only
    // from EvaluateKey.
    TDBFExprParser p = Parser(c.text);
    try {
      p.EvaluateKey();
      ADD_FAILURE() << c.text;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

TEST_F(ExprTest, AFailedParseLeavesNoExpression) {
  TDBFExprParser p = Parser("apolice+item");
  // The failed text replaces the earlier valid expression instead of leaving it in force, so
  // everything checked below must report nothing: an empty key, Null, an empty field list and a
  // count of 0.
  EXPECT_THROW(p.ParseExpression("apolice+"), Exception);
  EXPECT_FALSE(p.HasExpression());
  EXPECT_EQ(p.EvaluateKey(), "");
  EXPECT_TRUE(p.Execute().IsNull());
  EXPECT_EQ(p.KeyFieldList(), "");
  EXPECT_EQ(p.CountKeyFields("APOLICE;ITEM;"), 0);
  p.ParseExpression("item+apolice");  // a new expression gives its own list
  EXPECT_EQ(p.KeyFieldList(), "ITEM;APOLICE;");
  // Both fields count although the list names them in the other order, so the order within the
  // list does not matter.
  EXPECT_EQ(p.CountKeyFields("APOLICE;ITEM;"), 2);
}

}  // namespace
}  // namespace kvr::test
