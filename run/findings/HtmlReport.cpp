/*
 * Renders a run's report as an HTML page through a mustache template. The template is located,
 * read and checked first; then PageData turns the report into a tree of named values, pass by pass
 * and block by block, and the template picks from it. Lines that have details carry the id of a
 * drill-down, and the drill-downs are gathered in a list beside them while the lines are built.
 * The names set here are the template's vocabulary, so renaming one means changing the template
 * too.
 */
#include "run/findings/HtmlReport.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <kainjow/mustache.hpp>

#include "platform/Cp1252.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/Trim.h"
#include "platform/ProgramFolders.h"
#include "run/ReportFormat.h"
#include "run/findings/PeriodDate.h"

namespace kvr {

namespace {

using kainjow::mustache::data;
using kainjow::mustache::mustache;

// The report's texts are CP1252 and the page is UTF-8, so a text that may hold accents has to pass
// through here on its way to the template.
data Text(const std::string& cp1252) { return data(Cp1252ToUtf8(cp1252)); }
// A false value makes the template skip the section of that name and show its inverted section,
// which is how optional parts are left out.
data Flag(bool value) { return data(value ? data::type::bool_true : data::type::bool_false); }
data List() { return data(data::type::list); }

// A number for an attribute (a bar's width, a data-n value): "." as the
// decimal separator whatever the locale.
std::string Number(double value) {
  // Two decimals in fixed notation, never an exponent: 12.5 becomes "12.50".
  char text[64];
  const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
  return std::string(text, written.ptr);
}

// The width of a share's bar, in percent of its track.
std::string BarWidth(double percent) { return Number(std::clamp(percent, 0.0, 100.0)); }

std::string Percent(double percent) { return FormatPercent2(percent) + "%"; }

// An earlier figure and the change to this run's: "39 (+2)"; "novo" for a
// line the earlier report lacks.
std::string Earlier(std::optional<int64_t> before, int64_t now) {
  // No earlier figure differs from an earlier zero: the first gives "novo", the second, with 5
  // now, gives "0 (+5)".
  if (!before) return "novo";
  const int64_t change = now - *before;
  // The plus is added only for a rise; an unchanged figure shows a bare 0.
  return FormatInteger(*before) + " (" + (change > 0 ? "+" : "") + FormatInteger(change) + ")";
}

std::string EarlierAmount(std::optional<double> before, double now) {
  if (!before) return "novo";
  const double change = now - *before;
  return FormatAmount(*before) + " (" + (change > 0 ? "+" : "") + FormatAmount(change) + ")";
}

// The two flags give the template three cases: values counted and listed, too many distinct values
// to list, or no count made. The samples are passed on in each of them.
data DrillDownOf(const TDrillDownReport& values, const std::string& id, const std::string& title) {
  data out;
  out.set("id", id);
  out.set("titulo", Text(title));
  out.set("contados", Flag(values.counted && !values.tooManyValues));
  out.set("distintosDemais", Flag(values.tooManyValues));
  data counts = List();
  for (const TValueCount& v : values.topValues) {
    data row;
    row.set("valor", Text(v.value));
    row.set("quantidade", FormatInteger(v.count));
    // The same count twice: formatted for the reader, and as plain digits for use as a number in
    // the page.
    row.set("n", std::to_string(v.count));
    counts.push_back(row);
  }
  out.set("maisFrequentes", counts);
  data samples = List();
  for (const TFindingSample& s : values.samples) {
    data row;
    row.set("registro", std::to_string(s.registro));
    row.set("apolice", Text(s.apolice));
    row.set("endosso", Text(s.endosso));
    row.set("item", Text(s.item));
    row.set("valor", Text(s.valor));
    row.set("mensagem", Text(s.mensagem));
    samples.push_back(row);
  }
  out.set("amostras", samples);
  return out;
}

// Sets `link` to the drill-down's id and adds the drill-down, when the line
// has one.
void AddDrillDown(const std::optional<TDrillDownReport>& values, const std::string& id,
                  const std::string& title, data& line, data& drillDowns) {
  // A string counts as true in a section, so one name serves both as the test for details and as
  // the link's target. The id must be the one given to the drill-down, or the link leads nowhere.
  line.set("detalhe", values ? data(id) : Flag(false));
  if (values) drillDowns.push_back(DrillDownOf(*values, id, title));
}

data RuleOf(const TRuleLineReport& rule, const std::string& tabela, const std::string& id,
            data& drillDowns) {
  data out;
  out.set("campo", Text(rule.campo));
  out.set("erroNulo", FormatInteger(rule.erroNulo));
  out.set("erroDom", FormatInteger(rule.erroDom));
  out.set("nNulo", std::to_string(rule.erroNulo));
  out.set("nDom", std::to_string(rule.erroDom));
  out.set("percentualNulo", Percent(rule.percentNulo));
  out.set("percentualDom", Percent(rule.percentDom));
  out.set("barraNulo", BarWidth(rule.percentNulo));
  out.set("barraDom", BarWidth(rule.percentDom));
  AddDrillDown(rule.values, id, tabela + " - " + rule.campo, out, drillDowns);
  // Picks one figure of the earlier line through a member pointer, or nothing when there was no
  // such line, which Earlier then shows as "novo".
  const auto was = [&](auto TPreviousRuleLine::*figure) {
    return rule.previous ? std::optional<int64_t>((*rule.previous).*figure) : std::nullopt;
  };
  out.set("antesNulo", Text(Earlier(was(&TPreviousRuleLine::erroNulo), rule.erroNulo)));
  out.set("antesDom", Text(Earlier(was(&TPreviousRuleLine::erroDom), rule.erroDom)));
  // Each figure has its own link, left out when the figure is zero even if the line has a
  // drill-down.
  out.set("detalheNulo", rule.values && rule.erroNulo > 0 ? data(id) : Flag(false));
  out.set("detalheDom", rule.values && rule.erroDom > 0 ? data(id) : Flag(false));
  return out;
}

// The rule lines with failures, most failures first (the catalogue's order
// among equals).
data WorstRules(const std::vector<TRuleLineReport>& rules, const std::vector<data>& lines) {
  // Indexes are sorted, not the lines, because the counts are in rules and the finished rows in
  // lines; both must have the same order and length.
  std::vector<size_t> order;
  for (size_t i = 0; i < rules.size(); ++i)
    if (rules[i].erroNulo + rules[i].erroDom > 0) order.push_back(i);
  // With totals 3, 0, 7 and 3 the zero is left out and the order is 2, 0, 3: the stable sort keeps
  // the two equal lines as they came.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return int64_t{rules[a].erroNulo} + rules[a].erroDom > int64_t{rules[b].erroNulo} + rules[b].erroDom;
  });
  data out = List();
  for (const size_t i : order) out.push_back(lines[i]);
  return out;
}

