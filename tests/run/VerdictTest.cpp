// The code of an error that ended a run, decided by what the error carries
// (its cause, the role of its file, the system's reason), never by its text:
// the same text under another cause gets another code.
#include <gtest/gtest.h>

#include <cerrno>

#include "run/Verdict.h"

namespace kvr {
namespace {

// Each context names the same file, so the loop can expect one name throughout. Leaving out os
// stands for an error without a system failure.
TErrorContext Context(std::optional<TErrorCause> cause, std::optional<TFileRole> role,
                      std::optional<TOsFailure> os = std::nullopt) {
  TErrorContext context;
  context.cause = cause, context.role = role, context.os = os;
  context.file = "riscos.dbf";
  return context;
}

TEST(Verdict, AnErrorsCodeFollowsWhatTriggeredIt) {
  using C = TErrorCause;
  using R = TFileRole;
  // A missing file, a file locked by another and a failed read, each made from its errno value.
  const TOsFailure missing = OsFailureOf(ENOENT), held = OsFailureOf(EWOULDBLOCK), io = IoFailureOf(EIO);
  const TOsFailure full = IoFailureOf(ENOSPC);
  // The rows fix which fact wins. A failed read gives ERRO_DE_LEITURA even when the cause is
  // NotDbf or the file is the catalogue. Otherwise the catalogue's role turns missing, held,
  // NotDbf and Unconvertible into CATALOGO_INVALIDO, where a data file gets a code for each. A
  // full disk on the policy index gives SAIDA_NAO_GRAVADA; the same role without a system failure
  // falls back to ERRO_EXECUCAO.
  const struct {
    TErrorContext context;
    const char* code;
    TSituation situation;
  } cases[] = {
      {Context(std::nullopt, R::DataFile, missing), "ARQUIVO_AUSENTE", TSituation::Rejected},
      {Context(std::nullopt, R::DataFile, held), "ARQUIVO_BLOQUEADO", TSituation::Error},
      {Context(std::nullopt, R::Catalogue, missing), "CATALOGO_INVALIDO", TSituation::Error},
      {Context(std::nullopt, R::Catalogue, held), "CATALOGO_INVALIDO", TSituation::Error},
      {Context(C::NotDbf, R::DataFile), "ARQUIVO_NAO_DBF", TSituation::Rejected},
      {Context(C::NotDbf, R::DataFile, io), "ERRO_DE_LEITURA", TSituation::Error},  // a read that failed
      {Context(C::NotDbf, R::Catalogue), "CATALOGO_INVALIDO", TSituation::Error},
      {Context(std::nullopt, R::DataFile, io), "ERRO_DE_LEITURA", TSituation::Error},
      {Context(std::nullopt, R::Catalogue, io), "ERRO_DE_LEITURA", TSituation::Error},
      {Context(C::Unconvertible, R::DataFile), "DADO_INCONVERTIVEL", TSituation::Rejected},
      {Context(C::Unconvertible, R::Catalogue), "CATALOGO_INVALIDO", TSituation::Error},
      {Context(C::InputChanged, R::DataFile), "ARQUIVO_ALTERADO", TSituation::Error},
      {Context(C::OutputFailed, R::DataFile), "SAIDA_NAO_GRAVADA", TSituation::Error},
      {Context(std::nullopt, R::PolicyIndex, full), "SAIDA_NAO_GRAVADA", TSituation::Error},
      {Context(std::nullopt, R::PolicyIndex), "ERRO_EXECUCAO", TSituation::Error},
      {Context(std::nullopt, std::nullopt), "ERRO_EXECUCAO", TSituation::Error},
  };
  for (const auto& c : cases) {
    // The text is the same for every case, so the code can only come from the context; text and
    // file must pass through unchanged.
    const TVerdictCode code = CodeOfError({"o texto", c.context});
    EXPECT_EQ(code.code, c.code);
    EXPECT_EQ(code.situation, c.situation) << c.code;
    EXPECT_EQ(code.text, "o texto") << c.code;
    EXPECT_EQ(code.file, "riscos.dbf") << c.code;
  }
}

}  // namespace
}  // namespace kvr
