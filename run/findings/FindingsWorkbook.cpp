/*
 * Builds the findings workbook in three stages. The constructor opens a scratch file for the
 * library and the first findings sheet; Found then sends each finding to the deflated rows, not to
 * the library, opening a further sheet when one is full and counting the domain checks as it goes.
 * Finish closes the last sheet, adds the summary from those counts and the run's facts, closes the
 * library's file and only then splices the rows into the copy at the caller's path. The row
 * counter, the sheet list and the deflated rows must advance together, since the splice pairs them
 * by index.
 */
#include "run/findings/FindingsWorkbook.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>

#include "platform/AsciiCase.h"
#include "platform/Cp1252.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/OutputGuard.h"
#include "platform/Processors.h"
#include "platform/TemporaryFiles.h"
#include "platform/Trim.h"
#include "run/RunReport.h"
#include "run/findings/FindingsFormat.h"
#include "run/findings/WorkbookSplice.h"

namespace kvr {

namespace {

// The findings sheets' column widths, in characters, column by column.
constexpr std::array<double, kFindingColumnCount> kFindingWidths = {12, 28, 10, 12, 9, 6,
                                                                    12, 12, 20, 14, 60, 10};
// A column without its width would be hidden.
static_assert(kFindingWidths.back() > 0, "every findings column needs a width");
// Zero-based, as the library counts columns: 11 for the 12 columns.
constexpr uint16_t kLastFindingColumn = kFindingColumnCount - 1;

// Columns 4 to 6 take the split of ErroDom in the order of TSplit, and column 7 takes the counts
// that belong to no rule line.
constexpr std::array<const char*, 8> kSummaryColumns = {
    "tabela", "campo ou cr\xedtica", "ErroNulo", "ErroDom", "tamanho", "data", "dominio",
    "quantidade"};
constexpr std::array<double, kSummaryColumns.size()> kSummaryWidths = {12, 60, 10, 10,
                                                                       10, 10, 10, 11};

// The name is UTF-8 because it goes straight to the library, while cell texts in this file are
// spelt in CP1252 and converted by WriteText. The first sheet carries no number, the second ends
// in " 2".
std::string SheetName(int number) {
  std::string name = "Ocorr\xc3\xaancias";
  if (number > 1) name += " " + std::to_string(number);
  return name;
}

// The period of the report's period line ("Período de análise: A a B").
std::string_view PeriodOf(std::string_view periodLine) {
  // Only the first ": " splits the line; a line without one is taken whole.
  const size_t colon = periodLine.find(": ");
  return colon == std::string_view::npos ? periodLine : periodLine.substr(colon + 2);
}

// The cap holds for an explicit request too: 16 gives 8, and 0 on a machine with 4 processors
// gives 4.
unsigned ThreadsOf(unsigned threads) {
  return std::min(threads == 0 ? AvailableProcessors() : threads, TFindingsWorkbook::kMaxThreads);
}

}  // namespace

bool IsWorkbookName(std::string_view fileName) {
  constexpr std::string_view kSuffix = ".xlsx";
  // The length is tested first because the subtraction is unsigned and would wrap for a name
  // shorter than the suffix.
  return fileName.size() >= kSuffix.size() &&
         EqualsIgnoringAsciiCase(fileName.substr(fileName.size() - kSuffix.size()), kSuffix);
}

// The library writes its file by name: the scratch file's under /proc,
// which every open file has, named or not.
TFindingsWorkbook::TFindingsWorkbook(const std::string& path, std::string displayName, uint32_t sheetRows,
                                     unsigned threads)
    : path_(path), displayName_(std::move(displayName)), sheetRows_(sheetRows < 2 ? 2 : sheetRows) {
  // The scratch file has to exist before LibraryPath can name its descriptor, and rows_ before
  // StartFindingsSheet uses it.
  if (!libraryFile_.Create(SystemTemporaryFolder())) Check(LXW_ERROR_CREATING_TMPFILE);
  rows_.emplace(ThreadsOf(threads), displayName_);
  lxw_workbook_options options{};
  // In this mode the library holds one row at a time, so cells have to be written row by row,
  // downwards; the sheet writers below keep to that order.
  options.constant_memory = LXW_TRUE;
  options.use_zip64 = LXW_TRUE;
  workbook_.reset(workbook_new_opt(LibraryPath().c_str(), &options));
  if (!workbook_) Check(LXW_ERROR_MEMORY_MALLOC_FAILED);
  // The format belongs to the workbook and is freed with it, so bold_ is of no use once Finish has
  // closed the workbook.
  bold_ = workbook_add_format(workbook_.get());
  format_set_bold(bold_);
  StartFindingsSheet();
}

// Reached when the workbook is dropped before Finish closes it, for instance when a step raised;
// it frees the library's memory without assembling a file.
void TFindingsWorkbook::TFree::operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }

