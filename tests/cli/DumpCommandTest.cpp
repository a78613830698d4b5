// kvr-cli dump from outside: its JSON checked against dbfread (an
// independent reader) where the two readers' rules agree, the code page
// named on the first line of the text output, and errors on standard error
// with exit status 1.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/DbfBuilder.h"
#include "tests/support/ShellCommand.h"
#include "tests/support/TempDir.h"

namespace kvr::test {
namespace {

// Runs a shell command in the C locale and collects its standard output.
TShellResult RunShell(const std::string& command) { return RunShellCommand("LC_ALL=C " + command); }

std::string Dump(const std::string& args) { return std::string(KVR_CLI_PATH) + " dump " + args; }

// Blanks and NULs at the end of a text, which dbfread drops from C fields.
std::string RightTrimmed(std::string text) {
  text.erase(text.find_last_not_of(std::string(" \0", 2)) + 1);
  return text;
}

void ExpectSameValue(const nlohmann::json& ours, const nlohmann::json& theirs, const std::string& where) {
  if (ours.is_string())
    EXPECT_EQ(RightTrimmed(ours.get<std::string>()), theirs) << where;
  else if (ours.is_number_float() || theirs.is_number_float())
    EXPECT_DOUBLE_EQ(ours.get<double>(), theirs.get<double>()) << where;
  else
    EXPECT_EQ(ours, theirs) << where;
}

class DumpCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TDbfBuilder()
        .Field("APOLICE", 'C', 10).Field("ITEM", 'N', 5).Field("IS", 'N', 12)
        .Field("PREMIO", 'N', 12, 2).Field("INICIO", 'D', 8).Field("ATIVO", 'L', 1)
        .Field("NOME", 'C', 15)
        .Record({"0000000001", "1", "123456789012", "1234.56", "20210131", "T", "Jo\xe3o"})
        .Record({"0000000002", "-2", "-5", "-0.5", "19991231", "F", "A\xe7\xfa" "car"}, true)
        .Record({"X", "", "", "", "", "", ""})
        .Record({"  lead", "99999", "0", "1E3", "20000229", "T", "tail  "})
        .WriteTo(path_);
  }
  TTempDir dir_;
  std::string path_ = dir_.Path("riscos.dbf");
};

TEST_F(DumpCommandTest, JsonAgreesWithDbfread) {
  const TShellResult ours = RunShell(Dump("--json --all " + path_));
  const TShellResult theirs = RunShell(std::string(KVR_ORACLE_PYTHON) + " " + KVR_DBFREAD_ORACLE + " " + path_);
  ASSERT_EQ(ours.status, 0);
  ASSERT_EQ(theirs.status, 0) << "dbfread missing?";
  const auto dump = nlohmann::json::parse(ours.out);
  const auto oracle = nlohmann::json::parse(theirs.out);

  EXPECT_EQ(dump["version"], 3);
  ASSERT_EQ(dump["fields"].size(), 7u);
  EXPECT_EQ(dump["fields"][3], nlohmann::json::parse(
                                   R"({"name":"PREMIO","letter":"N","type":6,"size":0,"width":12,"decimals":2})"));
  size_t live = 0, deleted = 0;
  for (const auto& record : dump["records"]) {
    const bool isDeleted = record["deleted"];
    const auto& expected = isDeleted ? oracle["deleted"][deleted++] : oracle["live"][live++];
    for (size_t i = 0; i < expected.size(); ++i)
      ExpectSameValue(record["values"][i]["variant"], expected[i],
                      "record " + record["recno"].dump() + " field " + std::to_string(i));
  }
  EXPECT_EQ(live, oracle["live"].size());
  EXPECT_EQ(deleted, oracle["deleted"].size());
}

TEST_F(DumpCommandTest, JsonCarriesTheReadersAndHidesDeletedRecords) {
  const auto dump = nlohmann::json::parse(RunShell(Dump("--json " + path_)).out);
  ASSERT_EQ(dump["records"].size(), 3u);
  EXPECT_EQ(dump["records"][1]["recno"], 3);
  const auto& blank = dump["records"][1]["values"];
  EXPECT_EQ(blank[0], nlohmann::json::parse(R"({"null":false,"text":"X         ","variant":"X         "})"));
  EXPECT_EQ(blank[1], nlohmann::json::parse(R"({"null":true,"text":"","variant":null})"));
  EXPECT_EQ(dump["records"][0]["values"][6]["text"], "Jo\xc3\xa3o           ");
}

