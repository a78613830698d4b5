/*
 * Builds the run's JSON report as one ordered document, whose keys keep the order in which they
 * are written here. JsonReportText() calls one helper for each section, and the helpers turn
 * report texts from Windows-1252 into UTF-8 on the way in. A section or value that does not exist
 * becomes null, while a few keys appear only when their data was asked for. One TEarlier, made
 * from the report's comparison, is handed down to each helper that has figures to set against an
 * earlier report.
 */
#include "cli/JsonReport.h"

#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <tuple>

#include <nlohmann/json.hpp>

#include "platform/Cp1252.h"
#include "platform/DateTime.h"
#include "run/ReportFormat.h"
#include "run/RunHints.h"
#include "run/findings/PeriodDate.h"

namespace kvr::cli {

namespace {

using nlohmann::ordered_json;

// Each text must pass through here once only: a c with cedilla, byte E7, becomes C3 A7, and a
// second pass would read those two bytes as two characters and garble it.
std::string Utf8(const std::string& text) { return Cp1252ToUtf8(text); }

// For numbers and flags. Optional texts go through TextOrNull() instead, because this one converts
// no characters.
template <typename T>
ordered_json OrNull(const std::optional<T>& value) {
  return value ? ordered_json(*value) : ordered_json(nullptr);
}

ordered_json TextOrNull(const std::optional<std::string>& text) {
  return text ? ordered_json(Utf8(*text)) : ordered_json(nullptr);
}

// A local date and time with the offset the local zone had then.
ordered_json IsoTime(TDateTime value) {
  // A zero time counts as not set and gives null rather than a date at the start of the calendar.
  if (value == 0) return nullptr;
  int year, month, day, hour, minute, second, msec;
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, minute, second, msec);
  std::tm local{};
  // std::tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
  local.tm_year = year - 1900, local.tm_mon = month - 1, local.tm_mday = day;
  local.tm_hour = hour, local.tm_min = minute, local.tm_sec = second;
  // A negative tm_isdst leaves it to mktime to find out whether summer time held at that moment;
  // mktime then fills tm_gmtoff, which is read below.
  local.tm_isdst = -1;
  std::mktime(&local);
  // Seconds east of UTC become minutes. At -10800 seconds this is -180, printed as sign '-', 180 /
  // 60 = 03 and 180 % 60 = 00, thus "-03:00". The sign is printed apart from the absolute value,
  // so an offset of less than an hour keeps it too.
  const long offset = local.tm_gmtoff / 60;
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", year, month, day,
                hour, minute, second, offset < 0 ? '-' : '+', std::labs(offset) / 60,
                std::labs(offset) % 60);
  return text;
}

// A header's date of last update, or null when it is no calendar date.
ordered_json IsoDate(int year, int month, int day) {
  const std::string text = IsoDateText(year, month, day);
  return text.empty() ? ordered_json(nullptr) : ordered_json(text);
}

ordered_json SampleOf(const TFindingSample& sample) {
  return {{"registro", sample.registro},      {"apolice", Utf8(sample.apolice)},
          {"endosso", Utf8(sample.endosso)},  {"item", Utf8(sample.item)},
          {"valor", Utf8(sample.valor)},      {"mensagem", Utf8(sample.mensagem)}};
}

// A line's failing values and first findings; null when they were not made
// or the line had no finding.
ordered_json ValuesOf(const std::optional<TDrillDownReport>& values) {
  // Null means that no drill-down was made; a drill-down with empty lists still gives an object
  // with empty arrays.
  if (!values) return nullptr;
  ordered_json counts = ordered_json::array(), samples = ordered_json::array();
  for (const TValueCount& v : values->topValues)
    counts.push_back({{"valor", Utf8(v.value)}, {"quantidade", v.count}});
  for (const TFindingSample& sample : values->samples) samples.push_back(SampleOf(sample));
  return {{"contados", values->counted},
          {"distintos_demais", values->tooManyValues},
          {"mais_frequentes", counts},
          {"amostras", samples}};
}

