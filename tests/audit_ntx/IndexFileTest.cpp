// Index files written by kvr-cli index, read back by readers that share no
// code with the engine: every header field at its offset, every page's item
// count and slot offsets, the rightmost-child slots, and an in-order walk
// that must yield every indexed record's key with its record number, in key
// order and, for equal keys, in record order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <sys/stat.h>

#include "tests/audit/AuditFixture.h"
#include "tests/audit/CliRun.h"
#include "tests/audit_ntx/FileSizeLimit.h"
#include "tests/audit_ntx/NtxOracles.h"

namespace kvr::test {
namespace {

using TKeyOf = std::function<std::string(const TDataRecord&)>;

// One index to build and what it must hold.
struct TIndexCase {
  const char* name;
  std::vector<TDbfFieldSpec> fields;
  std::vector<TDataRecord> records;
  std::string key;
  TKeyOf keyOf;                  // the key bytes a record must get
  uint16_t keySize = 0;
  uint16_t decimals = 0;
  std::string forExpr;           // "" indexes every record
  std::function<bool(const TDataRecord&)> takes = [](const TDataRecord&) { return true; };
  bool unique = false;
  bool descending = false;
  bool xbase = false;            // also listed by XBase::Index
  unsigned threads = 0;          // --threads, 0: the default (every processor)
  // Pages in walking order (offset, item count, depth), when the case fixes them.
  std::vector<std::array<int, 3>> pages;
};

inline void PrintTo(const TIndexCase& c, std::ostream* os) { *os << c.name; }

// Page geometry from the key size: item size K + 8, m items fit beside the
// count and the slot offsets, the maximum is the even number at most m.
struct TGeometry {
  int itemSize, maxItems, halfPage;
};
TGeometry GeometryOf(int keySize) {
  const int item = keySize + 8;
  const int m = (1024 - item - 4) / (item + 2);
  return {item, 2 * (m / 2), m / 2};
}

// The values of fields `first` .. `first + count - 1`, each at its width.
TKeyOf FieldTexts(std::vector<uint16_t> widths, size_t first = 0) {
  return [widths, first](const TDataRecord& r) {
    std::string key;
    for (size_t i = 0; i < widths.size(); ++i) {
      std::string v = first + i < r.values.size() ? r.values[first + i] : "";
      v.resize(widths[i], ' ');
      key += v;
    }
    return key;
  };
}

// A number's key: its absolute value in `digits` characters with `decimals`
// places, blanks made "0"; a negative one with every character c made
// 92 - c so that it sorts before the positive ones; too long: all zeros.
std::string NumberKey(const std::string& text, int digits, int decimals) {
  const double value = text.find_first_not_of(' ') == std::string::npos ? 0 : std::stod(text);
  char written[64];
  std::snprintf(written, sizeof written, "%*.*f", digits, decimals, std::fabs(value));
  std::string key = written;
  if (static_cast<int>(key.size()) > digits) {
    key.assign(digits, '0');
    if (decimals > 0) key[digits - decimals - 1] = '.';
    return key;
  }
  std::replace(key.begin(), key.end(), ' ', '0');
  if (value < 0)
    for (char& c : key) c = static_cast<char>(92 - c);
  return key;
}

// A date field's key: its eight characters when they are a calendar date,
// eight blanks otherwise.
std::string DateKey(const std::string& text) {
  auto number = [&](size_t at, size_t n) { return std::stoi(text.substr(at, n)); };
  if (text.size() != 8 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::string(8, ' ');
  const int year = number(0, 4), month = number(4, 2), day = number(6, 2);
  static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const bool valid = year >= 1 && month >= 1 && month <= 12 && day >= 1 &&
                     day <= (month == 2 && !leap ? 28 : days[month - 1]);
  return valid ? text : std::string(8, ' ');
}

// `n` records of APOLICE (20) and ITEM (6), `distinct` different pairs,
// shuffled unless `sorted`; every `deletedEvery`-th one deleted.
std::vector<TDataRecord> PolicyRecords(int n, int distinct, bool sorted, int deletedEvery = 0) {
  std::mt19937 random(20210101u + n + distinct);
  std::vector<TDataRecord> records;
  for (int i = 0; i < n; ++i) {
    const unsigned k = sorted ? static_cast<unsigned>(i % distinct * 1ull * distinct / n)
                              : random() % distinct;
    records.push_back({{"A" + std::to_string(100000 + k * 7919 % 1000003), std::to_string(k % 7)},
                       deletedEvery > 0 && i % deletedEvery == deletedEvery - 1});
  }
  if (sorted)
    std::sort(records.begin(), records.end(), [](const TDataRecord& a, const TDataRecord& b) {
      return a.values[0] + a.values[1] < b.values[0] + b.values[1];
    });
  return records;
}

const std::vector<TDbfFieldSpec> kPolicyFields = {{"APOLICE", 'C', 20}, {"ITEM", 'C', 6}};

TIndexCase Case(const char* name, std::vector<TDbfFieldSpec> fields, std::vector<TDataRecord> records,
                std::string key, TKeyOf keyOf, uint16_t keySize, uint16_t decimals = 0) {
  TIndexCase c;
  c.name = name;
  c.fields = std::move(fields);
  c.records = std::move(records);
  c.key = std::move(key);
  c.keyOf = std::move(keyOf);
  c.keySize = keySize;
  c.decimals = decimals;
  return c;
}

TIndexCase PolicyCase(const char* name, std::vector<TDataRecord> records) {
  return Case(name, kPolicyFields, std::move(records), "apolice+item", FieldTexts({20, 6}), 26);
}

// Records of one character field of `width` holding `n` values drawn from
// `distinct` different ones.
TIndexCase WidthCase(const char* name, std::vector<TDbfFieldSpec> fields, int n, int distinct) {
  std::mt19937 random(n * 31u + distinct);
  std::vector<TDataRecord> records;
  std::vector<uint16_t> widths;
  for (const TDbfFieldSpec& f : fields) widths.push_back(f.length);
  for (int i = 0; i < n; ++i) {
    TDataRecord r;
    const unsigned k = random() % distinct;
    for (const TDbfFieldSpec& f : fields) {
      std::string v = f.length == 1 ? std::string(1, char('!' + k)) : "K" + std::to_string(k * 37);
      r.values.push_back(f.length > 6 ? v + std::string(f.length - 6, 'x') : v);
    }
    records.push_back(r);
  }
  std::string key;
  int keySize = 0;
  for (const TDbfFieldSpec& f : fields) {
    key += (key.empty() ? "" : "+") + f.name;
    keySize += f.length;
  }
  return Case(name, fields, records, key, FieldTexts(widths), static_cast<uint16_t>(keySize));
}

std::vector<TIndexCase> IndexCases() {
  std::vector<TIndexCase> cases;
  // 26 keys fill the root of a 26-byte key; the 27th splits it into the old
  // root at 1024 and a new page at 2048 under a new root at 3072.
  cases.push_back(PolicyCase("OneFullRoot", PolicyRecords(26, 26, false)));
  cases.back().pages = {{1024, 26, 0}};
  cases.push_back(PolicyCase("FirstSplit", PolicyRecords(27, 27, false)));
  cases.back().pages = {{3072, 1, 0}, {1024, 13, 1}, {2048, 13, 1}};
  cases.back().xbase = true;
  cases.push_back(PolicyCase("Empty", {}));
  cases.back().pages = {{1024, 0, 0}};
  cases.push_back(PolicyCase("ThousandsShuffled", PolicyRecords(6000, 5000, false)));
  cases.back().xbase = true;
  cases.push_back(PolicyCase("ThousandsSorted", PolicyRecords(6000, 6000, true)));
  cases.back().xbase = true;
  cases.push_back(PolicyCase("FewKeysManyDuplicates", PolicyRecords(5000, 3, false)));
  cases.back().xbase = true;
  // Thousands of records make several batches of the build: equal keys
  // still come out in record order, a unique index keeps the first record.
  // The deletion flag is not looked at: deleted records are indexed.
  cases.push_back(PolicyCase("DeletedRecordsIndexed", PolicyRecords(300, 250, false, 3)));

  // More keys than the build sorts in memory at once (4 MiB of them, a
  // quarter of that a batch with workers): they go to sorted runs in a
  // scratch file and are merged, on one thread or range by range on workers.
  for (const unsigned threads : {1u, 4u}) {
    cases.push_back(PolicyCase(threads == 1 ? "KeysInSortedRunsOnOneThread" : "KeysInSortedRunsOnFourThreads",
                               PolicyRecords(90000, 60000, false)));
    cases.back().threads = threads;
  }

  TIndexCase unique = PolicyCase("UniqueKeepsFirstRecord", PolicyRecords(5000, 40, false));
  unique.unique = true;
  cases.push_back(unique);
  TIndexCase descending = PolicyCase("Descending", PolicyRecords(4000, 300, false));
  descending.descending = true;
  cases.push_back(descending);

  // A FOR condition with dotted words, a function and a numeric comparison.
  std::vector<TDataRecord> forRecords;
  for (int i = 0; i < 400; ++i)
    forRecords.push_back({{std::string(1, char('T' + i % 7)) + std::to_string(i * 13 % 400),
                           std::to_string(i % 5)}});
  TIndexCase forCase = Case("ForCondition", {{"APOLICE", 'C', 8}, {"TIPO", 'N', 1}}, forRecords,
                            "APOLICE", FieldTexts({8}), 8);
  forCase.forExpr = "TIPO = 2 .OR. LEFT(APOLICE, 1) = 'Z'";
  forCase.takes = [](const TDataRecord& r) { return r.values[1] == "2" || r.values[0][0] == 'Z'; };
  cases.push_back(forCase);

  // Key widths on both sides of an odd m, down to two keys a page.
  cases.push_back(WidthCase("KeyOf1Byte", {{"C", 'C', 1}}, 700, 90));
  cases.push_back(WidthCase("KeyOf10Bytes", {{"C", 'C', 10}}, 900, 800));
  cases.push_back(WidthCase("KeyOf32Bytes", {{"C", 'C', 32}}, 900, 800));
  cases.push_back(WidthCase("KeyOf100Bytes", {{"C", 'C', 100}}, 500, 450));
  cases.push_back(WidthCase("KeyOf330Bytes", {{"A", 'C', 254}, {"B", 'C', 76}}, 300, 280));
  cases.back().xbase = true;

  // Bytes above 127 sort after the ASCII ones: keys are compared unsigned.
  std::mt19937 random(128);
  std::vector<TDataRecord> highBytes;
  for (int i = 0; i < 800; ++i)
    highBytes.push_back({{std::string{char(0x20 + random() % 0xE0), char(0x20 + random() % 0xE0)}}});
  cases.push_back(Case("BytesAbove127", {{"NOME", 'C', 2}}, highBytes, "NOME", FieldTexts({2}), 2));
  cases.back().xbase = true;

  // Numbers: integer, float with decimals, 64-bit integer; negatives sort
  // first, blanks count as 0, a float too long for its digits is all zeros.
  const std::vector<std::string> integers = {"-5", "7", "", "-12", "9999", "-9999", "123", "0", "-1"};
  std::vector<TDataRecord> intRecords;
  for (const std::string& v : integers) intRecords.push_back({{v}});
  cases.push_back(Case("IntegerKey", {{"VALOR", 'N', 5}}, intRecords, "VALOR",
                   [](const TDataRecord& r) { return NumberKey(r.values[0], 5, 0); }, 5));
  const std::vector<std::string> floats = {"12.5", "-3.25", "-12.5", "0", "99999999", "", "0.01", "-0.01"};
  std::vector<TDataRecord> floatRecords;
  for (const std::string& v : floats) floatRecords.push_back({{v}});
  cases.push_back(Case("FloatKey", {{"VALOR", 'N', 8, 2}}, floatRecords, "VALOR",
                   [](const TDataRecord& r) { return NumberKey(r.values[0], 8, 2); }, 8, 2));
  const std::vector<std::string> larges = {"-123", "456", "", "-99999999999", "99999999999"};
  std::vector<TDataRecord> largeRecords;
  for (const std::string& v : larges) largeRecords.push_back({{v}});
  cases.push_back(Case("LargeIntegerKey", {{"VALOR", 'N', 12}}, largeRecords, "VALOR",
                   [](const TDataRecord& r) { return NumberKey(r.values[0], 12, 0); }, 12));

  // Dates: DTOS and a bare date field give the eight digits; a blank or
  // impossible date gives eight blanks.
  const std::vector<std::string> dates = {"20210315", "19991231", "", "20210230", "20000229", "20210101"};
  std::vector<TDataRecord> dateRecords;
  for (size_t i = 0; i < dates.size(); ++i)
    dateRecords.push_back({{"P" + std::to_string(i % 2), dates[i]}});
  const std::vector<TDbfFieldSpec> dateFields = {{"APOLICE", 'C', 3}, {"NASC", 'D', 8}};
  cases.push_back(Case("DtosKey", dateFields, dateRecords, "DTOS(NASC)",
                   [](const TDataRecord& r) { return DateKey(r.values[1]); }, 8));
  cases.push_back(Case("DateFieldKey", dateFields, dateRecords, "NASC",
                   [](const TDataRecord& r) { return DateKey(r.values[1]); }, 8));
  cases.push_back(Case("TextPlusDtosKey", dateFields, dateRecords, "APOLICE+DTOS(NASC)",
                   [](const TDataRecord& r) { return FieldTexts({3})(r) + DateKey(r.values[1]); },
                   11));

  // The longest expression text the 256-byte header field can hold.
  TIndexCase longText = PolicyCase("ExpressionOf255Characters", PolicyRecords(50, 50, false));
  longText.key = "apolice" + std::string(255 - 12, ' ') + "+item";
  cases.push_back(longText);
  return cases;
}

// (key, record number) of every record the index must hold, in index order.
std::vector<std::pair<std::string, long>> ExpectedEntries(const TIndexCase& c) {
  std::vector<std::pair<std::string, long>> entries;
  for (size_t i = 0; i < c.records.size(); ++i)
    if (c.takes(c.records[i])) entries.emplace_back(c.keyOf(c.records[i]), static_cast<long>(i + 1));
  std::stable_sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
    return c.descending ? a.first > b.first : a.first < b.first;
  });
  if (c.unique)
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const auto& a, const auto& b) { return a.first == b.first; }),
                  entries.end());
  for (auto& e : entries) e.first = Hex(e.first);
  return entries;
}

