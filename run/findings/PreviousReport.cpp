/*
 * Reads an earlier JSON report into plain figures and lays them beside this run's. The text is
 * size-limited, parsed without exceptions, and then taken apart by a reader that checks presence
 * and type before each value is used, so a malformed document ends in one kind of error. The
 * comparison afterwards works only on the checked figures: it fills the previous fields of the
 * run's report in place and lists what only one side has.
 */
#include "run/findings/PreviousReport.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/Cp1252.h"
#include "platform/Exception.h"
#include "platform/Trim.h"
#include "run/findings/PeriodDate.h"

namespace kvr {

namespace {

using nlohmann::json;

// Keeps a reference to the file's name, not a copy, so the name must outlive the reader. The
// `where` texts passed along serve only to say in an error which part of the document is wrong.
class TReader {
 public:
  explicit TReader(const std::string& name) : name_(name) {}

  // Never returns, which is why the checks below can use the value straight after a refusal
  // without an else.
  [[noreturn]] void Refuse(const std::string& what) const {
    throw Exception("O relat\xf3rio anterior \"" + TextOfOsPath(name_) + "\" n\xe3o pode ser comparado: " + what);
  }

  // The reference returned points into the document, which must stay alive while it is used. A
  // member that is present but null is returned like any other; callers that accept null test for
  // it themselves.
  const json& Member(const json& object, const char* key, const std::string& where) const {
    if (!object.is_object()) Refuse(where + " n\xe3o \xe9 um objeto");
    const auto found = object.find(key);
    if (found == object.end()) Refuse(where + " n\xe3o tem \"" + key + "\"");
    return *found;
  }
  std::string Text(const json& object, const char* key, const std::string& where) const {
    const json& value = Member(object, key, where);
    if (!value.is_string()) Refuse(where + "." + key + " n\xe3o \xe9 um texto");
    return Utf8ToCp1252(value.get<std::string>());
  }
  // A number written as 3.0 is no integer here and is refused. One too large for int64_t but still
  // an unsigned integer, such as 9223372036854775808, turns negative in the conversion and is
  // refused by the same test.
  int64_t Count(const json& object, const char* key, const std::string& where) const {
    const json& value = Member(object, key, where);
    if (!value.is_number_integer() || value.get<int64_t>() < 0) Refuse(where + "." + key + " n\xe3o \xe9 uma contagem");
    return value.get<int64_t>();
  }
  double Number(const json& object, const char* key, const std::string& where) const {
    const json& value = Member(object, key, where);
    if (!value.is_number()) Refuse(where + "." + key + " n\xe3o \xe9 um n\xfamero");
    return value.get<double>();
  }
  const json& List(const json& object, const char* key, const std::string& where) const {
    const json& value = Member(object, key, where);
    if (!value.is_array()) Refuse(where + "." + key + " n\xe3o \xe9 uma lista");
    return value;
  }

  // Needs an object: on any other value find would report nothing found and the answer would be 1,
  // so Report checks the type first.
  int Version(const json& document) const {
    const auto found = document.find("versao_esquema");
    if (found == document.end()) return 1;
    if (!found->is_number_integer() || found->get<int64_t>() < 1 ||
        found->get<int64_t>() > kReportSchemaVersion)
      Refuse("a versao_esquema \xe9 " + found->dump() + "; s\xe3o lidas as vers\xf5" "es 1 a " +
             std::to_string(kReportSchemaVersion));
    // The range check above has already bounded the value, so it fits an int.
    return found->get<int>();
  }

  TPreviousReport::TPass Pass(const json& entry, const std::string& where) const {
    TPreviousReport::TPass pass;
    pass.tabela = Text(entry, "tabela", where);
    pass.records = Count(entry, "total_registros", where);
    const json& block = Member(entry, "relatorio", where);
    // A null block is valid: the pass keeps its record count, and reported stays false so that no
    // rule or criticism is compared.
    if (block.is_null()) return pass;
    pass.reported = true;
    const std::string in = where + ".relatorio";
    for (const json& rule : List(block, "regras", in))
      pass.rules.push_back({Text(rule, "campo", in + ".regras"),
                            {Count(rule, "erro_nulo", in + ".regras"), Count(rule, "erro_dom", in + ".regras")}});
    // Only the quantity is kept, so an entry's place in the list is what identifies the criticism
    // later.
    for (const json& criticism : List(block, "criticas", in))
      pass.criticisms.push_back(Count(criticism, "quantidade", in + ".criticas"));
    for (const json& row : List(block, "comparacao", in))
      pass.totals.push_back({Number(row, "valor_qdl", in + ".comparacao"),
                             Number(row, "valor_arquivo", in + ".comparacao")});
    return pass;
  }

  TPreviousReport Report(const json& document) const {
    if (!document.is_object()) Refuse("n\xe3o \xe9 um relat\xf3rio JSON do kvr-cli criticar");
    TPreviousReport report;
    report.version = Version(document);
    const json& start = Member(document, "inicio", "o relat\xf3rio");
    // The start must be present but need not be a text; anything else gives an empty string
    // instead of a refusal.
    report.start = start.is_string() ? Utf8ToCp1252(start.get<std::string>()) : std::string();
    // The trimmed view looks into the temporary that Text returns, so it is copied into a string
    // within the same statement.
    report.companyCode = std::string(TrimView(Text(Member(document, "seguradora", "o relat\xf3rio"), "codigo", "seguradora")));
    const json& period = Member(document, "periodo_referencia", "o relat\xf3rio");
    report.periodStart = Text(period, "inivig", "periodo_referencia");
    report.periodEnd = Text(period, "fimvig", "periodo_referencia");
    size_t index = 0;
    for (const json& entry : List(document, "arquivos", "o relat\xf3rio"))
      report.passes.push_back(Pass(entry, "arquivos[" + std::to_string(index++) + "]"));
    const json& claims = Member(document, "sinistros_sem_apolice", "o relat\xf3rio");
    if (!claims.is_null()) report.claimsWithoutPolicy = Count(claims, "quantidade", "sinistros_sem_apolice");
    return report;
  }

