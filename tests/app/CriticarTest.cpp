// Criticar from the window against `kvr-cli criticar` on the same files: the
// log, the invalid-date messages and a run-ending error must be the same.
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QTemporaryDir>
#include <QProcess>
#include <QClipboard>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTableView>
#include <QRegularExpression>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QPushButton>
#include <QLineEdit>
#include "app/LogArea.h"
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>

#include "platform/Cp1252.h"
#include "platform/Trim.h"
#include "run/findings/FindingsLineReader.h"
#include "tests/app/TestWindow.h"
#include "tests/run/RunFixture.h"

namespace kvr {

namespace {

using test::ClaimRecord;
using test::RiskRecord;

// A file of CR LF-ended lines, as the export and --output write them; a
// last line without CR LF is kept as "<unterminated>" so it fails a match.
TResultLog ReadLog(const QString& path) {
  TResultLog log;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return log;
  QByteArray bytes = file.readAll();
  while (!bytes.isEmpty()) {
    const qsizetype end = bytes.indexOf("\r\n");
    if (end < 0) {
      log.Add("<unterminated>" + bytes.toStdString());
      break;
    }
    log.Add(bytes.left(end).toStdString());
    bytes.remove(0, end + 2);
  }
  return log;
}

struct TCliRun {
  int exitCode = -1;
  TResultLog log;  // the --output file, line by line
  QStringList stderrLines;
};

TCliRun RunCli(const std::string& folder, const std::string& risks, const std::string& claims,
               const QString& output, const QStringList& more = {}) {
  QProcess cli;
  cli.start(KVR_CLI, QStringList{"criticar", "--program-dir", QString::fromStdString(folder), "--output",
                                 output} + more +
                         QStringList{QString::fromStdString(risks), QString::fromStdString(claims)});
  TCliRun run;
  if (!cli.waitForFinished(60000)) return run;
  run.exitCode = cli.exitCode();
  run.stderrLines = QString::fromUtf8(cli.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
  run.log = ReadLog(output);
  return run;
}

// The window's log as its export writes it.
TResultLog ReadLogOf(TTestWindow& w, const std::string& path) {
  w.answers = {QString::fromStdString(path)};
  w.btnExportaClick();
  return ReadLog(QString::fromStdString(path));
}

const QString kFindingsType = QString::fromUtf8("Ocorr\u00eancias por registro (*.csv)");
const QString kWorkbookType = QString::fromUtf8("Ocorr\u00eancias por registro (*.xlsx)");
const QString kPageType = QString::fromUtf8("Relat\u00f3rio HTML (*.html)");

// A report page without the lines of the moment and the program's version.
QByteArray Timeless(QByteArray page) {
  static const QRegularExpression moment("<dd id=\"(inicio|fim|versao)\">[^<]*</dd>");
  return QString::fromUtf8(page).remove(moment).toUtf8();
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList Shown(const TResultLog& log) {
  QStringList lines;
  for (const auto& line : log.Lines()) lines << QString::fromStdString(Cp1252ToUtf8(line));
  return lines;
}

QStringList Blocks(TLogArea* memo) {
  memo->SelectAll();
  return memo->SelectedText().split('\n');
}

// A catalogue whose risks rules check INICIO_VIG as a date, a reference row,
// and data files with an invalid date and a claim without policy.
class TTestRunFiles {
 public:
  TTestRunFiles() {
    std::vector<test::TRuleSpec> rules = test::StandardRules();
    for (auto& rule : rules)
      if (rule.campo == "INICIO_VIG") rule.data = "1", rule.zeros = "1";
    folder.WriteCatalogue(rules);
    folder.WriteReference({{.codSeg = "00001", .empresa = "SEGURADORA EXEMPLO S.A.", .prResid = "160.25",
                            .prCond = "0", .prEmp = "0", .sinResi = "80", .sinCond = "0", .sinEmp = "0"}});
    risks = folder.WriteData("riscos.dbf", test::RiskFields(),
                             {RiskRecord("00001", "A1", "1", "1", "3", "180", "20210101", "150.25"),
                              RiskRecord("00001", "A2", "1", "1", "1", "180", "20210230", "10")});
    claims = folder.WriteData("sinistros.dbf", test::ClaimFields(),
                              {ClaimRecord("00001", "A1", "1", "1", "3", "180", "20210505", "80"),
                               ClaimRecord("00001", "Z9", "1", "1", "3", "180", "20210505", "1")});
  }
  test::TRunFolder folder;
  std::string risks, claims;
};

// The runs compared with kvr-cli: the tests' small catalogue, and the
// example data with the catalogue in the program folder (invalid dates,
// claims without policy).
struct TRunCase {
  std::string folder;  // empty: the program folder
  std::string risks, claims;
};

std::vector<TRunCase> RunCases(const TTestRunFiles& files) {
  // Copies of the example files: a run opens its files exclusively, and
  // other tests read the examples meanwhile.
  const std::string examples = KVR_EXAMPLES_DIR;
  for (const char* name : {"riscos.dbf", "sinistros.dbf"})
    std::filesystem::copy_file(examples + "/" + name, files.folder.Path(std::string("exemplo-") + name),
                               std::filesystem::copy_options::overwrite_existing);
  return {{files.folder.Folder(), files.risks, files.claims},
          {"", files.folder.Path("exemplo-riscos.dbf"), files.folder.Path("exemplo-sinistros.dbf")}};
}

// A column of a model's rows, as shown.
QStringList Column(const QAbstractItemModel& model, int column) {
  QStringList cells;
  for (int row = 0; row < model.rowCount(); ++row) cells << model.index(row, column).data().toString();
  return cells;
}

// What kvr-cli --findings writes for a case: the columns the window's
// "Ocorrências" is compared by.
struct TBatchFinding {
  std::string tabela, campo, verificacao;
  QString registro;
};

std::vector<TBatchFinding> ReadFindings(const QString& jsonl) {
  struct TRows : TFindingSink {
    std::vector<TBatchFinding> rows;
    void Found(const TFinding& f) override {
      rows.push_back({std::string(f.tabela), std::string(f.campo), std::string(f.verificacao),
                      QString::number(f.registro)});
    }
  } rows;
  QFile file(jsonl);
  if (file.open(QIODevice::ReadOnly)) ReadFindingsFile(file.handle(), rows);
  return rows.rows;
}

std::vector<TBatchFinding> BatchFindings(const std::string& folder, const TRunCase& c, const test::TRunFolder& out) {
  const QString jsonl = QString::fromStdString(out.Path("cli.jsonl"));
  RunCli(folder, c.risks, c.claims, QString::fromStdString(out.Path("cli.txt")),
         {"--findings", jsonl, "--report-json", QString::fromStdString(out.Path("cli.json"))});
  return ReadFindings(jsonl);
}

// workbook_check.py on a workbook: an empty result, or what failed.
QString WorkbookCheckFailures(const QStringList& arguments) {
  QProcess check;
  check.start("/usr/bin/python3", QStringList{"-B", KVR_WORKBOOK_CHECK} + arguments);
  if (!check.waitForFinished(60000)) return "the check did not end";
  const QString said = QString::fromUtf8(check.readAllStandardOutput() + check.readAllStandardError());
  return check.exitCode() == 0 ? QString() : said + " (exit " + QString::number(check.exitCode()) + ")";
}

// The window's findings workbook, read back by workbook_check.py against
// the JSON Lines findings and the JSON report of kvr-cli on the same files:
// an empty result, or what failed.
QString WorkbookExportFailures(TTestWindow& w, const std::string& folder, const std::string& risks,
                               const std::string& claims, const test::TRunFolder& out) {
  const QString exported = QString::fromStdString(out.Path("janela.xlsx"));
  w.answers = {exported};
  w.fileTypes = {kWorkbookType};
  w.btnExportaClick();
  const QString jsonl = QString::fromStdString(out.Path("cli.jsonl"));
  const QString report = QString::fromStdString(out.Path("cli.json"));
  RunCli(folder, risks, claims, QString::fromStdString(out.Path("cli.txt")),
         {"--findings", jsonl, "--report-json", report});
  return WorkbookCheckFailures({"--xlsx", exported, "--jsonl", jsonl, "--report", report});
}

void RunInWindow(TTestWindow& w, const TRunCase& c) {
  w.programFolder = c.folder;
  w.Control<QLineEdit>("edArqRisco")->setText(QString::fromStdString(c.risks));
  w.Control<QLineEdit>("edArqSinistro")->setText(QString::fromStdString(c.claims));
  w.btnOkClick();
}

}  // namespace

class CriticarTest : public QObject {
  Q_OBJECT

 private slots:
  // On the tests' small catalogue and on the example data (catalogue in the
  // program folder, invalid dates, claims without policy): the window's log,
  // its export and its message boxes are those of kvr-cli.
  void WindowLogExportAndMessagesAreThoseOfTheBatchRun() {
    TTestRunFiles files;
    for (const TRunCase& c : RunCases(files)) {
      TTestWindow w;
      RunInWindow(w, c);
      const QString exported = QString::fromStdString(files.folder.Path("export.txt"));
      w.answers = {exported};
      w.btnExportaClick();

      const TCliRun cli = RunCli(w.ProgramFolder(), c.risks, c.claims,
                                 QString::fromStdString(files.folder.Path("cli.txt")));
      QCOMPARE(cli.exitCode, 0);
      // The window's log streams into its spool, which the export copies.
      const TResultLog windowLog = ReadLog(exported);
      QVERIFY(w.Log().Count() > 20);
      QCOMPARE(w.Log().Count(), windowLog.Count());
      QCOMPARE(test::MaskedLog(windowLog), test::MaskedLog(cli.log));
      QStringList boxes;
      for (const auto& box : w.boxes) {
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        boxes << box.text;
      }
      QCOMPARE(boxes, cli.stderrLines);
      QVERIFY(!boxes.isEmpty());
      QTRY_COMPARE(Blocks(w.Control<TLogArea>("edLog")), Shown(windowLog));
      QCOMPARE(w.Control<QProgressBar>("ProgressBar")->value(), 0);
    }
  }

  // The export dialog's second file type saves the last run's findings: the
  // file kvr-cli --findings writes for the same files; the third the same
  // findings as a workbook.
  void FindingsExportIsTheBatchFindingsFile() {
    TTestRunFiles files;
    for (const TRunCase& c : RunCases(files)) {
      TTestWindow w;
      RunInWindow(w, c);
      const QString typed = QString::fromStdString(files.folder.Path("ocorrencias"));  // .csv added
      w.answers = {typed};
      w.fileTypes = {kFindingsType};
      w.boxes.clear();
      w.btnExportaClick();
      const QString cliFindings = QString::fromStdString(files.folder.Path("cli.csv"));
      const TCliRun cli = RunCli(w.ProgramFolder(), c.risks, c.claims,
                                 QString::fromStdString(files.folder.Path("cli.txt")),
                                 {"--findings", cliFindings});
      QCOMPARE(cli.exitCode, 0);
      const QByteArray exported = ReadAll(typed + ".csv");
      QVERIFY(exported.count("\r\n") > 2);
      QCOMPARE(exported, ReadAll(cliFindings));
      QVERIFY(w.opened.empty());
      QCOMPARE(w.boxes.size(), std::size_t{1});
      QVERIFY2(w.boxes[0].text.contains(typed + ".csv"), qPrintable(w.boxes[0].text));
      const QString failures = WorkbookExportFailures(w, w.ProgramFolder(), c.risks, c.claims, files.folder);
      QVERIFY2(failures.isEmpty(), qPrintable(failures));
    }
  }

  // The third file type saves the last run's report page, its values
  // counted as in every window run: the page kvr-cli --report-html writes
  // for the same files. It opens on the desktop.
  void PageExportIsTheBatchPage() {
    TTestRunFiles files;
    for (const TRunCase& c : RunCases(files)) {
      TTestWindow w;
      RunInWindow(w, c);
      const QString typed = QString::fromStdString(files.folder.Path("relatorio"));  // .html added
      w.answers = {typed};
      w.fileTypes = {kPageType};
      w.btnExportaClick();
      const QString cliPage = QString::fromStdString(files.folder.Path("cli.html"));
      const TCliRun cli = RunCli(w.ProgramFolder(), c.risks, c.claims,
                                 QString::fromStdString(files.folder.Path("cli.txt")), {"--report-html", cliPage});
      QCOMPARE(cli.exitCode, 0);
      const QByteArray exported = ReadAll(typed + ".html");
      QVERIFY(exported.contains("<details class=\"detalhe\""));
      QCOMPARE(Timeless(exported), Timeless(ReadAll(cliPage)));
      QCOMPARE(w.opened.size(), std::size_t{1});
      QCOMPARE(w.opened[0].toLocalFile(), typed + ".html");
    }
  }

  void BeforeAnyRunTheFindingsExportHoldsTheHeaderAlone() {
    QTemporaryDir dir;
    TTestWindow w;
    QCOMPARE(w.Control<QFileDialog>("SaveDialog1")->nameFilters(),
             QStringList({"Resultado KVR (*)", kFindingsType, kWorkbookType, kPageType}));
    w.answers = {dir.filePath("f.csv")};
    w.fileTypes = {kFindingsType};
    w.btnExportaClick();
    QCOMPARE(ReadAll(dir.filePath("f.csv")),
             QByteArray("\xEF\xBB\xBFtabela;arquivo;registro;apolice;endosso;item;campo;verificacao;valor;depende;mensagem;gravidade\r\n"));
  }

  // The findings stay in a temporary file, a new one for every run, closed
  // when the next run starts and when the window goes. It has no name, like
  // the log spool, so nothing is ever seen in the temporary folder and a
  // kill leaves nothing behind: the process's open files tell.
  void FindingsFileLivesUntilTheNextRunOrTheWindowGoes() {
    TTestRunFiles files;  // outside the temporary folder watched
    QTemporaryDir temp;
    const QByteArray savedTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toUtf8());
    const auto openInTemp = [&] {
      QStringList open;
      std::error_code ignored;
      for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ignored)) {
        const QString target = QString::fromStdString(std::filesystem::read_symlink(fd.path(), ignored));
        if (target.startsWith(temp.path() + "/")) open << target;
      }
      return open;
    };
    const auto named = [&] { return QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); };
    QStringList first, second;
    {
      TTestWindow w;
      w.programFolder = files.folder.Folder();
      w.Control<QLineEdit>("edArqRisco")->setText(QString::fromStdString(files.risks));
      w.btnOkClick();
      first = openInTemp();
      w.btnOkClick();
      second = openInTemp();
    }
    const QStringList after = openInTemp(), names = named();
    qputenv("TMPDIR", savedTemp);
    QCOMPARE(first.size(), 2);  // the log spool and the findings
    QCOMPARE(second.size(), 2);
    QVERIFY(second != first);
    QCOMPARE(after, QStringList());
    QCOMPARE(names, QStringList());
  }

  // Checked, the box's check box silences the rest of the run's invalid
  // dates; the dates are still findings, and the next run shows them again.
  void InvalidDateBoxesCanBeSilencedForTheRestOfTheRun() {
    TTestRunFiles files;
    const std::string risks = files.folder.WriteData(
        "datas.dbf", test::RiskFields(),
        {RiskRecord("00001", "A1", "1", "1", "3", "180", "20210230", "1"),
         RiskRecord("00001", "A2", "1", "1", "3", "180", "20210231", "1"),
         RiskRecord("00001", "A3", "1", "1", "3", "180", "20210431", "1"),
         RiskRecord("00001", "A4", "1", "1", "3", "180", "20210229", "1")});
    TTestWindow w;
    w.programFolder = files.folder.Folder();
    w.Control<QLineEdit>("edArqRisco")->setText(QString::fromStdString(risks));
    const QString box = QString::fromUtf8("N\u00e3o mostrar mais nesta execu\u00e7\u00e3o");
    w.checks = {false, true};
    w.btnOkClick();
    QCOMPARE(w.boxes.size(), std::size_t{2});
    QCOMPARE(w.boxes[0].text, QString("Data Inv\u00e1lida : 20210230"));
    QCOMPARE(w.boxes[1].text, QString("Data Inv\u00e1lida : 20210231"));
    for (const auto& b : w.boxes) QCOMPARE(b.checkBox, box);
    QDir folder(QString::fromStdString(files.folder.Folder()));
    w.answers = {folder.filePath("datas.csv")};
    w.fileTypes = {kFindingsType};
    w.btnExportaClick();
    QCOMPARE(ReadAll(folder.filePath("datas.csv")).count(";data;"), 4);
    w.boxes.clear();
    w.btnOkClick();
    QCOMPARE(w.boxes.size(), std::size_t{4});
    // Other messages keep their plain box.
    w.ShowMessage("x");
    QCOMPARE(w.boxes.back().checkBox, QString());
  }

  // Files picked under names Windows-1252 cannot spell, with the program
  // folder under one too: the run completes, the log shows "?" for those
  // characters, and the export under such a name is written.
  void PickedFilesUnderAnyNameRunAndExport() {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QString::fromUtf8("programa \xe6\x97\xa5\xe6\x9c\xac"));
    const QString risks = dir.filePath(QString::fromUtf8("riscos \xf0\x9f\x98\x80.dbf"));
    const QString claims = dir.filePath(QString::fromUtf8("\xe7\xb4\xa2 sinistros.dbf"));
    QVERIFY(QDir().mkpath(folder));
    const QString examples = KVR_EXAMPLES_DIR;
    for (const char* name : {"tabelas.dbf", "anexos.dbf", "DadosQdl.DBF"})
      QVERIFY(QFile::copy(examples + "/" + name, folder + "/" + name));
    QVERIFY(QFile::copy(examples + "/riscos.dbf", risks));
    QVERIFY(QFile::copy(examples + "/sinistros.dbf", claims));

    TTestWindow w;
    w.programFolder = QFile::encodeName(folder).toStdString() + "/";
    const QString exported = folder + QString::fromUtf8("/resultado \xe6\x97\xa5.txt");
    w.answers = {risks, claims, exported};
    w.SpeedButton4Click();
    w.SpeedButton3Click();
    w.btnOkClick();
    w.btnExportaClick();
    for (const auto& box : w.boxes) QCOMPARE(box.icon, QMessageBox::NoIcon);  // no error
    // The window's log streams into its spool, which the export copies.
    const TResultLog windowLog = ReadLog(exported);
    QCOMPARE(windowLog.Count(), w.Log().Count());
    const std::vector<std::string>& lines = windowLog.Lines();
    for (const QString& shown : {dir.filePath("riscos ?.dbf"), dir.filePath("? sinistros.dbf")})
      QVERIFY2(std::find(lines.begin(), lines.end(), "Arquivo: " + shown.toStdString()) != lines.end(),
               qPrintable(shown));
    QVERIFY(!QFile::exists(folder + "/apolice.ntx"));
  }

  // The error box shows the message the batch run ends with (its last line
  // of standard error) and, as the informative text in plain sight (no
  // details to open), where the error arose (the line before).
  // Esc during a run asks whether to cancel it: no goes on to the end, yes
  // stops the run where it is, without an error box, the log saying so,
  // the progress bar at 0 and no temporary file left; the window is ready
  // for the next run. The rest of the input given meanwhile is dropped.
  void EscCancelsTheRunAfterAsking() {
    using P = THost::TPhase;
    const struct {
      const char* name;
      P phase;  // Esc comes at this phase's first report
      QMessageBox::StandardButton reply;
      bool cancelled;
    } cases[] = {
        {"no goes on", P::Risks, QMessageBox::No, false},
        {"yes in the risks file", P::Risks, QMessageBox::Yes, true},
        {"yes while the index is built", P::Policies, QMessageBox::Yes, true},
    };
    TTestRunFiles files;
    QTemporaryDir exports;
    const auto exported = [&](const char* name) { return exports.filePath(name).toStdString(); };
    TTestWindow complete;
    complete.programFolder = files.folder.Folder();
    complete.Control<QLineEdit>("edArqRisco")->setText(QString::fromStdString(files.risks));
    complete.Control<QLineEdit>("edArqSinistro")->setText(QString::fromStdString(files.claims));
    complete.btnOkClick();
    const TResultLog completeLog = ReadLogOf(complete, exported("completa.txt"));
    const QStringList before = QDir(QString::fromStdString(files.folder.Folder())).entryList(QDir::AllEntries);
    for (const auto& c : cases) {
      TTestWindow w;
      w.programFolder = files.folder.Folder();
      auto* risks = w.Control<QLineEdit>("edArqRisco");
      risks->setText(QString::fromStdString(files.risks));
      w.Control<QLineEdit>("edArqSinistro")->setText(QString::fromStdString(files.claims));
      bool posted = false;
      w.beforeRecordProgress = [&](P phase) {
        if (posted || phase != c.phase) return;
        posted = true;
        QCoreApplication::postEvent(risks, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x"));
        QCoreApplication::postEvent(&w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
      };
      w.replies = {c.reply};
      w.btnOkClick();
      QVERIFY2(posted, c.name);
      QCOMPARE(w.boxes.size(), std::size_t{2});  // the invalid date, then the question
      QCOMPARE(w.boxes[1].text, QString("Cancelar o processamento?"));
      QCOMPARE(w.boxes[1].buttons, QMessageBox::Yes | QMessageBox::No);
      QCOMPARE(risks->text(), QString::fromStdString(files.risks));  // the typed x was dropped
      QCOMPARE(w.Control<QProgressBar>("ProgressBar")->value(), 0);
      QCOMPARE(QDir(QString::fromStdString(files.folder.Folder())).entryList(QDir::AllEntries), before);
      const TResultLog log = ReadLogOf(w, exported("cancelada.txt"));
      if (!c.cancelled) {
        QCOMPARE(test::MaskedLog(log), test::MaskedLog(completeLog));
        continue;
      }
      QVERIFY2(log.Count() < completeLog.Count(), c.name);
      QCOMPARE(log[log.Count() - 1], std::string("Processamento cancelado pelo usu\xe1rio."));
      // Ready for the next run, which completes.
      w.boxes.clear();
      w.btnOkClick();
      QCOMPARE(test::MaskedLog(ReadLogOf(w, exported("seguinte.txt"))), test::MaskedLog(completeLog));
    }
  }

  // The hints kvr-cli writes on standard error: in a box of their own after
  // a completed run, beneath the where-line of an error box.
  void HintsAreThoseOfTheBatchRun() {
    TTestRunFiles files;
    const std::string old = files.folder.WriteData(
        "antigo.dbf", test::RiskFields(),
        {RiskRecord("00001", "A1", "1", "1", "3", "180", "20210101", "150.25"),
         RiskRecord("00001", "A2", "1", "2", "3", "180", "20210101", "")});  // a null premium ends the run
    test::SetUpdateDate(old, 2021, 6, 30);
    const struct {
      std::string risks, claims;
      bool error;
    } cases[] = {{files.claims, files.risks, false}, {old, files.claims, true}};
    for (const auto& c : cases) {
      TTestWindow w;
      w.programFolder = files.folder.Folder();
      w.Control<QLineEdit>("edArqRisco")->setText(QString::fromStdString(c.risks));
      w.Control<QLineEdit>("edArqSinistro")->setText(QString::fromStdString(c.claims));
      w.btnOkClick();
      const QString json = QString::fromStdString(files.folder.Path("d.json"));
      const TCliRun cli = RunCli(files.folder.Folder(), c.risks, c.claims,
                                 QString::fromStdString(files.folder.Path("d.txt")), {"--report-json", json});
      QStringList hints = cli.stderrLines.filter(QRegularExpression("^Dica: "));
      QCOMPARE(hints.size(), 1);
      const QJsonObject report = QJsonDocument::fromJson(ReadAll(json)).object();
      QCOMPARE(report["versao_esquema"].toInt(), 4);
      QCOMPARE(report["dica"].toArray(), QJsonArray({hints[0]}));
      QVERIFY(!w.boxes.empty());
      const auto& box = w.boxes.back();
      QCOMPARE(box.icon, c.error ? QMessageBox::Critical : QMessageBox::Information);
      if (c.error) {
        QCOMPARE(box.informativeText, cli.stderrLines[cli.stderrLines.size() - 2] + "\n\n" + hints[0]);
      } else {
        QCOMPARE(box.text, hints[0]);
      }
    }
  }

  // Double-clicking a rule line, a criticism line or a claim of the
  // claims-without-policy listing opens "Ocorrências" with that line's
  // findings: the rows kvr-cli --findings writes for the line's table and
  // field, or its table and criticism, or the claim's own.
  void DoubleClickedLineShowsItsFindings() {
    TTestRunFiles files;
    for (const TRunCase& c : RunCases(files)) {
      TTestWindow w;
      RunInWindow(w, c);
      const std::vector<TBatchFinding> cli = BatchFindings(w.ProgramFolder(), c, files.folder);
      std::vector<QStringList> claims;  // the registro of each claim without policy, in order
      for (const TBatchFinding& row : cli)
        if (row.verificacao == "sem_apolice") claims.push_back({row.registro});
      const TResultLog log = ReadLogOf(w, files.folder.Path("janela.txt"));
      int ruleLines = 0, claimLines = 0, criticismLines = 0;
      std::optional<std::size_t> firstClaim;
      std::string criticismTable;
      for (std::size_t i = 0; i < log.Count(); ++i) {
        const std::string& line = log[i];
        QStringList expected;
        int* counted = &ruleLines;
        if (firstClaim && i - *firstClaim < claims.size()) {
          expected = claims[i - *firstClaim];
          counted = &claimLines;
        } else if (line.size() >= 60 && (line.rfind("RISCOS ", 0) == 0 || line.rfind("SINISTROS ", 0) == 0)) {
          const std::string tabela = Trim(line.substr(0, 20)), campo = Trim(line.substr(20, 20));
          for (const TBatchFinding& row : cli)
            if (row.tabela == tabela && row.campo == campo) expected << row.registro;
        } else if (line.rfind("Cr\xedtica ", 0) == 0 && !criticismTable.empty()) {
          const std::string check = "critica " + line.substr(8, line.find(" - ") - 8);
          for (const TBatchFinding& row : cli)
            if (row.tabela == criticismTable && row.verificacao == check) expected << row.registro;
          counted = &criticismLines;
        } else {
          if (line.rfind("Tipo ", 0) == 0 && line.find("Ap\xf3lice") != std::string::npos) firstClaim = i + 1;
          if (line == "Cr\xedticas no arquivo de Riscos") criticismTable = "RISCOS";
          if (line == "Cr\xedticas no arquivo de Sinistros") criticismTable = "SINISTROS";
          continue;
        }
        if (expected.isEmpty()) continue;  // a line without findings: nothing worth comparing
        w.ShowLineFindings(i);
        QWidget* window = w.findChild<QWidget*>("Ocorrencias");
        QVERIFY2(window, line.c_str());
        QCOMPARE(window->windowTitle(), QString("Ocorr\u00eancias"));
        QAbstractItemModel* model = window->findChild<QTableView*>("tabela")->model();
        QTRY_COMPARE_WITH_TIMEOUT(Column(*model, 0), expected, 30000);  // the rows come as the spool is read
        auto* table = window->findChild<QTableView*>("tabela");
        table->setCurrentIndex(model->index(0, 0));  // its record's fields, read from the file
        const QString record = window->findChild<QPlainTextEdit*>("registro")->toPlainText();
        QVERIFY2(record.contains(QRegularExpression("^APOLICE: " + model->index(0, 1).data().toString() + " *$",
                                                    QRegularExpression::MultilineOption)),
                 qPrintable(record));
        table->selectAll();
        QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text().count('\n') + 1, model->rowCount());
        // Saved in the findings forms: the rows shown, in order.
        const QString saved = QString::fromStdString(files.folder.Path("linha"));
        w.answers = {saved, saved + ".jsonl"};
        w.boxes.clear();
        for (int form = 0; form < 2; ++form) window->findChild<QPushButton*>("salvar")->click();
        QCOMPARE(ReadAll(saved + ".csv").count("\r\n"), model->rowCount() + 1);  // with the header row
        QStringList savedRows;
        for (const TBatchFinding& row : ReadFindings(saved + ".jsonl")) savedRows << row.registro;
        QCOMPARE(savedRows, Column(*model, 0));
        QCOMPARE(w.boxes.size(), std::size_t{2});
        // Sorted by registro, descending; narrowed to a check and a value.
        table->sortByColumn(0, Qt::DescendingOrder);
        QStringList sorted = expected;
        std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.toUInt() > b.toUInt(); });
        QTRY_COMPARE_WITH_TIMEOUT(Column(*model, 0), sorted, 30000);  // sorted a slice per turn
        const QString check = model->index(0, 5).data().toString(), value = model->index(0, 6).data().toString();
        const QStringList checks = Column(*model, 5), values = Column(*model, 6);
        int matching = 0;
        for (int row = 0; row < model->rowCount(); ++row)
          matching += checks[row] == check && values[row].contains(value, Qt::CaseInsensitive);
        window->findChild<QComboBox*>("verificacao")->setCurrentText(check);
        auto* valueBox = window->findChild<QLineEdit*>("valor");
        valueBox->setText(value);
        QTest::keyClick(valueBox, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), matching, 30000);
        QVERIFY(matching > 0);
        // For the first line of each kind, the rows shown, sorted and
        // narrowed, as a workbook (its suffix from the file type chosen),
        // read back against the same rows saved as JSON Lines.
        if (*counted == 0) {
          w.answers = {saved + ".jsonl", saved};
          w.fileTypes = {kFindingsType, kWorkbookType};
          for (int form = 0; form < 2; ++form) window->findChild<QPushButton*>("salvar")->click();
          savedRows.clear();
          for (const TBatchFinding& row : ReadFindings(saved + ".jsonl")) savedRows << row.registro;
          QCOMPARE(savedRows, Column(*model, 0));
          const QString failures = WorkbookCheckFailures(
              {"--xlsx", saved + ".xlsx", "--jsonl", saved + ".jsonl", "--report",
               QString::fromStdString(files.folder.Path("cli.json")), "--part"});
          QVERIFY2(failures.isEmpty(), qPrintable(failures));
        }
        delete window;
        ++*counted;
      }
      QVERIFY(ruleLines > 0);
      QVERIFY(criticismLines > 0);
      QCOMPARE(claimLines, int(claims.size()));
      QVERIFY(claimLines > 0);
    }
  }

  void RunEndingErrorIsShownInTheErrorBoxWithWhereItArose() {
    TTestRunFiles files;
    const std::string missing = files.folder.Path("nao-existe.dbf");
    const std::string nullPremium = files.folder.WriteData(
        "premio.dbf", test::RiskFields(),
        {RiskRecord("00001", "A1", "1", "1", "3", "180", "20210101", "150.25"),
         RiskRecord("00001", "A2", "1", "2", "3", "180", "20210101", "")});
    const std::string folder = files.folder.Path("");
    const struct {
      std::string risks, where;
    } cases[] = {
        {missing, "Erro ao abrir o arquivo \"" + missing + "\": o arquivo n\xe3o existe."},
        {folder, "Erro ao abrir o arquivo \"" + folder + "\": o nome \xe9 de uma pasta, n\xe3o de um arquivo."},
        {nullPremium, "Erro no arquivo \"" + nullPremium + "\", registro 2, campo PREMIO."},
    };
    for (const auto& c : cases) {
      TTestWindow w;
      w.programFolder = files.folder.Folder();
      w.Control<QLineEdit>("edArqRisco")->setText(QString::fromStdString(c.risks));
      w.btnOkClick();

      const TCliRun cli = RunCli(files.folder.Folder(), c.risks, "", QString::fromStdString(files.folder.Path("e.txt")));
      QCOMPARE(cli.exitCode, 1);
      QCOMPARE(cli.stderrLines.size(), 2);
      QCOMPARE(w.boxes.size(), std::size_t{1});
      QCOMPARE(w.boxes[0].icon, QMessageBox::Critical);
      QCOMPARE(w.boxes[0].title, QString("VERURIVIZORU KVR"));
      QCOMPARE(w.boxes[0].text, cli.stderrLines[1]);
      QCOMPARE(w.boxes[0].informativeText, QString::fromStdString(Cp1252ToUtf8(c.where)));
      QCOMPARE(cli.stderrLines[0], w.boxes[0].informativeText);
      QCOMPARE(w.boxes[0].detailedText, QString());
      QCOMPARE(w.Log().Count(), std::size_t{3});  // the opening lines stay
      QVERIFY(w.isEnabled());
      // The workbook of the rows up to the error says how the run ended.
      const QString failures = WorkbookExportFailures(w, files.folder.Folder(), c.risks, "", files.folder);
      QVERIFY2(failures.isEmpty(), qPrintable(failures));
    }
  }

  // An error that is not the system's (a lack of memory, a library's own
  // error) while the claims are looked up ends the run as one of its own:
  // its Portuguese text in the error box, no temporary file left, the
  // findings found before it kept whole for the export (every row of the
  // complete run up to there) and the page telling the run failed.
  void RunEndingErrorNotOfTheSystemEndsItAsItsOwnWould() {
    const struct {
      std::function<void()> fail;
      QString text;
    } cases[] = {
        {[] { throw std::bad_alloc(); }, QString::fromUtf8("Mem\u00f3ria insuficiente.")},
        {[] { throw std::length_error("vector::_M_realloc_insert"); }, "Erro inesperado no programa."},
    };
    TTestRunFiles files;
    QTemporaryDir exports;
    const auto rowsOf = [&](TTestWindow& w) {
      w.answers = {exports.filePath("o.csv")};
      w.fileTypes = {kFindingsType};
      w.btnExportaClick();
      return QString::fromUtf8(ReadAll(exports.filePath("o.csv"))).split("\r\n", Qt::SkipEmptyParts);
    };
    TTestWindow complete;
    RunInWindow(complete, {files.folder.Folder(), files.risks, files.claims});
    const QStringList completeRows = rowsOf(complete);
    const QStringList before = QDir(QString::fromStdString(files.folder.Folder())).entryList(QDir::AllEntries);
    for (const auto& c : cases) {
      TTestWindow w;
      w.beforeRecordProgress = [&](THost::TPhase phase) {
        if (phase == THost::TPhase::Policies) c.fail();
      };
      RunInWindow(w, {files.folder.Folder(), files.risks, files.claims});
      QVERIFY(!w.boxes.empty());
      QCOMPARE(w.boxes.back().icon, QMessageBox::Critical);
      QCOMPARE(w.boxes.back().text, c.text);
      QCOMPARE(w.boxes.back().informativeText, QString());
      QCOMPARE(QDir(QString::fromStdString(files.folder.Folder())).entryList(QDir::AllEntries), before);
      const QStringList rows = rowsOf(w);
      QVERIFY(rows.size() > 1);
      QCOMPARE(rows, completeRows.mid(0, rows.size()));
      for (const QString& row : completeRows.mid(rows.size())) QVERIFY2(row.contains(";sem_apolice;"), qPrintable(row));
      w.answers = {exports.filePath("p.html")};
      w.fileTypes = {kPageType};
      w.btnExportaClick();
      QVERIFY(ReadAll(exports.filePath("p.html")).contains(c.text.toUtf8()));
    }
  }
};

}  // namespace kvr

KVR_QTEST_REGISTER(CriticarTest)
#include "CriticarTest.moc"
