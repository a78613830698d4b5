/*
 * Checks which folder the catalogue files are read from: the executable's own, then the user's
 * data folder, then share/kvr beside bin, falling back to the executable's when none holds one.
 * The first test builds each layout in a scratch folder; the second looks only at paths made from
 * XDG_DATA_HOME and HOME. Both change the environment of the whole process, so scoped objects
 * restore it before the next case.
 */
#include "platform/ProgramFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "tests/support/TempDir.h"

namespace kvr {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable (or unsets it) for one scope.
class TScopedEnv {
 public:
  // An empty optional unsets the variable. Only the name's pointer is kept, so the name must
  // outlive the object, as a literal does.
  TScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // Copied before setenv, which may invalidate what getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    value ? setenv(name, value->c_str(), 1) : unsetenv(name);
  }
  ~TScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Makes the parent folders too, so prefix/bin/tabelas.dbf/x turns tabelas.dbf into a folder.
void Touch(const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << "x";
}

// An installation prefix with bin/ and share/kvr/, and a user data folder.
TEST(CatalogueFolder, FirstFolderHoldingAnyCatalogueFileWins) {
  const struct {
    const char* name;
    std::vector<std::string> files;  // relative to the scratch folder
    const char* expected;            // the folder chosen, relative too
  } cases[] = {
      {"nothing anywhere: the executable's folder", {}, "prefix/bin/"},
      {"installed only", {"prefix/share/kvr/tabelas.dbf"}, "prefix/bin/../share/kvr/"},
      {"the user's folder before the installed one",
       {"prefix/share/kvr/tabelas.dbf", "dados/kvr/tabelas.dbf"}, "dados/kvr/"},
      {"beside the executable before all",
       {"prefix/bin/anexos.dbf", "dados/kvr/tabelas.dbf", "prefix/share/kvr/tabelas.dbf"}, "prefix/bin/"},
      {"one file of a new year is enough: files are never mixed",
       {"dados/kvr/DadosQdl.DBF", "prefix/share/kvr/tabelas.dbf", "prefix/share/kvr/anexos.dbf"},
       "dados/kvr/"},
      {"a folder named like a catalogue file is none",
       {"prefix/bin/tabelas.dbf/x", "prefix/share/kvr/anexos.dbf"}, "prefix/bin/../share/kvr/"},
      {"names are matched exactly", {"prefix/bin/TABELAS.DBF", "prefix/bin/dadosqdl.dbf"}, "prefix/bin/"},
  };
  for (const auto& c : cases) {
    test::TTempDir dir;
    const std::string root = dir.Dir() + "/";
    fs::create_directories(root + "prefix/bin");
    for (const std::string& file : c.files) Touch(root + file);
    TScopedEnv dataHome("XDG_DATA_HOME", root + "dados");
    // The folder goes in without a final slash and comes back with one; the ".." stays, as the
    // paths are compared as plain text.
    EXPECT_EQ(CatalogueFolder(root + "prefix/bin"), root + c.expected) << c.name;
  }
}

TEST(CatalogueFolder, UserFolderFollowsXdgDataHomeElseHome) {
  const struct {
    std::optional<std::string> dataHome, home;
    const char* expected;
  } cases[] = {
      {"/d", "/h", "/d/kvr/"},
      {"/d/", "/h", "/d/kvr/"},
      {std::nullopt, "/h", "/h/.local/share/kvr/"},
      {"relativo", "/h/", "/h/.local/share/kvr/"},  // only an absolute XDG_DATA_HOME counts
      {std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    TScopedEnv dataHome("XDG_DATA_HOME", c.dataHome);
    TScopedEnv home("HOME", c.home);
    EXPECT_EQ(UserDataFolder(), c.expected);
  }
  TScopedEnv dataHome("XDG_DATA_HOME", std::nullopt);
  TScopedEnv home("HOME", std::nullopt);
  // With both variables unset the user's folder is empty and left out of the list, not kept as an
  // empty entry.
  EXPECT_EQ(CatalogueCandidates("/p/bin"), (std::vector<std::string>{"/p/bin/", "/p/bin/../share/kvr/"}));
}

}  // namespace
}  // namespace kvr
