/*
 * Turns the facts of a run's report into a list of hint texts, leaving the report unchanged. The
 * risks and claims passes are judged together first: the same file twice, files swapped, or one
 * file of another structure, of which at most one is reported. The insurer codes are then checked
 * on their own, and last the header date of each pass against the period's end. The hints keep
 * that order.
 */
#include "run/RunHints.h"

#include <cstdio>

#include "platform/SameFile.h"
#include "platform/Trim.h"

namespace kvr {

namespace {

// The first pass of that kind, or null when there is none; the pointer leads into the report and
// lives no longer than it.
const TPassReport* PassOf(const TRunReport& report, bool risks) {
  for (const TPassReport& pass : report.passes)
    if (pass.risks == risks) return &pass;
  return nullptr;
}

std::string Box(const TPassReport& pass) {
  return std::string(pass.risks ? "o arquivo indicado como riscos" : "o arquivo indicado como sinistros") +
         " (\"" + pass.arquivo + "\")";
}

// The header's date of last update as YYYYMMDD, the form of the reference
// row's dates; empty when the header holds no date.
std::string UpdateDate(const TPassReport& pass) {
  if (pass.updateYear <= 0 || pass.updateMonth < 1 || pass.updateMonth > 12 || pass.updateDay < 1 ||
      pass.updateDay > 31)
    return {};
  char text[16];
  // Fixed width and leading zeros make text order equal to date order: 2024, 3, 5 becomes
  // "20240305".
  std::snprintf(text, sizeof text, "%04d%02d%02d", pass.updateYear, pass.updateMonth, pass.updateDay);
  return text;
}

// Guards ShownDate, whose substr calls would throw on a text that is too short.
bool IsDateText(const std::string& text) {
  if (text.size() != 8) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string ShownDate(const std::string& yyyymmdd) {
  return yyyymmdd.substr(6, 2) + "/" + yyyymmdd.substr(4, 2) + "/" + yyyymmdd.substr(0, 4);
}

void AddBoxHints(const TRunReport& report, const TPassReport* risks, const TPassReport* claims,
                 std::vector<std::string>& hints) {
  // Both accepted, the same file in both boxes is refused by the claims
  // stage, whose error says so.
  const bool same = risks && claims && !(risks->accepted && claims->accepted) &&
                    IsSameFile(risks->path, claims->path);
  // Tested before the structures: a risks file given twice also has the wrong structure as claims,
  // and would otherwise get only the hint about that.
  if (same) {
    hints.push_back("Dica: o mesmo arquivo (\"" + risks->arquivo +
                    "\") foi indicado nas duas caixas; indique o arquivo de riscos em \"Arquivo de "
                    "Riscos\" e o de sinistros em \"Arquivo de Sinistros\".");
  } else if (risks && claims && !risks->structureOfTable.empty() && !claims->structureOfTable.empty()) {
    hints.push_back("Dica: os dois arquivos parecem trocados: " + Box(*risks) + " tem a estrutura da tabela " +
                    risks->structureOfTable + " e " + Box(*claims) + ", a da tabela " +
                    claims->structureOfTable + ". Troque os arquivos das duas caixas.");
  } else {
    for (const TPassReport* pass : {risks, claims})
      if (pass && !pass->structureOfTable.empty())
        hints.push_back("Dica: " + Box(*pass) + " tem a estrutura da tabela " + pass->structureOfTable +
                        ", n\xe3o a da tabela " + pass->tabela + ".");
  }
  // A code that differs only in blanks (a wider field) is no other insurer.
  if (report.companyCode.empty()) return;
  // otherInsurerCode comes trimmed, so the run's code is trimmed too: "123  " and "123" give no
  // hint.
  for (const TPassReport* pass : {risks, claims})
    if (pass && !pass->otherInsurerCode.empty() && pass->otherInsurerCode != Trim(report.companyCode))
      hints.push_back("Dica: " + Box(*pass) + " tem registros da seguradora de c\xf3" "digo " +
                      pass->otherInsurerCode + ", e n\xe3o da " + report.companyCode +
                      " (a do primeiro registro lido); ele parece ser de outra seguradora.");
}

void AddDateHints(const TRunReport& report, std::vector<std::string>& hints) {
  if (!IsDateText(report.periodEnd)) return;
  for (const TPassReport& pass : report.passes) {
    const std::string updated = UpdateDate(pass);
    // Compared as texts: with a period ending 20240331, an update on 20240330 gives a hint, one on
    // 20240331 none.
    if (updated.empty() || updated >= report.periodEnd) continue;
    // The literal is split after \xe7 because the "a" that follows is a hex digit and would be
    // read as part of the escape.
    hints.push_back("Dica: " + Box(pass) + " foi atualizado pela \xfaltima vez em " + ShownDate(updated) +
                    " (data do cabe\xe7" "alho), antes do fim do per\xedodo de an\xe1lise (" +
                    ShownDate(report.periodEnd) + "); ele n\xe3o pode conter o per\xedodo inteiro.");
  }
}

}  // namespace

std::vector<std::string> RunHints(const TRunReport& report) {
  std::vector<std::string> hints;
  AddBoxHints(report, PassOf(report, true), PassOf(report, false), hints);
  AddDateHints(report, hints);
  return hints;
}

}  // namespace kvr
