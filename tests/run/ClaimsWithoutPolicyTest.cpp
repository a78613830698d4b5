// The claims-without-policy stage end to end: risks and claims files on
// disk, the listing and summary it writes, and the clean-up after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "platform/Exception.h"
#include "run/ClaimsWithoutPolicy.h"
#include "tests/ntx/NtxFixture.h"
#include "tests/support/DbfBuilder.h"

namespace kvr::test {
namespace {

namespace fs = std::filesystem;

// One claims record as text, in the order of the fields WriteClaims creates. Line formats the same
// object, so the expected listing comes from the data that was written.
struct TClaim {
  std::string tipo, classe, apolice, endosso, item, cobertura, uf;
  bool deleted = false;
};

class ClaimsWithoutPolicy : public ::testing::Test {
 protected:
  // The Brazilian settings supply the decimal comma the summaries are compared with, as in 62,50%.
  ClaimsWithoutPolicy() : settings_(TFormatSettings::Brazilian()) {}

  std::string WriteRisks(const std::vector<TRisk>& risks) {
    std::ofstream(dir_.Path("riscos.dbf"), std::ios::binary) << RisksFile(risks);
    return dir_.Path("riscos.dbf");
  }
  // notesWidth > 0 adds a field NOTAS of that width, for a wide record.
  std::string WriteClaims(const std::vector<TClaim>& claims, int itemWidth = 6, bool withUf = true,
                          int notesWidth = 0) {
    TDbfBuilder b;
    b.Field("TIPO", 'N', 1).Field("CLASSE", 'C', 2).Field("APOLICE", 'C', 20);
    b.Field("ENDOSSO", 'C', 10).Field("ITEM", 'C', uint16_t(itemWidth)).Field("COBERTURA", 'C', 3);
    if (withUf) b.Field("UF", 'C', 2);
    if (notesWidth > 0) b.Field("NOTAS", 'C', uint16_t(notesWidth));
    for (const TClaim& c : claims) {
      std::vector<std::string> values = {c.tipo, c.classe, c.apolice, c.endosso, c.item, c.cobertura};
      if (withUf) values.push_back(c.uf);
      if (notesWidth > 0) values.push_back("nota " + c.apolice);
      b.Record(values, c.deleted);
    }
    std::ofstream(dir_.Path("sinistros.dbf"), std::ios::binary) << b.Bytes();
    return dir_.Path("sinistros.dbf");
  }
  TClaimsWithoutPolicyInput Input(int32_t claimRecordCount, unsigned threads = 1) {
    return {dir_.Path("riscos.dbf"), dir_.Path("sinistros.dbf"), dir_.Dir() + "/", claimRecordCount, nullptr, {}, {},
            threads};
  }
  static std::string Line(const TClaim& c, int itemWidth = 6) {
    return fmt::format("{:<5}{:<7}{:<22}{:<12}{:<12}{:<10}{}", c.tipo, c.classe,
                       fmt::format("{:<20}", c.apolice), fmt::format("{:<10}", c.endosso),
                       fmt::format("{:<{}}", c.item, itemWidth), fmt::format("{:<3}", c.cobertura),
                       fmt::format("{:<2}", c.uf));
  }
  // Both files open exclusively again: the stage closed its tables.
  void ExpectTablesClosed() {
    for (const char* name : {"riscos.dbf", "sinistros.dbf"}) {
      TDBFNTX t("t");
      t.DBFFileName = dir_.Path(name);
      t.AccessMode.SetAccessMode(16);
      EXPECT_NO_THROW(t.Open()) << name;
    }
  }

