// kvr-cli index: builds an NTX index of a DBF file and keeps it, through the
// same build the claims check uses. The index is built in a temporary file
// beside the output and renamed over it only when the build succeeded, so a
// failed build leaves no file behind and an existing output as it was. An
// output that is the DBF file itself (however named) or an existing file that
// is not a regular file is refused before anything is written; one that a
// live process holds, before the rename.
#include <cerrno>
#include <optional>
#include <string>

#include "cli/Command.h"
#include "cli/ErrorReport.h"
#include "cli/UsageErrors.h"
#include "platform/StagedFile.h"
#include "platform/Cp1252.h"
#include "platform/Exception.h"
#include "platform/HeldFile.h"
#include "platform/OutputGuard.h"
#include "platform/Processors.h"
#include "table/ntx/DBFNTX.h"

namespace kvr::cli {

namespace {

constexpr int kShareExclusive = 16;
constexpr int kPresortBlockSize = 4 << 20;

struct TIndexOptions {
  std::string key, forCondition, output, dbf;
  bool unique = false, descending = false;
  unsigned threads = 0;  // 0: the processors available
};

// Opens the table and sets the index up with its expressions checked, so
// that nothing is made on disk for an expression that does not compile. The
// expressions are texts (Windows-1252), converted from the arguments here;
// paths stay the file system's names.
TNTXIndex& PrepareIndex(const TIndexOptions& o, TDBFNTX& table) {
  table.DBFFileName = o.dbf;
  table.AccessMode.SetAccessMode(kShareExclusive);
  table.Open();
  auto& index = static_cast<TNTXIndex&>(table.Indexes().AddNamedIndex(FileNameStem(o.output)));
  index.SetKeyExpresion(Utf8ToCp1252(o.key));
  index.SetForExpresion(Utf8ToCp1252(o.forCondition));
  index.SetUnique(o.unique);
  index.SetDesc(o.descending);
  index.BuildThreads = o.threads ? o.threads : AvailableProcessors();
  index.CheckExpressions();
  return index;
}

// Builds the index into the file at osPath and closes the table.
void BuildIndex(TNTXIndex& index, TDBFNTX& table, const std::string& osPath) {
  index.SetNTXFileName(osPath);
  index.CreateIndex(false, kPresortBlockSize);
  table.Indexes().Delete(0);  // closes the file
  table.DBFIndexDefs().Delete(0);
  table.Close();
}

[[noreturn]] void CreateError(const std::string& osPath, std::optional<TOsFailure> why = std::nullopt) {
  TErrorContext context;
  if (why) {
    context.file = osPath;
    context.os = why;
  }
  throw Exception("TNTXIndex.CreateIndex: Create error \"" + TextOfOsPath(osPath) + "\"", std::move(context));
}

// An output that a live process holds (a running check's apolice.ntx, a
// table open in a kvr program) is not replaced: the holder would go on with
// a file no longer named, and its clean-up could not tell the new one from
// its own. Asked just before the rename.
void RefuseHeldTarget(const std::string& osPath) {
  if (HeldByAProcess(osPath)) CreateError(osPath, TOsFailure{TOsReason::HeldByAnotherProgram, EWOULDBLOCK, true});
}

// The temporary file's name keeps the output's stem (up to the first full
// stop), which names the index. It is declared before the table, so that on
// a failure the table is closed before the file is removed.
int Run(const TIndexOptions& o) {
  TStagedFile file(o.output);
  TDBFNTX table("tbDados");
  try {
    if (!OutputRefusal(o.output, {o.dbf}).empty()) CreateError(o.output);
    TNTXIndex& index = PrepareIndex(o, table);
    if (!file.CreateNamed() || !file.Close(false)) CreateError(o.output);
    BuildIndex(index, table, file.TemporaryPath());
    RefuseHeldTarget(o.output);
    if (!file.ReplaceTarget()) CreateError(o.output);
    return 0;
  } catch (const Exception& e) {
    try {
      table.Close();
    } catch (const Exception&) {
      // The build's own error is the one to report.
    }
    WriteError(e, e.Message());
    return 1;
  }
}

const TCommand kIndexCommand{
    "index", "Cria um \xedndice NTX de um arquivo DBF", [](CLI::App& app) {
      auto o = std::make_shared<TIndexOptions>();
      app.add_option("--key", o->key, Cp1252ToUtf8("Express\xe3o da chave, p. ex. apolice+item"))
          ->type_name("EXPRESSAO")
          ->required();
      app.add_option("--for", o->forCondition,
                     Cp1252ToUtf8("Condi\xe7\xe3o que um registro deve cumprir para entrar no \xedndice"))
          ->type_name("EXPRESSAO");
      app.add_flag("--unique", o->unique, Cp1252ToUtf8("Indexa cada chave uma vez s\xf3"));
      app.add_flag("--descending", o->descending, "Ordem decrescente das chaves");
      app.add_option("--threads", o->threads,
                     Cp1252ToUtf8("Threads que calculam e ordenam as chaves (padr\xe3o: os processadores "
                                  "dispon\xed" "veis; 1: uma s\xf3)"))
          ->type_name("N")
          ->check(WholeNumberFrom(1, 256));
      app.add_option("--output", o->output, "O arquivo NTX a gravar")->type_name("ARQUIVO")->required();
      app.add_option("DBF", o->dbf, "O arquivo DBF a indexar")->type_name("")->required();
      return [o] { return Run(*o); };
    }};

}  // namespace

}  // namespace kvr::cli
