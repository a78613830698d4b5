// kvr-cli on hostile inputs: every command ends with status 1 and the
// engine's error on standard error, writes nothing to standard output but
// what it read before the error, and leaves no output file behind, nor
// touches one that was there before.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/hardening/CliProcess.h"
#include "tests/support/DbfBuilder.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

namespace kvr::test {
namespace {

namespace fs = std::filesystem;

class CliBadInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copies: a run opens its files exclusively, and other tests read the
    // example files at the same time.
    for (const char* name : {"tabelas.dbf", "anexos.dbf", "DadosQdl.DBF", "sinistros.dbf"})
      fs::copy_file(fs::path(KVR_EXAMPLE_DATA_DIR) / name, fs::path(dir_.Dir()) / name);
    claims_ = dir_.Path("sinistros.dbf");
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = dir_.Path(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // The hostile inputs, by name, and the start of the error each gives.
  struct TInput {
    std::string what, path, error;
  };
  std::vector<TInput> HostileInputs() {
    const std::string notDbf = "TSmartDBF.InternalOpen: File \"";
    const std::string openError = "TSmartDBF.InternalOpen: Open error \"";
    const std::string fifo = dir_.Path("fila.dbf");
    ::mkfifo(fifo.c_str(), 0600);
    const auto name5 = [] { return TDbfBuilder().Field("APOLICE", 'C', 5); };
    return {
        {"a file of 0 bytes", Write("vazio ç.dbf", ""), notDbf},
        {"header length 31", Write("h31.dbf", name5().HeaderLength(31).Bytes()), notDbf},
        {"no terminator", Write("nt.dbf", name5().NoTerminator().Trailer("").Bytes()), notDbf},
        {"record length 0", Write("r0.dbf", name5().RecordLength(0).Bytes()), notDbf},
        {"a field beyond the record",
         Write("fb.dbf", name5().Field("ITEM", 'C', 9).RecordLength(7).Bytes()), notDbf},
        {"a directory", dir_.Dir(), openError},
        {"a FIFO", fifo, openError},
        {"a missing file", dir_.Path("n\xc3\xa3o existe.dbf"), openError},
    };
  }
  TTempDir dir_;
  std::string claims_;
};

// Standard error: the line that says where the error arose (naming the
// file), then the error.
void ExpectWhereThenError(const std::string& err, const std::string& path,
                          const std::string& errorStart, const std::string& what) {
  const size_t lineEnd = err.find('\n');
  ASSERT_NE(lineEnd, std::string::npos) << what;
  const std::string where = err.substr(0, lineEnd), error = err.substr(lineEnd + 1);
  EXPECT_EQ(where.rfind("Erro ", 0), 0u) << what << ": " << err;
  EXPECT_NE(where.find("arquivo \"" + path + "\""), std::string::npos) << what << ": " << err;
  EXPECT_EQ(error.rfind(errorStart, 0), 0u) << what << ": " << err;
  EXPECT_EQ(error.find('\n'), error.size() - 1) << what << ": " << err;
}

TEST_F(CliBadInputTest, DumpGivesTheErrorAndNoOutput) {
  for (const TInput& input : HostileInputs()) {
    const TCliResult r = RunCli({"dump", input.path});
    EXPECT_EQ(r.status, 1) << input.what;
    EXPECT_EQ(r.out, "") << input.what;
    ExpectWhereThenError(r.err, input.path, input.error, input.what);
  }
}

TEST_F(CliBadInputTest, IndexLeavesNoOutputFileAndKeepsAnOldOne) {
  const std::string output = dir_.Path("\xc3\xadndice.ntx");
  for (const TInput& input : HostileInputs()) {
    const std::vector<std::string> command = {"index", "--key", "apolice", "--output", output,
                                              input.path};
    fs::remove(output);
    TCliResult r = RunCli(command);
    EXPECT_EQ(r.status, 1) << input.what;
    ExpectWhereThenError(r.err, input.path, input.error, input.what);
    EXPECT_FALSE(fs::exists(output)) << input.what;
    Write(fs::path(output).filename(), "antigo");
    r = RunCli(command);
    EXPECT_EQ(r.status, 1) << input.what;
    EXPECT_EQ(ReadFileBytes(output), "antigo") << input.what;
  }
}

// A run that ends by an error exports the lines logged so far, as the
// window's export of that log would: the whole file or none, replacing an
// old one, and no temporary file or index left beside it.
TEST_F(CliBadInputTest, CriticarExportsTheLinesSoFarAndLeavesNothingElse) {
  const std::string output = dir_.Path("sa\xc3\xad" "da.txt");
  Write(fs::path(output).filename(), "antigo\r\n");
  const std::vector<TInput> inputs = HostileInputs();
  const auto files = std::distance(fs::directory_iterator(dir_.Dir()), fs::directory_iterator());
  for (const TInput& input : inputs) {
    const TCliResult r = RunCli({"criticar", "--program-dir", dir_.Dir(), "--output", output,
                                 input.path, claims_});
    EXPECT_EQ(r.status, 1) << input.what;
    EXPECT_NE(r.err.find(input.error), std::string::npos) << input.what << ": " << r.err;
    const std::string log = ReadFileBytes(output);
    EXPECT_EQ(log.rfind("In\xed" "cio do processamento: ", 0), 0u) << input.what;
    EXPECT_EQ(log.substr(log.size() - 4), "\r\n\r\n") << input.what;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Dir()), fs::directory_iterator()), files)
        << input.what;
  }
}

