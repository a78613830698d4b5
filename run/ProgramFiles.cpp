/*
 * Builds the run's path lists; a box holding only blanks is left out, while any other goes in
 * exactly as given, since the trimming serves only the test.
 */
#include "platform/Trim.h"
#include "run/ProgramFiles.h"


namespace kvr {

TRunFiles FilesOfRun(const std::string& programFolder, const std::string& arqRisco,
                     const std::string& arqSinistro) {
  TRunFiles files;
  for (const std::string* box : {&arqRisco, &arqSinistro})
    if (!TrimView(*box).empty()) files.read.push_back(*box);
  for (const char* name : {kTabelasFile, kAnexosFile, kDadosQdlFile})
    files.read.push_back(programFolder + name);
  files.written.push_back(programFolder + kPolicyIndexFile);
  return files;
}

}  // namespace kvr