// The bars of both columns share one scale, the largest magnitude in the block, so their lengths
// can be compared across rows as well as within one.
data ComparisonOf(const std::vector<TComparisonReport>& rows) {
  double largest = 0;
  for (const TComparisonReport& c : rows)
    largest = std::max({largest, std::abs(c.valorQdl), std::abs(c.valorArquivo)});
  // With a largest magnitude of 200, a value of -50 gets a bar of 25.00. When all amounts are zero
  // the bars are 0 and nothing is divided by zero.
  const auto bar = [largest](double value) { return BarWidth(largest > 0 ? std::abs(value) / largest * 100 : 0); };
  data out = List();
  for (const TComparisonReport& c : rows) {
    data row;
    row.set("modalidade", Text(c.modalidade));
    row.set("valorQdl", Text(FormatAmount(c.valorQdl)));
    row.set("valorArquivo", Text(FormatAmount(c.valorArquivo)));
    // These keep the sign, unlike the bars, which show the magnitude alone.
    row.set("nQdl", Number(c.valorQdl));
    row.set("nArquivo", Number(c.valorArquivo));
    // A missing difference is shown as a division by zero, in words, in place of a percentage.
    row.set("diferenca", Text(c.diferenca ? FormatPercent2(*c.diferenca) : "div por zero"));
    row.set("barraQdl", bar(c.valorQdl));
    row.set("barraArquivo", bar(c.valorArquivo));
    const auto was = [&](double TPreviousTotals::*figure) {
      return c.previous ? std::optional<double>((*c.previous).*figure) : std::nullopt;
    };
    row.set("antesQdl", Text(EarlierAmount(was(&TPreviousTotals::valorQdl), c.valorQdl)));
    row.set("antesArquivo", Text(EarlierAmount(was(&TPreviousTotals::valorArquivo), c.valorArquivo)));
    out.push_back(row);
  }
  return out;
}