TEST_F(CliBadInputTest, IndexBuildFailingMidwayKeepsTheOldOutputAndLeavesNoFile) {
  // The key fits the blank record, so the file is made before the second
  // record's key (a text of 70000 blanks) fails the build.
  const std::string dbf = Write("riscos.dbf", TDbfBuilder().Field("APOLICE", 'C', 10)
                                                  .Record({"1"}).Record({"70000"}).Bytes());
  const std::string output = Write("apolice.ntx", "antigo");
  const TCliResult r = RunCli({"index", "--key", "left(apolice, 1) + space(val(apolice))",
                               "--output", output, dbf});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "TDBFExprParser.Execute: Text longer than 65535 characters in SPACE.\n");
  EXPECT_EQ(ReadFileBytes(output), "antigo");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Dir()), fs::directory_iterator()), 6);  // the catalogue, claims, data and old output
}

// Keys and FOR conditions of any length or depth end with a clear error
// before any file is made: nothing is left beside the output, not even by a
// process that a stack overflow would kill.
TEST_F(CliBadInputTest, IndexRefusesExpressionsTooLongOrDeepBeforeMakingAFile) {
  const std::string dbf = Write("riscos.dbf", TDbfBuilder().Field("APOLICE", 'C', 10)
                                                  .Record({"1"}).Bytes());
  const std::string parens = std::string(10000, '(') + "apolice" + std::string(10000, ')');
  const std::string deep = std::string(101, '(') + "apolice" + std::string(101, ')');
  std::string chain = "apolice";
  for (int i = 0; i < 10000; ++i) chain += "+apolice";
  const std::string tooDeep = "Expression nested deeper than 100 levels\n";
  const struct {
    std::string key, forCondition, error;
  } cases[] = {
      {parens, "", "TNTXIndex.CreateIndex: Key expression longer than 255 characters\n"},
      {chain, "", "TNTXIndex.CreateIndex: Key expression longer than 255 characters\n"},
      {"apolice", parens, "TNTXIndex.CreateIndex: FOR expression longer than 255 characters\n"},
      {deep, "", tooDeep},
      {"apolice", "apolice = " + deep, tooDeep},
  };
  const auto files = std::distance(fs::directory_iterator(dir_.Dir()), fs::directory_iterator());
  for (const auto& c : cases) {
    const TCliResult r = RunCli({"index", "--key", c.key, "--for", c.forCondition, "--output",
                                 dir_.Path("apolice.ntx"), dbf});
    EXPECT_EQ(r.status, 1) << c.error;
    EXPECT_EQ(r.err, c.error);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Dir()), fs::directory_iterator()), files)
        << c.error;
  }
}

TEST_F(CliBadInputTest, PathsWithBlanksAndNonAsciiLettersWorkInEveryCommand) {
  const std::string risks = Write("riscos de teste \xc3\xa7\xc3\xa3o.dbf",
                                  TDbfBuilder().Field("APOLICE", 'C', 10).Field("ITEM", 'C', 4)
                                      .Record({"0001", "1"}).Bytes());
  const std::string index = dir_.Path("\xc3\xadndice de ap\xc3\xb3lices.ntx");
  EXPECT_EQ(RunCli({"dump", risks}).status, 0);
  const TCliResult built = RunCli({"index", "--key", "apolice+item", "--output", index, risks});
  EXPECT_EQ(built.status, 0) << built.err;
  EXPECT_TRUE(fs::exists(index));
}

}  // namespace
}  // namespace kvr::test