  TScopedFormatSettings settings_;
  TTempDir dir_;
  TResultLog log_;
};

// The accented letter is a single Windows-1252 byte, so the titles keep the widths used by Line.
const std::string kHeader = "Tipo Classe Ap\xf3lice               Endosso     Item        Cobertura UF";
const std::string kRule(80, '=');

TEST_F(ClaimsWithoutPolicy, ListsTheClaimsWhosePolicyItemHasNoLiveRisk) {
  // Item 2 of policy 1002 and policy 1004 have only deleted risks, so their claims count as
  // missing. Policy 1003 has a deleted and a live risk for the same item, and the live one is
  // enough.
  WriteRisks({{"1001", "1"}, {"1002", "1"}, {"1002", "2", true}, {"1003", "1", true},
              {"1003", "1"}, {"1004", "1", true}});
  const std::vector<TClaim> claims = {
      {"1", "01", "1001", "0", "1", "010", "SP"},   // found
      {"2", "02", "1002", "0", "2", "020", "RJ"},   // only a deleted risk
      {"1", "01", "1003", "1", "1", "010", "MG"},   // a deleted and a live risk
      {"3", "03", "1004", "0", "1", "030", "PR"},   // only a deleted risk
      {"3", "03", "9999", "0", "1", "030", "PR"},   // missing
      {"3", "03", "9999", "0", "1", "030", "PR"},   // missing again
      {"1", "01", "1001", "0", "2", "010", "SP"},   // the policy, another item
      {"1", "01", "5555", "0", "1", "010", "SP", true},  // deleted claims are not read
  };
  WriteClaims(claims);
  // The 8 includes the deleted claim, which is not listed: 5 missing of 8 gives the 62,50%
  // expected below.
  ListClaimsWithoutPolicy(Input(8), log_);
  const std::vector<std::string> expected = {
      kRule, kHeader, Line(claims[1]), Line(claims[3]), Line(claims[4]), Line(claims[5]),
      Line(claims[6]), kRule, "",
      "5 sinistros sem ap\xf3lice no per\xedodo, num total de 8 sinistros (62,50%)."};
  EXPECT_EQ(log_.Lines(), expected);
  EXPECT_FALSE(fs::exists(dir_.Path("apolice.ntx")));
  ExpectTablesClosed();
}

// Claims are looked up a block at a time in the order of their keys, on one
// thread or on workers; the listing still follows the claims file, across
// blocks of wide records.
TEST_F(ClaimsWithoutPolicy, ManyWideClaimsAreListedInFileOrder) {
  std::vector<TRisk> risks;
  for (int i = 0; i < 3000; ++i) risks.push_back({fmt::format("{:06}", (i * 7919) % 3000), "1", i % 50 == 0});
  WriteRisks(risks);
  std::vector<TClaim> claims;
  std::vector<std::string> expected = {kRule, kHeader};
  for (int i = 0; i < 9000; ++i)  // policies above 2999 are in no risk
    claims.push_back({"1", "01", fmt::format("{:06}", (i * 104729) % 3600), "0", "1", "010", "SP"});
  // Risk r (from 0) holds policy r * 7919 mod 3000, deleted when r is a
  // multiple of 50.
  std::vector<bool> live(3600, false);
  for (int r = 0; r < 3000; ++r) live[size_t((r * 7919) % 3000)] = r % 50 != 0;
  int missing = 0;
  for (const TClaim& c : claims)
    if (!live[size_t(std::stoi(c.apolice))]) {
      expected.push_back(Line(c));
      ++missing;
    }
  std::string share = fmt::format("{:.2f}", missing * 100.0 / 9000);
  std::replace(share.begin(), share.end(), '.', ',');
  expected.insert(expected.end(),
                  {kRule, "", fmt::format("{} sinistros sem ap\xf3lice no per\xedodo, num total de 9000 "
                                          "sinistros ({}%).", missing, share)});
  WriteClaims(claims, 6, true, 250);  // 305-byte records: a few thousand a block
  for (const unsigned threads : {1u, 4u}) {
    TResultLog log;
    ListClaimsWithoutPolicy(Input(9000, threads), log);
    EXPECT_EQ(log.Lines(), expected) << threads << " threads";
  }
  EXPECT_GT(missing, 1500);
  EXPECT_FALSE(fs::exists(dir_.Path("apolice.ntx")));
}

TEST_F(ClaimsWithoutPolicy, ANarrowerClaimsItemMatchesTheRiskItBegins) {
  WriteRisks({{"1001", "12"}, {"1002", "1"}});
  const std::vector<TClaim> claims = {{"1", "01", "1001", "0", "12", "010", "SP"},
                                      {"1", "01", "1002", "0", "1", "010", "SP"},
                                      {"1", "01", "1002", "0", "2", "010", "SP"}};
  // With ITEM at 4 characters, items 12 and 1 must still be found; only item 2 of policy 1002 is
  // missing.
  WriteClaims(claims, 4);
  ListClaimsWithoutPolicy(Input(3), log_);
  // Two lines of frame, one claim, the closing rule, a blank and the summary. The count must hold
  // before the lines are indexed.
  ASSERT_EQ(log_.Count(), 6u);
  EXPECT_EQ(log_[2], Line(claims[2], 4));
  EXPECT_EQ(log_[5], "1 sinistros sem ap\xf3lice no per\xedodo, num total de 3 sinistros (33,33%).");
}

TEST_F(ClaimsWithoutPolicy, NoMissingClaimStillWritesTheFrameAndSummary) {
  WriteRisks({{"1001", "1"}});
  WriteClaims({{"1", "01", "1001", "0", "1", "010", "SP"}});
  ListClaimsWithoutPolicy(Input(1), log_);
  EXPECT_EQ(log_.Lines(), (std::vector<std::string>{
                              kRule, kHeader, kRule, "",
                              "0 sinistros sem ap\xf3lice no per\xedodo, num total de 1 sinistros (0,00%)."}));
}

// With workers too, who then leave the listing line to the run's thread.
TEST_F(ClaimsWithoutPolicy, AnErrorStillClosesTheTablesAndRemovesTheIndex) {
  WriteRisks({{"1001", "1"}});
  WriteClaims({{"1", "01", "1001", "0", "1", "010", "SP"}, {"1", "01", "2002", "0", "1", "010", "SP"}}, 6,
              /*withUf=*/false);
  for (const unsigned threads : {1u, 3u}) {
    SCOPED_TRACE(threads);
    TResultLog log;
    try {
      ListClaimsWithoutPolicy(Input(2, threads), log);
      FAIL() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "tbSinistros: Field 'uf' not found");
    }
    EXPECT_EQ(log.Count(), 2u);  // the lines written so far stay
    EXPECT_FALSE(fs::exists(dir_.Path("apolice.ntx")));
    ExpectTablesClosed();
  }
}

// An index that would grow past the largest size of an NTX file: the stage
// ends with the too-large error naming it, as on a full disk, and removes it.
TEST_F(ClaimsWithoutPolicy, AnIndexPastTheLargestSizeIsRemovedWithItsError) {
  std::vector<TRisk> risks;
  for (int i = 0; i < 3000; ++i) risks.push_back({fmt::format("{:06}", i), "1"});
  WriteRisks(risks);
  WriteClaims({{"1", "01", "2002", "0", "1", "010", "SP"}});
  const std::string index = dir_.Path("apolice.ntx");
  try {
    const TNtxMaxFileSize limit(16 * 1024);
    ListClaimsWithoutPolicy(Input(1), log_);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "\xcdndice grande demais (o formato NTX n\xe3o passa de 4 GiB): \"" + index + "\"");
    EXPECT_EQ(ContextText(e.Context()), "Erro no arquivo \"" + index + "\": arquivo grande demais.");
  }
  EXPECT_FALSE(fs::exists(index));
  ExpectTablesClosed();
}