ordered_json UpdateDate(const TPassReport& pass) {
  return IsoDate(pass.updateYear, pass.updateMonth, pass.updateDay);
}

ordered_json HashOf(const std::string& path, const TExecutionFacts& execution) {
  // Dereferences execution.hashes, so callers must first check that hashes were asked for. A path
  // missing from the map and a file whose hash failed both give null.
  const auto found = execution.hashes->find(path);
  return found == execution.hashes->end() ? ordered_json(nullptr) : TextOrNull(found->second);
}

// Under --compare-with, a figure's object gets the earlier report's figures
// of the same names ("anterior") and this run's minus those ("variacao"),
// both null when the earlier report lacks the line.
struct TEarlier {
  // Set once for the whole report. When false, Add() leaves the object untouched, so the keys
  // "anterior" and "variacao" are absent rather than null.
  bool comparing = false;

  // figures: (name, now, then) for each figure of the object.
  template <typename T>
  void Add(ordered_json& out, bool known, std::initializer_list<std::tuple<const char*, T, T>> figures) const {
    // T is named at each call, as in Add<int64_t>, because it cannot be deduced from the nested
    // braces; it also selects the Change() overload.
    if (!comparing) return;
    if (!known) {
      out["anterior"] = out["variacao"] = nullptr;
      return;
    }
    ordered_json then = ordered_json::object(), change = ordered_json::object();
    // With erro_nulo at 12 now and 15 before, "anterior" gets 15 and "variacao" gets -3: a
    // negative change means that the figure fell.
    for (const auto& [name, now, before] : figures) {
      then[name] = before;
      change[name] = Change(now, before);
    }
    out["anterior"] = then;
    out["variacao"] = change;
  }

  static int64_t Change(int64_t now, int64_t before) { return now - before; }
  // Amounts: the difference without the binary noise of the subtraction.
  static double Change(double now, double before) { return AmountValue(now - before, 6); }
};

ordered_json RulesOf(const TFileBlockReport& block, const TEarlier& earlier) {
  ordered_json rules = ordered_json::array();
  for (const TRuleLineReport& r : block.rules) {
    ordered_json rule = {{"campo", Utf8(r.campo)},
                         {"erro_nulo", r.erroNulo},
                         {"percentual_nulo", r.percentNulo},
                         {"erro_dom", r.erroDom},
                         {"percentual_dom", r.percentDom},
                         {"valores", ValuesOf(r.values)}};
    // The default stands in only so that the list below can be built. When there is no earlier
    // line, Add() is told so and writes null without reading these figures.
    const TPreviousRuleLine was = r.previous.value_or(TPreviousRuleLine{});
    earlier.Add<int64_t>(rule, r.previous.has_value(),
                         {{"erro_nulo", r.erroNulo, was.erroNulo}, {"erro_dom", r.erroDom, was.erroDom}});
    rules.push_back(rule);
  }
  return rules;
}

ordered_json ComparisonOf(const TFileBlockReport& block, const TEarlier& earlier) {
  ordered_json rows = ordered_json::array();
  for (const TComparisonReport& c : block.comparison) {
    ordered_json row = {{"modalidade", Utf8(c.modalidade)},
                        {"valor_qdl", c.valorQdl},
                        {"valor_arquivo", c.valorArquivo},
                        {"diferenca", OrNull(c.diferenca)}};
    // As for the rules, the empty totals are never shown: has_value() decides between figures and
    // null. The difference to the file, "diferenca", gets no earlier counterpart.
    const TPreviousTotals was = c.previous.value_or(TPreviousTotals{});
    earlier.Add<double>(row, c.previous.has_value(),
                        {{"valor_qdl", c.valorQdl, was.valorQdl}, {"valor_arquivo", c.valorArquivo, was.valorArquivo}});
    rows.push_back(row);
  }
  return rows;
}

