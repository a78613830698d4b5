#pragma once
// The findings as a workbook (.xlsx). libxlsxwriter, in its constant-memory
// mode, writes the whole workbook (its styles and parts, every sheet with
// its header row, views, column widths and autofilter) but the findings
// rows: those are made as the run hands them over, as the sheet XML the
// library writes for such rows (FindingRowXml.h), and deflated in chunks by
// worker threads into a scratch file (DeflatedSheetRows.h); Finish has the
// library write its file, a scratch file too, and splices the rows into
// their sheets as it copies that file to the workbook's
// (WorkbookSplice.h). So memory stays flat in the number of findings, and
// the file is the same byte for byte whatever the number of threads.
//
// Sheets, in this order:
//   "Ocorrências"  the findings' columns (FindingsFormat.h) under a bold,
//                  frozen header row with an autofilter; registro is a
//                  number, every other cell typed text (never a formula, so
//                  "0001000000" keeps its zeros). Past the sheet's last row
//                  the findings go on in "Ocorrências 2", "Ocorrências 3"...,
//                  each with the same header.
//   "Resumo"       in the report's order: per table and field, ErroNulo and
//                  ErroDom as the report prints them and ErroDom split into
//                  tamanho, data and dominio (counted from the findings);
//                  each criticism's count; the claims without policy.
//   "Execução"     insurer, period, data files, start and end, the program's
//                  version, the findings' count and how the run ended (the
//                  error's text when an error ended it).
//
// Cells: at most kCellCharacters characters, escaped as WorkbookCellText.h
// tells.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ScratchFile.h"
#include "run/findings/DeflatedSheetRows.h"
#include "run/findings/Finding.h"
#include "run/findings/WorkbookCellText.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace kvr {

struct TRunReport;

inline constexpr uint32_t kSheetRows = 1048576;  // a sheet's rows, the header's included

// True when the file name asks for a workbook (ends in .xlsx, in any case).
bool IsWorkbookName(std::string_view fileName);

// What the "Execução" sheet tells besides the run's report.
struct TWorkbookRunFacts {
  std::string version;               // the program's
  std::optional<std::string> error;  // the text of the error that ended the run
};

class TFindingsWorkbook : public TFindingSink {
 public:
  // The workbook that Finish writes to `path` (the file system's name; it
  // is created or truncated by that name); displayName names it in error
  // texts. sheetRows counts a findings sheet's header row; a test lowers it
  // to see the findings go on in the next sheet. threads deflate the rows
  // (DeflatedSheetRows.h): 0 takes the processors available, up to
  // kMaxThreads.
  TFindingsWorkbook(const std::string& path, std::string displayName, uint32_t sheetRows = kSheetRows,
                    unsigned threads = 0);
  // Without Finish nothing is written (the scratch files go).
  ~TFindingsWorkbook() override;
  TFindingsWorkbook(const TFindingsWorkbook&) = delete;
  TFindingsWorkbook& operator=(const TFindingsWorkbook&) = delete;

  // More threads than this add little: the rows come from one thread.
  static constexpr unsigned kMaxThreads = 8;

  // Raises CannotWriteError (platform/OutputGuard.h) when the rows' scratch
  // file refuses the row.
  void Found(const TFinding& finding) override;
  int64_t Count() const { return count_; }
  // Adds "Resumo" and "Execução" and writes the file (the same error, or
  // WorkbookWriteError, WorkbookSplice.h).
  void Finish(const TRunReport& report, const TWorkbookRunFacts& facts);
  // A write failed: the workbook cannot be finished.
  bool Failed() const { return failed_; }

 private:
  using TSplit = std::array<int64_t, 3>;  // tamanho, data, dominio

  lxw_worksheet* AddSheet(const std::string& name);
  void StartFindingsSheet();
  void EndFindingsSheet();
  void CountInSplit(const TFinding& finding);
  TSplit SplitOf(std::string_view tabela, std::string_view campo);
  void WriteSummary(const TRunReport& report);
  void WriteRunFacts(const TRunReport& report, const TWorkbookRunFacts& facts);
  void WriteText(lxw_worksheet* sheet, uint32_t row, uint16_t column, std::string_view text,
                 lxw_format* format = nullptr);
  void WriteNumber(lxw_worksheet* sheet, uint32_t row, uint16_t column, double value);
  void Splice();
  std::string LibraryPath() const;
  void Check(int error);
  template <typename Step>
  void Guarded(Step&& step);

  struct TFree {
    void operator()(lxw_workbook* workbook) const;
  };

  std::string path_;
  std::string displayName_;
  uint32_t sheetRows_;
  TScratchFile libraryFile_;  // what the library writes
  std::unique_ptr<lxw_workbook, TFree> workbook_;
  std::optional<TDeflatedSheetRows> rows_;
  std::vector<uint32_t> lastRows_;  // of the findings sheets ended
  lxw_format* bold_;
  lxw_worksheet* sheet_ = nullptr;  // the findings sheet being filled
  int sheets_ = 0;                  // findings sheets so far
  uint32_t row_ = 0;                // the next row of sheet_, 0-based
  int64_t count_ = 0;
  bool failed_ = false;
  std::string cell_;  // the cell text being made (UTF-8)
  // ErroDom's split per table and field: "tabela\ncampo" -> counts.
  std::map<std::string, TSplit, std::less<>> split_;
  std::string splitKey_;
};

}  // namespace kvr