// The number is the position in the list from 1 and also makes the id, such as "a1-c2" for the
// second criticism of the first pass.
data CriticismsOf(const std::vector<TCriticismReport>& criticisms, const std::string& tabela,
                  const std::string& idPrefix, data& drillDowns) {
  data out = List();
  int number = 0;
  for (const TCriticismReport& c : criticisms) {
    ++number;
    data row;
    row.set("numero", std::to_string(number));
    row.set("rotulo", Text(c.label));
    row.set("quantidade", FormatInteger(c.count));
    row.set("n", std::to_string(c.count));
    row.set("percentual", Text(FormatPercentFixed(c.percent) + " %"));
    row.set("barra", BarWidth(c.percent));
    row.set("antes", Text(Earlier(c.previous, c.count)));
    AddDrillDown(c.values, idPrefix + "c" + std::to_string(number),
                 tabela + " - Cr\xedtica " + std::to_string(number), row, drillDowns);
    out.push_back(row);
  }
  return out;
}

// The rule lines are built once and used twice, in the full list and among the worst ones, so both
// copies link to the same drill-down and no id is repeated.
data BlockOf(const TFileBlockReport& block, const std::string& tabela, const std::string& idPrefix) {
  data out, drillDowns = List(), rules = List();
  std::vector<data> lines;
  for (size_t i = 0; i < block.rules.size(); ++i)
    lines.push_back(RuleOf(block.rules[i], tabela, idPrefix + "r" + std::to_string(i + 1), drillDowns));
  for (const data& line : lines) rules.push_back(line);
  out.set("regras", rules);
  out.set("piores", WorstRules(block.rules, lines));
  out.set("outrosClasse", FormatInteger(block.otherClassCount));
  out.set("outrosCobertura", FormatInteger(block.otherCoverageCount));
  out.set("outrosTipoFranq",
          block.otherDeductibleCount ? data(FormatInteger(*block.otherDeductibleCount)) : Flag(false));
  out.set("comparacao", ComparisonOf(block.comparison));
  out.set("criticas", CriticismsOf(block.criticisms, tabela, idPrefix, drillDowns));
  out.set("temDetalhes", Flag(drillDowns.is_non_empty_list()));
  // Set after the rules and the criticisms, since both add to the list and the tree holds a copy
  // of it as it stands at this point.
  out.set("detalhes", drillDowns);
  return out;
}

// The tests run from the earliest obstacle to the latest. A pass not accepted counts as rejected
// when it has error lines and as interrupted when it has none; an accepted one without a block had
// no records.
std::string PassStatus(const TPassReport& pass) {
  if (!pass.structureOk) return "rejeitado na verifica\xe7\xe3o da estrutura";
  if (!pass.accepted && !pass.errorLines.empty()) return "rejeitado: mais de uma empresa no arquivo";
  if (!pass.accepted) return "interrompido pelo erro";
  return pass.block ? "lido" : "lido, sem registros";
}