ordered_json CriticismsOf(const TFileBlockReport& block, const TEarlier& earlier) {
  ordered_json rows = ordered_json::array();
  int number = 0;
  for (const TCriticismReport& c : block.criticisms) {
    // The number is the criticism's place in the block, counted from 1, so it depends on the order
    // of block.criticisms and on none being skipped.
    ordered_json row = {{"numero", ++number},
                        {"rotulo", Utf8(c.label)},
                        {"quantidade", c.count},
                        {"percentual", c.percent},
                        {"valores", ValuesOf(c.values)}};
    earlier.Add<int64_t>(row, c.previous.has_value(), {{"quantidade", c.count, c.previous.value_or(0)}});
    rows.push_back(row);
  }
  return rows;
}

ordered_json BlockOf(const std::optional<TFileBlockReport>& block, const TEarlier& earlier) {
  // A pass without a report block gives null here; PassOf() may still have partial counts to show
  // for it.
  if (!block) return nullptr;
  return {{"regras", RulesOf(*block, earlier)},
          {"outros",
           {{"classe", block->otherClassCount},
            {"cobertura", block->otherCoverageCount},
            {"tipo_franq", OrNull(block->otherDeductibleCount)}}},
          {"comparacao", ComparisonOf(*block, earlier)},
          {"criticas", CriticismsOf(*block, earlier)}};
}

// The bounds as read and as ISO dates; a bound that is no date stays as
// it is and is flagged.
ordered_json PeriodOf(const TRunReport& report) {
  return {{"inivig", Utf8(report.periodStart)},
          {"fimvig", Utf8(report.periodEnd)},
          {"inicio", Utf8(PeriodIsoText(report.periodStart))},
          {"fim", Utf8(PeriodIsoText(report.periodEnd))},
          {"inicio_e_data", PeriodDate(report.periodStart).has_value()},
          {"fim_e_data", PeriodDate(report.periodEnd).has_value()}};
}

// Counts without percentages, kept under their own key beside "relatorio". They take no part in
// the comparison with an earlier report.
ordered_json PartialCountsOf(const std::optional<TPartialCountsReport>& counts) {
  if (!counts) return nullptr;
  ordered_json rules = ordered_json::array(), criticisms = ordered_json::array();
  for (const TPartialCountsReport::TRule& r : counts->rules)
    rules.push_back({{"campo", Utf8(r.campo)}, {"erro_nulo", r.erroNulo}, {"erro_dom", r.erroDom}});
  int number = 0;
  // Numbered from 1 by position, as CriticismsOf() does. Counts of zero are written too, since
  // leaving one out would shift the numbers after it.
  for (const int32_t count : counts->criticisms) criticisms.push_back({{"numero", ++number}, {"quantidade", count}});
  return {{"regras", rules}, {"criticas", criticisms}};
}

ordered_json PassOf(const TPassReport& pass, const TEarlier& earlier) {
  ordered_json errors = ordered_json::array();
  for (const std::string& line : pass.errorLines) errors.push_back(Utf8(line));
  // Built whole before Add() runs, so the comparison keys come last in the object. The block's own
  // lines already got theirs inside BlockOf().
  ordered_json out = {{"tabela", Utf8(pass.tabela)},
          {"ordem", pass.ordem},
          {"tipo", pass.risks ? "riscos" : "sinistros"},
          {"arquivo", Utf8(pass.arquivo)},
          {"tamanho_bytes", pass.fileSize},
          {"versao", pass.versionByte},
          {"ultima_atualizacao", UpdateDate(pass)},
          {"registros_no_arquivo", pass.fileRecords},
          {"total_registros", pass.recordCount},
          {"estrutura_ok", pass.structureOk},
          {"aceito", pass.accepted},
          {"erros", errors},
          {"datas_invalidas", pass.invalidDates},
          {"relatorio", BlockOf(pass.block, earlier)},
          {"contagens_parciais", PartialCountsOf(pass.partialCounts)}};
  // Only the record count is compared at the level of the pass. A previous count of 0 is a known
  // figure and is shown as 0; a missing one gives null.
  earlier.Add<int64_t>(out, pass.previousRecordCount.has_value(),
                       {{"total_registros", pass.recordCount, pass.previousRecordCount.value_or(0)}});
  return out;
}