TFindingsWorkbook::~TFindingsWorkbook() = default;

// A step that raises leaves the workbook failed.
template <typename Step>
void TFindingsWorkbook::Guarded(Step&& step) {
  try {
    step();
  } catch (...) {
    // The flag is set before the exception travels on, so a caller who catches it still sees
    // Failed() as true.
    failed_ = true;
    throw;
  }
}

lxw_worksheet* TFindingsWorkbook::AddSheet(const std::string& name) {
  // Cleared so that the errno Check reports comes from this call and not from an earlier one.
  errno = 0;
  lxw_worksheet* sheet = workbook_add_worksheet(workbook_.get(), name.c_str());
  if (!sheet) Check(LXW_ERROR_CREATING_TMPFILE);
  return sheet;
}

void TFindingsWorkbook::StartFindingsSheet() {
  // sheets_ is raised before use, so the first sheet is number 1.
  sheet_ = AddSheet(SheetName(++sheets_));
  for (uint16_t c = 0; c <= kLastFindingColumn; ++c) {
    Check(worksheet_set_column(sheet_, c, c, kFindingWidths[c], nullptr));
    WriteText(sheet_, 0, c, kFindingColumns[c], bold_);
  }
  worksheet_freeze_panes(sheet_, 1, 0);
  // Row 0 is the header, so findings start at row 1.
  row_ = 1;
  // Opens the matching entry in the deflated rows, one for each findings sheet, which lets Splice
  // use one index for both lists.
  Guarded([this] { rows_->StartSheet(); });
}

// The autofilter spans the header and every row of the sheet.
void TFindingsWorkbook::EndFindingsSheet() {
  // row_ is the next free row counted from 0, hence also the number of the last used row counted
  // from 1. With a header and two findings row_ is 3: the filter ends at row 2 and lastRows_ gets
  // 3.
  Check(worksheet_autofilter(sheet_, 0, 0, row_ - 1, kLastFindingColumn));
  lastRows_.push_back(row_);
}

void TFindingsWorkbook::Found(const TFinding& finding) {
  // The test comes before the row is added, so a new sheet starts only when a finding needs it and
  // a sheet filled exactly leaves no empty one behind. The constructor's minimum of 2 rows leaves
  // room for one finding under each header.
  if (row_ == sheetRows_) {
    EndFindingsSheet();
    StartFindingsSheet();
  }
  // The sheet's XML numbers rows from 1. The counters move only after the row was accepted, so a
  // row that raises is not counted.
  Guarded([&] { rows_->Add(row_ + 1, finding); });
  ++row_;
  ++count_;
  CountInSplit(finding);
}