data PassOf(const TPassReport& pass, size_t index) {
  data out;
  // The prefix keeps ids unique in the page: the first rule of the first pass is "a1-r1", that of
  // the second "a2-r1".
  const std::string idPrefix = "a" + std::to_string(index + 1) + "-";
  out.set("id", idPrefix + "bloco");
  out.set("tabela", Text(pass.tabela));
  out.set("tipo", pass.risks ? "riscos" : "sinistros");
  out.set("arquivo", Text(pass.arquivo));
  out.set("tamanho", FormatInteger(pass.fileSize));
  const std::string updated = IsoDateText(pass.updateYear, pass.updateMonth, pass.updateDay);
  // An update date that gives no text is shown as a dash.
  out.set("atualizacao", updated.empty() ? "-" : updated);
  out.set("registros", FormatInteger(pass.recordCount));
  out.set("nRegistros", std::to_string(pass.recordCount));
  out.set("antesRegistros", Text(Earlier(pass.previousRecordCount, pass.recordCount)));
  out.set("situacao", Text(PassStatus(pass)));
  out.set("aceito", Flag(pass.accepted));
  data errors = List();
  for (const std::string& line : pass.errorLines) errors.push_back(Text(line));
  out.set("erros", errors);
  // Without a block the value is false, so the template can skip the whole part.
  out.set("bloco", pass.block ? BlockOf(*pass.block, pass.tabela, idPrefix) : Flag(false));
  return out;
}

data ClaimsOf(const TClaimsSummaryReport& claims) {
  data out, drillDowns = List();
  out.set("quantidade", FormatInteger(claims.missing));
  out.set("n", std::to_string(claims.missing));
  out.set("total", FormatInteger(claims.claims));
  out.set("percentual", Percent(claims.percent));
  out.set("barra", BarWidth(claims.percent));
  out.set("antes", Text(Earlier(claims.previous, claims.missing)));
  // The id is fixed, without a pass prefix, because the page has at most one such section.
  AddDrillDown(claims.values, "sem-apolice", "Sinistros sem ap\xf3lice", out, drillDowns);
  out.set("detalhes", drillDowns);
  return out;
}

data ErrorOf(const TRunError& error) {
  data out;
  out.set("mensagem", Text(error.message));
  // An error without a place sets false, so the template can leave out the label too.
  out.set("onde", error.where.empty() ? Flag(false) : Text(error.where));
  return out;
}

std::string Listed(const std::vector<std::string>& names) {
  std::string out;
  // The separator goes before each name but the first: two names give "A, B", and no names give an
  // empty text.
  for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}

// What the reader is told first about the earlier delivery.
data ComparisonOf(const TDeliveryComparison& comparison, const TRunReport& report) {
  // Notices are about the delivery as a whole, its insurer and period; fields tell which names
  // only one of the two has. Each list stays empty when there is nothing to tell.
  data out, notices = List(), fields = List();
  out.set("arquivo", Text(TextOfOsPath(comparison.file)));
  out.set("inicio", Text(comparison.start));
  if (!comparison.sameInsurer)
    notices.push_back(Text("A seguradora difere da entrega anterior: " + comparison.companyCode +
                           " na anterior, " + std::string(TrimView(report.companyCode)) + " nesta."));
  if (comparison.periodFollows == false)
    notices.push_back(Text("O per\xedodo n\xe3o segue o da entrega anterior: a anterior termina em " +
                           PeriodIsoText(comparison.previousPeriodEnd) + ", esta come\xe7" "a em " +
                           PeriodIsoText(report.periodStart) + "."));
  if (!comparison.onlyHere.empty())
    fields.push_back(Text("S\xf3 nesta entrega: " + Listed(comparison.onlyHere) + "."));
  if (!comparison.onlyThere.empty())
    fields.push_back(Text("S\xf3 na entrega anterior: " + Listed(comparison.onlyThere) + "."));
  out.set("avisos", notices);
  out.set("campos", fields);
  return out;
}

