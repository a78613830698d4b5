/*
 * Turns operating system error numbers into the Portuguese reasons and complete error sentences
 * shown to users. A number is first sorted into a reason. Reasons with a wording of their own get
 * it directly, the others fall back to a table searched by number, and the sentence builder sets
 * the result behind the file, record and field concerned. All texts are Windows-1252 bytes, so the
 * non-ASCII letters are written as hex escapes.
 */
#include "platform/ErrorContext.h"

#include <cerrno>

#include "platform/Cp1252.h"

namespace kvr {

// Keeps the number beside the reason, because the wording still needs it: EROFS shares
// PermissionDenied but has its own text, and Other is worded from the number alone.
TOsFailure OsFailureOf(int osError) {
  switch (osError) {
    case ENOENT:
    case ENOTDIR: return {TOsReason::Missing, osError};
    case EACCES:
    case EPERM:
    case EROFS: return {TOsReason::PermissionDenied, osError};
    // On Linux EWOULDBLOCK and EAGAIN are the same number, so a failure sorted here reads as a
    // file open in another program; the EAGAIN row of the table serves only direct calls of
    // SystemReasonText.
    case EWOULDBLOCK: return {TOsReason::HeldByAnotherProgram, osError};
    case EISDIR: return {TOsReason::Folder, osError};
    case ELOOP: return {TOsReason::SymbolicLink, osError};
    default: return {TOsReason::Other, osError};
  }
}

TOsFailure IoFailureOf(int osError) {
  TOsFailure failure = OsFailureOf(osError);
  // This flag makes ContextText say "Erro no ..." with record and field instead of reporting a
  // failed open or create.
  failure.inUse = true;
  return failure;
}

namespace {

// The system's reasons users meet, in Portuguese whatever the system's
// language.
constexpr struct {
  int osError;
  // A hex escape takes in every hex digit that follows, so a literal must be split where the next
  // letter is a to f, as in the EIO text.
  const char* text;
} kSystemReasons[] = {
    {ENOSPC, "sem espa\xe7o no dispositivo"},
    {EIO, "erro de entrada/sa\xed" "da"},
    {EDQUOT, "cota de disco excedida"},
    {EFBIG, "arquivo grande demais"},
    {ENOENT, "o arquivo ou a pasta n\xe3o existe"},
    {ENOTDIR, "uma parte do caminho n\xe3o \xe9 uma pasta"},
    {EACCES, "permiss\xe3o negada"},
    {EPERM, "opera\xe7\xe3o n\xe3o permitida"},
    {EROFS, "o sistema de arquivos \xe9 somente de leitura"},
    {EEXIST, "o arquivo j\xe1 existe"},
    {EISDIR, "o nome \xe9 de uma pasta, n\xe3o de um arquivo"},
    {ELOOP, "links simb\xf3licos demais no caminho"},
    {ENAMETOOLONG, "nome de arquivo longo demais"},
    {ENOTEMPTY, "a pasta n\xe3o est\xe1 vazia"},
    {EBUSY, "dispositivo ou recurso ocupado"},
    {ENXIO, "dispositivo ou endere\xe7o inexistente"},
    {ENODEV, "dispositivo inexistente"},
    {ESTALE, "identificador de arquivo de rede obsoleto"},
    {EMFILE, "arquivos abertos demais no processo"},
    {ENFILE, "arquivos abertos demais no sistema"},
    {ENOMEM, "mem\xf3ria insuficiente"},
    {EAGAIN, "recurso temporariamente indispon\xedvel"},
    {EINTR, "chamada interrompida"},
    {EINVAL, "argumento inv\xe1lido"},
    {EBADF, "descritor de arquivo inv\xe1lido"},
    {EPIPE, "o canal (pipe) foi fechado na outra ponta"},
    {ECHILD, "nenhum processo filho"},
};

}  // namespace

std::string SystemReasonText(int osError) {
  for (const auto& reason : kSystemReasons)
    if (reason.osError == osError) return reason.text;
  // A number outside the table stays in the text for diagnosis; 0 means none is known and is left
  // out.
  return osError != 0 ? "erro do sistema " + std::to_string(osError) : "erro do sistema";
}

std::string OsReasonText(const TErrorContext& context) {
  if (!context.os) return "";
  const TOsFailure& os = *context.os;
  switch (os.reason) {
    case TOsReason::Missing: return "o arquivo n\xe3o existe";
    case TOsReason::PermissionDenied:
      return os.osError == EROFS ? "o sistema de arquivos \xe9 somente de leitura" : "permiss\xe3o negada";
    case TOsReason::HeldByAnotherProgram: return "o arquivo est\xe1 aberto em outro programa";
    case TOsReason::SameFileInBothBoxes:
      return "o Arquivo de Riscos e o Arquivo de Sinistros s\xe3o o mesmo arquivo";
    case TOsReason::ReferenceFileOfRun:
      return "\xe9 o arquivo de refer\xeancia DadosQdl.DBF, que a cr\xedtica mant\xe9m aberto";
    case TOsReason::DataFileOfRun:
      return "\xe9 um dos arquivos de dados, que a cr\xedtica mant\xe9m aberto";
    case TOsReason::CatalogueFileOfRun:
      return "\xe9 um dos arquivos do cat\xe1logo (tabelas.dbf, anexos.dbf)";
    case TOsReason::Folder: return "o nome \xe9 de uma pasta, n\xe3o de um arquivo";
    case TOsReason::NotARegularFile: return "o nome n\xe3o \xe9 de um arquivo comum";
    case TOsReason::SymbolicLink: return "o nome \xe9 de um link simb\xf3lico, que n\xe3o \xe9 seguido";
    case TOsReason::OtherLinks:
      return "o arquivo tem outros nomes (links f\xedsicos), que a escrita alteraria";
    // Leaves the switch for the table: EFBIG, for example, is sorted as Other and gives "arquivo
    // grande demais".
    case TOsReason::Other: break;
  }
  return SystemReasonText(os.osError);
}

std::string ReadReasonText(int osError) {
  // A failure that left no error number is passed on as EIO, which has a text in the table.
  return OsReasonText(TErrorContext::OfIoError(osError == 0 ? EIO : osError));
}

std::string WriteReasonText(int osError) {
  // For a write, a missing path is put down to the folder, not to the file itself.
  if (osError == ENOENT || osError == ENOTDIR) return "a pasta n\xe3o existe";
  return OsReasonText(TErrorContext::OfIoError(osError == 0 ? EIO : osError));
}

std::string ContextText(const TErrorContext& context) {
  if (context.Empty()) return "";
  const std::string file = context.file ? "arquivo \"" + TextOfOsPath(*context.file) + "\"" : "arquivo";
  // A failed open or create names only the file; record and field are not mentioned even if set.
  if (context.os && !context.os->inUse)
    return std::string(context.os->creating ? "Erro ao criar o " : "Erro ao abrir o ") + file + ": " +
           OsReasonText(context) + ".";
  std::string where;
  // Joins the known parts with commas: file x.dbf, record 12 and EFBIG in use give 'Erro no
  // arquivo "x.dbf", registro 12: arquivo grande demais.'
  const auto add = [&where](const std::string& part) { where += (where.empty() ? "" : ", ") + part; };
  if (context.file) add(file);
  if (context.record) add("registro " + std::to_string(*context.record));
  if (context.field) add("campo " + *context.field);
  // With no file, record or field known, the bare word "arquivo" keeps the sentence whole.
  if (where.empty()) add(file);
  return "Erro no " + where + (context.os ? ": " + OsReasonText(context) : "") + ".";
}

}  // namespace kvr