std::vector<std::string> IndexArguments(const TIndexCase& c, const std::string& dbf,
                                        const std::string& ntx) {
  std::vector<std::string> args{"index", "--key", c.key, "--output", ntx};
  if (c.threads > 0) args.insert(args.end(), {"--threads", std::to_string(c.threads)});
  if (!c.forExpr.empty()) args.insert(args.end(), {"--for", c.forExpr});
  if (c.unique) args.push_back("--unique");
  if (c.descending) args.push_back("--descending");
  args.push_back(dbf);
  return args;
}

class IndexFileTest : public ::testing::TestWithParam<TIndexCase> {};

TEST_P(IndexFileTest, IndependentReadersFindEveryKeyInOrder) {
  const TIndexCase& c = GetParam();
  TTempDir dir;
  const std::string dbf = dir.Path("dados.dbf"), ntx = dir.Path("dados.ntx");
  WriteData(dbf, c.fields, c.records);
  const TCliResult run = RunCli(IndexArguments(c, dbf, ntx), "C", dir.Dir());
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "");

  const nlohmann::json file = ReadNtxIndependently(ntx);
  EXPECT_EQ(file["problems"], nlohmann::json::array()) << file["problems"].dump(1);
  const nlohmann::json& h = file["header"];
  const TGeometry g = GeometryOf(c.keySize);
  EXPECT_EQ(h["signature"], 6);
  EXPECT_EQ(h["version"], 2) << "built with 1, advanced once when the index was closed";
  EXPECT_EQ(h["free"], 0);
  EXPECT_EQ(h["itemSize"], g.itemSize);
  EXPECT_EQ(h["keySize"], c.keySize);
  EXPECT_EQ(h["decimals"], c.decimals);
  EXPECT_EQ(h["maxItems"], g.maxItems);
  EXPECT_EQ(h["halfPage"], g.halfPage);
  EXPECT_EQ(h["keyExpression"], c.key);
  EXPECT_EQ(h["forExpression"], c.forExpr);
  EXPECT_EQ(h["orderName"], "");
  EXPECT_EQ(h["unique"], c.unique ? 1 : 0);
  EXPECT_EQ(h["descending"], c.descending ? 1 : 0);
  EXPECT_EQ(h["reserved279"], 0);
  EXPECT_EQ(h["reserved281"], 0);
  EXPECT_EQ(h["textFieldsEndInZeros"], true);
  EXPECT_EQ(h["restZero"], true);

  const auto expected = ExpectedEntries(c);
  using TEntries = std::vector<std::pair<std::string, long>>;
  EXPECT_EQ(file["entries"].get<TEntries>(), expected);
  if (!c.pages.empty()) {
    std::vector<std::array<int, 3>> pages;
    for (const auto& p : file["pages"]) pages.push_back({p["offset"], p["count"], p["depth"]});
    EXPECT_EQ(pages, c.pages);
    EXPECT_EQ(h["root"], c.pages[0][0]);
    EXPECT_EQ(file["size"], 1024 * (1 + c.pages.size()));
  }
  if (c.xbase) {
    EXPECT_EQ(ListWithXBase(ntx), expected) << "as Perl's XBase::Index lists it";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, IndexFileTest, ::testing::ValuesIn(IndexCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The first split promotes the fourteenth key: the root holds it with the
// old page on its left and the new page on its right.
TEST(IndexFileLayout, FirstSplitPromotesTheMiddleKey) {
  TTempDir dir;
  const TIndexCase c = PolicyCase("FirstSplit", PolicyRecords(27, 27, false));
  WriteData(dir.Path("d.dbf"), c.fields, c.records);
  const TCliResult run = RunCli(IndexArguments(c, dir.Path("d.dbf"), dir.Path("d.ntx")), "C", dir.Dir());
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const auto expected = ExpectedEntries(c);
  const nlohmann::json file = ReadNtxIndependently(dir.Path("d.ntx"));
  // Walking order: the left page's 13 keys, the root's key, the right page's.
  ASSERT_EQ(file["entries"].size(), 27u);
  EXPECT_EQ(file["entries"][13][0], expected[13].first);
  EXPECT_EQ(file["pages"][0]["offset"], 3072);
}

// Sizes the format cannot hold are refused before anything is written.
struct TRefusal {
  const char* name;
  std::vector<TDbfFieldSpec> fields;
  std::string key;
  std::string forExpr;
};

class IndexRefusalTest : public ::testing::TestWithParam<TRefusal> {};

TEST_P(IndexRefusalTest, ClearErrorAndNoFileLeft) {
  const TRefusal& c = GetParam();
  TTempDir dir;
  const std::string dbf = dir.Path("dados.dbf"), ntx = dir.Path("dados.ntx");
  WriteData(dbf, c.fields, {{{"A", "B"}}});
  std::vector<std::string> args{"index", "--key", c.key, "--output", ntx, dbf};
  if (!c.forExpr.empty()) args.insert(args.end(), {"--for", c.forExpr});
  const TCliResult run = RunCli(args, "C", dir.Dir());
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.err, "");
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  struct stat st;
  EXPECT_NE(stat(ntx.c_str(), &st), 0) << "no index file may be left";
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, IndexRefusalTest,
    ::testing::Values(TRefusal{"KeyOf331Bytes", {{"A", 'C', 254}, {"B", 'C', 77}}, "A+B", ""},
                      TRefusal{"ExpressionOf256Characters", {{"A", 'C', 20}, {"B", 'C', 6}},
                               "A" + std::string(256 - 3, ' ') + "+B", ""},
                      TRefusal{"ForExpressionOf256Characters", {{"A", 'C', 20}, {"B", 'C', 6}},
                               "A+B", "B = 'x'" + std::string(256 - 7, ' ')}),
    [](const auto& info) { return std::string(info.param.name); });

// A write that the disk cannot take (here: past a file-size limit) is an
// error naming the file, and the half-written index is not left behind.
TEST(IndexFileLimits, ShortWriteIsAnErrorAndLeavesNoFile) {
  TTempDir dir;
  const std::string dbf = dir.Path("dados.dbf"), ntx = dir.Path("dados.ntx");
  const TIndexCase c = PolicyCase("Big", PolicyRecords(6000, 6000, false));
  WriteData(dbf, c.fields, c.records);
  TCliResult run;
  {
    TFileSizeLimit limit(40000);
    run = RunCli(IndexArguments(c, dbf, ntx), "C", dir.Dir());
  }
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.err.find(ntx), std::string::npos) << run.err;
  struct stat st;
  EXPECT_NE(stat(ntx.c_str(), &st), 0) << "no index file may be left";
}

}  // namespace
}  // namespace kvr::test
