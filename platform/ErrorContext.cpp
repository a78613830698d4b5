#include "platform/ErrorContext.h"

#include <cerrno>
#include <cstring>

#include "platform/Cp1252.h"

namespace kvr {

TOsFailure OsFailureOf(int osError) {
  switch (osError) {
    case ENOENT:
    case ENOTDIR: return {TOsReason::Missing, osError};
    case EACCES:
    case EPERM:
    case EROFS: return {TOsReason::PermissionDenied, osError};
    case EWOULDBLOCK: return {TOsReason::HeldByAnotherProgram, osError};
    case EISDIR: return {TOsReason::Folder, osError};
    case ELOOP: return {TOsReason::SymbolicLink, osError};
    default: return {TOsReason::Other, osError};
  }
}

TOsFailure IoFailureOf(int osError) {
  TOsFailure failure = OsFailureOf(osError);
  failure.inUse = true;
  return failure;
}

namespace {

// The system's reasons for a failed transfer that users meet, in Portuguese
// whatever the system's language; empty for any other.
std::string TransferReasonText(int osError) {
  switch (osError) {
    case ENOSPC: return "sem espa\xe7o no dispositivo";
    case EIO: return "erro de entrada/sa\xed" "da";
    case EDQUOT: return "cota de disco excedida";
    case EFBIG: return "arquivo grande demais";
    default: return "";
  }
}

}  // namespace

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
    case TOsReason::Other: break;
  }
  if (std::string text = TransferReasonText(os.osError); !text.empty()) return text;
  // The system's own text may come in the user's language, as UTF-8.
  return os.osError != 0 ? Utf8ToCp1252(std::strerror(os.osError)) : "erro do sistema";
}

std::string WriteReasonText(int osError) {
  if (osError == ENOENT || osError == ENOTDIR) return "a pasta n\xe3o existe";
  return OsReasonText(TErrorContext::OfIoError(osError == 0 ? EIO : osError));
}

std::string ContextText(const TErrorContext& context) {
  if (context.Empty()) return "";
  const std::string file = context.file ? "arquivo \"" + TextOfOsPath(*context.file) + "\"" : "arquivo";
  if (context.os && !context.os->inUse)
    return std::string(context.os->creating ? "Erro ao criar o " : "Erro ao abrir o ") + file + ": " +
           OsReasonText(context) + ".";
  std::string where;
  const auto add = [&where](const std::string& part) { where += (where.empty() ? "" : ", ") + part; };
  if (context.file) add(file);
  if (context.record) add("registro " + std::to_string(*context.record));
  if (context.field) add("campo " + *context.field);
  if (where.empty()) add(file);
  return "Erro no " + where + (context.os ? ": " + OsReasonText(context) : "") + ".";
}

}  // namespace kvr
