// kvr-cli index writes NTX files that an independent reader of the format,
// Perl's XBase::Index (Debian libdbd-xbase-perl), lists completely and in
// order; its errors leave no output behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include <fmt/format.h>

#include "tests/ntx/NtxFixture.h"
#include "tests/support/ShellCommand.h"

namespace kvr::test {
namespace {

namespace fs = std::filesystem;

// Standard output and standard error together.
TShellResult RunCommand(const std::string& command) { return RunShellCommand(command + " 2>&1"); }

std::string Quote(const std::string& s) { return "'" + s + "'"; }

class IndexCommand : public TNtxTest {
 protected:
  // The result's out holds error messages too, since RunCommand merges both streams.
  TShellResult Index(const std::string& arguments) {
    return RunCommand(std::string(KVR_CLI_PATH) + " index " + arguments);
  }
  std::string dbf_ = dir_.Path("riscos.dbf");
  std::string ntx_ = dir_.Path("apolice.ntx");
};

TEST_F(IndexCommand, XBaseIndexReadsEveryKeyWithItsRecordInOrder) {
  // Loads the module and runs an empty program, so a failing status means Perl cannot use it.
  if (RunCommand("perl -MXBase::Index -e 1").status != 0)
    GTEST_SKIP() << "Perl's XBase::Index is missing: install libdbd-xbase-perl (scripts/deps.sh)";
  std::vector<TRisk> risks;
  std::mt19937 rng(11);
  // 4000 draws from 1500 x 3 = 4500 possible keys bring repeated keys, so the order among equal
  // keys is tested as well.
  for (int i = 0; i < 4000; ++i)
    risks.push_back({fmt::format("{:08}", rng() % 1500), fmt::format("{}", rng() % 3), i % 9 == 0});
  // The temporary stream is closed at the end of the statement, so the table is complete on disk
  // before the command reads it.
  std::ofstream(dbf_, std::ios::binary) << RisksFile(risks);
  const TShellResult built = Index("--key apolice+item --output " + Quote(ntx_) + " " + Quote(dbf_));
  ASSERT_EQ(built.status, 0) << built.out;

  // Single quotes keep the shell from expanding Perl's $ variables. The script prints key, tab and
  // record number per line, the form expectedText is built in.
  const TShellResult listed = RunCommand(
      "perl -MXBase::Index -e 'my $i = XBase::Index->new($ARGV[0], type => \"C\") or die "
      "XBase::Index->errstr; $i->prepare_select; while (my ($k, $r) = $i->fetch) { print "
      "\"$k\\t$r\\n\" }' " + Quote(ntx_));
  ASSERT_EQ(listed.status, 0) << listed.out;
  std::vector<TNtxEntry> expected;
  // Every record is expected, whatever its third member. Keys are padded to 20 and 6 columns, and
  // record numbers start at 1.
  for (size_t i = 0; i < risks.size(); ++i)
    expected.push_back({fmt::format("{:<20}{:<6}", risks[i].apolice, risks[i].item), uint32_t(i + 1)});
  // Equal keys are ordered by record number; std::sort alone would leave their order open.
  std::sort(expected.begin(), expected.end(), [](const TNtxEntry& a, const TNtxEntry& b) {
    return std::tie(a.key, a.recNo) < std::tie(b.key, b.recNo);
  });
  std::string expectedText;
  for (const TNtxEntry& e : expected) expectedText += fmt::format("{}\t{}\n", e.key, e.recNo);
  EXPECT_EQ(listed.out, expectedText);

  const std::string h = ReadFileBytes(ntx_);
  EXPECT_EQ(Word(h, 2), 2);  // closed after its build
  // The key's width: 20 columns for apolice plus 6 for item.
  EXPECT_EQ(Word(h, 14), 26);
}

TEST_F(IndexCommand, ErrorsGoToStandardErrorAndLeaveNoOutput) {
  std::ofstream(dbf_, std::ios::binary) << RisksFile({{"A", "1"}});
  // No file exists at the output path yet, so the check below shows that the failed run left none.
  const TShellResult r = Index("--key apolice+nada --output " + Quote(ntx_) + " " + Quote(dbf_));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "tbDados: Field 'NADA' not found\n");
  EXPECT_FALSE(fs::exists(ntx_));

  std::ofstream(ntx_) << "an earlier file";
  // The key expression ends in an operator without its right operand, so the command fails while
  // an earlier file occupies the output path.
  EXPECT_EQ(Index("--key apolice+ --output " + Quote(ntx_) + " " + Quote(dbf_)).status, 1);
  EXPECT_EQ(ReadFileBytes(ntx_), "an earlier file");  // not touched before the build

  const TShellResult missing = Index("--key apolice --output " + Quote(ntx_) + " " + Quote(dir_.Path("none.dbf")));
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("Open error"), std::string::npos) << missing.out;
}

TEST_F(IndexCommand, ForUniqueAndDescendingReachTheFile) {
  // Record 4 fails the condition on item, and record 3 repeats the key of record 1, which is the
  // one kept. Descending order then puts B (1) before A (2).
  std::ofstream(dbf_, std::ios::binary) << RisksFile({{"B", "1"}, {"A", "1"}, {"B", "1"}, {"C", "2"}});
  const TShellResult r = Index("--key apolice --for \"item = '1*'\" --unique --descending --output " +
                                 Quote(ntx_) + " " + Quote(dbf_));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(ReadNtxEntries(ntx_), (std::vector<TNtxEntry>{{fmt::format("{:<20}", "B"), 1},
                                                          {fmt::format("{:<20}", "A"), 2}}));
}

}  // namespace
}  // namespace kvr::test
