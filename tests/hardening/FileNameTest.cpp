// Files under names Windows-1252 cannot spell (CJK letters, an emoji, a byte
// that is no UTF-8) open in every command, the program folder included; the
// log's "Arquivo:" line shows such a character as "?".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/hardening/CliProcess.h"
#include "tests/support/TempDir.h"

namespace kvr::test {
namespace {

namespace fs = std::filesystem;

// One name, as the file system holds it and as the log shows it.
struct TName {
  std::string os, shown;
};

const struct TNameSet {
  const char* what;
  TName programFolder, risks, claims;
} kNameSets[] = {
    {"CJK letters and an emoji",
     {"programa \xe6\x97\xa5\xe6\x9c\xac", "programa ??"},
     {"riscos \xf0\x9f\x98\x80.dbf", "riscos ?.dbf"},
     {"\xe7\xb4\xa2\xe8\xb3\xa0/sinistros.dbf", "?" "?/sinistros.dbf"}},
    {"bytes that are no UTF-8 and Windows-1252 letters",
     {"pasta \xff", "pasta ?"},
     {"riscos \xe9.dbf", "riscos ?.dbf"},
     {"sinistros \xc3\xa7\xc3\xa3o \xe2\x82\xac.dbf", "sinistros \xc3\xa7\xc3\xa3o \xe2\x82\xac.dbf"}},
};

void CopyExample(const char* name, const std::string& to) {
  fs::create_directories(fs::path(to).parent_path());
  fs::copy_file(fs::path(KVR_EXAMPLE_DATA_DIR) / name, to);
}

TEST(FileNameTest, EveryCommandOpensAnyFileName) {
  for (const TNameSet& set : kNameSets) {
    TTempDir dir;
    const std::string folder = dir.Path(set.programFolder.os);
    for (const char* name : {"tabelas.dbf", "anexos.dbf", "DadosQdl.DBF"})
      CopyExample(name, folder + "/" + name);
    const std::string risks = dir.Path(set.risks.os), claims = dir.Path(set.claims.os);
    CopyExample("riscos.dbf", risks);
    CopyExample("sinistros.dbf", claims);

    // The log goes to standard output as UTF-8 (the shown names above are
    // UTF-8 for that reason).
    const TCliResult run = RunCli({"criticar", "--program-dir", folder, risks, claims});
    EXPECT_EQ(run.status, 0) << set.what << ": " << run.err;
    for (const std::string& shown : {set.risks.shown, set.claims.shown})
      EXPECT_NE(run.out.find("\nArquivo: " + dir.Dir() + "/" + shown + "\n"), std::string::npos)
          << set.what << ": " << shown;
    EXPECT_NE(run.out.find(" sinistros sem ap\xc3\xb3lice no per\xc3\xadodo"), std::string::npos)
        << set.what;  // the policy index was built in the program folder
    EXPECT_FALSE(fs::exists(folder + "/apolice.ntx")) << set.what;

    const std::string output = folder + "/resultado " + set.risks.os + ".txt";
    EXPECT_EQ(RunCli({"criticar", "--program-dir", folder, "--output", output, risks, claims}).status, 0)
        << set.what;
    EXPECT_TRUE(fs::exists(output)) << set.what;
    EXPECT_EQ(RunCli({"dump", risks}).status, 0) << set.what;
    const std::string index = folder + "/" + set.risks.os + ".ntx";
    const TCliResult built = RunCli({"index", "--key", "apolice+item", "--output", index, claims});
    EXPECT_EQ(built.status, 0) << set.what << ": " << built.err;
    EXPECT_TRUE(fs::exists(index)) << set.what;
  }
}

TEST(FileNameTest, AMissingFileIsNamedWithQuestionMarks) {
  TTempDir dir;
  const std::string missing = dir.Path("\xe6\x97\xa5 \xe9 \xc3\xa7.dbf");
  const std::string shown = dir.Path("? ? \xc3\xa7.dbf");  // as UTF-8 on the terminal
  const std::string err = "Erro ao abrir o arquivo \"" + shown + "\": o arquivo n\xc3\xa3o existe.\n"
                          "TSmartDBF.InternalOpen: Open error \"" + shown + "\"\n";
  const TCliResult dump = RunCli({"dump", missing});
  EXPECT_EQ(dump.status, 1);
  EXPECT_EQ(dump.err, err);
  for (const char* name : {"tabelas.dbf", "anexos.dbf", "DadosQdl.DBF"}) CopyExample(name, dir.Path(name));
  const TCliResult run = RunCli({"criticar", "--program-dir", dir.Dir(), missing, ""});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, err);
}

}  // namespace
}  // namespace kvr::test
