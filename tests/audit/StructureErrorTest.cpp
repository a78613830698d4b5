// Risks files whose structure disagrees with their table's rules: one error
// line, no report, and the file counts as empty.
#include "tests/audit/ScenarioTest.h"
#include "tests/audit/StandardFiles.h"

namespace kvr::test {
namespace {

using TFields = std::vector<TDbfFieldSpec>;
using TRules = std::vector<TRuleSpec>;

// `change` edits the standard fields and rules in place. It is a plain function pointer, so the
// lambdas in the table cannot capture anything.
struct TStructureVariant {
  const char* name;
  void (*change)(TFields& fields, TRules& rules);
};

// Each entry departs from the standard structure in one respect. Indexes follow
// StandardRiskFields: f[1] is TIPO, f[2] is CLASSE and the last field is APOLICE, 8 characters
// wide.
const TStructureVariant kVariants[] = {
    {"OneFieldMore", [](TFields& f, TRules&) { f.push_back({"EXTRA", 'C', 3}); }},
    {"LastFieldMissing", [](TFields& f, TRules&) { f.pop_back(); }},
    {"TwoFieldsSwapped", [](TFields& f, TRules&) { std::swap(f[1], f[2]); }},
    {"CharacterFieldWider", [](TFields& f, TRules&) { f.back().length = 9; }},
    {"NumberOfTenDigits", [](TFields& f, TRules&) { f[1].length = 10; }},  // kind 25, rule 3
    {"RuleNameInLowerCase", [](TFields&, TRules& r) { RuleOf(r, "TIPO").campo = "tipo"; }},
    {"RuleWithoutPosition", [](TFields&, TRules& r) { RuleOf(r, "TIPO").ordem = ""; }},
    {"RuleWithoutKind", [](TFields&, TRules& r) { RuleOf(r, "TIPO").tipo = ""; }},
    {"RulePositionBeyondFields", [](TFields&, TRules& r) { RuleOf(r, "APOLICE").ordem = "9"; }},
};

TScenario StructureScenario(const TStructureVariant& variant) {
  // The variant is captured by value because the scenario runs after this function has returned.
  return [variant](const TTempDir& dir, TExpectedLog& log) {
    WriteStandardProgramFolder(dir);
    TFields fields = StandardRiskFields();
    TRules rules = StandardRiskRules();
    variant.change(fields, rules);
    // Replaces the catalogue written above, so it must come after WriteStandardProgramFolder; the
    // other two files stay in use.
    WriteTabelas(dir.Path("tabelas.dbf"), rules);
    const std::string path = dir.Path("riscos.dbf");
    // Records that would show invalid-date messages if the file were read.
    std::vector<TDataRecord> records = StandardRiskRecords();
    // Keeps one value per field: OneFieldMore gains an empty ninth value, LastFieldMissing loses
    // APOLICE.
    for (TDataRecord& r : records) r.values.resize(fields.size());
    WriteData(path, fields, records);
    log.Opening();
    log.StructureError(kRisksTable);
    // Both notices are due: the rejected risks file counts as empty, and the claims box is left
    // blank.
    log.EmptyNotices(true, true);
    log.Closing();
    return TCase(path, "");
  };
}

std::vector<TNamedScenario> StructureScenarios() {
  std::vector<TNamedScenario> scenarios;
  for (const TStructureVariant& v : kVariants) scenarios.push_back({v.name, StructureScenario(v)});
  return scenarios;
}

}  // namespace

KVR_AUDIT_SCENARIOS(StructureError, StructureScenarios());

}  // namespace kvr::test
