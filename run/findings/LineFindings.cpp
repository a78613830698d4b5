/*
 * Finds the report entry that wrote a given log line and keeps its key, then tests findings
 * against that key. Rule lines and criticisms are searched pass by pass before the claims listing.
 * A claim is known only by its position, so Matches keeps a running count between calls.
 */
#include "run/findings/LineFindings.h"

namespace kvr {

namespace {
constexpr std::string_view kWithoutPolicy = "sem_apolice";
}  // namespace

std::optional<TLineFindings> TLineFindings::OfLine(const TRunReport& report, std::size_t logLine) {
  TLineFindings line;
  for (std::size_t p = 0; p < report.passes.size(); ++p) {
    const TPassReport& pass = report.passes[p];
    if (!pass.block) continue;
    line.tabela_ = pass.tabela;
    line.pass_ = p;
    for (const TRuleLineReport& rule : pass.block->rules)
      if (rule.logLine == logLine) {
        line.campo_ = rule.campo;
        return line;
      }
    for (std::size_t i = 0; i < pass.block->criticisms.size(); ++i)
      if (pass.block->criticisms[i].logLine == logLine) {
        line.critica_ = int(i) + 1;
        return line;
      }
  }
  const auto& claims = report.claimsWithoutPolicy;
  if (claims && logLine >= claims->firstLine && logLine - claims->firstLine < std::size_t(claims->missing)) {
    line.tabela_.clear();
    line.claim_ = logLine - claims->firstLine;
    for (std::size_t p = 0; p < report.passes.size(); ++p)
      if (!report.passes[p].risks) line.pass_ = p;  // the claims file read last
    return line;
  }
  return std::nullopt;
}

bool TLineFindings::Matches(const TFinding& finding) {
  // Once claim_ is set, the count advances on each claim without policy, matched or not: claim_ 2
  // takes the third.
  if (finding.verificacao == kWithoutPolicy) return claim_ && claimsSeen_++ == *claim_;
  if (claim_ || finding.tabela != tabela_) return false;
  return critica_ != 0 ? finding.critica == critica_ : finding.critica == 0 && finding.campo == campo_;
}

}  // namespace kvr