TEST_F(DumpCommandTest, TextNamesItsCodePageFirst) {
  struct Case { const char* args; const char* firstLine; const char* name; };
  const Case cases[] = {
      {"", "Code page: Windows-1252", "Jo\xc3\xa3o"},    // 0xE3 is a-tilde
      {"--encoding CP850 ", "Code page: CP850", "Jo\xc3\x92o"},  // and O-grave in CP850
      {"--encoding ISO-8859-1 ", "Code page: ISO-8859-1", "Jo\xc3\xa3o"},
  };
  for (const Case& c : cases) {
    const TShellResult run = RunShell(Dump(std::string(c.args) + path_));
    ASSERT_EQ(run.status, 0) << c.args;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), c.firstLine);
    EXPECT_NE(run.out.find(c.name), std::string::npos) << c.args;
  }
}

// The structure: a field's engine size beside the width it takes in the
// record and the decimals its descriptor stores.
TEST_F(DumpCommandTest, TextStructureShowsWidthAndDecimals) {
  const std::string out = RunShell(Dump(path_)).out;
  const std::string header = "  Pos  Name        Letter  Type  Size  Width  Dec  Offset\n";
  ASSERT_NE(out.find(header), std::string::npos) << out;
  const std::string fields =
            "    0  APOLICE     C          1    10     10    0       1\n"
            "    1  ITEM        N          3     0      5    0      11\n"
            "    2  IS          N         25     0     12    0      16\n"
            "    3  PREMIO      N          6     0     12    2      28\n";
  EXPECT_EQ(out.substr(out.find(header) + header.size(), fields.size()), fields);
}

// The record table: one line per record, columns two blanks apart and as
// wide as their name or widest text, numbers right-aligned; control bytes
// (C0, DEL and the undefined C1 bytes of Windows-1252) shown as '?', one
// column each; a character field's text ends at a NUL.
TEST_F(DumpCommandTest, TextTableLinesKeepTheirColumns) {
  const std::string path = dir_.Path("odd.dbf");
  TDbfBuilder().Field("TEXTO", 'C', 12).Field("N", 'N', 7, 2).Field("D", 'D', 8).Field("L", 'L', 1)
      .Record({"a\x01" "b\x7f" "c\x81\xe9 long", "-12.5", "20210131", "T"})
      .Record({"plain", "1E3", "", "?"}, true)
      .Record({std::string("nul\0after", 9), "0.10", "19991231", "F"})
      .WriteTo(path);
  const auto linesFrom = [](const std::string& out, const std::string& header) {
    return out.substr(out.find(header));
  };
  const std::string header = "RecNo  TEXTO               N  D           L    \n";
  EXPECT_EQ(linesFrom(RunShell(Dump(path)).out, header),
            header +
            "    1  a?b?c?\xc3\xa9 long    -12.5  31/01/2021  True \n"
            "    3  nul               0.1  31/12/1999  False\n");
  const std::string all = "RecNo  Del  TEXTO               N  D           L    \n";
  EXPECT_EQ(linesFrom(RunShell(Dump("--all " + path)).out, all),
            all +
            "    1       a?b?c?\xc3\xa9 long    -12.5  31/01/2021  True \n"
            "    2  *    plain            1000                   \n"
            "    3       nul               0.1  31/12/1999  False\n");
}

TEST_F(DumpCommandTest, ErrorsGoToStandardErrorWithStatus1) {
  const std::string errPath = dir_.Path("err.txt");
  // Standard error: where the error arose, when known, then the message.
  struct Case { std::string args, err; };
  const Case cases[] = {
      {dir_.Path("none.dbf"), "Erro ao abrir o arquivo \"" + dir_.Path("none.dbf") + "\": o arquivo n\xc3\xa3o existe.\n"
                              "TSmartDBF.InternalOpen: Open error \"" + dir_.Path("none.dbf") + "\"\n"},
      {"--encoding NO-SUCH-PAGE " + path_, "P\xc3\xa1gina de c\xc3\xb3" "digo desconhecida: 'NO-SUCH-PAGE'\n"},
      {"--encoding UTF-8 " + path_, "A p\xc3\xa1gina de c\xc3\xb3" "digo 'UTF-8' n\xc3\xa3o \xc3\xa9 de um byte por caractere\n"},
  };
  for (const Case& c : cases) {
    const TShellResult run = RunShell(Dump(c.args) + " 2>" + errPath);
    EXPECT_EQ(run.status, 1) << c.args;
    EXPECT_EQ(run.out, "") << c.args;
    EXPECT_EQ(RunShell("cat " + errPath).out, c.err) << c.args;
  }
}

}  // namespace
}  // namespace kvr::test
