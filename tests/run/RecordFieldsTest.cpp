// A finding's record read back from its data file: the fields as the engine
// reads them, or why they may not be the record the run read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "run/CriticismRun.h"
#include "run/RecordFields.h"
#include "run/RunReport.h"
#include "table/dbf/DBFDataSet.h"
#include "tests/run/RunFixture.h"

namespace kvr {
namespace {

TEST(RecordFields, TheRecordOrWhyNot) {
  test::TRunFolder folder;
  folder.WriteCatalogue(test::StandardRules());
  folder.WriteReference({{"00123", "SEGURADORA EXEMPLO", "1000000", "500", "0", "200", "0", "0"}});
  const std::string risks = folder.WriteData(
      "riscos.dbf", test::RiskFields(),
      {test::RiskRecord("00123", "P1", "1", "1", "1", "1", "20210101", "10"),
       test::RiskRecord("00123", "P2", "1", "1", "1", "1", "20210101", "20")});
  test::TFakeHost host(folder.Folder());
  TCriticismRun run(host);
  TRunReport report;
  run.Execute(risks, "", {nullptr, &report});
  const TPassReport& pass = report.passes.at(0);

  TRecordFields record = ReadRecordFields(pass, 2);
  EXPECT_EQ(record.note, "");
  ASSERT_EQ(record.fields.size(), test::RiskFields().size());
  EXPECT_EQ(record.fields[1].first, "APOLICE");
  EXPECT_EQ(record.fields[1].second.substr(0, 2), "P2");
  // Closed at once: the next exclusive open is not refused.
  TSmartDBF exclusive("tbDados");
  exclusive.DBFFileName = risks;
  exclusive.AccessMode.ShareExclusive = true;
  EXPECT_NO_THROW(exclusive.Open());
  exclusive.Close();

  EXPECT_NE(ReadRecordFields(pass, 3).note.find("n\xe3o p\xf4" "de ser lido"), std::string::npos);
  test::SetUpdateDate(risks, 2025, 1, 2);
  record = ReadRecordFields(pass, 2);
  EXPECT_NE(record.note.find("mudou desde a execu\xe7\xe3o"), std::string::npos) << record.note;
  EXPECT_EQ(record.fields.size(), test::RiskFields().size());
  std::filesystem::remove(risks);
  record = ReadRecordFields(pass, 2);
  EXPECT_NE(record.note.find("o arquivo n\xe3o existe"), std::string::npos) << record.note;
  EXPECT_TRUE(record.fields.empty());
}

}  // namespace
}  // namespace kvr
