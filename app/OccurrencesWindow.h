#pragma once
// The window "Ocorrências": the findings of one line of the result log, one
// row each, read from the run's findings spool (JSON Lines) as they are
// shown. The window keeps only where each of its rows begins in the file,
// never the rows themselves, so a line of a million findings scrolls as a
// short one does.
#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileLines.h"
#include "run/findings/FindingsLineReader.h"
#include "run/findings/FindingsSort.h"
#include "run/findings/LineFindings.h"

class QLabel;
class QPlainTextEdit;
class QTableView;

namespace kvr {

// The rows of the findings spool open as fd that the line stands for; the
// descriptor is read with pread, its offset left alone, and outlives the
// model. The file is read a block per turn of the event loop, the rows
// appearing as they are found. The rows can be narrowed to a check and to
// values holding a text, and sorted by a column: once the file is read, the
// sort (run/findings/FindingsSort.h) works a slice per turn too, on disk
// in scratchFolder (the file system's name), and the rows show in its order
// when it is whole; until then, and where it fails, in the file's. A sort
// stays through a change of the filter, which sorts the new rows again.
class TLineFindingsModel : public QAbstractTableModel {
 public:
  // Told "" when the rows show in the order asked, or what keeps them from
  // it (a sort under way, a sort that failed); Portuguese.
  using TSortNotice = std::function<void(const QString& notice)>;

  TLineFindingsModel(int fd, TLineFindings line, std::string scratchFolder, QObject* parent = nullptr);

  // Only the rows whose verificacao is check (any when empty) and whose
  // valor holds value (ignoring case; any when empty).
  void SetFilter(const QString& check, const QString& value);
  // Registro sorts as a number, every other column as its text; equal keys
  // keep the file's order. A column outside the table is the file's order.
  void sort(int column, Qt::SortOrder order) override;
  void SetSortNotice(TSortNotice notice) { notice_ = std::move(notice); }
  // Every row, as shown (filtered and sorted), once the file is read whole
  // and the sort done.
  void EachFinding(TFindingSink& sink);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  // The shown texts of row (one per column), read once per row in turn.
  const QStringList& Row(int row) const;
  int64_t StartOfRow(int row) const;
  bool SortShown() const { return sort_ && sort_->Done(); }

  void StartScan();
  void Step();  // a slice of the scan, else of the sort
  void ScanStep();
  void StartSort();
  void NoticeSortAsked();  // "Ordenando..." while a sort is asked for
  void SortStep();
  void FinishWork();  // the rest of the scan and of the sort at once
  bool Wanted(const std::string& line);

  int fd_;
  TLineFindings line_;  // as given: each scan matches from the start
  std::string scratchFolder_;
  QString check_, value_;
  std::vector<int64_t> starts_;  // of each row's line in the file, found so far, in the file's order
  struct TScan {
    TLineFindings line;
    TFileLines lines;
    TFindingsLineReader reader;
  };
  std::optional<TScan> scan_;
  bool scanning_ = false;  // rows may follow
  int sortColumn_ = -1;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
  std::unique_ptr<TFindingsSort> sort_;  // of starts_, once the scan is done
  TSortNotice notice_;
  QTimer nextStep_;
  mutable int cached_ = -1;
  mutable QStringList cachedRow_;
};

// The shown cells of the rows, tab-separated, one row a line, each cell a
// spreadsheet would run as a formula put after an apostrophe (as the CSV
// form writes it): what a copy puts on the clipboard.
QString CopiedRows(const QAbstractItemModel& model, const QModelIndexList& rows);

// Ctrl+C copies the selected rows (CopiedRows); "Salvar..." hands the rows
// shown to save. Beside the filters, what keeps the rows from the order
// asked (a sort under way or failed); the sort's scratch files go to the
// temporary folder. Beneath the rows, every field of the current row's
// record as read from the data file now (RecordFields.h), or why it cannot
// be.
class TOccurrencesWindow : public QWidget {
 public:
  using TSave = std::function<void(TLineFindingsModel& rows)>;
  // A window of its own (parent only owns it), showing the model; pass is
  // the report's pass of the line's data file and outlives the window.
  TOccurrencesWindow(int findingsFd, TLineFindings line, const TPassReport& pass, TSave save, QWidget* parent);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;  // the table's Ctrl+C

 private:
  void ShowRecord(int row);

  QTableView* table_;
  QLabel* sortNotice_;
  QPlainTextEdit* record_;
  const TPassReport& pass_;
};

}  // namespace kvr
