#include "app/OccurrencesWindow.h"

#include <unistd.h>

#include <QClipboard>
#include <QComboBox>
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
#include "run/RecordFields.h"
#include "run/findings/FindingsFormat.h"
#include "run/findings/FindingsLineReader.h"

namespace kvr {

namespace {

constexpr const char* kColumns[] = {"registro", "apolice", "endosso", "item", "campo",
                                    "verificacao", "valor", "depende", "mensagem"};
constexpr std::size_t kReadBlock = std::size_t(1) << 20;  // a step of the scan

QString Shown(std::string_view text) { return QString::fromStdString(Cp1252ToUtf8(std::string(text))); }

// The line beginning at start, without its LF.
std::string LineAt(int fd, int64_t start) {
  std::string line, block(4096, '\0');
  for (ssize_t got; (got = ::pread(fd, block.data(), block.size(), start)) > 0; start += got) {
    const std::size_t end = block.find('\n');
    if (end < std::size_t(got)) return line.append(block, 0, end);
    line.append(block, 0, std::size_t(got));
  }
  return line;
}

}  // namespace

TLineFindingsModel::TLineFindingsModel(int fd, TLineFindings line, QObject* parent)
    : QAbstractTableModel(parent), fd_(fd), line_(std::move(line)) {
  connect(&nextStep_, &QTimer::timeout, this, [this] { ScanStep(); });
  nextStep_.setSingleShot(true);
  StartScan();
}

void TLineFindingsModel::StartScan() {
  starts_.clear();
  cached_ = -1;
  scan_ = {line_, 0, 0, {}};
  ScanStep();
}

// A block of the file at a time; the rows found are added at once, and the
// next step waits for the event loop, so the first rows are shown while the
// rest of the file is read.
void TLineFindingsModel::ScanStep() {
  std::string block(kReadBlock, '\0');
  std::vector<int64_t> found;
  TFindingsLineReader reader;
  const ssize_t got = ::pread(fd_, block.data(), block.size(), scan_.offset);
  const std::string_view bytes(block.data(), std::size_t(std::max<ssize_t>(got, 0)));
  std::size_t from = 0;
  for (std::size_t end; (end = bytes.find('\n', from)) != std::string_view::npos; from = end + 1) {
    scan_.pending.append(bytes.substr(from, end - from));
    if (!scan_.pending.empty() && scan_.pending[0] == '{' && Wanted(reader.Parse(scan_.pending)))
      found.push_back(scan_.lineStart);
    scan_.pending.clear();
    scan_.lineStart = scan_.offset + int64_t(end) + 1;
  }
  scan_.pending.append(bytes.substr(from));
  scan_.offset += int64_t(bytes.size());
  scanning_ = got > 0;
  if (!found.empty()) {
    beginInsertRows({}, rowCount(), rowCount() + int(found.size()) - 1);
    starts_.insert(starts_.end(), found.begin(), found.end());
    endInsertRows();
  }
  if (scanning_) nextStep_.start(0);
}

bool TLineFindingsModel::Wanted(const TFinding& finding) {
  if (!scan_.line.Matches(finding)) return false;
  if (!check_.isEmpty() && Shown(finding.verificacao) != check_) return false;
  return value_.isEmpty() || Shown(finding.valor).contains(value_, Qt::CaseInsensitive);
}

void TLineFindingsModel::FinishScan() {
  nextStep_.stop();
  while (scanning_) {
    ScanStep();
    nextStep_.stop();
  }
}

void TLineFindingsModel::SetFilter(const QString& check, const QString& value) {
  nextStep_.stop();
  beginResetModel();
  check_ = check;
  value_ = value;
  starts_.clear();
  endResetModel();
  StartScan();
}

// Registro sorts as a number, every other column as its text; equal keys
// keep the file's order.
void TLineFindingsModel::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= columnCount()) return;
  FinishScan();
  std::vector<std::pair<QString, int64_t>> keys;
  keys.reserve(starts_.size());
  for (int row = 0; row < rowCount(); ++row) {
    const QString cell = Row(row).value(column);
    keys.emplace_back(column == 0 ? cell.rightJustified(10, '0') : cell, starts_[std::size_t(row)]);
  }
  std::stable_sort(keys.begin(), keys.end(), [order](const auto& a, const auto& b) {
    return order == Qt::AscendingOrder ? a.first < b.first : b.first < a.first;
  });
  beginResetModel();
  for (std::size_t i = 0; i < keys.size(); ++i) starts_[i] = keys[i].second;
  cached_ = -1;
  endResetModel();
}

int TLineFindingsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(starts_.size());
}

int TLineFindingsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(std::size(kColumns));
}

const QStringList& TLineFindingsModel::Row(int row) const {
  if (row == cached_) return cachedRow_;
  TFindingsLineReader reader;
  const TFinding& f = reader.Parse(LineAt(fd_, starts_[std::size_t(row)]));
  cachedRow_ = {QString::number(f.registro), Shown(f.apolice), Shown(f.endosso), Shown(f.item), Shown(f.campo),
                Shown(f.verificacao), Shown(f.valor), Shown(f.depende), Shown(f.mensagem)};
  cached_ = row;
  return cachedRow_;
}

QVariant TLineFindingsModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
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

void TLineFindingsModel::EachFinding(TFindingSink& sink) {
  FinishScan();
  TFindingsLineReader reader;
  for (const int64_t start : starts_) sink.Found(reader.Parse(LineAt(fd_, start)));
}

TOccurrencesWindow::TOccurrencesWindow(int findingsFd, TLineFindings line, const TPassReport& pass, TSave save,
                                       QWidget* parent)
    : QWidget(parent, Qt::Window), pass_(pass) {
  setObjectName("Ocorrencias");
  setWindowTitle(Shown("Ocorr\xeancias"));
  setAttribute(Qt::WA_DeleteOnClose);
  auto* table = new QTableView(this);
  table->setObjectName("tabela");
  table->setModel(new TLineFindingsModel(findingsFd, std::move(line), table));
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 4);
  table->horizontalHeader()->setStretchLastSection(true);
  table->installEventFilter(this);
  table_ = table;
  // The file's order until a header is clicked.
  table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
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
  const auto filter = [table, model, check, value] {
    table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    model->SetFilter(check->currentText(), value->text());
  };
  connect(check, &QComboBox::currentTextChanged, this, filter);
  connect(value, &QLineEdit::returnPressed, this, filter);
  auto* filters = new QHBoxLayout;
  filters->addWidget(new QLabel(Shown("Verifica\xe7\xe3o:"), this));
  filters->addWidget(check);
  filters->addWidget(new QLabel("Valor:", this));
  filters->addWidget(value, 1);
  auto* saveButton = new QPushButton("Salvar...", this);
  saveButton->setObjectName("salvar");
  connect(saveButton, &QPushButton::clicked, this, [model, save] { save(*model); });
  filters->addWidget(saveButton);
  record_ = new QPlainTextEdit(this);
  record_->setObjectName("registro");
  record_->setReadOnly(true);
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
  return true;
}

void TOccurrencesWindow::ShowRecord(int row) {
  const uint32_t recNo = table_->model()->index(row, 0).data().toUInt();
  const TRecordFields record = ReadRecordFields(pass_, recNo);
  std::string text = record.note.empty() ? "" : record.note + "\n";
  for (const auto& [name, value] : record.fields) text += name + ": " + value + "\n";
  record_->setPlainText(Shown(text));
}

}  // namespace kvr
