/*
 * Scans a findings file for the rows of one log line, sorts them if asked, and shows them in a
 * table with filters, copying and the current row's record. The model holds line offsets: the scan
 * fills starts_, a finished sort maps rows to offsets in its own order, and StartOfRow chooses
 * between the two. Step drives both phases from a zero-delay timer, the scan first, since a sort
 * needs the complete starts_. A new filter drops the sort and scans again, while a new sort order
 * keeps the rows already found.
 */
#include "app/OccurrencesWindow.h"

#include <unistd.h>

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "platform/Cp1252.h"
#include "platform/ErrorContext.h"
#include "platform/Exception.h"
#include "run/RecordFields.h"
#include "run/findings/FindingsFormat.h"
#include "run/findings/FindingsLineReader.h"

namespace kvr {

namespace {

constexpr const char* kColumns[] = {"registro", "apolice", "endosso", "item", "campo",
                                    "verificacao", "valor", "depende", "mensagem"};
// Larger blocks mean fewer turns of the event loop for the scan, but a longer wait for the window
// in each.
constexpr std::size_t kReadBlock = std::size_t(1) << 20;  // a step of the scan
// The texts of the columns after registro, in their order.
constexpr std::string_view TFinding::*kTextColumns[] = {&TFinding::apolice,     &TFinding::endosso, &TFinding::item,
                                                       &TFinding::campo,       &TFinding::verificacao,
                                                       &TFinding::valor,       &TFinding::depende,
                                                       &TFinding::mensagem};

QString Shown(std::string_view text) { return QString::fromStdString(Cp1252ToUtf8(std::string(text))); }

// The line beginning at start, without its LF.
std::string LineAt(int fd, int64_t start) {
  std::string line, block(4096, '\0');
  // Reading goes on block by block until an LF, the end of the file or a failed read; in the last
  // two cases the text gathered so far is returned.
  for (ssize_t got; (got = ::pread(fd, block.data(), block.size(), start)) > 0; start += got) {
    const std::size_t end = block.find('\n');
    // The search covers the whole block, and after a short read its tail still holds older bytes.
    // With 100 bytes read and a stale LF at 300, the test fails and the 100 bytes are appended
    // below.
    if (end < std::size_t(got)) return line.append(block, 0, end);
    line.append(block, 0, std::size_t(got));
  }
  return line;
}

}  // namespace

// The first block is read before the constructor returns, so rows may already be there when a view
// is attached; the rest needs a running event loop or EachFinding.
TLineFindingsModel::TLineFindingsModel(int fd, TLineFindings line, std::string scratchFolder, QObject* parent)
    : QAbstractTableModel(parent), fd_(fd), line_(std::move(line)), scratchFolder_(std::move(scratchFolder)) {
  connect(&nextStep_, &QTimer::timeout, this, [this] { Step(); });
  nextStep_.setSingleShot(true);
  StartScan();
}

void TLineFindingsModel::StartScan() {
  starts_.clear();
  cached_ = -1;
  scan_.emplace(TScan{line_, TFileLines(fd_, kReadBlock), {}});
  scanning_ = true;
  Step();
}

// A slice at a time; the next waits for the event loop, so the window
// answers while the file is read and sorted.
void TLineFindingsModel::Step() {
  if (scanning_) {
    ScanStep();
  } else if (sort_ && !sort_->Done()) {
    SortStep();
  }
  // A sort that failed has been reset by SortStep, so the timer is not started again for it.
  if (scanning_ || (sort_ && !sort_->Done())) nextStep_.start(0);
}

// A block of the file; the rows found are added at once, so the first rows
// are shown while the rest of the file is read.
void TLineFindingsModel::ScanStep() {
  std::vector<int64_t> found;
  scanning_ = scan_->lines.NextBlock([this, &found](int64_t start, const std::string& line) {
    if (!line.empty() && line[0] == '{' && Wanted(line)) found.push_back(start);
  });
  if (!found.empty()) {
    // The view must be told the new range before starts_ grows, hence the collecting in found.
    // With 200 rows and 3 found, it announces rows 200 to 202.
    beginInsertRows({}, rowCount(), rowCount() + int(found.size()) - 1);
    starts_.insert(starts_.end(), found.begin(), found.end());
    endInsertRows();
  }
  if (!scanning_) {
    scan_.reset();
    // A sort asked for during the scan was only noted in sortColumn_; it begins here, and Step
    // then sees it unfinished and starts the timer.
    if (sortColumn_ >= 0) StartSort();
  }
}

// A line not of the form (which the run never writes) is no row.
bool TLineFindingsModel::Wanted(const std::string& line) {
  const TFinding* parsed = nullptr;
  try {
    parsed = &scan_->reader.Parse(line);
  } catch (const Exception&) {
    return false;
  }
  const TFinding& finding = *parsed;
  // Matches is asked before the filters, so it sees every finding that parses, whatever check and
  // value are set.
  if (!scan_->line.Matches(finding)) return false;
  if (!check_.isEmpty() && Shown(finding.verificacao) != check_) return false;
  return value_.isEmpty() || Shown(finding.valor).contains(value_, Qt::CaseInsensitive);
}

void TLineFindingsModel::StartSort() {
  const int column = sortColumn_;
  const auto keyOf = [column](const TFinding& finding, std::string& key) {
    if (column == 0) {
      // The highest byte goes first, so that comparing unsigned bytes gives the numeric order: 255
      // becomes 00 00 00 ff and 256 becomes 00 00 01 00, which sorts after it.
      for (int shift = 24; shift >= 0; shift -= 8) key += char((finding.registro >> shift) & 0xff);
    } else {
      // As UTF-8, whose bytes order as the shown texts' characters do.
      key = Cp1252ToUtf8(std::string(finding.*kTextColumns[column - 1]));
    }
  };
  sort_ = std::make_unique<TFindingsSort>(fd_, starts_, keyOf, sortOrder_ == Qt::DescendingOrder, scratchFolder_);
}

void TLineFindingsModel::NoticeSortAsked() {
  if (notice_) notice_(sortColumn_ >= 0 ? "Ordenando..." : "");
}

void TLineFindingsModel::SortStep() {
  if (sort_->Step()) return;
  if (sort_->Done()) {
    // The number of rows stays the same, but a row number now stands for another line, so both the
    // view and the cached row must be dropped.
    beginResetModel();
    cached_ = -1;
    endResetModel();
    if (notice_) notice_("");
    return;
  }
  // The failure is read before the sort that holds it is destroyed. Without sort_ the rows stay in
  // the file's order; sortColumn_ is kept, so the next filter change tries the sort again.
  const int failure = sort_->Failure();
  sort_.reset();
  if (notice_)
    notice_(Shown("N\xe3o foi poss\xedvel ordenar as ocorr\xeancias: " + WriteReasonText(failure)));
}

void TLineFindingsModel::FinishWork() {
  nextStep_.stop();
  while (scanning_ || (sort_ && !sort_->Done())) Step();
  // The steps of the loop started the timer themselves, and it would otherwise fire once more with
  // nothing left to do.
  nextStep_.stop();
}

void TLineFindingsModel::SetFilter(const QString& check, const QString& value) {
  // No step of the old scan may run between here and StartScan, which puts a fresh TScan in place
  // of one still under way.
  nextStep_.stop();
  beginResetModel();
  check_ = check;
  value_ = value;
  sort_.reset();  // before the starts it sorts
  starts_.clear();
  endResetModel();
  NoticeSortAsked();
  StartScan();
}

void TLineFindingsModel::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= columnCount()) column = -1;
  // The initial state is column -1, ascending, so asking for the file's order at the start does
  // nothing, and a repeated request keeps a sort under way.
  if (column == sortColumn_ && order == sortOrder_) return;
  // Only a finished sort affects what is on screen. Dropping an unfinished one leaves the rows in
  // the file's order, so the view keeps its selection and scroll position.
  const bool shown = SortShown();
  if (shown) beginResetModel();
  sort_.reset();
  sortColumn_ = column;
  sortOrder_ = order;
  cached_ = -1;
  if (shown) endResetModel();
  NoticeSortAsked();
  if (sortColumn_ < 0 || scanning_) return;  // the scan starts the sort when it ends
  StartSort();
  Step();
}

int TLineFindingsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(starts_.size());
}

int TLineFindingsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(std::size(kColumns));
}

const QStringList& TLineFindingsModel::Row(int row) const {
  // A view asks for one cell at a time; the cache lets the nine cells of a row share one read and
  // one parse.
  if (row == cached_) return cachedRow_;
  TFindingsLineReader reader;
  // The spool's rows are the run's own and were written whole (else no
  // window opens); nothing may escape into Qt's painting all the same.
  try {
    const TFinding& f = reader.Parse(LineAt(fd_, StartOfRow(row)));
    cachedRow_ = {QString::number(f.registro), Shown(f.apolice), Shown(f.endosso), Shown(f.item), Shown(f.campo),
                  Shown(f.verificacao), Shown(f.valor), Shown(f.depende), Shown(f.mensagem)};
  } catch (const Exception&) {
    cachedRow_.clear();
  }
  // A row that failed is cached too, as an empty list, so it is not read again for each cell.
  cached_ = row;
  return cachedRow_;
}

QVariant TLineFindingsModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  // For a column past the end of the list, value() gives an empty string, so a row that could not
  // be parsed shows blank cells.
  return Row(index.row()).value(index.column());
}

QVariant TLineFindingsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return section + 1;
  return section < int(std::size(kColumns)) ? QVariant(kColumns[section]) : QVariant();
}