// Puts the whole tree together. Optional parts are set to false and not left out, so each name
// exists at the top level in every page.
data PageData(const TRunReport& report, const TPageFacts& facts) {
  data page;
  page.set("empresaCodigo", Text(report.companyCode));
  page.set("empresaNome", Text(report.companyName));
  page.set("periodoLinha", Text(report.periodLine));
  page.set("periodoInicio", Text(PeriodIsoText(report.periodStart)));
  page.set("periodoFim", Text(PeriodIsoText(report.periodEnd)));
  // True when either end of the period is not a date, so the template can tell the reader.
  page.set("periodoNaoData", Flag(!PeriodDate(report.periodStart) || !PeriodDate(report.periodEnd)));
  // A time of 0 means not set: the start then shows a dash, while the end is false and can be
  // skipped.
  page.set("inicio", report.start != 0 ? Text(DateTimeToStr(report.start)) : data("-"));
  page.set("fim", report.end != 0 ? Text(DateTimeToStr(report.end)) : Flag(false));
  page.set("versaoPrograma", facts.programVersion);
  page.set("ocorrencias", facts.findings.file.empty() ? Flag(false) : data(facts.findings.file));
  page.set("nOcorrencias", FormatInteger(facts.findings.count));
  data passes = List();
  for (size_t i = 0; i < report.passes.size(); ++i) passes.push_back(PassOf(report.passes[i], i));
  page.set("arquivos", passes);
  page.set("semApolice", report.claimsWithoutPolicy ? ClaimsOf(*report.claimsWithoutPolicy) : Flag(false));
  page.set("erro", facts.error ? ErrorOf(*facts.error) : Flag(false));
  page.set("entregaAnterior", report.comparison ? ComparisonOf(*report.comparison, report) : Flag(false));
  // A plain flag lets the template test for an earlier delivery without entering entregaAnterior,
  // whose own arquivo and inicio would hide the outer values of those names.
  page.set("temAnterior", Flag(report.comparison.has_value()));
  return page;
}

// Does not return, so callers can use it as the last step of a failed check.
[[noreturn]] void TemplateError(const std::string& path, const std::string& reason) {
  throw Exception("N\xe3o foi poss\xedvel usar o modelo do relat\xf3rio \"" + TextOfOsPath(path) + "\": " + reason);
}

}  // namespace

std::string ReportTemplateFile(const std::string& executableFolder) {
  // The names are joined without adding a separator.
  const std::string beside = executableFolder + kReportTemplateName;
  const std::string installed = InstalledDataFolder(executableFolder) + kReportTemplateName;
  // With an error code the tests do not throw; a path that cannot be examined counts as no file.
  std::error_code error;
  if (!std::filesystem::is_regular_file(beside, error) && std::filesystem::is_regular_file(installed, error))
    return installed;
  // The template beside the program wins when both exist. It is also the answer when neither does,
  // so the error raised on reading names that path.
  return beside;
}

std::string ReadReportTemplate(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  // Inserting an empty buffer sets the stream's fail state, so an empty template is refused as
  // unreadable too.
  if (!file || !(text << file.rdbuf())) TemplateError(path, "n\xe3o pode ser lido");
  const std::string content = text.str();
  // Both forms print a value without HTML escaping, and the values include texts from the data
  // files. The search is on the raw text, so such a tag is refused even inside a template comment.
  if (content.find("{{{") != std::string::npos || content.find("{{&") != std::string::npos)
    TemplateError(path, "pede um valor sem escape");
  // Parsed only to find mistakes while the path is at hand for the message; the caller gets the
  // text, which HtmlReportText parses again.
  const mustache parsed(content);
  if (!parsed.is_valid()) TemplateError(path, parsed.error_message());
  return content;
}

std::string HtmlReportText(const std::string& templateText, const TRunReport& report,
                           const TPageFacts& facts) {
  mustache page(templateText);
  if (!page.is_valid()) throw Exception("O modelo do relat\xf3rio n\xe3o \xe9 v\xe1lido: " + page.error_message());
  return page.render(PageData(report, facts));
}

}  // namespace kvr
