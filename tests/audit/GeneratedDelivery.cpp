/*
 * Builds a complete delivery in one folder from a TGeneration. The rules and domains come from
 * fixed tables; the records are drawn afterwards from one TDice, risks first. The risks leave
 * behind two lists of policy and item pairs, live and deleted, and the claims pick their policies
 * from these. Since every draw advances the same state, adding, dropping or moving one changes all
 * later values for a given seed.
 */
#include "tests/audit/GeneratedDelivery.h"

#include <tuple>

#include "tests/audit/AuditFixture.h"
#include "tests/audit/StandardFiles.h"

namespace kvr::test {
namespace {

// Fields of the generated files: enough for every rule kind, the
// criticisms and the claims-without-policy stage.
std::vector<TDbfFieldSpec> GeneratedRiskFields() {
  return {{"COD_SEG", 'C', 5},    {"APOLICE", 'C', 10},   {"ENDOSSO", 'C', 6},
          {"ITEM", 'C', 4},       {"TIPO", 'N', 1},       {"CLASSE", 'N', 2},
          {"COBERTURA", 'N', 4},  {"INICIO_VIG", 'C', 8}, {"PREMIO", 'N', 12, 2},
          {"TIPO_FRANQ", 'C', 1}, {"UF", 'C', 2}};
}

std::vector<TDbfFieldSpec> GeneratedClaimFields(const TGeneration& g) {
  // ITEM turns numeric only when a failing claim is asked for. The cast is needed because braces
  // refuse to narrow an int.
  const TDbfFieldSpec item{"ITEM", g.failingClaimAt ? 'N' : 'C', static_cast<uint16_t>(g.claimItemWidth)};
  return {{"COD_SEG", 'C', 5},   {"APOLICE", 'C', 10}, {"ENDOSSO", 'C', 6},
          item,                  {"TIPO", 'N', 1},     {"CLASSE", 'N', 2},
          {"COBERTURA", 'N', 4}, {"D_AVISO", 'C', 8},  {"INDENIZ", 'N', 12, 2},
          {"UF", 'C', 2}};
}

// Risks rules: APOLICE missing and full length, TIPO domain, CLASSE domain
// depending on TIPO, INICIO_VIG date, PREMIO and TIPO_FRANQ missing. Two
// claims tables (the claims file is read twice): D_AVISO date, COBERTURA
// domain, CLASSE domain depending on TIPO.
std::vector<TRuleSpec> GeneratedRules(const TGeneration& g) {
  std::vector<TRuleSpec> rules = RulesFor("RISCOS", GeneratedRiskFields());
  RuleOf(rules, "APOLICE").nulo = "0";
  RuleOf(rules, "APOLICE").zerosesq = "1";
  RuleOf(rules, "TIPO").dominio = "1";
  RuleOf(rules, "CLASSE").dominio = "1";
  RuleOf(rules, "CLASSE").depende = " TIPO";
  RuleOf(rules, "INICIO_VIG").data = "1";
  RuleOf(rules, "INICIO_VIG").zeros = "1";
  RuleOf(rules, "PREMIO").nulo = "0";
  RuleOf(rules, "TIPO_FRANQ").nulo = "0";
  for (const char* table : {"SINISTROS", "SINISTRO2"}) {
    std::vector<TRuleSpec> claims = RulesFor(table, GeneratedClaimFields(g));
    for (TRuleSpec& rule : claims) rule.ordem = std::to_string(std::stoi(rule.ordem));
    RuleOf(claims, "D_AVISO").data = "1";
    RuleOf(claims, "D_AVISO").zeros = "1";
    RuleOf(claims, "COBERTURA").dominio = "1";
    if (std::string(table) == "SINISTRO2") {
      RuleOf(claims, "CLASSE").dominio = "1";
      // Spelt in lower case, unlike the risks rule, so that the findings test can look for both
      // ";TIPO=" and ";tipo=".
      RuleOf(claims, "CLASSE").depende = "tipo";
    }
    rules.insert(rules.end(), claims.begin(), claims.end());
  }
  return rules;
}

// The values left out here are the ones Generate uses as faults: TIPO 4, CLASSE 7 and COBERTURA
// 555.
std::vector<TDomainSpec> GeneratedDomains() {
  std::vector<TDomainSpec> domains;
  for (const char* tipo : {"1", "2", "3"}) domains.push_back({"RISCOS", "TIPO", tipo, ""});
  for (const char* table : {"RISCOS", "SINISTRO2"})
    for (const char* tipo : {"1", "2", "3"})
      for (const char* classe : {"1", "3", "99"}) domains.push_back({table, "CLASSE", classe, tipo});
  for (const char* table : {"SINISTROS", "SINISTRO2"})
    for (const char* cobertura : {"170", "180", "210", "640", "800", "930", "9999"})
      domains.push_back({table, "COBERTURA", cobertura, ""});
  return domains;
}

// A small deterministic generator, so that a failure can be replayed.
class TDice {
 public:
  explicit TDice(uint32_t seed) : state_(seed * 2654435761u + 1) {}
  uint32_t Next(uint32_t bound) {
    // Unsigned overflow wraps, which the generator relies on. The shift keeps the upper 31 bits,
    // the better mixed ones. `bound` must not be 0, so Pick needs a non-empty vector.
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state_ >> 33) % bound;
  }
  bool Percent(uint32_t p) { return Next(100) < p; }
  template <typename T>
  const T& Pick(const std::vector<T>& values) { return values[Next(static_cast<uint32_t>(values.size()))]; }