QString CopiedRows(const QAbstractItemModel& model, const QModelIndexList& rows) {
  QStringList lines;
  for (const QModelIndex& row : rows) {
    QStringList cells;
    for (int column = 0; column < model.columnCount(); ++column) {
      const QString cell = model.index(row.row(), column).data().toString();
      cells << (SpreadsheetWouldReadAsFormula(cell.toStdString()) ? "'" + cell : cell);
    }
    lines << cells.join('\t');
  }
  return lines.join('\n');
}

int64_t TLineFindingsModel::StartOfRow(int row) const {
  return SortShown() ? sort_->Start(uint64_t(row)) : starts_[std::size_t(row)];
}

// Blocks until scan and sort are finished. Where the sort fails, the rows go out in the file's
// order. Unlike Row, it catches nothing, so an exception from Parse ends the walk and reaches the
// caller.
void TLineFindingsModel::EachFinding(TFindingSink& sink) {
  FinishWork();
  TFindingsLineReader reader;
  for (int row = 0; row < rowCount(); ++row) sink.Found(reader.Parse(LineAt(fd_, StartOfRow(row))));
}

TOccurrencesWindow::TOccurrencesWindow(int findingsFd, TLineFindings line, const TPassReport& pass, TSave save,
                                       QWidget* parent)
    : QWidget(parent, Qt::Window), pass_(pass) {
  setObjectName("Ocorrencias");
  setWindowTitle(Shown("Ocorr\xeancias"));
  // Closing deletes the window, so it must be created with new.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* table = new QTableView(this);
  table->setObjectName("tabela");
  const std::string scratchFolder = QFile::encodeName(QDir::tempPath()).toStdString() + "/";
  table->setModel(new TLineFindingsModel(findingsFd, std::move(line), scratchFolder, table));
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 4);
  table->horizontalHeader()->setStretchLastSection(true);
  table->installEventFilter(this);
  table_ = table;
  // The file's order until a header is clicked.
  table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  // Enabling sorting makes the view sort at once by the header's indicator. The -1 set before it
  // reaches the model as the file's order, which it already has.
  table->setSortingEnabled(true);
  auto* check = new QComboBox(this);
  check->setObjectName("verificacao");
  check->addItem("");  // every check
  for (const char* name : {"nulo", "tamanho", "data", "dominio", "sem_apolice"}) check->addItem(name);
  for (int i = 1; i <= 18; ++i) check->addItem(QString("critica %1").arg(i));
  auto* value = new QLineEdit(this);
  value->setObjectName("valor");
  value->setPlaceholderText("Valor");
  auto* model = static_cast<TLineFindingsModel*>(table->model());
  const auto filter = [model, check, value] { model->SetFilter(check->currentText(), value->text()); };
  connect(check, &QComboBox::currentTextChanged, this, filter);
  // The value is applied on Enter and not at each key, because every filter change reads the file
  // again from its start.
  connect(value, &QLineEdit::returnPressed, this, filter);
  auto* filters = new QHBoxLayout;
  filters->addWidget(new QLabel(Shown("Verifica\xe7\xe3o:"), this));
  filters->addWidget(check);
  filters->addWidget(new QLabel("Valor:", this));
  filters->addWidget(value, 1);
  sortNotice_ = new QLabel(this);
  sortNotice_->setObjectName("ordem");
  model->SetSortNotice([this](const QString& notice) { sortNotice_->setText(notice); });
  filters->addWidget(sortNotice_);
  auto* saveButton = new QPushButton("Salvar...", this);
  saveButton->setObjectName("salvar");
  connect(saveButton, &QPushButton::clicked, this, [model, save] { save(*model); });
  filters->addWidget(saveButton);
  record_ = new QPlainTextEdit(this);
  record_->setObjectName("registro");
  record_->setReadOnly(true);
  // setModel gives the table a new selection model, so this connection has to come after it.
  connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { ShowRecord(current.row()); });
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(filters);
  layout->addWidget(table, 3);
  layout->addWidget(record_, 1);
  resize(800, 400);
}

// The table would copy its current cell alone.
bool TOccurrencesWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched != table_ || event->type() != QEvent::KeyPress ||
      !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy))
    return QWidget::eventFilter(watched, event);
  QGuiApplication::clipboard()->setText(CopiedRows(*table_->model(), table_->selectionModel()->selectedRows()));
  // Returning true keeps the key from the table, whose own copy would overwrite the clipboard.
  return true;
}

void TOccurrencesWindow::ShowRecord(int row) {
  // A row outside the model, such as -1, gives an invalid index with no data, and the number
  // becomes 0.
  const uint32_t recNo = table_->model()->index(row, 0).data().toUInt();
  const TRecordFields record = ReadRecordFields(pass_, recNo);
  std::string text = record.note.empty() ? "" : record.note + "\n";
  for (const auto& [name, value] : record.fields) text += name + ": " + value + "\n";
  record_->setPlainText(Shown(text));
}

}  // namespace kvr
