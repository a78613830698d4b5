#pragma once
// Where an error arose, as far as the layers it passed through knew: the
// data or catalogue file, the record and the field being read, and for a
// file that could not be opened or created, the operating system's reason.
// The error's message text never changes; the context travels beside it in
// the exception (Exception::Context()), filled on the way out by whoever
// knows a part that is still unknown, so the usual path pays nothing.
//
// Texts are Windows-1252, like every text of the program; the renderings
// below are the Portuguese the user reads.
#include <cstdint>
#include <optional>
#include <string>

namespace kvr {

// Why the operating system refused to open or create a file.
enum class TOsReason {
  Missing,               // no such file, or a folder of its path is missing
  PermissionDenied,      // no right to read (or create) it, or a read-only file system
  HeldByAnotherProgram,  // another process holds it (the exclusive open is refused)
  SameFileInBothBoxes,   // the risks and the claims box name this one file
  ReferenceFileOfRun,    // the file is DadosQdl.DBF, which the run holds open
  DataFileOfRun,         // the file to create is a data file the run holds open
  CatalogueFileOfRun,    // the file to create is tabelas.dbf or anexos.dbf (a hard link)
  Folder,                // the name is a folder
  NotARegularFile,       // a FIFO, a device, a socket
  SymbolicLink,          // a link where none may be followed (or a loop of links)
  OtherLinks,            // the file to create exists under other names too (hard links)
  Other,                 // any other failure: osError tells which
};

struct TOsFailure {
  TOsReason reason = TOsReason::Other;
  int osError = 0;        // the errno value behind it; 0 when none
  bool creating = false;  // the file was to be created, not opened
  bool inUse = false;     // a read or a write of the open file failed, not its open
};

// The reason an errno value of a failed open or create stands for.
TOsFailure OsFailureOf(int osError);
// The same for a failed read or write of an open file.
TOsFailure IoFailureOf(int osError);

// What raised the error, where the raiser knew it. Programs that act on a
// run's outcome decide by it (and by TOsFailure), never by the message.
enum class TErrorCause {
  NotDbf,         // a file whose bytes are no DBF header and descriptors
  Unconvertible,  // a value a step must convert has none, or is no number
  InputChanged,   // a data file changed while the run was reading it
  OutputFailed,   // one of the run's outputs could not be written
};

// Which of the run's files the error concerns, set by the run as the error
// leaves the step that reads that file.
enum class TFileRole {
  Catalogue,    // tabelas.dbf, anexos.dbf or DadosQdl.DBF
  DataFile,     // the risks or the claims file
  PolicyIndex,  // the temporary apolice.ntx
};

struct TErrorContext {
  std::optional<std::string> file;  // the path as the run named it
  std::optional<uint32_t> record;   // the record's number in the file, from 1
  std::optional<std::string> field;
  std::optional<TOsFailure> os;
  std::optional<TErrorCause> cause;
  std::optional<TFileRole> role;

  // A context that knows only the file.
  static TErrorContext OfFile(const std::string& path) {
    TErrorContext context;
    context.file = path;
    return context;
  }

  // Nothing the where-line could say (cause and role are not shown).
  bool Empty() const { return !file && !record && !field && !os; }
  // Each part is set only while still unknown: the innermost layer that
  // knew it had the better view.
  void SetFile(const std::string& path) {
    if (!file) file = path;
  }
  void SetRecord(uint32_t number) {
    if (!record && number != 0) record = number;
  }
  void SetField(const std::string& name) {
    if (!field) field = name;
  }
  void SetRole(TFileRole fileRole) {
    if (!role) role = fileRole;
  }
  static TErrorContext OfCause(TErrorCause why) {
    TErrorContext context;
    context.cause = why;
    return context;
  }
  // A context that knows why a read or write failed (nothing when osError
  // is 0: the transfer came back short without a reason).
  static TErrorContext OfIoError(int osError) {
    TErrorContext context;
    if (osError != 0) context.os = IoFailureOf(osError);
    return context;
  }
};

// The system's reason for errno osError in Portuguese, whatever the
// system's language ("sem espaço no dispositivo"); "erro do sistema N" for
// an errno it has no text for, "erro do sistema" for 0.
std::string SystemReasonText(int osError);

// The reason in Portuguese ("o arquivo não existe"); empty without one.
std::string OsReasonText(const TErrorContext& context);

// Why a file could not be opened or read, for errno osError, in Portuguese,
// as OsReasonText tells it ("o arquivo não existe", "erro de entrada/saída").
std::string ReadReasonText(int osError);

// Why a file could not be created or written, for errno osError, in
// Portuguese: a folder of its path missing ("a pasta não existe"), else as
// OsReasonText tells a failed transfer ("sem espaço no dispositivo").
std::string WriteReasonText(int osError);

// The context as one Portuguese line, e.g.
//   Erro no arquivo "/dados/riscos.dbf", registro 292, campo PREMIO.
//   Erro ao abrir o arquivo "/dados/riscos.dbf": o arquivo não existe.
//   Erro no arquivo "/dados/riscos.dbf", registro 7: erro de entrada/saída.
// Empty when nothing is known.
std::string ContextText(const TErrorContext& context);

}  // namespace kvr
