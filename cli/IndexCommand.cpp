// kvr-cli index: builds an NTX index of a DBF file and keeps it, through the
// same build the claims check uses.
#include <cstdio>
#include <iostream>
#include <string>

#include "cli/Command.h"
#include "platform/Cp1252.h"
#include "platform/Exception.h"
#include "table/DBFNTX.h"

namespace kvr::cli {

namespace {

constexpr int kShareExclusive = 16;
constexpr int kPresortBlockSize = 65536;

struct TIndexOptions {
  std::string key, forCondition, output, dbf;
  bool unique = false, descending = false;
};

// created: whether the output file was created, even by a build that failed.
void BuildIndex(const TIndexOptions& o, TDBFNTX& table, bool& created) {
  table.DBFFileName = TextOfOsPath(o.dbf);
  table.AccessMode.SetAccessMode(kShareExclusive);
  table.Open();
  auto& index = static_cast<TNTXIndex&>(table.Indexes().AddNamedIndex(FileNameStem(o.output)));
  index.SetKeyExpresion(Utf8ToCp1252(o.key));
  index.SetForExpresion(Utf8ToCp1252(o.forCondition));
  index.SetUnique(o.unique);
  index.SetDesc(o.descending);
  index.SetNTXFileName(TextOfOsPath(o.output));
  try {
    index.CreateIndex(false, kPresortBlockSize);
  } catch (const Exception&) {
    created = index.Created();
    throw;
  }
  created = true;
  table.Indexes().Delete(0);  // closes the file
  table.DBFIndexDefs().Delete(0);
  table.Close();
}

// A failed build leaves no output behind, but never removes a file it did
// not create.
int Run(const TIndexOptions& o) {
  TDBFNTX table("tbDados");
  bool created = false;
  try {
    BuildIndex(o, table, created);
    return 0;
  } catch (const Exception& e) {
    try {
      table.Close();
    } catch (const Exception&) {
      // The build's own error is the one to report.
    }
    if (created) std::remove(OsPathOf(o.output).c_str());
    std::cerr << Cp1252ToUtf8(e.Message()) << "\n";
    return 1;
  }
}

const TCommand kIndexCommand{
    "index", "Build an NTX index of a DBF file", [](CLI::App& app) {
      auto o = std::make_shared<TIndexOptions>();
      app.add_option("--key", o->key, "Key expression, e.g. apolice+item")->required();
      app.add_option("--for", o->forCondition, "Condition a record must meet to be indexed");
      app.add_flag("--unique", o->unique, "Index each key once");
      app.add_flag("--descending", o->descending, "Descending key order");
      app.add_option("--output", o->output, "The NTX file to write")->required();
      app.add_option("DBF", o->dbf, "The DBF file to index")->required();
      return [o] { return Run(*o); };
    }};

}  // namespace

}  // namespace kvr::cli
