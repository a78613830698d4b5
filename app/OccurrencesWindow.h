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
#include <string>
#include <vector>

#include "run/findings/LineFindings.h"

class QPlainTextEdit;
class QTableView;

namespace kvr {

// The rows of the findings spool open as fd that the line stands for; the
// descriptor is read with pread, its offset left alone, and outlives the
// model. The file is read a block per turn of the event loop, the rows
// appearing as they are found. The rows can be narrowed to a check and to values holding a text,
// and sorted by a column (which reads that column of every row once).
class TLineFindingsModel : public QAbstractTableModel {
 public:
  TLineFindingsModel(int fd, TLineFindings line, QObject* parent = nullptr);

  // Only the rows whose verificacao is check (any when empty) and whose
  // valor holds value (ignoring case; any when empty), in the file's order.
  void SetFilter(const QString& check, const QString& value);
  void sort(int column, Qt::SortOrder order) override;
  // Every row, as shown (filtered and sorted), once the file is read whole.
  void EachFinding(TFindingSink& sink);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  // The shown texts of row (one per column), read once per row in turn.
  const QStringList& Row(int row) const;

  void StartScan();
  void ScanStep();
  void FinishScan();  // the rest of the file at once
  bool Wanted(const TFinding& finding);

  int fd_;
  TLineFindings line_;  // as given: each scan matches from the start
  QString check_, value_;
  std::vector<int64_t> starts_;  // of each row's line in the file, found so far
  struct TScan {
    TLineFindings line;
    int64_t offset, lineStart;  // the next byte to read; the start of the line being read
    std::string pending;        // the line read so far
  } scan_;
  bool scanning_ = false;  // rows may follow
  QTimer nextStep_;
  mutable int cached_ = -1;
  mutable QStringList cachedRow_;
};

// The shown cells of the rows, tab-separated, one row a line, each cell a
// spreadsheet would run as a formula put after an apostrophe (as the CSV
// form writes it): what a copy puts on the clipboard.
QString CopiedRows(const QAbstractItemModel& model, const QModelIndexList& rows);

// Ctrl+C copies the selected rows (CopiedRows); "Salvar..." hands the rows
// shown to save. Beneath the rows, every field of the current row's record
// as read from the data file now (RecordFields.h), or why it cannot be.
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
  QPlainTextEdit* record_;
  const TPassReport& pass_;
};

}  // namespace kvr