 private:
  uint64_t state_;
};

// Pads with zeros on the left: 7 at width 4 gives "0007". A longer number is returned uncut.
std::string Digits(uint32_t value, int width) {
  std::string text = std::to_string(value);
  return std::string(text.size() < size_t(width) ? width - text.size() : 0, '0') + text;
}

std::string Date(TDice& dice, bool faults) {
  if (faults && dice.Percent(3)) return "20210230";  // no calendar date: a message
  if (faults && dice.Percent(3)) return "18990101";
  // Drawn without faults too, so a clean delivery also holds zero dates.
  if (dice.Percent(2)) return "00000000";
  // Days stop at 28, so the date exists in every month.
  return "2021" + Digits(1 + dice.Next(12), 2) + Digits(1 + dice.Next(28), 2);
}

}  // namespace

TGenerated Generate(const TTempDir& dir, const TGeneration& g) {
  std::vector<TRuleSpec> rules = GeneratedRules(g);
  // The blank TIPO fails its missing check before its domain check raises.
  if (g.checkErrorAt) RuleOf(rules, "TIPO").nulo = "0";
  WriteTabelas(dir.Path("tabelas.dbf"), rules);
  WriteAnexos(dir.Path("anexos.dbf"), GeneratedDomains());
  WriteReference(dir.Path("DadosQdl.DBF"), StandardReference());
  TDice dice(g.seed);
  const std::vector<std::string> coberturas = {"170", "180", "210", "640", "800", "930", "9999", "1060"};
  std::vector<TDataRecord> risks, claims;
  std::vector<std::pair<std::string, std::string>> policies, deletedOnes;
  TGenerated out{dir.Path("riscos.dbf"), dir.Path("sinistros.dbf")};
  for (int i = 1; i <= g.risks; ++i) {
    // Risk policies count up from 0001000001, well below the 8000000 and 9000000 ranges the claims
    // use for policies of no risk.
    std::string apolice = Digits(1000000 + i, 10), item = Digits(1 + dice.Next(3), 4);
    // Short, missing, or texts a spreadsheet would run as formulas.
    if (g.faults && dice.Percent(4))
      apolice = dice.Pick<std::string>({"", "12 3", "", "=1+1", "@x", "-5.00", "\t=1"});
    std::string tipo = std::to_string(1 + dice.Next(3));
    if (g.faults && dice.Percent(4)) tipo = "4";
    std::string classe = g.faults && dice.Percent(5) ? "7" : dice.Pick<std::string>({"1", "3", "99"});
    // Blank only for TIPO 1: a blank PREMIO on a TIPO 2 or 3 record in the period would end the
    // run.
    std::string premio = g.faults && tipo == "1" && dice.Percent(10) ? "" : "150.25";
    std::string franq = g.faults && dice.Percent(3) ? "" : dice.Pick<std::string>({"1", "5"});
    std::string inicio = Date(dice, g.faults);
    // Overwrites values already drawn, so the draws that follow stay in step. With 400 risks this
    // is record 200; the size is taken before the push, hence the 1 added.
    if (g.endWithError && i == g.risks / 2) {
      tipo = "2", inicio = "20210615", premio = "";
      out.errorRecord = static_cast<uint32_t>(risks.size() + 1);
    }
    if (i == g.checkErrorAt) tipo = "";
    // The draw comes before the two exclusions, so sparing those records from deletion does not
    // shift the sequence.
    const bool deleted = g.faults && dice.Percent(3) && i != g.checkErrorAt && i != g.otherInsurerAt;
    risks.push_back({{i == g.otherInsurerAt ? "00999" : "00123", apolice, "000001", item, tipo, classe, dice.Pick(coberturas), inicio,
                      premio, franq, "SP"},
                     deleted});
    (deleted ? deletedOnes : policies).push_back({apolice, item});
  }
  const auto isNumber = [](const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
  };
  for (int i = 1; i <= g.claims; ++i) {
    // A copy, so the changes below leave the list intact. At least one risk must be undeleted.
    auto [apolice, item] = dice.Pick(policies);
    if (g.faults && dice.Percent(static_cast<uint32_t>(g.unknownPolicies))) apolice = Digits(9000000 + i, 10);
    // A share of 0 is tested before the dice, so it costs no draw. A hit replaces an unknown
    // policy chosen just above.
    if (g.faults && g.deletedPolicies && !deletedOnes.empty() && dice.Percent(static_cast<uint32_t>(g.deletedPolicies)))
      std::tie(apolice, item) = dice.Pick(deletedOnes);
    // At width 2, "0003" becomes "00".
    item = item.substr(0, static_cast<size_t>(g.claimItemWidth));
    // Replaces blanks and texts such as "12 3", so that only the chosen claim fails; it also
    // guarantees a first character for the substr below.
    if (g.failingClaimAt && !isNumber(apolice)) apolice = Digits(8000000 + i, 10);
    if (i == g.failingClaimAt) apolice = "x" + apolice.substr(1);
    std::string cobertura = g.faults && dice.Percent(8) ? "555" : dice.Pick(coberturas);
    // The claims domains lack 1060, which would otherwise be a fault even in a clean delivery.
    if (cobertura == "1060") cobertura = "930";
    // Class 7 breaks a rule only under SINISTRO2, as SINISTROS has no CLASSE domain.
    const std::string classe = g.faults && dice.Percent(5) ? "7" : "1";
    claims.push_back({{"00123", apolice, "000002", item, std::to_string(1 + dice.Next(3)), classe,
                       cobertura, Date(dice, g.faults), "10.50", "RJ"},
                      g.faults && dice.Percent(3)});
  }
  WriteData(out.risks, GeneratedRiskFields(), risks);
  WriteData(out.claims, GeneratedClaimFields(g), claims);
  return out;
}

}  // namespace kvr::test
