// The report page from the installed template: every text of the data is
// escaped, the drill-down says when values were too many to count, and a
// template that would print a value unescaped is refused.
#include "run/findings/HtmlReport.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/Exception.h"
#include "tests/support/TempDir.h"

namespace kvr {
namespace {

// Markup stands in the company name, the file name, a counted value and a sample, so that each way
// a text reaches the page is tried. The two rules take different branches: UF has values, samples
// and an earlier line, CLASSE only the mark of too many values.
TRunReport HostileReport() {
  TRunReport report;
  report.companyCode = "00123";
  report.companyName = "<script>alert('nome')</script>";
  report.periodStart = "20210101";
  report.periodEnd = "31/12/2021";
  TPassReport& pass = report.passes.emplace_back();
  pass.tabela = "RISCOS";
  pass.arquivo = "a&b.dbf";
  pass.structureOk = pass.accepted = true;
  pass.recordCount = 2;
  TFileBlockReport& block = pass.block.emplace();
  TDrillDownReport values;
  values.topValues = {{"<img src=x onerror=alert(1)>", 2}};
  values.samples = {{1, "P\"1", "", "", "</td><script>x()</script>", ""}};
  block.rules.push_back({"UF", 0, 2, 0, 100, values, TPreviousRuleLine{0, 5}});
  TDrillDownReport many;
  many.tooManyValues = true;
  block.rules.push_back({"CLASSE", 0, 1, 0, 50, many, std::nullopt});
  block.comparison = {{"Residencial", 0, 0, std::nullopt, std::nullopt}};
  return report;
}

// Renders with the real template, so the searches below also cover the template's own markup.
std::string Page(const TRunReport& report) {
  return HtmlReportText(ReadReportTemplate(KVR_REPORT_TEMPLATE), report, {"9.9", {}, std::nullopt});
}

// The tags are sought without their closing bracket, so that one with attributes is found too. The
// word onerror may stay in the page, since with its bracket escaped it is only text.
TEST(HtmlReport, DataTextsAreEscapedAndNothingIsFetched) {
  const std::string page = Page(HostileReport());
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("<img"), std::string::npos);
  for (const char* escaped : {"&lt;script&gt;alert(&apos;nome&apos;)&lt;/script&gt;", "a&amp;b.dbf",
                              "P&quot;1", "&lt;/td&gt;&lt;script&gt;x()&lt;/script&gt;",
                              "&lt;img src=x onerror=alert(1)&gt;"})
    EXPECT_NE(page.find(escaped), std::string::npos) << escaped;
  EXPECT_NE(page.find("valores distintos demais para contar"), std::string::npos);
  EXPECT_NE(page.find("31/12/2021"), std::string::npos);  // no date: as it is, flagged
  EXPECT_NE(page.find("2021-01-01"), std::string::npos);
  // Each of these would make the page load something from elsewhere. The hostile src=x has no
  // quote after the equals sign and does not match.
  for (const char* remote : {"http:", "https:", "src=\"", "@import", "url("})
    EXPECT_EQ(page.find(remote), std::string::npos) << remote;
}

// Beside each figure the earlier one and the change; what differs from the
// earlier delivery is said at the top.
TEST(HtmlReport, AComparisonShowsEarlierFiguresAndWhatDiffers) {
  // UF already carries an earlier line here, but without report.comparison the page must not show
  // it under "Antes".
  EXPECT_EQ(Page(HostileReport()).find("Antes"), std::string::npos);
  TRunReport report = HostileReport();
  // The comparison is filled in by hand, so this test depends only on the page and not on how
  // CompareWithPrevious finds the differences.
  TDeliveryComparison& comparison = report.comparison.emplace();
  comparison.file = "antes.json";
  comparison.companyCode = "00999";
  comparison.sameInsurer = false;
  comparison.periodFollows = false;
  comparison.previousPeriodEnd = "20201230";
  comparison.onlyThere = {"RISCOS.ITEM"};
  report.passes[0].previousRecordCount = 1;
  const std::string page = Page(report);
  // UF has 2 domain errors now against 5 before, giving "5 (-3)"; the pass has 2 records against
  // 1, giving "1 (+1)". The literal is split after \xa7 because the next letter, a, would be read
  // as another hex digit.
  for (const char* shown : {"A seguradora difere da entrega anterior: 00999 na anterior, 00123 nesta.",
                            "a anterior termina em 2020-12-30, esta come\xc3\xa7" "a em 2021-01-01.",
                            "S\xc3\xb3 na entrega anterior: RISCOS.ITEM.", "5 (-3)", "1 (+1)", "novo"})
    EXPECT_NE(page.find(shown), std::string::npos) << shown;
}

TEST(HtmlReport, ATemplateThatPrintsUnescapedOrIsInvalidIsRefused) {
  test::TTempDir dir;
  // Triple braces and the ampersand are the two ways Mustache prints a value unescaped. The third
  // text closes a section that was never opened.
  for (const char* text : {"<p>{{{empresaNome}}}</p>", "<p>{{& empresaNome}}</p>", "<p>{{#a}}</p>"}) {
    // The stream is a temporary, closed at the end of this statement, so the text is in the file
    // before the template is read.
    std::ofstream(dir.Path("t.html")) << text;
    EXPECT_THROW(ReadReportTemplate(dir.Path("t.html")), Exception) << text;
  }
  EXPECT_THROW(ReadReportTemplate(dir.Path("missing.html")), Exception);
}

}  // namespace
}  // namespace kvr
