// The policy index on a table: the build, the header it writes, SeekKey with
// the acceptance test, activation, closing, and the build's errors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include <fmt/format.h>

#include "platform/Exception.h"
#include "tests/audit_ntx/FileSizeLimit.h"
#include "tests/ntx/NtxFixture.h"
#include "tests/support/DbfBuilder.h"

namespace kvr::test {
namespace {

namespace fs = std::filesystem;

class NtxIndex : public TNtxTest {
 protected:
  // Gives the message of the platform Exception that action throws; an exception of another type
  // passes through and fails the test. The text "(no error)" cannot be confused with an empty
  // message.
  std::string Error(const std::function<void()>& action) {
    try {
      action();
    } catch (const Exception& e) {
      return e.Message();
    }
    return "(no error)";
  }
  // Pads both parts to the default widths of RisksFile, 20 + 6 = 26 bytes, which is how the key
  // apolice+item lies in the index.
  std::string Key(const std::string& apolice, const std::string& item) {
    return fmt::format("{:<20}{:<6}", apolice, item);
  }
};

TEST_F(NtxIndex, TheHeaderDescribesTheKeyAndTheVersionAdvancesOnClose) {
  auto t = Open(RisksFile({{"123", "1"}, {"100", "2"}}));
  Build(*t);
  std::string h = ReadFileBytes(dir_.Path("apolice.ntx"));
  // The 1024-byte header and one page of 1024 bytes, the root at offset 1024.
  ASSERT_EQ(h.size(), 2048u);
  EXPECT_EQ(Word(h, 0), 6);
  EXPECT_EQ(Word(h, 2), 1);
  EXPECT_EQ(DWord(h, 4), 1024u);
  EXPECT_EQ(DWord(h, 8), 0u);
  // A slot is the 26-byte key after two 4-byte numbers, child and record: 26 + 8 = 34.
  EXPECT_EQ(Word(h, 12), 34);
  EXPECT_EQ(Word(h, 14), 26);
  EXPECT_EQ(Word(h, 16), 0);
  // Each slot also needs a 2-byte offset, and a page has one slot more than its keys: 26 keys take
  // 2 + 27 * (34 + 2) = 974 of the 1024 bytes. The next field holds half of 26.
  EXPECT_EQ(Word(h, 18), 26);
  EXPECT_EQ(Word(h, 20), 13);
  EXPECT_EQ(h.substr(22, 13), std::string("apolice+item\0", 13));
  // The expression starts at 22 and takes 13 bytes with its NUL, so everything from 35 to the end
  // of the header must be zero.
  EXPECT_EQ(h.substr(35, 1024 - 35), std::string(1024 - 35, '\0'));  // flags, FOR, order, rest
  EXPECT_EQ(ReadNtxEntries(dir_.Path("apolice.ntx")),
            (std::vector<TNtxEntry>{{Key("100", "2"), 2}, {Key("123", "1"), 1}}));
  // The index goes before the bag that holds its file; once both are gone the version word has
  // moved from 1 to 2.
  t->Indexes().Delete(0);
  t->DBFIndexDefs().Delete(0);
  EXPECT_EQ(Word(ReadFileBytes(dir_.Path("apolice.ntx")), 2), 2);
  EXPECT_TRUE(fs::remove(dir_.Path("apolice.ntx")));
}

TEST_F(NtxIndex, SeekKeyFindsLiveRecordsAndMovesTheCursorToThem) {
  auto t = Open(RisksFile({{"A1", "1"}, {"B2", "1", true}, {"B2", "1"}, {"C3", "2", true},
                           {"D4", "01"}, {"d4", "01"}}));
  Build(*t);
  EXPECT_EQ(t->RecNo(), 1u);  // activation keeps the cursor on its record
  struct Case { std::string value; bool found; uint32_t recNo; };
  // Records are numbered from 1 in the order above. B2 has a deleted record 2 and a live record 3,
  // so the seek must pass over the first; C3 has only a deleted one and is not found. A value
  // shorter than the key matches as a prefix, so "A1" finds record 1 and the empty value finds the
  // first entry. Key("D4", "0") is padded to full width, and its blank after the 0 differs from
  // the 1 in "01".
  for (const Case& c : {Case{Key("A1", "1"), true, 1}, Case{Key("B2", "1"), true, 3},
                        Case{Key("C3", "2"), false, 0}, Case{Key("A1", "2"), false, 0},
                        Case{Key("D4", "01"), true, 5}, Case{Key("d4", "01"), true, 6},
                        Case{Key("d4", "01") + "trailing", true, 6},  // over the key size only
                        Case{Key("D4", "0"), false, 0},
                        Case{Key("D4", "").substr(0, 20) + "01", true, 5},  // narrower item
                        Case{"A1", true, 1},
                        Case{"A1 1", false, 0},  // the blanks of the field count
                        Case{"", true, 1}}) {
    ASSERT_EQ(Seek(*t, c.value), c.found) << "'" << c.value << "'";
    if (c.found) {
      EXPECT_EQ(t->RecNo(), c.recNo) << "'" << c.value << "'";
    }
  }
  // Puts the cursor on record 5, so that the miss after it has a known position to preserve.
  ASSERT_TRUE(Seek(*t, Key("D4", "01")));
  EXPECT_FALSE(Seek(*t, Key("ZZ", "9")));
  EXPECT_EQ(t->RecNo(), 5u);  // a miss leaves the cursor where it was
}

TEST_F(NtxIndex, EmptyAndAllDeletedFilesFindNothing) {
  auto empty = Open(RisksFile({}), "empty.dbf");
  Build(*empty, "apolice+item", "empty.ntx");
  // Even without records the file has its header and an empty root page.
  EXPECT_EQ(ReadFileBytes(dir_.Path("empty.ntx")).size(), 2048u);
  EXPECT_FALSE(Seek(*empty, ""));
  auto deleted = Open(RisksFile({{"A", "1", true}, {"B", "2", true}}), "deleted.dbf");
  Build(*deleted, "apolice+item", "deleted.ntx");
  // The build indexes deleted records too; it is the acceptance test during the seek that rejects
  // them, so both entries are in the file and neither is found.
  EXPECT_EQ(ReadNtxEntries(dir_.Path("deleted.ntx")).size(), 2u);
  EXPECT_FALSE(Seek(*deleted, Key("A", "1")));
  EXPECT_FALSE(Seek(*deleted, ""));
}

TEST_F(NtxIndex, EveryKeyOfALargerFileIsFound) {
  std::vector<TRisk> risks;
  // A fixed seed gives the same records on every run, so a failing index i can be reproduced.
  std::mt19937 rng(3);
  for (int i = 0; i < 6000; ++i)
    risks.push_back({fmt::format("{:010}", rng() % 4000), fmt::format("{}", rng() % 3), i % 7 == 0});
  auto t = Open(RisksFile(risks));
  Build(*t);
  for (size_t i = 0; i < risks.size(); ++i) {
    const TRisk& r = risks[i];
    bool live = false;
    uint32_t first = 0;
    // The expected answer, found by a plain scan: the first live record in file order with the
    // same policy and item. Among duplicates the seek must therefore give the lowest live record
    // number, and a key whose records are all deleted must not be found.
    for (size_t j = 0; j < risks.size() && !live; ++j)
      if (risks[j].apolice == r.apolice && risks[j].item == r.item && !risks[j].deleted) {
        live = true;
        first = uint32_t(j + 1);
      }
    if (i % 5 != 0) continue;  // a sample keeps the quadratic oracle short
    ASSERT_EQ(Seek(*t, Key(r.apolice, r.item)), live) << i;
    if (live) {
      EXPECT_EQ(t->RecNo(), first) << i;
    }
  }
}

// A table that denies other writers has its index pages served from a
// mapping of the file; any other reads and writes them. Both give the same
// file, byte for byte, the same answers and the same errors, whatever the
// cache's limits.
TEST_F(NtxIndex, AMappedIndexFileIsTheFileAReadOneWouldBe) {
  std::vector<TRisk> risks;
  std::mt19937 rng(5);
  for (int i = 0; i < 5000; ++i)
    risks.push_back({fmt::format("{:010}", rng() % 3000), fmt::format("{}", rng() % 3), i % 9 == 0});
  std::ofstream(dir_.Path("riscos.dbf"), std::ios::binary) << RisksFile(risks);
  struct TOutcome {
    std::string error, bytes;
    std::vector<bool> found;
  };
  auto build = [&](int accessMode, const TLimitIndexPages& limits) {
    TOutcome outcome;
    TDBFNTX t("tbRiscos");
    t.DBFFileName = dir_.Path("riscos.dbf");
    t.AccessMode.SetAccessMode(accessMode);
    t.SetDeleted = true;
    t.Open();
    auto& index = static_cast<TNTXIndex&>(t.Indexes().AddNamedIndex("apolice"));
    index.LimitPages = limits;
    index.SetKeyExpresion("apolice+item");
    index.SetNTXFileName(dir_.Path("apolice.ntx"));
    outcome.error = Error([&] {
      index.SetCreateNow(true);
      for (size_t i = 0; i < risks.size(); i += 7)
        outcome.found.push_back(Seek(t, Key(risks[i].apolice, risks[i].item)));
      outcome.found.push_back(Seek(t, Key("0000009999", "1")));
    });
    const bool built = index.IsOpen();
    t.Close();
    outcome.bytes = ReadFileBytes(dir_.Path("apolice.ntx"));
    // Only an index of a table that denies writers stays in update mode
    // once built (the build succeeded, whatever failed after it), and its
    // end advances the version: the two versions differ by that.
    if (outcome.bytes.size() > 2 && accessMode == 16 && built) --outcome.bytes[2];
    fs::remove(dir_.Path("apolice.ntx"));
    return outcome;
  };
  const TLimitIndexPages limits[] = {{TLimitBuffersType::lbtAuto, 0, 4},
                                     {TLimitBuffersType::lbtUnlimited, 0, 2},
                                     {TLimitBuffersType::lbtLimited, 6, 4},
                                     {TLimitBuffersType::lbtLimited, 1, 1}};
  for (const TLimitIndexPages& l : limits) {
    const TOutcome read = build(64, l), mapped = build(16, l);
    const std::string limit = fmt::format("limit type {}, {} blocks", int(l.LimitPagesType), l.LimitBuffers);
    EXPECT_EQ(mapped.error, read.error) << limit;
    EXPECT_EQ(mapped.found, read.found) << limit;
    EXPECT_TRUE(mapped.bytes == read.bytes) << limit;
    EXPECT_EQ(read.error == "(no error)", l.LimitBuffers != 1) << limit << ": " << read.error;
  }
}

TEST_F(NtxIndex, ForUniqueAndDescendingShapeTheIndex) {
  auto t = Open(RisksFile({{"B", "1"}, {"A", "2"}, {"B", "1"}, {"C", "1"}}));
  auto& index = static_cast<TNTXIndex&>(t->Indexes().AddNamedIndex("x"));
  index.SetKeyExpresion("apolice");
  index.SetForExpresion("trim(item) = '1'");
  index.SetUnique(true);
  index.SetDesc(true);
  index.SetNTXFileName(dir_.Path("x.ntx"));
  // Builds by a direct call instead of through CreateNow, after every property that shapes the
  // index is set.
  index.CreateIndex(false, 65536);
  const std::string b = ReadFileBytes(dir_.Path("x.ntx"));
  EXPECT_EQ(b[278], 1);
  EXPECT_EQ(b[280], 1);
  EXPECT_EQ(b.substr(282, 17), std::string("trim(item) = '1'\0", 17));
  // The FOR condition drops record 2 (A, item 2), uniqueness keeps record 1 and drops record 3 of
  // the two B keys, and descending order puts C before B.
  EXPECT_EQ(ReadNtxEntries(dir_.Path("x.ntx")),
            (std::vector<TNtxEntry>{{fmt::format("{:<20}", "C"), 4}, {fmt::format("{:<20}", "B"), 1}}));
}

// The keys are sorted in batches of the block's bytes; more keys than a
// block holds go to sorted runs in a scratch file and are merged. Whatever
// the block (one batch, runs of some dozens, runs of one key) and the
// threads (keys evaluated and batches sorted on workers), the file is byte
// for byte the same, holds every key in order, and the folder is left with
// the table and the index only.
TEST_F(NtxIndex, SortedRunsBuildTheFileOneBatchBuilds) {
  struct Case { const char* name; std::string forExpr; bool unique, descending; int apoliceWidth; };
  for (const Case& c : {Case{"plain", "", false, false, 20}, Case{"unique", "", true, false, 20},
                        Case{"descending", "", false, true, 20},
                        Case{"unique descending", "", true, true, 20},
                        Case{"for", "trim(item) = '1'", false, false, 20},
                        Case{"14 bytes", "", false, false, 8},
                        Case{"330 bytes", "", false, false, 254}}) {
    std::vector<TRisk> risks;
    std::mt19937 rng(9);
    for (int i = 0; i < 2500; ++i)
      risks.push_back({fmt::format("{:08}", rng() % 700), fmt::format("{}", rng() % 3), i % 5 == 0});
    const int itemWidth = c.apoliceWidth == 254 ? 76 : 6;
    std::vector<TNtxEntry> expected;
    for (size_t i = 0; i < risks.size(); ++i)
      if (c.forExpr.empty() || risks[i].item == "1")
        expected.push_back({fmt::format("{:<{}}{:<{}}", risks[i].apolice, c.apoliceWidth, risks[i].item,
                                        itemWidth),
                            uint32_t(i + 1)});
    std::stable_sort(expected.begin(), expected.end(), [&](const TNtxEntry& a, const TNtxEntry& b) {
      return c.descending ? a.key > b.key : a.key < b.key;
    });
    if (c.unique)
      expected.erase(std::unique(expected.begin(), expected.end(),
                                 [](const TNtxEntry& a, const TNtxEntry& b) { return a.key == b.key; }),
                     expected.end());
    std::string first;
    for (const int block : {4 << 20, 2000, 1})
      for (const unsigned threads : {1u, 2u, 8u}) {
        auto t = Open(RisksFile(risks, c.apoliceWidth, itemWidth));
        auto& index = static_cast<TNTXIndex&>(t->Indexes().AddNamedIndex("x"));
        index.SetKeyExpresion("apolice+item");
        index.SetForExpresion(c.forExpr);
        index.SetUnique(c.unique);
        index.SetDesc(c.descending);
        index.SetNTXFileName(dir_.Path("x.ntx"));
        index.BuildThreads = threads;
        index.CreateIndex(false, block);
        t.reset();
        const std::string file = ReadFileBytes(dir_.Path("x.ntx"));
        if (first.empty()) {
          first = file;
          EXPECT_EQ(ReadNtxEntries(dir_.Path("x.ntx")), expected) << c.name;
        }
        EXPECT_TRUE(file == first) << c.name << " " << block << " " << threads;
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_.Dir())) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"riscos.dbf", "x.ntx"})) << c.name;
      }
  }
}

