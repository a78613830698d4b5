// Field definitions and field objects: kinds and sizes from the descriptors,
// names, look-ups, and the five readers on every kind, blank and malformed
// contents included.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

#include "platform/Exception.h"
#include "platform/Locale.h"
#include "tests/dbf/TableFixture.h"
#include "tests/support/DbfBuilder.h"

namespace kvr::test {
namespace {

using FieldTest = TTableTest;

// A reader's result as text, or "error: " and the message it raised.
std::string Reading(const std::function<std::string()>& read) {
  try {
    return read();
  } catch (const Exception& e) {
    // An expected string can therefore stand for a value or for a refusal. Anything thrown that is
    // not an Exception passes through here and fails the test.
    return "error: " + e.Message();
  }
}

// A number with decimals becomes a Float; without them N(9) is still an Integer and N(10) already
// a Largeint. Dates take eight bytes and logicals one, whatever the descriptor says: D(3) ends
// with len 8, L(4) with len 1. Only the character cases report a size; the other kinds give 0.
TEST_F(FieldTest, DescriptorsBecomeKindsSizesAndOffsets) {
  struct Case { char letter; uint16_t length; uint8_t decimals; TFieldType kind; int size, len; };
  const Case cases[] = {
      {'C', 5, 0, ftString, 5, 5},       {'C', 300, 0, ftString, 300, 300},
      {'N', 9, 2, ftFloat, 0, 9},        {'F', 12, 3, ftFloat, 0, 12},
      {'N', 9, 0, ftInteger, 0, 9},      {'N', 10, 0, ftLargeint, 0, 10},
      {'F', 4, 0, ftInteger, 0, 4},      {'D', 8, 0, ftDate, 0, 8},
      {'D', 3, 0, ftDate, 0, 8},         {'L', 4, 0, ftBoolean, 0, 1},
      {'M', 10, 0, ftMemo, 0, 10},
  };
  // The record length comes from the width the engine is expected to use, not from the
  // descriptor's: for D(3) it is 1 + 8 + 2 = 11.
  for (const Case& c : cases) {
    // A trailing C(2) shows where the engine thinks the field ends.
    auto table = Open(TDbfBuilder().Field("F", c.letter, c.length, c.decimals).Field("Z", 'C', 2)
                          .RecordLength(static_cast<uint16_t>(1 + c.len + 2)).Bytes());
    const TField& field = table->Fields(0);
    EXPECT_EQ(field.DataType(), c.kind) << c.letter << c.length;
    EXPECT_EQ(field.Size(), c.size) << c.letter << c.length;
    EXPECT_EQ(field.Def().len, c.len) << c.letter << c.length;
    // Byte 0 of a record is its deletion mark, so the first field starts at 1.
    EXPECT_EQ(field.Def().Offset, 1);
    EXPECT_EQ(table->Fields(1).Def().Offset, 1 + c.len) << c.letter << c.length;
  }
}

TEST_F(FieldTest, HeaderOfThreeFieldsGivesCountKindsAndSizes) {
  auto table = Open(TDbfBuilder().Field("A", 'C', 5).Field("B", 'N', 9, 2).Field("C", 'D', 8).Bytes());
  ASSERT_EQ(table->FieldCount(), 3);
  const std::vector<std::pair<TFieldType, int>> expected{{ftString, 5}, {ftFloat, 0}, {ftDate, 0}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(table->Fields(i).DataType(), expected[i].first);
    EXPECT_EQ(table->Fields(i).Size(), expected[i].second);
    EXPECT_EQ(table->Fields(i).Index(), i);
  }
  // The file header takes 32 bytes and so does each classic descriptor, which puts the second
  // descriptor at 32 + 32 = 64.
  EXPECT_EQ(table->DBFFieldDefs()[1].OffsetHD, 64);
}

// Definitions and fields are numbered apart: the Q descriptor keeps its place among the three
// definitions, yet B is field 1. In the record A lies at 1, Q at 3 and B at 6; were Q's three
// bytes not counted, B would start at 3 and read "QQ" instead of 42.
TEST_F(FieldTest, UnknownLetterGetsNoFieldButKeepsItsBytes) {
  auto table = Open(TDbfBuilder().Field("A", 'C', 2).Field("Q", 'Q', 3).Field("B", 'N', 2)
                        .RawRecord(" abQQQ42").Bytes());
  ASSERT_EQ(table->FieldCount(), 2);
  EXPECT_EQ(table->DBFFieldDefs().size(), 3u);
  EXPECT_EQ(table->DBFFieldDefs()[1].DataType, ftUnknown);
  EXPECT_EQ(table->Fields(1).FieldName(), "B");
  EXPECT_EQ(table->Fields(1).AsInteger(), 42);
}

// The first name has 21 characters, more than the 11 bytes a classic descriptor gives a name, so
// it arrives whole only if the version byte 0x04 selects the longer descriptor layout. The values
// then show that the offsets are right under that layout too.
TEST_F(FieldTest, LongDescriptorsOfDbaseVII) {
  auto table = Open(TDbfBuilder().Version(0x04).Field("a_long_name_of_twenty", 'C', 4)
                        .Field("N", 'N', 3).Record({"abcd", "12"}).Bytes());
  EXPECT_EQ(table->Fields(0).FieldName(), "A_LONG_NAME_OF_TWENTY");
  EXPECT_EQ(table->Fields(0).AsString(), "abcd");
  EXPECT_EQ(table->Fields(1).AsInteger(), 12);
}

TEST_F(FieldTest, NamesAreTrimmedUpperCasedAndFoundIgnoringCase) {
  // The length 5 is given because a plain literal would stop at the NUL, and the cut below would
  // not be exercised.
  auto table = Open(TDbfBuilder().Field(" cod_seg", 'C', 2).Field(std::string("ab\0cd", 5), 'C', 1)
                        .Field("n\xe3o", 'C', 1).Bytes());
  TField& field = table->FieldByName("cod_seg");
  EXPECT_EQ(field.FieldName(), "COD_SEG");
  EXPECT_EQ(field.FullName(), "COD_SEG");
  EXPECT_EQ(table->Fields(1).FieldName(), "AB");  // cut at the NUL
  EXPECT_EQ(table->Fields(2).FieldName(), "N\xe3O");  // only a-z change
  // Look-up folds more letters than naming does: the stored name keeps the small 0xe3, yet asking
  // with its capital, 0xc3, still finds the field.
  EXPECT_EQ(&table->FieldByName("N\xc3o"), &table->Fields(2));
  // A part of a name is no match, and FindField answers with null where FieldByName raises an
  // error.
  EXPECT_EQ(table->FindField("COD"), nullptr);
}

TEST_F(FieldTest, LookupErrors) {
  auto table = Open(TDbfBuilder().Field("A", 'C', 1).Field("B", 'C', 1).Bytes());
  // The look-ups spell out their return type because a lambda without it would return the field by
  // value rather than the reference. Reading a name through the result gives text, so a look-up
  // that wrongly succeeds shows which field it found.
  auto name = [&](auto lookup) { return Reading([&] { return lookup().FieldName(); }); };
  EXPECT_EQ(name([&]() -> TField& { return table->Fields(2); }), "error: List index out of bounds (2)");
  EXPECT_EQ(name([&]() -> TField& { return table->Fields(-1); }), "error: List index out of bounds (-1)");
  EXPECT_EQ(name([&]() -> TField& { return table->FieldByName("COD_SEG"); }),
            "error: tbDados: Field 'COD_SEG' not found");
  // FieldValues takes one name and does not split at semicolons, so the whole of "A;X" is reported
  // as the missing field although A exists.
  EXPECT_EQ(Reading([&] { return Describe(table->FieldValues("A;X")); }),
            "error: tbDados: Field 'A;X' not found");
}

TEST_F(FieldTest, FieldValuesByNameAndByList) {
  auto table = Open(TDbfBuilder().Field("A", 'C', 1).Field("B", 'N', 2).Record({"x", "7"}).Bytes());
  EXPECT_EQ(Describe(table->FieldValues("b")), "Int:7");
  // The list is split at the semicolon and the values come in the order asked for, not in the
  // table's order: B first, then A.
  const std::vector<TValue> values = table->FieldValuesList("B;a");
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(Describe(values[0]), "Int:7");
  EXPECT_EQ(Describe(values[1]), "Str:x");
}

// One field of the given descriptor holding the given bytes.
struct ValueCase {
  const char* what;
  char letter;
  uint16_t length;
  uint8_t decimals;
  // The stored bytes without the deletion mark, which the test puts in front; they fill the
  // field's whole width.
  std::string bytes;
  // True for a blank field, not for an unreadable one: "*********" in N(9) has isNull false
  // although its variant is Null. Blank character fields are not null either.
  bool isNull;
  // In this order: AsString, AsVariant through Describe, AsFloat written with a point, and
  // AsInteger. The last two may hold an "error: " text from Reading.
  std::string text, variant, asFloat, asInteger;  // readers' results or errors
};

// AsString and AsVariant are called without Reading because no kind is expected to raise there,
// malformed contents included; an exception from them fails the test. AsFloat and AsInteger may
// refuse a kind or a text, so their messages are compared as results.
void ExpectReaders(TField& field, const ValueCase& c) {
  EXPECT_EQ(field.IsNull(), c.isNull) << c.what;
  EXPECT_EQ(field.AsString(), c.text) << c.what;
  // Only character fields offer their text as a view; for the other kinds it is empty even when
  // AsString has something to show.
  EXPECT_EQ(field.TextView(), field.DataType() == ftString ? c.text : "") << c.what;
  EXPECT_EQ(Describe(field.AsVariant()), c.variant) << c.what;
  EXPECT_EQ(Reading([&] { return FloatToStr(field.AsFloat(), '.'); }), c.asFloat) << c.what;
  EXPECT_EQ(Reading([&] { return std::to_string(field.AsInteger()); }), c.asInteger) << c.what;
}

TEST_F(FieldTest, ReadersFollowTheValueRulesOfEachKind) {
  const std::string nul(4, '\0');
  const std::string accessFloat = "error: tbDados: Cannot access field 'F' as type Float";
  const std::string accessInteger = "error: tbDados: Cannot access field 'F' as type Integer";
  // Numbers must end at the field's right edge: "12" followed by blanks is no value. An unreadable
  // number gives Null up to N(9), but Int64:0 from N(10) on, where only blanks give Null.
  // AsInteger keeps the low 32 bits of a Largeint, so 8589934593 (2 * 2^32 + 1) reads as 1, while
  // a Float beyond Integer raises an error. Halves round to even: 2.50 gives 2. In a date a blank
  // counts as 32 - 48 = -16, so "2021013 " has day 3 * 10 - 16 = 14.
  const ValueCase cases[] = {
      {"C blanks", 'C', 8, 0, "        ", false, "        ", "Str:        ",
       "error: '        ' is not a valid floating point value", "error: '        ' is not a valid integer value"},
      {"C NULs", 'C', 4, 0, nul, false, "", "Str:", "error: '' is not a valid floating point value",
       "error: '' is not a valid integer value"},
      {"C cut at NUL", 'C', 5, 0, std::string("ab\0cd", 5), false, "ab", "Str:ab",
       "error: 'ab' is not a valid floating point value", "error: 'ab' is not a valid integer value"},
      {"C NUL past eight bytes", 'C', 20, 0, std::string("abcdefgh\0ijklmnopqrs", 20), false,
       "abcdefgh", "Str:abcdefgh", "error: 'abcdefgh' is not a valid floating point value",
       "error: 'abcdefgh' is not a valid integer value"},
      {"C NUL past sixteen bytes", 'C', 20, 0, std::string("0123456789abcdef\0\0yz", 20), false,
       "0123456789abcdef", "Str:0123456789abcdef",
       "error: '0123456789abcdef' is not a valid floating point value",
       "error: '0123456789abcdef' is not a valid integer value"},
      {"C no NUL in twenty bytes", 'C', 20, 0, "0123456789abcdefghij", false, "0123456789abcdefghij",
       "Str:0123456789abcdefghij", "error: '0123456789abcdefghij' is not a valid floating point value",
       "error: '0123456789abcdefghij' is not a valid integer value"},
      {"C number", 'C', 5, 0, "  1.5", false, "  1.5", "Str:  1.5", "1.5",
       "error: '  1.5' is not a valid integer value"},
      {"C integer", 'C', 4, 0, "  42", false, "  42", "Str:  42", "42", "42"},
      {"C hex", 'C', 4, 0, "0x1F", false, "0x1F", "Str:0x1F",
       "error: '0x1F' is not a valid floating point value", "31"},
      {"N right-aligned", 'N', 9, 0, "      -12", false, "-12", "Int:-12", "-12", "-12"},
      {"N left-aligned", 'N', 9, 0, "12       ", false, "", "Null", "0", "0"},
      {"N stars", 'N', 9, 0, "*********", false, "", "Null", "0", "0"},
      {"N blank", 'N', 9, 0, "         ", true, "", "Null", "0", "0"},
      {"N hex", 'N', 5, 0, "  $ff", false, "255", "Int:255", "255", "255"},
      {"N nine digits", 'N', 9, 0, std::string("123456789"), false, "123456789",
       "Int:123456789", "123456789", "123456789"},
      {"N plus sign", 'N', 5, 0, "  +12", false, "12", "Int:12", "12", "12"},
      {"N negative zero", 'N', 4, 0, "  -0", false, "0", "Int:0", "0", "0"},
      {"N blank after the sign", 'N', 4, 0, " - 1", false, "", "Null", "0", "0"},
      {"N blank inside", 'N', 4, 0, " 1 2", false, "", "Null", "0", "0"},
      {"N(18) eighteen digits", 'N', 18, 0, "999999999999999999", false, "999999999999999999",
       "Int64:999999999999999999", "1E18", "-1486618625"},
      {"N(20) lowest Int64", 'N', 20, 0, "-9223372036854775808", false, "-9223372036854775808",
       "Int64:-9223372036854775808", "-9.22337203685478E18", "0"},
      {"N(20) beyond Int64", 'N', 20, 0, " 9223372036854775808", false, "", "Int64:0", "0", "0"},
      {"N(20) hex", 'N', 20, 0, "              0x7fff", false, "32767", "Int64:32767", "32767",
       "32767"},
      {"N NULs", 'N', 4, 0, nul, false, "", "Null", "0", "0"},
      {"N(11) text", 'N', 11, 0, "abc        ", false, "", "Int64:0", "0", "0"},
      {"N(11) blank", 'N', 11, 0, "           ", true, "", "Null", "0", "0"},
      {"N(12) large", 'N', 12, 0, "  8589934593", false, "8589934593", "Int64:8589934593",
       "8589934593", "1"},
      {"N(12) negative", 'N', 12, 0, " -4294967297", false, "-4294967297", "Int64:-4294967297",
       "-4294967297", "-1"},
      {"N(9,2) point", 'N', 9, 2, "  1234.50", false, "1234.5", "Dbl:1234.5", "1234.5", "1234"},
      {"N(9,2) comma", 'N', 9, 2, "  1234,50", false, "", "Null", "0", "0"},
      {"N(9,2) blank", 'N', 9, 2, "         ", true, "", "Null", "0", "0"},
      {"N(9,2) half to even", 'N', 9, 2, "     2.50", false, "2.5", "Dbl:2.5", "2.5", "2"},
      {"N(9,2) exponent", 'N', 9, 2, "   1.5E+3", false, "1500", "Dbl:1500", "1500", "1500"},
      {"N(9,2) point alone", 'N', 9, 2, "        .", false, "0", "Dbl:0", "0", "0"},
      {"N(9,2) sign alone", 'N', 9, 2, "        -", false, "", "Null", "0", "0"},
      {"N(15,1) beyond Integer", 'N', 15, 1, "   3000000000.0", false, "3000000000",
       "Dbl:3000000000", "3000000000", "error: Could not convert variant of type (Double) into type (Integer)"},
      {"N(20,1) overflow", 'N', 20, 1, "            1.0E+999", false, "", "Null", "0", "0"},
      {"D date", 'D', 8, 0, "20210131", false, "31/01/2021", "Date:2021-01-31", "44227", accessInteger},
      {"D not a day", 'D', 8, 0, "20210229", false, "", "Null", "0", accessInteger},
      {"D blank", 'D', 8, 0, "        ", true, "", "Null", "0", accessInteger},
      {"D trailing blank", 'D', 8, 0, "2021013 ", false, "14/01/2021", "Date:2021-01-14", "44210",
       accessInteger},
      {"D negative year", 'D', 8, 0, "  210131", false, "", "Null", "0", accessInteger},
      {"L T", 'L', 1, 0, "T", false, "True", "Bool:true", accessFloat, accessInteger},
      {"L F", 'L', 1, 0, "F", false, "False", "Bool:false", accessFloat, accessInteger},
      {"L t", 'L', 1, 0, "t", false, "", "Null", accessFloat, accessInteger},
      {"L Y", 'L', 1, 0, "Y", false, "", "Null", accessFloat, accessInteger},
      {"L blank", 'L', 1, 0, " ", true, "", "Null", accessFloat, accessInteger},
      {"M blank", 'M', 10, 0, "          ", true, "", "Null", accessFloat, accessInteger},
      {"M block", 'M', 10, 0, "        12", false, "", "Str:", accessFloat, accessInteger},
  };
  for (const ValueCase& c : cases) {
    // The blank ahead of the bytes is the deletion mark of a live record. RawRecord is used so
    // that malformed contents reach the file just as the table above spells them.
    auto table = Open(TDbfBuilder().Field("F", c.letter, c.length, c.decimals)
                          .RawRecord(" " + c.bytes).Bytes());
    ExpectReaders(table->Fields(0), c);
  }
}

// The readers' direct paths for the usual layouts of numbers give exactly
// what the full text rules give, on texts in and around those layouts.
TEST_F(FieldTest, NumbersReadExactlyAsTheFullTextRulesReadThem) {
  // The seed is fixed, so each run builds the same texts and a failure can be repeated.
  std::mt19937_64 random(7);
  const auto digits = [&](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += static_cast<char>('0' + random() % 10);
    return text;
  };
  const char* const oddities[] = {"", "-", "+", " ", ".", "E2", "x", "\0"};
  TDbfBuilder builder;
  builder.Field("F", 'N', 18, 3).Field("I", 'N', 9).Field("L", 'N', 19);
  std::vector<std::string> floats, integers, larges;
  for (int i = 0; i < 3000; ++i) {
    const std::string sign = random() % 3 == 0 ? "-" : "";
    const std::string odd = oddities[random() % 8];
    // Place 1 inserts the oddity somewhere in all three texts, place 2 appends a blank, and 0 and
    // 3 leave them as generated, so about half the records keep the plain layout.
    const int place = static_cast<int>(random() % 4);  // where the oddity goes
    // Up to 15 digits, or none, stand before the point and up to 4 after it, so a lone point
    // occurs, as do texts longer than the field's 18 bytes, which are cut below.
    std::string f = sign + digits(static_cast<int>(random() % 16)) + "." + digits(static_cast<int>(random() % 5));
    std::string n = sign + digits(1 + static_cast<int>(random() % 9));
    // Nineteen digits can pass the Int64 limit of 9223372036854775807, which brings out-of-range
    // texts into the comparison. The nine digits of the N(9) field always fit an Integer.
    std::string l = sign + digits(1 + static_cast<int>(random() % 19));
    if (place == 1) f.insert(random() % (f.size() + 1), odd), n.insert(random() % (n.size() + 1), odd),
                    l.insert(random() % (l.size() + 1), odd);
    if (place == 2) f += " ", n += " ", l += " ";  // left of the field's end
    // The cut must come before the padding: with a text longer than the field, width - t.size()
    // would wrap round to a huge count.
    const auto right = [](std::string t, size_t width) {
      t = t.substr(0, width);
      return std::string(width - t.size(), ' ') + t;
    };
    floats.push_back(right(f, 18));
    integers.push_back(right(n, 9));
    larges.push_back(right(l, 19));
    builder.RawRecord(" " + floats.back() + integers.back() + larges.back());
  }
  auto table = Open(builder.Bytes());
  // The records are live and in file order, so i, stepped together with Next, picks the text that
  // was written into the current record.
  for (size_t i = 0; !table->Eof(); table->Next(), ++i) {
    double real = 0;
    // The expected value comes from converting the same padded text, blanks included, so both
    // sides judge identical bytes. A text that does not convert must read as 0.
    const bool isReal = TryStrToFloat(floats[i], '.', real);
    EXPECT_EQ(table->Fields(0).AsFloat(), isReal ? real : 0) << "'" << floats[i] << "'";
    int32_t integer = 0;
    EXPECT_EQ(table->Fields(1).AsInteger(), TryStrToInt(integers[i], integer) ? integer : 0)
        << "'" << integers[i] << "'";
    int64_t large = 0;
    // The text holds at least one digit, so the field is never blank and a failed conversion gives
    // Int64:0 here, not Null.
    EXPECT_EQ(Describe(table->Fields(2).AsVariant()),
              TryStrToInt64(larges[i], large) ? "Int64:" + std::to_string(large) : "Int64:0")
        << "'" << larges[i] << "'";
  }
}

// The direct path for the usual layout of a number field reads its last
// sixteen bytes at once: it gives exactly what the full text rules give (the
// same double, its sign included, the same integer, or no value) for widths
// under, at and over sixteen bytes, with and without decimals, on texts in
// and around the layout. The field stands after `before` and ahead of
// `after` bytes of number-like filler, so that each way of fetching those
// bytes is taken (a load reaching into the filler, a word from the field's
// start, a copy in a short record) and no filler byte may leak in.
TEST_F(FieldTest, NumberLayoutsOfEveryWidthAndPlaceReadAsTheFullTextRulesReadThem) {
  struct Layout {
    // The last two are widths of character fields set around the number; 0 means there is no such
    // field. {12, 0, 5, 3} makes a record of 1 + 5 + 12 + 3 = 21 bytes.
    int width, decimals, before, after;
  };
  const Layout layouts[] = {
      {5, 2, 0, 0},   {8, 1, 0, 0},  {8, 7, 0, 0},  {9, 2, 0, 0},   {13, 2, 0, 0}, {15, 2, 0, 0},
      {16, 7, 0, 0},  {16, 8, 0, 0}, {17, 2, 0, 0}, {17, 15, 0, 0}, {20, 4, 0, 0}, {24, 2, 0, 0},
      {40, 3, 0, 0},  {5, 2, 12, 0}, {9, 2, 4, 0},  {13, 2, 3, 0},  {4, 1, 0, 8},  {3, 1, 0, 0},
      {1, 0, 0, 0},   {1, 0, 9, 0},  {3, 0, 0, 0},  {3, 0, 0, 8},   {5, 0, 4, 0},  {5, 0, 16, 0},
      {8, 0, 0, 0},   {9, 0, 7, 0},  {10, 0, 0, 0}, {12, 0, 5, 3},  {15, 0, 1, 0}, {16, 0, 0, 0},
      {19, 0, 0, 0},
  };
  // The NUL is built with a count because a literal "\0" would become an empty string. The draw
  // below takes a number under 12, which must stay the length of this list.
  const std::string oddities[] = {"-", "+", " ", ".", "E2", std::string(1, '\0'), "\xfa", "\xff",
                                  "--", "0", "$", "x"};
  std::mt19937_64 random(11);
  const auto digits = [&](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += static_cast<char>('0' + random() % 10);
    return text;
  };
  const auto filler = [&](int n) {
    std::string text;
    // The literal has 13 characters to draw from; a larger bound would reach its closing NUL.
    for (int i = 0; i < n; ++i) text += "0123456789-. "[random() % 13];
    return text;
  };
  for (const Layout& layout : layouts) {
    const auto width = static_cast<size_t>(layout.width);
    TDbfBuilder builder;
    if (layout.before) builder.Field("B", 'C', static_cast<uint16_t>(layout.before));
    builder.Field("F", 'N', static_cast<uint16_t>(width), static_cast<uint8_t>(layout.decimals));
    if (layout.after) builder.Field("A", 'C', static_cast<uint16_t>(layout.after));
    std::vector<std::string> texts;
    for (int i = 0; i < 2000; ++i) {
      std::string text;
      if (width == 1) {
        // The 2000 records go through the 256 byte values more than seven times, so a field one
        // byte wide is tested exhaustively.
        text = std::string(1, static_cast<char>(i % 256));  // every byte
      } else {
        // One digit fewer than declared, as many, or one more: with 2 decimals the text gets 1, 2
        // or 3. This moves the point to either side of its usual place.
        const int fraction = std::max(0, layout.decimals + static_cast<int>(random() % 3) - 1);
        // With decimals declared, one text in eight lacks the point; without them, one in eight
        // has a point it should not have.
        const bool point = layout.decimals > 0 ? random() % 8 != 0 : random() % 8 == 0;
        text = (random() % 3 == 0 ? "-" : "") + digits(static_cast<int>(random() % 17)) +
               (point ? "." + digits(fraction) : "");
        // The + 1 allows insertion at the very end and keeps the divisor from being zero when the
        // text is still empty.
        if (random() % 2) text.insert(random() % (text.size() + 1), oddities[random() % 12]);
        if (random() % 8 == 0) text += ' ';
        // After this cut the text is no longer than the field, which the padding below relies on.
        // A narrow field may lose its point or its last digits here, giving further layouts.
        text = text.substr(0, width);
      }
      texts.push_back(std::string(width - text.size(), ' ') + text);
      builder.RawRecord(" " + filler(layout.before) + texts.back() + filler(layout.after));
    }
    auto table = Open(builder.Bytes());
    // Looked up by name because the field is number 1 when filler stands before it and number 0
    // otherwise.
    TField& field = table->FieldByName("F");
    const std::string where = "N(" + std::to_string(width) + "," + std::to_string(layout.decimals) +
                              ") after " + std::to_string(layout.before) + ": '";
    for (size_t i = 0; !table->Eof(); table->Next(), ++i) {
      const TValue read = field.AsVariant();
      if (layout.decimals > 0) {
        // The checks below compare against this even when the text does not convert, so it must
        // then still be 0, which is what AsFloat gives for no value.
        double expected = 0;
        const bool isReal = TryStrToFloat(texts[i], '.', expected);
        ASSERT_EQ(read.IsNull(), !isReal) << where << texts[i] << "'";
        const double got = isReal ? read.ToDouble() : 0;
        // The sign is compared separately because -0.0 == 0.0 holds: a "-0.0" read as plain zero
        // would otherwise pass.
        EXPECT_TRUE(got == expected && std::signbit(got) == std::signbit(expected))
            << where << texts[i] << "' read " << got << ", the full rule gives " << expected;
        EXPECT_EQ(field.AsFloat(), expected) << where << texts[i] << "'";
      } else if (width < 10) {
        int32_t expected = 0;
        const bool isInteger = TryStrToInt(texts[i], expected);
        ASSERT_EQ(Describe(read), isInteger ? "Int:" + std::to_string(expected) : "Null")
            << where << texts[i] << "'";
        EXPECT_EQ(field.AsInteger(), expected) << where << texts[i] << "'";
      } else {
        int64_t expected = 0;
        // In the wide integers a blank field and an unreadable one differ: twelve blanks give
        // Null, "x" after eleven blanks gives Int64:0.
        const bool blank = texts[i].find_first_not_of(' ') == std::string::npos;
        const bool isInteger = TryStrToInt64(texts[i], expected);
        ASSERT_EQ(Describe(read), isInteger || !blank ? "Int64:" + std::to_string(expected) : "Null")
            << where << texts[i] << "'";
        // The whole number is converted to double, so beyond 2^53 both sides are expected to carry
        // the same rounding.
        EXPECT_EQ(field.AsFloat(), static_cast<double>(expected)) << where << texts[i] << "'";
      }
    }
  }
}

// Date fields read their eight bytes as digits of YYYYMMDD, each byte
// counting as its code minus '0' whether it is a digit or not: the direct
// path for eight digits and the rule for the others give what the standard
// calendar gives, on dates, non-dates and bytes around the digits.
TEST_F(FieldTest, DatesReadAsTheStandardCalendarReadsTheirDigits) {
  using namespace std::chrono;
  std::mt19937_64 random(13);
  // The length is given to keep the NUL in the string, and the literal is split after \xff because
  // A, B and C are hexadecimal digits and would be taken into the escape.
  const std::string odd(" -+./:\0\x01\xff" "ABC", 12);
  TDbfBuilder builder;
  builder.Field("B", 'C', 3).Field("D", 'D', 8);
  std::vector<std::string> texts;
  for (int i = 0; i < 5000; ++i) {
    std::string text = std::to_string(1 + random() % 9999);
    // Years under 1000 are padded to four digits, 987 becoming "0987", since the field's layout is
    // fixed.
    text = std::string(4 - std::min<size_t>(text.size(), 4), '0') + text;
    // Months run from 0 to 13 and days from 0 to 32, one past the valid range at either end.
    const unsigned month = random() % 14, day = random() % 33;
    text += std::string(1, static_cast<char>('0' + month / 10)) + static_cast<char>('0' + month % 10) +
            static_cast<char>('0' + day / 10) + static_cast<char>('0' + day % 10);
    // One text in four gets one of its eight bytes replaced, which may still leave a date:
    // "20210:05" has month 0 * 10 + 10, the 5th of October.
    if (random() % 4 == 0) text[random() % 8] = odd[random() % odd.size()];
    if (random() % 50 == 0) text = "        ";
    texts.push_back(text);
    // The three bytes ahead of the date look like part of a number, so a read that starts too
    // early would change the result.
    builder.RawRecord(" 9-." + text);
  }
  auto table = Open(builder.Bytes());
  // Day 0 of the date values: 1 January 1900 is day 2, and 31 January 2021 is day 44227.
  const sys_days epoch = 1899y / December / 30;
  for (size_t i = 0; !table->Eof(); table->Next(), ++i) {
    const std::string& text = texts[i];
    // The cast to unsigned matters for bytes above 127: 0xff must count as 255 - 48 = 207, not as
    // a negative number where char is signed.
    const auto digit = [&](int at) { return static_cast<unsigned char>(text[at]) - '0'; };
    const int year = digit(0) * 1000 + digit(1) * 100 + digit(2) * 10 + digit(3);
    const int month = digit(4) * 10 + digit(5), day = digit(6) * 10 + digit(7);
    const year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                              std::chrono::day(static_cast<unsigned>(day))};
    // (The calendar keeps months and days in a byte: larger ones are no date.)
    const bool valid = text != "        " && year >= 1 && year <= 9999 && month >= 1 && month <= 12 &&
                       day >= 1 && day <= 31 && date.ok();
    const TValue read = table->Fields(1).AsVariant();
    // Checked first and fatally, because the day number below is taken only from a reading that
    // has a value.
    ASSERT_EQ(read.IsNull(), !valid) << "'" << text << "'";
    if (valid) {
      EXPECT_EQ(read.ToDouble(), (sys_days(date) - epoch).count()) << "'" << text << "'";
    }
  }
}

// A character field's text ends at its first NUL, wherever that lies
// against the words the field is scanned in, for every width up to 40; and
// only the field's own bytes count when the record holds more before or
// after it (bytes read at once past either end), NULs there included.
TEST_F(FieldTest, CharacterTextsEndAtTheFirstNulForEveryWidth) {
  std::mt19937_64 random(5);
  const auto letters = [&](size_t n, int nuls) {
    std::string text(n, 'a');
    for (char& c : text) c = static_cast<char>('a' + random() % 26);
    // The positions are drawn independently and may coincide, so the number is an upper limit. The
    // test of n avoids a division by zero for a neighbour of width 0.
    for (; nuls > 0 && n > 0; --nuls) text[random() % n] = '\0';
    return text;
  };
  const struct {
    uint16_t before, after;
  } places[] = {{0, 0}, {0, 40}, {40, 0}};
  // Forty widths in three places with 200 records each make 24,000 texts, each holding up to two
  // NULs.
  for (uint16_t width = 1; width <= 40; ++width)
    for (const auto& place : places) {
      TDbfBuilder builder;
      if (place.before) builder.Field("B", 'C', place.before);
      builder.Field("F", 'C', width);
      if (place.after) builder.Field("A", 'C', place.after);
      std::vector<std::string> texts;
      for (int i = 0; i < 200; ++i) {
        const std::string before = letters(place.before, static_cast<int>(random() % 3));
        texts.push_back(letters(width, static_cast<int>(random() % 3)));
        builder.RawRecord(" " + before + texts.back() + letters(place.after, static_cast<int>(random() % 3)));
      }
      auto table = Open(builder.Bytes());
      TField& field = table->FieldByName("F");
      const std::string where = "width " + std::to_string(width) + " between " +
                                std::to_string(place.before) + " and " + std::to_string(place.after);
      for (size_t i = 0; !table->Eof(); table->Next(), ++i) {
        // Without a NUL find returns npos, and substr then keeps the whole text.
        const std::string expected = texts[i].substr(0, texts[i].find('\0'));
        ASSERT_EQ(field.AsString(), expected) << where;
        ASSERT_EQ(field.AsVariant().StringRef(), expected) << where;
      }
    }
}

// A width of 300 does not fit in one byte; kept in one it would become 300 - 256 = 44. The "z" at
// the end shows that the last byte arrives as well.
TEST_F(FieldTest, CharacterFieldOfWidth300KeepsAllItsBytes) {
  const std::string value = std::string(299, 'a') + "z";
  auto table = Open(TDbfBuilder().Field("F", 'C', 300).Record({value}).Bytes());
  EXPECT_EQ(table->Fields(0).Size(), 300);
  EXPECT_EQ(table->Fields(0).AsString(), value);
}

TEST_F(FieldTest, TrimCTypeDropsTrailingBlanks) {
  // TableOn hands over the table still closed, so the trimming is set before it opens. The stored
  // bytes are " ab" and three blanks: the leading blank stays, and AsString and TextView must
  // agree.
  auto table = TableOn(Write(TDbfBuilder().Field("F", 'C', 6).Record({" ab"}).Bytes()));
  table->TrimCType = true;
  table->Open();
  EXPECT_EQ(table->Fields(0).AsString(), " ab");
  EXPECT_EQ(table->Fields(0).TextView(), " ab");
}

// The user's separator governs texts, not the stored numbers: the N field is read with its point
// and shown with a comma, while the character field "1,5" is a text and is parsed with the comma.
TEST_F(FieldTest, TextsFollowTheUsersSeparatorAndDateFormat) {
  SetFormatSettings(TFormatSettings::Brazilian());
  auto table = Open(TDbfBuilder().Field("F", 'N', 9, 2).Field("C", 'C', 4).Field("D", 'D', 8)
                        .Record({"1234.50", "1,5", "20210131"}).Bytes());
  EXPECT_EQ(table->Fields(0).AsString(), "1234,5");
  EXPECT_DOUBLE_EQ(table->Fields(1).AsFloat(), 1.5);
  EXPECT_EQ(table->Fields(2).AsString(), "31/01/2021");
}

// A character field is null here, unlike one full of blanks in a visible record, but its number
// readers still fail on the empty text. Kinds that refuse a reader refuse it without a record too.
TEST_F(FieldTest, EveryKindReadsAsNoValueWithoutAVisibleRecord) {
  const ValueCase cases[] = {
      {"C", 'C', 3, 0, "", true, "", "Null", "error: '' is not a valid floating point value",
       "error: '' is not a valid integer value"},
      {"N", 'N', 3, 0, "", true, "", "Null", "0", "0"},
      {"N(12)", 'N', 12, 0, "", true, "", "Null", "0", "0"},
      {"F", 'F', 5, 2, "", true, "", "Null", "0", "0"},
      {"D", 'D', 8, 0, "", true, "", "Null", "0", "error: tbDados: Cannot access field 'F' as type Integer"},
      {"L", 'L', 1, 0, "", true, "", "Null", "error: tbDados: Cannot access field 'F' as type Float",
       "error: tbDados: Cannot access field 'F' as type Integer"},
  };
  for (const ValueCase& c : cases) {
    // The only record is deleted and hidden, so the table opens at its end. The "1" it holds must
    // not show through in any reader.
    auto table = Open(TDbfBuilder().Field("F", c.letter, c.length, c.decimals)
                          .Record({"1"}, /*deleted=*/true).Bytes(), /*setDeleted=*/true);
    ASSERT_TRUE(table->Eof());
    ExpectReaders(table->Fields(0), c);
  }
}

// A field's byte view shows its stored bytes, blanks and all, in whatever
// record is current at the call, the override of an index build included,
// and no record once the table is closed.
TEST_F(FieldTest, ByteViewsFollowTheCursorAndTheImageOverride) {
  auto table = Open(TDbfBuilder().Field("A", 'C', 3).Field("B", 'N', 5, 1)
                        .Record({"x", "1.5"}).Record({"yz", "-2"}).Bytes());
  // The views are taken once and kept through the steps below, so they must look up the current
  // record at each call instead of holding on to the bytes of the first one.
  const TFieldBytes a = table->Fields(0).Bytes(), b = table->Fields(1).Bytes();
  EXPECT_EQ(std::make_pair(a.Width(), a.Kind()), std::make_pair(size_t{3}, 'C'));
  EXPECT_EQ(std::make_pair(b.Width(), b.Kind()), std::make_pair(size_t{5}, 'N'));
  // A full record image: the blank mark, three bytes for A and five for B. The table is handed a
  // pointer to it, so it has to live until the override is cleared.
  const std::string other = " qqq  7.0";
  const struct {
    const char* step;
    std::function<void()> move;
    std::string_view a, b;
  } steps[] = {
      {"first record", [] {}, "x  ", "  1.5"},
      {"next record", [&] { table->Next(); }, "yz ", "   -2"},
      {"override", [&] { table->SetRecordImageOverride(reinterpret_cast<const uint8_t*>(other.data())); },
       "qqq", "  7.0"},
      {"override cleared", [&] { table->SetRecordImageOverride(nullptr); }, "yz ", "   -2"},
  };
  // The order counts, as each step starts from the state the one before it left: clearing the
  // override must bring back the second record, which Next had made current.
  for (const auto& s : steps) {
    s.move();
    ASSERT_TRUE(a.HasRecord()) << s.step;
    EXPECT_EQ(a.Current(), s.a) << s.step;
    EXPECT_EQ(b.Current(), s.b) << s.step;
  }
  table->Close();
  EXPECT_FALSE(a.HasRecord());
  // A view made without a field can still be asked: it has width 0, no record and no bytes.
  const TFieldBytes none;
  EXPECT_EQ(std::make_pair(none.Width(), none.HasRecord()), std::make_pair(size_t{0}, false));
  EXPECT_TRUE(none.Current().empty());
}

}  // namespace
}  // namespace kvr::test
