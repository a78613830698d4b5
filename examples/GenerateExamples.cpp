// kvr-example-data FOLDER [RISKS CLAIMS]: writes the example catalogue,
// reference totals and data files (3000 risks and 1500 claims by default).
// Exit status: 0 done, 1 an error (message on standard error), 2 bad usage.
#include <CLI/CLI.hpp>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "examples/ExampleData.h"
#include "platform/Exception.h"

// Parses the command line, makes sure the target folder exists, then passes the folder and both
// record counts to WriteExampleData with the default shape. A failing step ends the run with its
// own exit status, so no data file is begun after a bad command line or a folder that cannot be
// created.
int main(int argc, char** argv) {
  CLI::App app{"kvr-example-data: writes the example catalogue (tabelas.dbf, anexos.dbf), the "
               "reference totals (DadosQdl.DBF) and a risks and a claims file (riscos.dbf, "
               "sinistros.dbf) into FOLDER, which is created when missing. The data are the "
               "same on every run."};
  std::string folder;
  uint32_t risks = 3000, claims = 1500;
  app.add_option("FOLDER", folder, "Where the files are written")->required();
  CLI::Option* risksOption = app.add_option("RISKS", risks, "Records of the risks file (default 3000)");
  CLI::Option* claimsOption = app.add_option("CLAIMS", claims, "Records of the claims file (default 1500)");
  // Giving RISKS without CLAIMS is a usage error, so one count is never paired with the other's
  // default.
  risksOption->needs(claimsOption);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // exit() prints the help or the error text; help gives 0, and CLI11's various error codes are
    // folded into 2.
    const int status = app.exit(e);
    return status == 0 ? 0 : 2;
  }
  std::error_code error;
  // A folder that already exists sets no error here.
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "Cannot create the folder \"%s\": %s\n", folder.c_str(), error.message().c_str());
    return 1;
  }
  // WriteExampleData expects the separator to be part of the folder.
  if (folder.back() != '/') folder += '/';
  try {
    kvr::examples::WriteExampleData(folder, risks, claims);
  } catch (const kvr::Exception& e) {
    std::fprintf(stderr, "%s\n", e.Message().c_str());
    return 1;
  }
  return 0;
}
