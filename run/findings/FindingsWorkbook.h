#pragma once
// The findings as a workbook (.xlsx), written with libxlsxwriter in its
// constant-memory mode: each row goes to the library's temporary file as
// the next one starts, so memory stays flat in the number of findings.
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
// Cells: a cell holds at most kCellCharacters characters; a longer text is
// cut to kCellCharacters - 3 and followed by "[…]". Bytes XML cannot carry
// (the control bytes but tab and LF) and CR, which XML readers turn into LF,
// are written in the workbook's escape form _xHHHH_, and a text's own
// "_xHHHH_" gets its underscore escaped (_x005F_), so that a spreadsheet
// reads every byte back as it was. The escapes count as characters in the
// limit (the library counts them so).
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "run/findings/Finding.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace kvr {

struct TRunReport;

inline constexpr uint32_t kSheetRows = 1048576;  // a sheet's rows, the header's included
inline constexpr size_t kCellCharacters = 32767;

// True when the file name asks for a workbook (ends in .xlsx, in any case).
bool IsWorkbookName(std::string_view fileName);

// What the "Execução" sheet tells besides the run's report.
struct TWorkbookRunFacts {
  std::string version;               // the program's
  std::optional<std::string> error;  // the text of the error that ended the run
};

class TFindingsWorkbook : public TFindingSink {
 public:
  // The workbook that Finish writes to `path` (the file system's name; the
  // library creates or truncates the file by that name); displayName names
  // it in error texts. sheetRows counts a findings sheet's header row; a
  // test lowers it to see the findings go on in the next sheet.
  TFindingsWorkbook(const std::string& path, std::string displayName, uint32_t sheetRows = kSheetRows);
  // Without Finish nothing is written (the library's temporary files go).
  ~TFindingsWorkbook() override;
  TFindingsWorkbook(const TFindingsWorkbook&) = delete;
  TFindingsWorkbook& operator=(const TFindingsWorkbook&) = delete;

  // Raises CannotWriteError (platform/OutputGuard.h) when the
  // library refuses the row.
  void Found(const TFinding& finding) override;
  int64_t Count() const { return count_; }
  // Adds "Resumo" and "Execução" and writes the file (the same error).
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
  void Check(int error);

  struct TFree {
    void operator()(lxw_workbook* workbook) const;
  };

  std::string displayName_;
  uint32_t sheetRows_;
  std::unique_ptr<lxw_workbook, TFree> workbook_;
  lxw_format* bold_;
  lxw_worksheet* sheet_ = nullptr;  // the findings sheet being filled
  int sheets_ = 0;                  // findings sheets so far
  uint32_t row_ = 0;                // the next row of sheet_
  int64_t count_ = 0;
  bool failed_ = false;
  std::string cell_;  // the cell text being made (UTF-8)
  // ErroDom's split per table and field: "tabela\ncampo" -> counts.
  std::map<std::string, TSplit, std::less<>> split_;
  std::string splitKey_;
};

}  // namespace kvr