// Null when the run has no claims summary, which differs from a summary with a "quantidade" of 0.
// Only that quantity is compared, not the total or the percentage.
ordered_json ClaimsOf(const std::optional<TClaimsSummaryReport>& claims, const TEarlier& earlier) {
  if (!claims) return nullptr;
  ordered_json out = {{"quantidade", claims->missing},
                      {"total_sinistros", claims->claims},
                      {"percentual", claims->percent},
                      {"valores", ValuesOf(claims->values)}};
  earlier.Add<int64_t>(out, claims->previous.has_value(),
                       {{"quantidade", claims->missing, claims->previous.value_or(0)}});
  return out;
}

ordered_json TextsOf(const std::vector<std::string>& texts) {
  ordered_json out = ordered_json::array();
  for (const std::string& text : texts) out.push_back(Utf8(text));
  return out;
}

ordered_json DeliveryComparisonOf(const std::optional<TDeliveryComparison>& comparison) {
  if (!comparison) return nullptr;
  // The path is first made into text and then converted like the other texts.
  return {{"arquivo", Utf8(TextOfOsPath(comparison->file))},
          {"versao_esquema", comparison->version},
          {"inicio", Utf8(comparison->start)},
          {"seguradora", Utf8(comparison->companyCode)},
          {"mesma_seguradora", comparison->sameInsurer},
          {"fimvig", Utf8(comparison->previousPeriodEnd)},
          {"periodo_segue", OrNull(comparison->periodFollows)},
          {"so_nesta", TextsOf(comparison->onlyHere)},
          {"so_na_anterior", TextsOf(comparison->onlyThere)}};
}

ordered_json FindingsOf(const TFindingsFacts& findings) {
  // An empty file name marks a run without a findings file. The name goes into the JSON as it is,
  // with no conversion from Windows-1252.
  if (findings.file.empty()) return nullptr;
  return {{"arquivo", findings.file}, {"quantidade", findings.count}, {"completo", findings.complete}};
}

ordered_json ErrorOf(const std::optional<TRunError>& error) {
  if (!error) return nullptr;
  // Only the message is certain to be there. The place in the code is a plain string, so its empty
  // value is turned into null by hand to match the optional fields.
  return {{"mensagem", Utf8(error->message)},
          {"arquivo", TextOrNull(error->file)},
          {"registro", OrNull(error->record)},
          {"campo", TextOrNull(error->field)},
          {"motivo", TextOrNull(error->reason)},
          {"onde", error->where.empty() ? ordered_json(nullptr) : ordered_json(Utf8(error->where))}};
}

ordered_json CodeOf(const TVerdictCode& code) {
  ordered_json out = {{"codigo", code.code},
                      {"situacao", SituationName(code.situation)},
                      {"arquivo", code.file.empty() ? ordered_json(nullptr) : ordered_json(Utf8(code.file))},
                      {"texto", TextOrNull(code.text)}};
  // These counts and the modalities below are added only when the code has them, unlike "arquivo"
  // and "texto", which are always present and may be null. A reader must test for the key.
  if (code.statedRecords) out["registros_cabecalho"] = *code.statedRecords;
  if (code.heldRecords) out["registros_arquivo"] = *code.heldRecords;
  if (!code.modalities.empty()) {
    ordered_json modalities = ordered_json::array();
    for (const std::string& m : code.modalities) modalities.push_back(Utf8(m));
    out["modalidades"] = modalities;
  }
  return out;
}

ordered_json CodesOf(const TVerdict& verdict) {
  ordered_json codes = ordered_json::array();
  for (const TVerdictCode& code : verdict.codes) codes.push_back(CodeOf(code));
  return codes;
}