// The position in kChecks is the position in TSplit and, in the summary, the column offset. A
// finding of another check matches none and leaves the split alone.
void TFindingsWorkbook::CountInSplit(const TFinding& finding) {
  static constexpr std::array<std::string_view, 3> kChecks = {"tamanho", "data", "dominio"};
  for (size_t i = 0; i < kChecks.size(); ++i) {
    if (finding.verificacao != kChecks[i]) continue;
    ((splitKey_ = finding.tabela) += '\n') += finding.campo;
    // The line feed keeps the pair apart: "ab" with "c" and "a" with "bc" give different keys. The
    // key is built in a reused string, and a map entry is made only for a pair not met before.
    auto at = split_.find(splitKey_);
    if (at == split_.end()) at = split_.emplace(splitKey_, TSplit{}).first;
    ++at->second[i];
  }
}

TFindingsWorkbook::TSplit TFindingsWorkbook::SplitOf(std::string_view tabela, std::string_view campo) {
  ((splitKey_ = tabela) += '\n') += campo;
  // A lookup that adds nothing: a field without such findings gets three zeros.
  const auto at = split_.find(splitKey_);
  return at == split_.end() ? TSplit{} : at->second;
}

// The order matters: the last findings sheet needs its filter before other sheets follow, the
// deflated rows must be complete before they are mapped, and the library's file must be closed
// before it is spliced.
void TFindingsWorkbook::Finish(const TRunReport& report, const TWorkbookRunFacts& facts) {
  EndFindingsSheet();
  Guarded([this] { rows_->Finish(); });
  WriteSummary(report);
  WriteRunFacts(report, facts);
  errno = 0;
  // Ownership is given up first, otherwise the unique_ptr would free the workbook a second time.
  Check(workbook_close(workbook_.release()));  // which frees it, whatever it returns
  Guarded([this] { Splice(); });
}

// Each findings sheet's rows follow the sheet before's in the rows' file.
void TFindingsWorkbook::Splice() {
  // A null map is accepted when there are no row bytes, as in a run without findings, and is an
  // error otherwise.
  const uint8_t* at = rows_->Map();
  if (!at && rows_->Sheets().front().size != 0)  // the file holds the first sheet's rows first
    throw WorkbookWriteError(displayName_, LXW_ERROR_MEMORY_MALLOC_FAILED, errno);
  std::vector<TSplicedRows> spliced;
  for (size_t i = 0; i < rows_->Sheets().size(); ++i) {
    const TDeflatedRows& rows = rows_->Sheets()[i];
    spliced.push_back({at, rows.size, rows.crc, rows.length, lastRows_[i]});
    // With sheets of 100 and 40 bytes, the second one's rows begin at byte 100 of the map.
    at += rows.size;
  }
  SpliceWorkbook(LibraryPath(), path_, spliced, displayName_);
}

std::string TFindingsWorkbook::LibraryPath() const {
  // The descriptor must stay open as long as this name is in use; libraryFile_ holds it for the
  // workbook's lifetime.
  return "/proc/self/fd/" + std::to_string(libraryFile_.Descriptor());
}

