// What a copy of rows of "Ocorrências" puts on the clipboard, and how its
// rows are sorted and narrowed.
#include <fcntl.h>
#include <unistd.h>

#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <string>
#include <vector>

#include <QPlainTextEdit>
#include <QTableView>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/OccurrencesWindow.h"
#include "run/CriticismRun.h"
#include "run/RunReport.h"
#include "run/findings/FindingsWriter.h"
#include "tests/app/TestWindow.h"
#include "tests/run/RunFixture.h"

namespace kvr {

namespace {

constexpr std::size_t kRuleLine = 9;

QStringList Column(const QAbstractItemModel& model, int column) {
  QStringList cells;
  for (int row = 0; row < model.rowCount(); ++row) cells << model.index(row, column).data().toString();
  return cells;
}

// A findings spool of one rule line's rows: registro 1..count, their valor
// and verificacao from short cycles, so that many rows share a key.
struct TRuleLineSpool {
  QTemporaryDir dir;
  int fd = -1;
  TRunReport report;
  std::vector<std::string> valores, checks;

  explicit TRuleLineSpool(int count) {
    fd = ::open(dir.filePath("ocorrencias.jsonl").toUtf8().constData(), O_CREAT | O_RDWR, 0600);
    const char* cycle[] = {"b", "\xe1gua", "", "a", "B", "ab"};
    TFindingsWriter writer(fd, TFindingsFormat::JsonLines);
    for (int i = 0; i < count; ++i) {
      valores.push_back(cycle[(i * 5 + i / 4) % std::size(cycle)]);
      checks.push_back(i % 3 == 0 ? "data" : "nulo");
      TFinding f;
      f.tabela = "RISCOS";
      f.registro = uint32_t(i + 1);
      f.campo = "PREMIO";
      f.verificacao = checks.back();
      f.valor = valores.back();
      writer.Found(f);
    }
    writer.Flush();
    TPassReport& pass = report.passes.emplace_back();
    pass.tabela = "RISCOS";
    pass.block.emplace().rules.push_back({});
    pass.block->rules[0].campo = "PREMIO";
    pass.block->rules[0].logLine = kRuleLine;
  }
  ~TRuleLineSpool() { ::close(fd); }

  TLineFindings Line() const { return *TLineFindings::OfLine(report, kRuleLine); }
  // The registros of the rows of check (every row when empty), stably
  // sorted by valor as the window shows it, or in the file's order.
  QStringList Registros(const std::string& check, std::optional<Qt::SortOrder> byValor) const {
    std::vector<int> rows;
    for (int i = 0; i < int(valores.size()); ++i)
      if (check.empty() || checks[std::size_t(i)] == check) rows.push_back(i);
    const auto shown = [this](int i) { return QString::fromLatin1(valores[std::size_t(i)].c_str()); };
    if (byValor == Qt::AscendingOrder)
      std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return shown(a) < shown(b); });
    if (byValor == Qt::DescendingOrder)
      std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return shown(b) < shown(a); });
    QStringList registros;
    for (const int i : rows) registros << QString::number(i + 1);
    return registros;
  }
};

const QString kChanged = QString::fromUtf8("mudou desde a execu\u00e7\u00e3o");
const QString kUnreadable = QString::fromUtf8("n\u00e3o p\u00f4de ser lido");

// What becomes of a data file after its run, and what the record panel's
// first line then holds ("" for no note).
struct TDataFileChange {
  const char* name;
  std::function<void(const std::string& path)> change;
  QString note;
};

std::vector<TDataFileChange> DataFileChanges() {
  return {
      {"unchanged", [](const std::string&) {}, ""},
      {"replaced",  // by a copy of the same size and header date: another inode
       [](const std::string& path) {
         std::filesystem::copy_file(path, path + ".copia");
         std::filesystem::rename(path + ".copia", path);
       },
       kChanged},
      {"appended", [](const std::string& path) { std::ofstream(path, std::ios::app) << "1"; }, kChanged},
      {"vanished", [](const std::string& path) { std::filesystem::remove(path); }, kUnreadable},
  };
}

}  // namespace

class OccurrencesWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Cells a spreadsheet would run as formulas get an apostrophe, as in the
  // CSV form; numbers, blanks first and plain texts stay.
  void CopiedRowsKeepFormulasFromRunning() {
    QStandardItemModel model(0, 3);
    model.appendRow({new QStandardItem("=SOMA(A1)"), new QStandardItem("-3"), new QStandardItem("texto")});
    model.appendRow({new QStandardItem("@x"), new QStandardItem(" =y"), new QStandardItem("+1,5x")});
    QModelIndexList rows = {model.index(1, 0), model.index(0, 0)};
    QCOMPARE(CopiedRows(model, rows), QString("'@x\t =y\t'+1,5x\n'=SOMA(A1)\t-3\ttexto"));
  }

  // Sorted by valor both ways (equal values in the file's order, accented
  // letters after the plain ones as shown), by registro descending, then
  // narrowed to a check (the sort stays), sorted again, then back to the
  // file's order;
  // the notice says "Ordenando..." while the rows are not yet in order.
  void SortedRowsAreAStableSortOfTheShownColumn() {
    TRuleLineSpool spool(3000);
    TLineFindingsModel model(spool.fd, spool.Line(), spool.dir.path().toStdString() + "/");
    QString notice = "-";
    model.SetSortNotice([&notice](const QString& text) { notice = text; });
    QTRY_COMPARE(model.rowCount(), 3000);
    const auto reversed = [](QStringList list) {
      std::reverse(list.begin(), list.end());
      return list;
    };
    const struct {
      int column;
      Qt::SortOrder order;
      std::string check;
      QStringList registros;
    } cases[] = {
        {6, Qt::AscendingOrder, "", spool.Registros("", Qt::AscendingOrder)},
        {6, Qt::DescendingOrder, "", spool.Registros("", Qt::DescendingOrder)},
        {0, Qt::DescendingOrder, "", reversed(spool.Registros("", std::nullopt))},
        {0, Qt::DescendingOrder, "data", reversed(spool.Registros("data", std::nullopt))},
        {6, Qt::AscendingOrder, "data", spool.Registros("data", Qt::AscendingOrder)},
        {-1, Qt::AscendingOrder, "data", spool.Registros("data", std::nullopt)},
    };
    for (const auto& c : cases) {
      model.SetFilter(QString::fromStdString(c.check), "");
      model.sort(c.column, c.order);
      if (c.column >= 0) QCOMPARE(notice, QString("Ordenando..."));
      QTRY_COMPARE(Column(model, 0), c.registros);
      QCOMPARE(notice, QString());
    }
    // Saved as shown: the sort finished first.
    model.sort(6, Qt::DescendingOrder);
    struct TRegistros : TFindingSink {
      QStringList registros;
      void Found(const TFinding& finding) override { registros << QString::number(finding.registro); }
    } saved;
    model.EachFinding(saved);
    QCOMPARE(saved.registros, spool.Registros("data", Qt::DescendingOrder));
  }

  // Scratch files that cannot be made leave the rows in the file's order,
  // and the notice says why.
  void SortThatCannotWriteKeepsTheFilesOrder() {
    TRuleLineSpool spool(10);
    TLineFindingsModel model(spool.fd, spool.Line(), spool.dir.filePath("nao-existe/").toStdString());
    QString notice;
    model.SetSortNotice([&notice](const QString& text) { notice = text; });
    model.sort(0, Qt::DescendingOrder);
    QTRY_COMPARE(notice, QString::fromUtf8("N\u00e3o foi poss\u00edvel ordenar as ocorr\u00eancias: a pasta n\u00e3o existe"));
    QCOMPARE(Column(model, 0), spool.Registros("", std::nullopt));
  }

  // The record panel tells when the data file is no longer the one the run
  // read: replaced by a copy of the same size and header date (another
  // inode), grown by appended bytes, or gone (the panel's read failure).
  void RecordPanelTellsAChangedDataFile() {
    for (const TDataFileChange& c : DataFileChanges()) {
      test::TRunFolder folder;
      std::vector<test::TRuleSpec> rules = test::RulesFor("RISCOS", test::RiskFields());
      for (auto& rule : rules)
        if (rule.campo == "PREMIO") rule.nulo = "0";  // record 2's blank premio is its one finding
      folder.WriteCatalogue(rules);
      folder.WriteReference({{"00123", "SEGURADORA EXEMPLO", "1000000", "500", "0", "200", "0", "0"}});
      const std::string risks = folder.WriteData(
          "riscos.dbf", test::RiskFields(),
          {test::RiskRecord("00123", "P1", "1", "1", "1", "1", "20210101", "10"),
           test::RiskRecord("00123", "P2", "1", "1", "1", "1", "20210101", "")});
      const int fd = ::open(folder.Path("ocorrencias.jsonl").c_str(), O_CREAT | O_RDWR, 0600);
      TFindingsWriter findings(fd, TFindingsFormat::JsonLines);
      test::TFakeHost host(folder.Folder());
      TRunReport report;
      TCriticismRun(host).Execute(risks, "", {&findings, &report});
      QVERIFY(findings.Flush());
      const TPassReport& pass = report.passes.at(0);
      std::optional<TLineFindings> line;
      for (const auto& rule : pass.block->rules)
        if (rule.campo == "PREMIO") line = TLineFindings::OfLine(report, rule.logLine);
      QVERIFY(line);
      c.change(risks);
      TOccurrencesWindow window(fd, *line, pass, [](TLineFindingsModel&) {}, nullptr);
      auto* table = window.findChild<QTableView*>("tabela");
      QTRY_COMPARE(table->model()->rowCount(), 1);
      table->setCurrentIndex(table->model()->index(0, 0));
      const QString panel = window.findChild<QPlainTextEdit*>("registro")->toPlainText();
      const QString first = panel.section('\n', 0, 0);
      QVERIFY2(c.note.isEmpty() ? !panel.contains(kChanged) : first.contains(c.note),
               qPrintable(QString(c.name) + ": " + panel));
      QVERIFY2(panel.contains(QRegularExpression("^APOLICE: P2 *$", QRegularExpression::MultilineOption)) ==
                   (c.note != kUnreadable),
               qPrintable(QString(c.name) + ": " + panel));
      ::close(fd);
    }
  }
};

KVR_QTEST_REGISTER(OccurrencesWindowTest)

}  // namespace kvr

#include "OccurrencesWindowTest.moc"