 private:
  const std::string& name_;
};

// The first pass of that name wins; the pointer goes into `previous` and is valid only as long as
// its list is unchanged.
const TPreviousReport::TPass* PassOf(const TPreviousReport& previous, const std::string& tabela) {
  for (const TPreviousReport::TPass& pass : previous.passes)
    if (pass.tabela == tabela) return &pass;
  return nullptr;
}

const TPreviousReport::TRule* RuleOf(const TPreviousReport::TPass& pass, const std::string& campo) {
  for (const TPreviousReport::TRule& rule : pass.rules)
    if (rule.campo == campo) return &rule;
  return nullptr;
}

// Rules are paired by field name, so their order may differ between the reports, and a rule found
// on one side only is listed as table.field.
void CompareBlocks(TFileBlockReport& block, const TPreviousReport::TPass& earlier, const std::string& tabela,
                   TDeliveryComparison& comparison) {
  for (TRuleLineReport& rule : block.rules) {
    if (const TPreviousReport::TRule* was = RuleOf(earlier, rule.campo))
      rule.previous = was->counts;
    else
      comparison.onlyHere.push_back(tabela + "." + rule.campo);
  }
  for (const TPreviousReport::TRule& was : earlier.rules) {
    bool here = false;
    for (const TRuleLineReport& rule : block.rules) here = here || rule.campo == was.campo;
    if (!here) comparison.onlyThere.push_back(tabela + "." + was.campo);
  }
  // Criticisms and totals are paired by position. The loop stops at the shorter list, and entries
  // beyond it keep no earlier figure.
  for (size_t i = 0; i < block.criticisms.size() && i < earlier.criticisms.size(); ++i)
    block.criticisms[i].previous = earlier.criticisms[i];
  for (size_t i = 0; i < block.comparison.size() && i < earlier.totals.size(); ++i)
    block.comparison[i].previous = earlier.totals[i];
}

}  // namespace

TPreviousReport ParsePreviousReport(std::string_view text, const std::string& name) {
  const TReader reader(name);
  // With exceptions off, a syntax error gives a discarded value, which the next line turns into
  // the usual refusal.
  const json document = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded()) reader.Refuse("n\xe3o \xe9 JSON");
  return reader.Report(document);
}

TPreviousReport ReadPreviousReport(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) TReader(path).Refuse("n\xe3o pode ser lido");
  std::string text;
  char buffer[1 << 16];
  // The last read usually comes up short and fails, yet gcount still tells what arrived: 100000
  // bytes come as 65536 and then 34464, and the following read gives 0 and ends the loop.
  while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
    text.append(buffer, static_cast<size_t>(file.gcount()));
    // Checked after each block, so an oversized file is given up at most one buffer past the
    // limit, not read whole.
    if (text.size() > kPreviousReportMaxBytes) TReader(path).Refuse("\xe9 maior que 64 MiB");
  }
  // The loop ends alike at the end of the file and on a read error; only bad() tells them apart,
  // and without it a truncated text would go to the parser.
  if (file.bad()) TReader(path).Refuse("n\xe3o pode ser lido");
  return ParsePreviousReport(text, path);
}

void CompareWithPrevious(TRunReport& report, const TPreviousReport& previous, const std::string& file) {
  TDeliveryComparison& comparison = report.comparison.emplace();
  comparison.file = file;
  comparison.version = previous.version;
  comparison.start = previous.start;
  comparison.companyCode = previous.companyCode;
  comparison.sameInsurer = previous.companyCode == TrimView(report.companyCode);
  comparison.previousPeriodEnd = previous.periodEnd;
  // Assigned only when both bounds are dates, so a bound that cannot be read is not reported as a
  // gap between the periods.
  if (PeriodDate(previous.periodEnd) && PeriodDate(report.periodStart))
    comparison.periodFollows = PeriodFollows(previous.periodEnd, report.periodStart);
  for (TPassReport& pass : report.passes) {
    const TPreviousReport::TPass* earlier = PassOf(previous, pass.tabela);
    if (!earlier) {
      comparison.onlyHere.push_back(pass.tabela);
      continue;
    }
    pass.previousRecordCount = earlier->records;
    // When either side lacks a block only the record counts are compared, and none of the pass's
    // rules is listed as missing from the other report.
    if (pass.block && earlier->reported) CompareBlocks(*pass.block, *earlier, pass.tabela, comparison);
  }
  for (const TPreviousReport::TPass& earlier : previous.passes) {
    bool here = false;
    for (const TPassReport& pass : report.passes) here = here || pass.tabela == earlier.tabela;
    if (!here) comparison.onlyThere.push_back(earlier.tabela);
  }
  if (report.claimsWithoutPolicy && previous.claimsWithoutPolicy)
    report.claimsWithoutPolicy->previous = previous.claimsWithoutPolicy;
}

}  // namespace kvr