// A disk that cannot take the sorted runs gives the index's write error.
TEST_F(NtxIndex, AFullDiskUnderTheSortedRunsNamesTheIndex) {
  std::vector<TRisk> risks;
  for (int i = 0; i < 3000; ++i) risks.push_back({fmt::format("{:010}", i * 7 % 3000), "1"});
  auto t = Open(RisksFile(risks));
  auto& index = static_cast<TNTXIndex&>(t->Indexes().AddNamedIndex("x"));
  index.SetKeyExpresion("apolice+item");
  index.SetNTXFileName(dir_.Path("x.ntx"));
  for (const unsigned threads : {1u, 2u, 8u}) {
    index.BuildThreads = threads;
    std::string message;
    {
      TFileSizeLimit limit(20000);
      message = Error([&] { index.CreateIndex(false, 4000); });
    }
    EXPECT_EQ(message, "TNTXBuffers.Flash: Write error in \"" + dir_.Path("x.ntx") + "\"") << threads;
  }
}

// A build ends with the first failure in file order, after the progress
// reports of the records before it and none of a later one, whatever the
// threads: a key that cannot be evaluated (SPACE of more than 65,535) at
// one record, a progress report that raises at another, whichever comes
// first; the second bad record is never reached.
TEST_F(NtxIndex, TheFirstFailureInFileOrderEndsTheBuildWhateverTheThreads) {
  struct Case { uint32_t badRecord; uint64_t stopAt; const char* message; std::vector<uint64_t> told; };
  const std::string tooLong = "TDBFExprParser.Execute: Text longer than 65535 characters in SPACE.";
  for (const Case& c : {Case{5000, 12288, tooLong.c_str(), {4096}},
                        Case{9000, 8192, "stop", {4096, 8192}},
                        Case{20000, 0, tooLong.c_str(), {4096, 8192, 12288, 16384}}}) {
    std::vector<TRisk> risks;
    for (uint32_t r = 1; r <= 24000; ++r)
      risks.push_back({fmt::format("{:08}", r * 7919 % 24000), r == c.badRecord || r == 22000 ? "70000" : "1"});
    auto t = Open(RisksFile(risks));
    for (const unsigned threads : {1u, 2u, 8u}) {
      auto& index = static_cast<TNTXIndex&>(t->Indexes().AddNamedIndex("x"));
      index.SetKeyExpresion("apolice+space(val(item))");
      index.SetNTXFileName(dir_.Path("x.ntx"));
      index.BuildThreads = threads;
      std::vector<uint64_t> told;
      index.OnBuildProgress = [&](uint64_t read, uint64_t) {
        told.push_back(read);
        if (read == c.stopAt) throw Exception("stop");
      };
      EXPECT_EQ(Error([&] { index.CreateIndex(false, 20000); }), c.message) << c.badRecord << " " << threads;
      EXPECT_EQ(told, c.told) << c.badRecord << " " << threads;
      t->Indexes().Delete(0);
      t->DBFIndexDefs().Delete(0);
    }
  }
}

