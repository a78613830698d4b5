/*
 * Checks TValue, a value that is null or holds an integer, a 64-bit integer, a double, a date, a
 * boolean or a text. Tables drive its conversions, comparisons and additions, and a last test
 * follows the bytes of a text through copies and moves. Failed conversions are recognised by
 * comparing the raised message with the one Cast builds. The tests share a fixture that sets
 * Brazilian formats, on which the decimal commas and day-first dates in the tables depend.
 */
#include "platform/Value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "platform/Exception.h"
#include "tests/support/ScopedFormatSettings.h"

namespace kvr {
namespace {

const TValue kNull;
// These factories fix the type as well as the number, and that matters: I(2) and L(2) compare
// equal, but adding I(1) gives an Integer for one and an Int64 for the other.
TValue S(const char* text) { return TValue::FromString(text); }
TValue I(int32_t v) { return TValue::FromInt(v); }
TValue L(int64_t v) { return TValue::FromInt64(v); }
TValue D(double v) { return TValue::FromDouble(v); }

// The message a call raises, or "no error".
std::string Raised(const std::function<void()>& f) {
  // Only Exception is turned into text; anything else passes through and fails the test. "no
  // error" matches no Cast message, so a missing raise shows up as a mismatch.
  try {
    f();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "no error";
}

std::string Cast(const char* from, const char* to) {
  return std::string("Could not convert variant of type (") + from + ") into type (" + to + ")";
}

// A value for failure messages: its type and, when it has one, its text.
std::string Name(const TValue& v) {
  std::string name = VarTypeName(v.Type());
  // ToString raises on null, so without this check a failure message about a null value would
  // itself raise.
  if (!v.IsNull()) name.append(" ").append(v.ToString());
  return name;
}

// The member is built before each test body and destroyed after it, so the settings last exactly
// as long as one test.
class ValueTest : public ::testing::Test {
  test::TScopedFormatSettings brazil_{TFormatSettings::Brazilian()};
};

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The range applies to the rounded
// result, so 2147483647.4 still fits, while the next test shows 2147483647.5 raising. True
// converts to -1, not 1.
TEST_F(ValueTest, IntegerConversionRoundsHalvesToEvenWithinRange) {
  const struct {
    TValue value;
    int32_t expected;
  } cases[] = {
      {I(-12), -12},      {L(2147483647), 2147483647}, {D(2.5), 2},        {D(3.5), 4},
      {D(-2.5), -2},      {D(-3.5), -4},               {D(2.4999), 2},     {D(0.5), 0},
      {D(1.5), 2},        {D(2147483647.4), 2147483647},
      {D(-2147483648.0), std::numeric_limits<int32_t>::min()},
      {TValue::FromDate(44227.75), 44228},             {S(" -170"), -170},
      {S("$FF"), 255},    {TValue::FromBool(true), -1}, {TValue::FromBool(false), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.ToInt32(), c.expected) << c.value.ToString();
  // A double of this size still holds the half exactly, so this is a true tie and goes down to the
  // even 1000000000000000.
  EXPECT_EQ(D(1e15 + 0.5).ToInt64(), 1000000000000000LL);
  EXPECT_EQ(L(std::numeric_limits<int64_t>::min()).ToInt64(), std::numeric_limits<int64_t>::min());
}

// Text converts to an integer by the integer rules, not by way of a double: "2,5" raises although
// the double 2.5 would round to 2. The message names the source type first and the wanted type
// second.
TEST_F(ValueTest, ConversionsThatCannotBeMadeRaiseTheVariantMessage) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    std::function<void()> convert;
    std::string message;
  } cases[] = {
      {[] { kNull.ToInt32(); }, Cast("Null", "Integer")},
      {[] { kNull.ToInt64(); }, Cast("Null", "Int64")},
      {[] { kNull.ToDouble(); }, Cast("Null", "Double")},
      {[] { kNull.ToString(); }, Cast("Null", "String")},
      {[] { kNull.ToDate(); }, Cast("Null", "Date")},
      {[] { kNull.ToBool(); }, Cast("Null", "Boolean")},
      {[] { D(2147483647.5).ToInt32(); }, Cast("Double", "Integer")},
      {[] { D(-2147483649.0).ToInt32(); }, Cast("Double", "Integer")},
      {[=] { D(nan).ToInt32(); }, Cast("Double", "Integer")},
      {[=] { D(inf).ToInt64(); }, Cast("Double", "Int64")},
      {[] { D(9.3e18).ToInt64(); }, Cast("Double", "Int64")},
      {[] { TValue::FromDate(1e10).ToInt32(); }, Cast("Date", "Integer")},
      {[] { L(2147483648LL).ToInt32(); }, Cast("Int64", "Integer")},
      {[] { S("12 ").ToInt32(); }, Cast("String", "Integer")},
      {[] { S("2,5").ToInt32(); }, Cast("String", "Integer")},
      {[] { S("").ToInt32(); }, Cast("String", "Integer")},
      {[] { S("2147483648").ToInt32(); }, Cast("String", "Integer")},
      {[] { S("abc").ToInt64(); }, Cast("String", "Int64")},
      {[] { S("1.5").ToDouble(); }, Cast("String", "Double")},
      {[] { S("").ToDouble(); }, Cast("String", "Double")},
      {[] { S("31/02/2021").ToDate(); }, Cast("String", "Date")},
      {[] { S("talvez").ToBool(); }, Cast("String", "Boolean")},
      {[] { TValue::FromBool(true).ToDate(); }, Cast("Boolean", "Date")},
  };
  for (const auto& c : cases) EXPECT_EQ(Raised(c.convert), c.message);
}

// A date shows its time only when it has a fraction: 44227 is "31/01/2021", and 44227.5 adds
// "12:00:00". A double is true when it is not zero, without rounding first, since 0.5 would round
// to 0.
TEST_F(ValueTest, TextAndDoubleConversionsFollowTheUsersSettings) {
  EXPECT_EQ(D(1234.5).ToString(), "1234,5");
  EXPECT_EQ(I(-7).ToString(), "-7");
  EXPECT_EQ(L(-9223372036854775807LL - 1).ToString(), "-9223372036854775808");
  EXPECT_EQ(TValue::FromBool(false).ToString(), "False");
  EXPECT_EQ(TValue::FromDate(44227).ToString(), "31/01/2021");
  EXPECT_EQ(TValue::FromDate(44227.5).ToString(), "31/01/2021 12:00:00");
  EXPECT_EQ(S(" a ").ToString(), " a ");
  EXPECT_DOUBLE_EQ(S(" 150,25 ").ToDouble(), 150.25);
  EXPECT_DOUBLE_EQ(I(3).ToDouble(), 3);
  EXPECT_EQ(S("31/01/2021").ToDate(), 44227);
  EXPECT_TRUE(S("true").ToBool());
  EXPECT_FALSE(S("0").ToBool());
  EXPECT_TRUE(D(0.5).ToBool());
}

// Null equals null and sorts before the rest. Two texts compare by unsigned bytes, but a text
// against a number or date is converted first, so "2" equals 2. NaN equals itself and sorts above
// 1e308, which keeps the order total. 9007199254740993 is 2^53 + 1; converted to double it would
// become 2^53 and wrongly match.
TEST_F(ValueTest, ComparisonRules) {
  const struct {
    TValue a, b;
    int order;  // sign of a.Compare(b)
  } cases[] = {
      {kNull, kNull, 0},
      {kNull, S(""), -1},
      {I(0), kNull, 1},
      {S("20210101"), S("20210101"), 0},
      {S("20210101"), S("20211231"), -1},
      {S("abc"), S("abc "), -1},  // trailing blanks count
      {S("a"), S("A"), 1},        // case counts
      {S("\xe9"), S("z"), 1},     // unsigned bytes
      {S(""), S("1"), -1},
      {I(2), L(2), 0},
      {I(2), D(2.0), 0},
      {L(9007199254740993LL), D(9007199254740992.0), 1},  // exact, not through double
      {D(2.5), I(3), -1},
      {S("2"), I(2), 0},
      {I(3), S(" 2,5 "), 1},
      {S("1"), I(2), -1},
      {TValue::FromDate(44227), S("31/01/2021"), 0},
      {S("01/02/2021"), TValue::FromDate(44227), 1},
      {TValue::FromBool(true), I(-1), 0},
      {D(std::nan("")), D(1e308), 1},
      {D(std::nan("")), D(std::nan("")), 0},
  };
  for (const auto& c : cases) {
    const int got = c.a.Compare(c.b);
    EXPECT_EQ((got > 0) - (got < 0), c.order) << Name(c.a) << " vs " << Name(c.b);
    // The reverse direction is tested too, because with mixed types the side to be converted
    // changes places.
    const int back = c.b.Compare(c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.order) << "reversed";
    EXPECT_EQ(c.a.Equals(c.b), c.order == 0);
  }
}

// Even Equals raises on unreadable text instead of answering false, so callers that mix types must
// expect it. The type named in the message follows the other operand: Double for a number, Date
// for a date.
TEST_F(ValueTest, TextThatCannotBeReadAgainstANumberRaises) {
  EXPECT_EQ(Raised([] { I(1).Equals(S("")); }), Cast("String", "Double"));
  EXPECT_EQ(Raised([] { S("1.5").Compare(D(1.5)); }), Cast("String", "Double"));
  EXPECT_EQ(Raised([] { S("x").Equals(I(1)); }), Cast("String", "Double"));
  EXPECT_EQ(Raised([] { TValue::FromDate(44227).Equals(S("20210131")); }), Cast("String", "Date"));
  // A null never reaches the conversion: it differs from every text.
  EXPECT_FALSE(kNull.Equals(S("x")));
}

// Null on either side gives null. Integer sums widen instead of wrapping, from Integer to Int64 to
// Double. A number plus a text gives a Double, a date plus a number stays a date, and two dates
// give a Double. True counts as -1, so adding 1 gives 0.
TEST_F(ValueTest, Addition) {
  const struct {
    TValue a, b, sum;
  } cases[] = {
      {kNull, I(1), kNull},
      {D(1.5), kNull, kNull},
      {kNull, kNull, kNull},
      {S("ab"), S("c "), S("abc ")},
      {I(2), I(3), I(5)},
      {I(2147483647), I(1), L(2147483648LL)},
      {L(1), I(1), L(2)},
      {L(std::numeric_limits<int64_t>::max()), I(1), D(9223372036854775808.0)},
      {D(0.1), I(1), D(1.1)},
      {D(150.25), S("0,75"), D(151)},
      {S("1"), I(1), D(2)},
      {TValue::FromDate(44227), I(1), TValue::FromDate(44228)},
      {TValue::FromDate(1), TValue::FromDate(2), D(3)},
      {TValue::FromBool(true), I(1), I(0)},
  };
  for (const auto& c : cases) {
    const TValue sum = c.a + c.b;
    // Equals ignores the difference between numeric types, so the type needs its own check: L(5)
    // in place of I(5) would pass the next line.
    EXPECT_EQ(sum.Type(), c.sum.Type()) << Name(c.a) << " + " << Name(c.b);
    EXPECT_TRUE(sum.Equals(c.sum)) << Name(c.a) << " + " << Name(c.b);
  }
  EXPECT_EQ(Raised([] { D(1) + S("abc"); }), Cast("String", "Double"));
}

// Texts up to 32 bytes are held in the value, longer ones in a block of
// their own: every copy, move and assignment keeps the bytes, NULs included,
// and leaves the source as it should be.
TEST_F(ValueTest, TextsKeepTheirBytesThroughCopiesMovesAndAssignments) {
  // Lengths 31, 32 and 33 surround the limit between the two kinds of storage. Texts with NULs are
  // built with an explicit length, since a plain literal would end at the first NUL.
  const std::string texts[] = {"", "a", std::string("a\0b", 3), std::string(31, 'x'),
                               std::string(32, 'y') , std::string(33, 'z'),
                               std::string(40, '\0') + "end", std::string(300, 'w')};
  for (const std::string& text : texts) {
    const TValue original = TValue::FromString(text);
    TValue copy(original);
    EXPECT_EQ(copy.StringRef(), text) << text.size();
    TValue moved(std::move(copy));
    EXPECT_EQ(moved.StringRef(), text) << text.size();
    // A moved-from value becomes null rather than an empty text, for short and long texts alike.
    EXPECT_TRUE(copy.IsNull()) << text.size();  // NOLINT(bugprone-use-after-move)
    // One target text is held in the value and the other in a block, so each source is assigned
    // over both kinds of storage.
    for (const std::string& other : {std::string("short"), std::string(50, 'o')}) {
      TValue assigned = TValue::FromString(other);
      assigned = original;
      EXPECT_EQ(assigned.StringRef(), text) << text.size() << " over " << other.size();
      TValue target = TValue::FromString(other);
      target = std::move(assigned);
      EXPECT_EQ(target.StringRef(), text) << text.size() << " over " << other.size();
      target = I(7);
      EXPECT_EQ(target.ToInt32(), 7);
    }
    TValue self = original;
    // The detour through the address keeps compilers from warning about self-assignment. An
    // assignment that released its own block before copying would lose the longer texts here.
    self = *&self;
    EXPECT_EQ(self.StringRef(), text) << text.size();
    // The original has only been copied from, so changes to the copies must not have reached it.
    EXPECT_EQ(original.ToString(), text);
    EXPECT_EQ(original.StringRef().size(), text.size());
  }
  // The 3 and 40 bytes make 43, so a text held in the value grows into one that needs a block.
  EXPECT_EQ((S("abc") + TValue::FromString(std::string(40, 'd'))).StringRef(), "abc" + std::string(40, 'd'));
  // StringRef does not convert: a value that is no text gives an empty one, where ToString would
  // write the number.
  EXPECT_EQ(I(1).StringRef(), "");
}

}  // namespace
}  // namespace kvr