TEST_F(ClaimsWithoutPolicy, OneFileNamedTwiceCannotBeOpenedTwice) {
  WriteRisks({{"1001", "1"}});
  TClaimsWithoutPolicyInput input = Input(1);
  input.arqSinistro = input.arqRisco;
  EXPECT_THROW(ListClaimsWithoutPolicy(input, log_), Exception);
  // An empty log shows that the failure comes before even the frame is written.
  EXPECT_EQ(log_.Count(), 0u);
  EXPECT_FALSE(fs::exists(dir_.Path("apolice.ntx")));
}

TEST_F(ClaimsWithoutPolicy, ASymbolicLinkNamedLikeTheIndexIsNeverWrittenThrough) {
  WriteRisks({{"1001", "1"}});
  WriteClaims({{"1", "01", "1001", "0", "1", "010", "SP"}});
  const std::string target = dir_.Path("precious");
  std::ofstream(target) << "keep";
  fs::create_symlink(target, dir_.Path("apolice.ntx"));
  try {
    ListClaimsWithoutPolicy(Input(1), log_);
    FAIL() << "no error";
  } catch (const Exception& e) {
    // The message gives the index name without folder or extension.
    EXPECT_EQ(e.Message(), "TNTXIndex.CreateIndex: Create error \"apolice\"");
  }
  EXPECT_EQ(ReadFileBytes(target), "keep");
  // The link itself must also survive: the removal of the index after an error applies to one the
  // stage has created, not to this entry.
  EXPECT_TRUE(fs::is_symlink(dir_.Path("apolice.ntx")));
  ExpectTablesClosed();
}

TEST_F(ClaimsWithoutPolicy, AnIndexLeftByAnEarlierRunIsOverwrittenAndRemoved) {
  WriteRisks({{"1001", "1"}});
  WriteClaims({{"1", "01", "1001", "0", "1", "010", "SP"}});
  // An ordinary file of the same name, unlike a link, does not stop the run, and its content need
  // not be an index.
  std::ofstream(dir_.Path("apolice.ntx")) << std::string(9000, 'x');
  ListClaimsWithoutPolicy(Input(1), log_);
  // The frame and summary with no claim listed, as in a run without the old file.
  EXPECT_EQ(log_.Count(), 5u);
  EXPECT_FALSE(fs::exists(dir_.Path("apolice.ntx")));
}

}  // namespace
}  // namespace kvr::test