TEST_F(NtxIndex, BuildErrorsComeBeforeTheFileIsWritten) {
  // The widths give a key of 200 + 131 = 331 bytes, one over the limit.
  auto t = Open(TDbfBuilder().Field("APOLICE", 'C', 200).Field("ITEM", 'C', 131).Record({"1", "2"}).Bytes());
  auto& index = static_cast<TNTXIndex&>(t->Indexes().AddNamedIndex("apolice"));
  index.SetNTXFileName(dir_.Path("apolice.ntx"));
  index.SetKeyExpresion("apolice+item");
  EXPECT_EQ(Error([&] { index.SetCreateNow(true); }),
            "TNTXIndex.CreateIndex: Key size 331 is outside 1..330 bytes");
  // 7 + 245 + 5 = 257 characters. The key is still 331 bytes wide, so this message also shows that
  // the length of the expression is checked before the key size.
  index.SetKeyExpresion("apolice" + std::string(245, ' ') + "+item");
  EXPECT_EQ(Error([&] { index.SetCreateNow(true); }),
            "TNTXIndex.CreateIndex: Key expression longer than 255 characters");
  // A key of 200 bytes is within the limits, which lets the build get as far as the FOR expression
  // of 10 + 250 = 260 characters.
  index.SetKeyExpresion("apolice");
  index.SetForExpresion("item = '2'" + std::string(250, ' '));
  EXPECT_EQ(Error([&] { index.SetCreateNow(true); }),
            "TNTXIndex.CreateIndex: FOR expression longer than 255 characters");
  EXPECT_FALSE(fs::exists(dir_.Path("apolice.ntx")));
  // An unknown field is reported while the expression is set, as the table is open; no build is
  // needed.
  EXPECT_EQ(Error([&] { index.SetKeyExpresion("apolice+nada"); }), "tbRiscos: Field 'NADA' not found");
  // The long FOR expression would otherwise stop the next build too.
  index.SetForExpresion("");
  // The key is 130 + 130 + 1 = 261 bytes, the size read back from the header.
  index.SetKeyExpresion("substr(apolice, 1, 130) + substr(item, 1, 130) + 'x'");
  index.SetCreateNow(true);  // 330 bytes still fit
  EXPECT_EQ(Word(ReadFileBytes(dir_.Path("apolice.ntx")), 14), 261);
}

