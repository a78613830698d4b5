// Where an error arose, as the user reads it: one Portuguese line.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/ErrorContext.h"

namespace kvr {
namespace {

// Assigns the members directly, so a table row can hold any mix of known and unknown parts without
// going through the setters, which keep the first value given. An empty optional, written {} in
// the rows, stands for an unknown part.
TErrorContext Context(std::optional<std::string> file, std::optional<uint32_t> record,
                      std::optional<std::string> field, std::optional<TOsFailure> os = {}) {
  TErrorContext c;
  c.file = std::move(file);
  c.record = record;
  c.field = std::move(field);
  c.os = os;
  return c;
}

TEST(ErrorContextTest, LineNamesWhatIsKnown) {
  // The wording depends on which parts are present. An empty context gives an empty line, and
  // without a file the record follows "Erro no" directly. An OS failure changes the opening to
  // "Erro ao abrir" or, when the last member of TOsFailure is true, "Erro ao criar", and adds the
  // reason after a colon.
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
  // EACCES and EROFS share the reason PermissionDenied yet expect different texts, so OsReasonText
  // cannot work from the reason alone; the errno has to stay in the context.
  for (const auto& c : cases) {
    TErrorContext context;
    context.os = OsFailureOf(c.error);
    EXPECT_EQ(context.os->reason, c.reason) << c.error;
    EXPECT_EQ(OsReasonText(context), c.text) << c.error;
  }
  // For an errno with no reason of its own, only a non-empty text is required, not its wording.
  TErrorContext other;
  other.os = OsFailureOf(EIO);
  EXPECT_EQ(other.os->reason, TOsReason::Other);
  EXPECT_FALSE(OsReasonText(other).empty());
}

// The system's reasons for an errno, in Portuguese whatever the system's
// language: as such, for a file that could not be read, and for one that
// could not be written (a missing name there is a missing folder).
TEST(ErrorContextTest, ReasonsOfTheSystemArePortuguese) {
  const std::string full = "sem espa\xe7o no dispositivo", denied = "permiss\xe3o negada";
  const std::string held = "o arquivo est\xe1 aberto em outro programa", tooMany = "arquivos abertos demais no processo";
  // The literal is split after \xed because a hex escape takes in every hex digit that follows,
  // and the "da" of "saída" would be read as part of it.
  const std::string io = "erro de entrada/sa\xed" "da", unknown = "erro do sistema 4095";
  const struct {
    int error;
    std::string system, read, write;
  } cases[] = {
      {ENOSPC, full, full, full},
      {EACCES, denied, denied, denied},
      {ENOENT, "o arquivo ou a pasta n\xe3o existe", "o arquivo n\xe3o existe", "a pasta n\xe3o existe"},
      {EAGAIN, "recurso temporariamente indispon\xedvel", held, held},
      {EMFILE, tooMany, tooMany, tooMany},
      {0, "erro do sistema", io, io},
      {4095, unknown, unknown, unknown},
  };
  // Error 0 carries no number in the system text and reads as a plain input/output error for
  // files, while the unknown 4095 keeps its number in all three texts.
  for (const auto& c : cases) {
    EXPECT_EQ(SystemReasonText(c.error), c.system) << c.error;
    EXPECT_EQ(ReadReasonText(c.error), c.read) << c.error;
    EXPECT_EQ(WriteReasonText(c.error), c.write) << c.error;
  }
}

TEST(ErrorContextTest, KnownPartsAreKept) {
  // The first known value wins: inner.dbf stays over outer.dbf, and field A over B. Record 0 does
  // not count as a value, so 5 is still taken after it and 9 is then ignored.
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
