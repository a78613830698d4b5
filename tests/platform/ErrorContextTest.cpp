// Where an error arose, as the user reads it: one Portuguese line.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/ErrorContext.h"

namespace kvr {
namespace {

// Fields are assigned directly, not through SetRecord and its siblings, so a case holds exactly
// the parts it lists; an empty optional leaves that part unknown.
TErrorContext Context(std::optional<std::string> file, std::optional<uint32_t> record,
                      std::optional<std::string> field, std::optional<TOsFailure> os = {}) {
  TErrorContext c;
  c.file = std::move(file);
  c.record = record;
  c.field = std::move(field);
  c.os = os;
  return c;
}

// The first known part follows "Erro no", so record 7 without a file starts "Erro no registro 7".
// An OS failure adds its reason after a colon, and the true in the last case goes with "criar" in
// place of "abrir".
TEST(ErrorContextTest, LineNamesWhatIsKnown) {
  const struct {
    TErrorContext context;
    std::string line;
  } cases[] = {
      {{}, ""},
      {Context("/d/riscos.dbf", 292, "PREMIO"), "Erro no arquivo \"/d/riscos.dbf\", registro 292, campo PREMIO."},
      {Context("/d/riscos.dbf", {}, {}), "Erro no arquivo \"/d/riscos.dbf\"."},
      {Context({}, 7, "TIPO"), "Erro no registro 7, campo TIPO."},
      {Context("/d/r.dbf", {}, {}, OsFailureOf(ENOENT)),
       "Erro ao abrir o arquivo \"/d/r.dbf\": o arquivo n\xe3o existe."},
      {Context("/d/apolice.ntx", {}, {}, TOsFailure{TOsReason::PermissionDenied, EACCES, true}),
       "Erro ao criar o arquivo \"/d/apolice.ntx\": permiss\xe3o negada."},
  };
  for (const auto& c : cases) EXPECT_EQ(ContextText(c.context), c.line);
}

// The reason alone does not settle the text: EACCES and EROFS are both PermissionDenied but read
// differently.
TEST(ErrorContextTest, SystemErrorsHaveTheirReasons) {
  const struct {
    int error;
    TOsReason reason;
    std::string text;
  } cases[] = {
      {ENOENT, TOsReason::Missing, "o arquivo n\xe3o existe"},
      {ENOTDIR, TOsReason::Missing, "o arquivo n\xe3o existe"},
      {EACCES, TOsReason::PermissionDenied, "permiss\xe3o negada"},
      {EROFS, TOsReason::PermissionDenied, "o sistema de arquivos \xe9 somente de leitura"},
      {EWOULDBLOCK, TOsReason::HeldByAnotherProgram, "o arquivo est\xe1 aberto em outro programa"},
      {EISDIR, TOsReason::Folder, "o nome \xe9 de uma pasta, n\xe3o de um arquivo"},
      {ELOOP, TOsReason::SymbolicLink, "o nome \xe9 de um link simb\xf3lico, que n\xe3o \xe9 seguido"},
  };
  for (const auto& c : cases) {
    TErrorContext context;
    context.os = OsFailureOf(c.error);
    EXPECT_EQ(context.os->reason, c.reason) << c.error;
    EXPECT_EQ(OsReasonText(context), c.text) << c.error;
  }
  // For EIO just the reason is fixed; its wording may change as long as it is not empty.
  TErrorContext other;
  other.os = OsFailureOf(EIO);
  EXPECT_EQ(other.os->reason, TOsReason::Other);
  EXPECT_FALSE(OsReasonText(other).empty());
}

// The first value set for a part wins, so outer callers can add what they know without hiding the
// inner file. Record 0 does not take the place, so 5 is still accepted and 9 is then ignored.
TEST(ErrorContextTest, KnownPartsAreKept) {
  TErrorContext c = TErrorContext::OfFile("/d/inner.dbf");
  c.SetFile("/d/outer.dbf");
  c.SetRecord(0);  // no current record: stays unknown
  c.SetRecord(5);
  c.SetRecord(9);
  c.SetField("A");
  c.SetField("B");
  EXPECT_EQ(ContextText(c), "Erro no arquivo \"/d/inner.dbf\", registro 5, campo A.");
}

}  // namespace
}  // namespace kvr