TEST_F(NtxIndex, TheFileIsCreatedOnlyWhereItMayBe) {
  auto t = Open(RisksFile({{"A", "1"}}));
  // The message quotes the file's name without folder and extension: "apolice" here, "link" below,
  // though the index is named apolice in both builds.
  EXPECT_EQ(Error([&] { Build(*t, "apolice+item", "no/such/folder/apolice.ntx"); }),
            "TNTXIndex.CreateIndex: Create error \"apolice\"");
  const std::string target = dir_.Path("target");
  std::ofstream(target) << "keep";
  // The link leads to an existing file; the build must refuse it rather than follow it, so the
  // target keeps its text.
  fs::create_symlink(target, dir_.Path("link.ntx"));
  EXPECT_EQ(Error([&] { Build(*t, "apolice+item", "link.ntx"); }),
            "TNTXIndex.CreateIndex: Create error \"link\"");
  EXPECT_EQ(ReadFileBytes(target), "keep");
}

TEST_F(NtxIndex, RulesOfTheCollections) {
  auto t = Open(RisksFile({{"A", "1"}}));
  // A collection with an index type name it does not know can be made, but adding an index to it
  // fails.
  TIndexes untyped(*t, "TFooIndex", nullptr);
  EXPECT_EQ(Error([&] { untyped.AddNamedIndex("x"); }), "TIndex: IndexType not defined.");
  EXPECT_EQ(t->Indexes().IndexType(), itNTX);
  EXPECT_FALSE(Seek(*t, ""));  // no active index
  TNTXIndex& index = Build(*t);
  EXPECT_TRUE(index.Active());
  EXPECT_EQ(index.Name, "");  // the empty order name
  TNTXBag& bag = static_cast<TNTXBag&>(t->DBFIndexDefs()[0]);
  EXPECT_EQ(bag.Name, "apolice");
  // The build has already put its one order in the bag, so a second is refused.
  EXPECT_EQ(Error([&] { bag.AddOrder(); }), "TNTXOrder.Create: NTX bag can not content more then one order!");
  // Deleting the bag first lets the index go of its file.
  t->DBFIndexDefs().Delete(0);
  // The index object outlives its bag and stays in the collection, closed; a seek then answers
  // false instead of raising an error. It is removed separately below.
  EXPECT_FALSE(index.IsOpen());
  EXPECT_FALSE(Seek(*t, ""));
  t->Indexes().Delete(0);
  EXPECT_EQ(t->Indexes().Count(), 0);
}

