#pragma once
// The report page: one self-contained HTML file (styles and SVG charts
// inline, no script, nothing fetched from elsewhere) made from the same
// report data as the JSON report. Its layout lives in a template file kept
// as HTML and SVG (Mustache, installed beside the user guide); the program
// supplies only numbers and texts, every one HTML-escaped by the template
// library (a template that asks for an unescaped value is refused). Texts
// are converted from Windows-1252 to UTF-8; figures are formatted as the
// log formats them. With a comparison (TRunReport::comparison) the page
// says how the delivery stands to the earlier one and shows each earlier
// figure beside this run's, with the change.
#include <optional>
#include <string>

#include "run/RunReport.h"

namespace kvr {

// What the page shows besides the run's report.
struct TPageFacts {
  std::string programVersion;
  TFindingsFacts findings;
  std::optional<TRunError> error;
};

// The template's name in the guide's folder.
inline constexpr const char* kReportTemplateName = "ajuda/modelo-relatorio.html";

// The template file of a program in `executableFolder`: beside the guide
// there (the build tree), else in the installed data folder. The first
// candidate when neither exists, so that reading it names the file.
std::string ReportTemplateFile(const std::string& executableFolder);

// The template's text. Raises kvr::Exception naming the file when it cannot
// be read, is no valid template, or asks for an unescaped value.
std::string ReadReportTemplate(const std::string& path);

// The page, UTF-8.
std::string HtmlReportText(const std::string& templateText, const TRunReport& report,
                           const TPageFacts& facts);

}  // namespace kvr