ordered_json FaultsOf(const TVerdict& verdict) {
  ordered_json faults = ordered_json::object();
  // Each kind becomes a key as it stands, without conversion, so it must already be valid UTF-8.
  // Without faults the object is empty, not null.
  for (const auto& [kind, count] : verdict.faults) faults[kind] = count;
  return faults;
}

ordered_json InputFileOf(const TInputFileReport& file, const TExecutionFacts& execution) {
  ordered_json out = {{"arquivo", Utf8(TextOfOsPath(file.path))},
                      {"tamanho_bytes", file.size},
                      {"ultima_atualizacao", IsoDate(file.updateYear, file.updateMonth, file.updateDay)}};
  // The key is missing when no hashes were asked for and null when this file's hash could not be
  // made. The lookup uses the path itself, not the text shown under "arquivo".
  if (execution.hashes) out["sha256"] = HashOf(file.path, execution);
  return out;
}

ordered_json ExecutionOf(const TRunReport& report, const TExecutionFacts& execution) {
  ordered_json catalogue = ordered_json::array();
  for (const TInputFileReport* file : report.catalogue.Files()) catalogue.push_back(InputFileOf(*file, execution));
  ordered_json out = {{"id", execution.runId}, {"versao_programa", execution.version}, {"catalogo", catalogue}};
  // The data files are listed here only for their hashes; their other facts stand under
  // "arquivos". pass.path must be spelled as it was when the hashes were made, or the lookup gives
  // null.
  if (execution.hashes) {
    ordered_json data = ordered_json::array();
    for (const TPassReport& pass : report.passes)
      data.push_back({{"arquivo", Utf8(pass.arquivo)}, {"sha256", HashOf(pass.path, execution)}});
    out["dados"] = data;
  }
  return out;
}

ordered_json HintsOf(const TRunReport& report) {
  // Stays an empty array when there are no hints, so a reader can loop over "dica" without a test
  // for null.
  ordered_json hints = ordered_json::array();
  for (const std::string& hint : RunHints(report)) hints.push_back(Utf8(hint));
  return hints;
}

}  // namespace

std::string JsonReportText(const TRunReport& report, const TFindingsFacts& findings,
                           const std::optional<TRunError>& error, const TVerdict& verdict,
                           const TExecutionFacts& execution) {
  ordered_json passes = ordered_json::array();
  // Holds true exactly when the report carries a comparison, which is also when
  // "comparacao_anterior" below is not null.
  const TEarlier earlier{report.comparison.has_value()};
  for (const TPassReport& pass : report.passes) passes.push_back(PassOf(pass, earlier));
  const ordered_json document = {
      {"versao_esquema", kReportSchemaVersion},
      {"inicio", IsoTime(report.start)},
      {"fim", IsoTime(report.end)},
      {"periodo_analise", Utf8(report.periodLine)},
      {"periodo_referencia", PeriodOf(report)},
      {"seguradora", {{"codigo", Utf8(report.companyCode)}, {"nome", Utf8(report.companyName)}}},
      {"arquivos", passes},
      {"sinistros_sem_apolice", ClaimsOf(report.claimsWithoutPolicy, earlier)},
      {"ocorrencias", FindingsOf(findings)},
      {"erro", ErrorOf(error)},
      {"comparacao_anterior", DeliveryComparisonOf(report.comparison)},
      {"situacao", SituationName(verdict.situation)},
      {"falhas", FaultsOf(verdict)},
      {"codigos", CodesOf(verdict)},
      {"dica", HintsOf(report)},
      {"execucao", ExecutionOf(report, execution)}};
  // Indents by two spaces and leaves accented characters as UTF-8 instead of escaping them. The
  // replace handler matters for strings added without conversion, such as the findings file's
  // name: a byte that is not valid UTF-8 becomes the replacement character, where the default
  // handler would throw and lose the whole report.
  return document.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace kvr::cli