TEST_F(NtxIndex, CreateNeedsAnOpenTable) {
  TDBFNTX closed("tbRiscos");
  auto& index = static_cast<TNTXIndex&>(closed.Indexes().AddNamedIndex("apolice"));
  index.SetKeyExpresion("apolice+item");  // parsed when the table is open
  index.SetNTXFileName(dir_.Path("apolice.ntx"));
  // Only the build is wrapped in Error: setting the key and the file on a closed table must not
  // throw, or the test fails there.
  EXPECT_EQ(Error([&] { index.SetCreateNow(true); }),
            "TNTXIndex.CreateIndex: Create index only on active DataSet");
  EXPECT_FALSE(fs::exists(dir_.Path("apolice.ntx")));
}

TEST_F(NtxIndex, ClosingTheTableClosesTheIndex) {
  auto t = Open(RisksFile({{"A", "1"}}));
  TNTXIndex& index = Build(*t);
  t->Close();
  // The reference stays usable because closing the table keeps the index object in its collection.
  // The version reaches 2 here as it does when index and bag are deleted.
  EXPECT_FALSE(index.IsOpen());
  EXPECT_EQ(Word(ReadFileBytes(dir_.Path("apolice.ntx")), 2), 2);
}

}  // namespace
}  // namespace kvr::test
