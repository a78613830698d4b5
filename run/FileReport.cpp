/*
 * Turns the counters kept for one data file into log lines and, beside them, the same figures as
 * data. WriteFileReport puts the rule cursor on the table's first rule and then appends the
 * sections in a fixed order, its helpers sharing one log and one block; the risks flag picks the
 * texts, totals and counters. The block stores indexes of log lines as the log grows, so a line
 * inserted above them later would make them point to the wrong text. PartialCounts walks the same
 * rules and counters but logs nothing.
 */
#include "run/FileReport.h"

#include <optional>

#include "platform/Cp1252.h"
#include "platform/Trim.h"
#include "run/ReportFormat.h"

namespace kvr {

namespace {

// Indexed by the modality number, which starts at 1, so entry 0 is an empty filler.
constexpr const char* kModalityNames[kModalityCount + 1] = {"", "Residencial", "Condom\xednio",
                                                            "Empresarial"};

// The 100.0 stands first so that the product is already a double: 1 of 8 gives 12.5, where integer
// arithmetic would truncate. records must not be 0; for the error table, WriteFileReport's test on
// recordCount sees to that.
double ErrorShare(int32_t count, int32_t records) { return 100.0 * count / records; }

std::string ErrorPercent(int32_t count, int32_t records) {
  return FormatPercent2(ErrorShare(count, records)) + "%";
}

// Starts at the row the cursor is on and leaves it past the table's rules, so the caller has to
// place the cursor first, and again before any second walk.
void WriteErrorTable(TRuleCatalogue& catalogue, const TRunState& state, TResultLog& log,
                     TFileBlockReport& block) {
  for (; catalogue.OnRuleOf(state.currentTableNumber); catalogue.mtEstrutTab.Next()) {
    const TRuleRow& rule = catalogue.mtEstrutTab.Current();
    // Taken before the Add, the count is the zero-based index the new row is about to get.
    const std::size_t line = log.Count();
    log.Add(pad(state.currentTableName, 20) + pad(Trim(rule.campo), 20) +
            pad(FormatInteger(rule.erroNulo), 10) + pad(ErrorPercent(rule.erroNulo, state.recordCount), 10) +
            pad(FormatInteger(rule.erroDom), 10) + pad(ErrorPercent(rule.erroDom, state.recordCount), 10));
    // These percentages start from the same shares as the printed ones, but go through
    // Percent2Value to be kept as values instead of text.
    block.rules.push_back({Trim(rule.campo), rule.erroNulo, rule.erroDom,
                           Percent2Value(ErrorShare(rule.erroNulo, state.recordCount)),
                           Percent2Value(ErrorShare(rule.erroDom, state.recordCount)), std::nullopt, std::nullopt});
    block.rules.back().logLine = line;
  }
}

void WriteOtherCounts(const TRunState& state, bool risks, TResultLog& log, TFileBlockReport& block) {
  block.otherClassCount = state.otherClassCount;
  block.otherCoverageCount = state.otherCoverageCount;
  // For claims the field keeps its initial value and no line is logged, so both outputs leave the
  // deductible count out.
  if (risks) block.otherDeductibleCount = state.otherDeductibleCount;
  log.Add("Quantidade de registros com o valor OUTROS no campo Classe: " +
          FormatInteger(state.otherClassCount));
  log.Add("Quantidade de registros com o valor OUTROS no campo Cobertura: " +
          FormatInteger(state.otherCoverageCount));
  if (risks)
    log.Add("Quantidade de registros com o valor OUTROS no campo Tipo_Franq: " +
            FormatInteger(state.otherDeductibleCount));
}

// The difference in percent; none for a reference of 0 ("div por zero").
std::optional<long double> Difference(double file, double reference) {
  if (reference == 0) return std::nullopt;
  // Widened first so that the subtraction and division run in long double. The sign shows the
  // direction: 90 in the file against a reference of 120 gives -25, and a file total of 0 gives
  // -100.
  const long double a = file, f = reference;
  return (a - f) / f * 100;
}

void WriteComparison(const TRunState& state, bool risks, TResultLog& log, TFileBlockReport& block) {
  log.Add(risks ? "Teste de Pr\xeamios Emitidos:" : "Teste de Sinistros Pagos:");
  // The literal is split after \xe7 because the next letter, a, is a hex digit and would otherwise
  // be read as part of the escape. The long texts further down are split for the same reason.
  log.Add(pad("Modalidade", 15) + pad("Valor QDL", 25) + pad("Valor Arquivo", 25) +
          "Diferen\xe7" "a (%)");
  log.Add("");
  const TModalityTotals& reference = risks ? state.referencePremiums : state.referenceClaims;
  const TModalityTotals& file = risks ? state.premiumTotals : state.claimTotals;
  for (int m = 1; m <= kModalityCount; ++m) {
    // Stays empty for a zero reference. The log then prints a text and the data holds no value, so
    // the case can't be mistaken for a difference of 0.
    const std::optional<long double> difference = Difference(file[m], reference[m]);
    log.Add(pad(kModalityNames[m], 15) + pad(FormatAmount(reference[m]), 25) +
            pad(FormatAmount(file[m]), 25) +
            (difference ? FormatPercent2(*difference) : "div por zero"));
    // Reference amounts have a decimals entry for each modality, while the file's amounts share
    // the single amountDecimals.
    const TModalityDecimals& decimals = risks ? state.referencePremiumDecimals : state.referenceClaimDecimals;
    block.comparison.push_back({kModalityNames[m], AmountValue(reference[m], decimals[m]),
                                AmountValue(file[m], state.amountDecimals),
                                difference ? std::optional(Percent2Value(*difference)) : std::nullopt, std::nullopt});
  }
}

void WriteCriticisms(const TRunState& state, bool risks, TResultLog& log, TFileBlockReport& block) {
  log.Add(risks ? "Cr\xedticas no arquivo de Riscos" : "Cr\xedticas no arquivo de Sinistros");
  const TCoverageCriticisms& c = state.criticisms;
  const int32_t records = risks ? state.riskRecordCount : state.claimRecordCount;
  for (int i = 1; i <= kCoverageCriticismCount; ++i) {
    const int32_t n = c.CountersOf(risks)[i];
    // A criticism takes two log lines, its label and then its count; the index kept is that of the
    // label.
    const std::size_t line = log.Count();
    log.Add("Cr\xedtica " + FormatInteger(i) + " - " + c.criticismLabel[i]);
    // The cast comes before the division, which would otherwise be done on integers and give 0 for
    // any count below records: 3 of 200 gives 1.5.
    const long double share = static_cast<long double>(n) / records * 100;
    log.Add(FormatInteger(n) + "        " + FormatPercentFixed(share) + " %");
    block.criticisms.push_back({c.criticismLabel[i], n, PercentFixedValue(share), std::nullopt, std::nullopt});
    block.criticisms.back().logLine = line;
  }
}

// Kept on purpose: the texts stand as users and stored reports know them,
// the fixed period and the misspelt "difere\xe7as" (for diferen\xe7as) of
// both texts included.
void WriteObservations(bool risks, TResultLog& log) {
  static const char* const kRisks[] = {
      "O item Total informado de Pr\xeamios considera somente as ap\xf3lices com in\xed" "cio de "
      "vig\xea" "ncia no per\xedodo considerado: 01/01/2021 a 31/12/2021",
      "A companhia dever\xe1 apresentar justificativas para as difere\xe7" "as em rela\xe7\xe3o ao ",
      "QDL, em anexo a este relat\xf3rio, quando:",
      "1 - A diferen\xe7" "a, em m\xf3" "dulo, for maior que 10%",
      "2 - Existir valor no arquivo, mas n\xe3o no QDL",
      "3 - N\xe3o existir valor no arquivo, mas existir no QDL",
  };
  static const char* const kClaims[] = {
      "A companhia dever\xe1 apresentar justificativas para as difere\xe7" "as em rela\xe7\xe3o ao QDL,",
      "em anexo a este relat\xf3rio, quando:",
      "1 - A diferen\xe7" "a, em m\xf3" "dulo, for maior que 10%",
      "2 - Existir valor no arquivo, mas n\xe3o no QDL",
      "3 - N\xe3o existir valor no arquivo, mas existir no QDL",
      "As justificativas devem ser baseadas em valores, n\xe3o apenas em car\xe1ter subjetivo.",
  };
  log.Add("Observa\xe7\xf5" "es:");
  for (const char* line : risks ? kRisks : kClaims) log.Add(line);
}

}  // namespace

// The rule counts are copied as they stand, but the criticism counters are reported as growth.
// atStart must therefore come from the same set, risks or claims, that IsRisksTable selects here.
TPartialCountsReport PartialCounts(TRuleCatalogue& catalogue, const TRunState& state,
                                   const TCriticismCounters& atStart) {
  TPartialCountsReport counts;
  for (catalogue.MoveToFirstRuleOf(state.currentTableNumber); catalogue.OnRuleOf(state.currentTableNumber);
       catalogue.mtEstrutTab.Next()) {
    const TRuleRow& rule = catalogue.mtEstrutTab.Current();
    counts.rules.push_back({Trim(rule.campo), rule.erroNulo, rule.erroDom});
  }
  const TCriticismCounters& now = state.criticisms.CountersOf(state.IsRisksTable());
  // With 4 at the start and 9 now, 5 is reported. Counters are numbered from 1 and the vector from
  // 0, so criticism i ends up at index i - 1.
  for (int i = 1; i <= kCoverageCriticismCount; ++i) counts.criticisms.push_back(now[i] - atStart[i]);
  return counts;
}

void WriteFileReport(TRuleCatalogue& catalogue, const TRunState& state, const std::string& arquivo,
                     TResultLog& log, std::optional<TFileBlockReport>& block) {
  const bool risks = state.IsRisksTable();
  // WriteErrorTable begins wherever the cursor stands, so without this move it could skip rules or
  // print none.
  catalogue.MoveToFirstRuleOf(state.currentTableNumber);
  log.Add(ruleLine());
  log.Replace(kInsurerLine, "Empresa: " + state.companyCode + " - " + state.companyName);
  log.Add("Arquivo: " + TextOfOsPath(arquivo));  // the name as a text: "?" where it has no byte
  log.Add("Total de Registros: " + FormatInteger(state.recordCount));
  log.Add("");
  log.Add(pad("Tabela", 20) + pad("Campo", 20) + pad("ErroNulo", 10) + pad("%", 10) +
          pad("ErroDom", 10) + pad("%", 10));
  // Keeps a record count of 0 away from the percentage divisions. The block isn't touched on this
  // path, so a caller that passed it empty can tell such a file by that.
  if (state.recordCount < 1) {
    log.Add("");
    log.Add("Arquivo sem registros.....");
  } else {
    // Replaces whatever the optional held, so the helpers append to empty lists.
    TFileBlockReport& data = block.emplace();
    WriteErrorTable(catalogue, state, log, data);
    log.Add(ruleLine());
    log.Add("");
    WriteOtherCounts(state, risks, log, data);
    log.Add(ruleLine());
    log.Add("");
    WriteComparison(state, risks, log, data);
    if (risks) log.Add("");
    log.Add(ruleLine());
    log.Add("");
    WriteCriticisms(state, risks, log, data);
    log.Add(ruleLine());
    if (!risks) log.Add("");
    WriteObservations(risks, log);
  }
  log.Add("");
}

}  // namespace kvr
