// The hints for common mistakes, from real runs over small files: each
// decided from the files' structure and identity, the insurer codes and
// the header dates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Host.h"
#include "run/CriticismRun.h"
#include "run/RunHints.h"
#include "run/RunReport.h"
#include "tests/run/RunFixture.h"

namespace kvr {
namespace {

using test::ClaimRecord;
using test::RiskRecord;

// Runs a whole criticism for each case and compares the complete list of hints, so a surplus hint
// fails as much as a missing one. The first case, with proper files, proves that no hint comes
// without a mistake.
TEST(RunHints, EachCommonMistakeGetsItsHint) {
  test::TRunFolder folder;
  folder.WriteCatalogue(test::StandardRules());
  folder.WriteReference({{"00123", "SEGURADORA EXEMPLO", "1000000", "500", "0", "200", "0", "0"}});
  // Only the insurer code varies, so the files differ just in what a case is about.
  const auto risk = [](const char* company) {
    return RiskRecord(company, "P1", "1", "1", "1", "1", "20210101", "10");
  };
  const auto claim = [](const char* company) {
    return ClaimRecord(company, "P1", "1", "1", "1", "1", "20210505", "5");
  };
  const std::string risks = folder.WriteData("riscos.dbf", test::RiskFields(), {risk("00123")});
  const std::string claims = folder.WriteData("sinistros.dbf", test::ClaimFields(), {claim("00123")});
  // This file has the proper claims structure; the insurer 00999 alone sets it apart from the
  // claims of 00123.
  const std::string foreign = folder.WriteData("outra.dbf", test::ClaimFields(), {claim("00999")});
  const std::string old = folder.WriteData("antigo.dbf", test::RiskFields(), {risk("00123")});
  // Comes after WriteData, since it patches the header of a file already written. The records
  // equal those of riscos.dbf, so only the date can raise the hint.
  test::SetUpdateDate(old, 2021, 6, 15);
  // Builds the phrase that names a box and its file, as the expected hints word it.
  const auto box = [](const char* which, const std::string& path) {
    return std::string("o arquivo indicado como ") + which + " (\"" + path + "\")";
  };
  // The swapped case has the wrong structure in both boxes and gets advice to exchange them; a
  // claims file alone in the risks box gets the mismatch only.
  const struct {
    const char* name;
    std::string risks, claims;
    std::vector<std::string> hints;
  } cases[] = {
      {"the proper files", risks, claims, {}},
      {"swapped",
       claims,
       risks,
       {"Dica: os dois arquivos parecem trocados: " + box("riscos", claims) +
        " tem a estrutura da tabela SINISTROS e " + box("sinistros", risks) +
        ", a da tabela RISCOS. Troque os arquivos das duas caixas."}},
      {"the same file twice",
       risks,
       risks,
       {"Dica: o mesmo arquivo (\"" + risks +
        "\") foi indicado nas duas caixas; indique o arquivo de riscos em \"Arquivo de Riscos\" e o de "
        "sinistros em \"Arquivo de Sinistros\"."}},
      {"the claims file in the risks box alone",
       claims,
       "",
       {"Dica: " + box("riscos", claims) + " tem a estrutura da tabela SINISTROS, n\xe3o a da tabela RISCOS."}},
      {"another insurer's claims",
       risks,
       foreign,
       {"Dica: " + box("sinistros", foreign) +
        " tem registros da seguradora de c\xf3" "digo 00999, e n\xe3o da 00123 (a do primeiro registro lido); "
        "ele parece ser de outra seguradora."}},
      {"updated before the period's end",
       old,
       claims,
       {"Dica: " + box("riscos", old) +
        " foi atualizado pela \xfaltima vez em 15/06/2021 (data do cabe\xe7" "alho), antes do fim do per\xedodo "
        "de an\xe1lise (31/12/2021); ele n\xe3o pode conter o per\xedodo inteiro."}},
  };
  for (const auto& c : cases) {
    // Host, run and report are new for each case, so nothing found in one run reaches the next;
    // the files are shared.
    test::TFakeHost host(folder.Folder());
    TCriticismRun run(host);
    TRunReport report;
    run.Execute(c.risks, c.claims, {nullptr, &report});
    // RunHints gets the report alone, so whatever a hint says must have been stored there by
    // Execute.
    EXPECT_EQ(RunHints(report), c.hints) << c.name;
  }
}

}  // namespace
}  // namespace kvr