// The report's order: each file's rule lines, then its criticisms; the
// claims without policy last, under the table the claims file was read
// under last.
void TFindingsWorkbook::WriteSummary(const TRunReport& report) {
  lxw_worksheet* sheet = AddSheet("Resumo");
  for (uint16_t c = 0; c < kSummaryColumns.size(); ++c) {
    Check(worksheet_set_column(sheet, c, c, kSummaryWidths[c], nullptr));
    WriteText(sheet, 0, c, kSummaryColumns[c], bold_);
  }
  worksheet_freeze_panes(sheet, 1, 0);
  uint32_t row = 1;
  std::string claimsTable;
  for (const TPassReport& pass : report.passes) {
    // Remembered even for a pass without a block, so the last line of the sheet still has its
    // table.
    if (!pass.risks) claimsTable = pass.tabela;
    if (!pass.block) continue;
    for (const TRuleLineReport& rule : pass.block->rules) {
      WriteText(sheet, row, 0, pass.tabela);
      WriteText(sheet, row, 1, rule.campo);
      WriteNumber(sheet, row, 2, rule.erroNulo);
      WriteNumber(sheet, row, 3, rule.erroDom);
      const TSplit split = SplitOf(pass.tabela, rule.campo);
      for (uint16_t i = 0; i < split.size(); ++i) WriteNumber(sheet, row, uint16_t(4 + i), double(split[i]));
      ++row;
    }
    // Criticisms are numbered from 1 again in each pass.
    int number = 0;
    for (const TCriticismReport& criticism : pass.block->criticisms) {
      WriteText(sheet, row, 0, pass.tabela);
      WriteText(sheet, row, 1, "Cr\xedtica " + std::to_string(++number) + " - " + criticism.label);
      WriteNumber(sheet, row++, 7, criticism.count);
    }
  }
  if (report.claimsWithoutPolicy) {
    WriteText(sheet, row, 0, claimsTable);
    WriteText(sheet, row, 1, "Sinistros sem ap\xf3lice");
    WriteNumber(sheet, row++, 7, report.claimsWithoutPolicy->missing);
  }
  // row is one past the last line written; with no lines the filter covers the header alone.
  Check(worksheet_autofilter(sheet, 0, 0, row - 1, kSummaryColumns.size() - 1));
}

void TFindingsWorkbook::WriteRunFacts(const TRunReport& report, const TWorkbookRunFacts& facts) {
  lxw_worksheet* sheet = AddSheet("Execu\xc3\xa7\xc3\xa3o");
  Check(worksheet_set_column(sheet, 0, 0, 24, nullptr));
  Check(worksheet_set_column(sheet, 1, 1, 80, nullptr));
  uint32_t row = 0;
  // Writes one name and value pair and moves to the next row, so the order of the calls is the
  // order on the sheet.
  const auto fact = [&](const std::string& name, std::string_view value) {
    WriteText(sheet, row, 0, name, bold_);
    WriteText(sheet, row++, 1, value);
  };
  std::string insurer = report.companyCode;
  // A name of blanks only is left out together with its dash.
  if (const std::string_view name = TrimRightView(report.companyName); !TrimView(name).empty())
    (insurer += " - ") += name;
  fact("Seguradora", insurer);
  fact("Per\xedodo de an\xe1lise", PeriodOf(report.periodLine));
  for (const TPassReport& pass : report.passes) fact("Arquivo (" + pass.tabela + ")", pass.arquivo);
  fact("In\xed" "cio", DateTimeToStr(report.start));
  fact("Fim", facts.error ? std::string() : DateTimeToStr(report.end));
  fact("Vers\xe3o do programa", facts.version);
  // Written without the helper because the count has to be a numeric cell.
  WriteText(sheet, row, 0, "Ocorr\xeancias", bold_);
  WriteNumber(sheet, row++, 1, double(count_));
  if (facts.error) {
    fact("Resultado", "Interrompida por erro: as ocorr\xeancias v\xe3o at\xe9 o erro");
    fact("Erro", *facts.error);
  } else {
    fact("Resultado", "Conclu\xed" "da");
  }
}

void TFindingsWorkbook::WriteText(lxw_worksheet* sheet, uint32_t row, uint16_t column,
                                  std::string_view text, lxw_format* format) {
  MakeCellText(text, cell_);
  // Written as a string cell, so text that starts with "=" is not taken for a formula.
  Check(worksheet_write_string(sheet, row, column, cell_.c_str(), format));
}

void TFindingsWorkbook::WriteNumber(lxw_worksheet* sheet, uint32_t row, uint16_t column, double value) {
  Check(worksheet_write_number(sheet, row, column, value, nullptr));
}

void TFindingsWorkbook::Check(int error) {
  // Returns only on success; otherwise it marks the workbook failed and raises, so callers need no
  // test of their own.
  if (error == LXW_NO_ERROR) return;
  failed_ = true;
  throw WorkbookWriteError(displayName_, error, errno);
}

}  // namespace kvr
