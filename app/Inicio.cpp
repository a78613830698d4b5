#include "app/Inicio.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

#include "app/DialogStart.h"
#include "app/ExportFile.h"
#include "app/HelpFile.h"
#include "app/LogArea.h"
#include "app/LogSpool.h"
#include "app/SpoolFile.h"
#include "app/LogView.h"
#include "app/OccurrencesWindow.h"
#include "app/PendingInput.h"
#include "app/Pictures.h"
#include "app/ShellOpen.h"
#include "platform/Cp1252.h"
#include "platform/ErrorContext.h"
#include "platform/Exception.h"
#include "platform/ForeignError.h"
#include "platform/OutputGuard.h"
#include "platform/Processors.h"
#include "platform/ProgramFolders.h"
#include "run/CriticismRun.h"
#include "run/ProgramFiles.h"
#include "run/RunHints.h"
#include "run/findings/FindingsFormat.h"
#include "run/findings/FindingsLineReader.h"
#include "run/findings/FindingsWorkbook.h"
#include "run/findings/FindingsWriter.h"
#include "run/findings/HtmlReport.h"

namespace kvr {

namespace {

constexpr const char* kCaption = "VORAN - Velmora do Seguro Verurivizoru - 2022";
// The export dialog's file types: the log (any name), the findings as CSV
// and as a workbook, the report page.
constexpr const char* kLogFileType = "Resultado KVR (*)";
constexpr const char* kFindingsFileType = "Ocorr\xeancias por registro (*.csv)";
constexpr const char* kWorkbookFileType = "Ocorr\xeancias por registro (*.xlsx)";
// The rows of "Ocorrências" may also be saved as JSON Lines.
constexpr const char* kLineJsonLinesFileType = "Ocorr\xeancias por registro (*.jsonl)";
constexpr const char* kPageFileType = "Relat\xf3rio HTML (*.html)";
// The client area the positions below were designed for: it holds every
// control whole, with the 4-pixel margin of the left edge on the right and
// at the bottom too.
constexpr QSize kDesignedClient(651, 483);

// Raised from a record-progress report when the user cancels the run; it
// is no error, so nothing in the run takes it for one.
struct TRunCancelled {};

// One hint to a paragraph.
std::string JoinedHints(const std::vector<std::string>& hints) {
  std::string text;
  for (const std::string& hint : hints) text += (text.empty() ? "" : "\n\n") + hint;
  return text;
}

// The rows shown, in the text form given, a block at a time; false when a
// write failed.
bool WriteFindingsText(QIODevice& file, TFindingsFormat format, TLineFindingsModel& rows) {
  struct TText : TFindingSink {
    QIODevice& file;
    TFindingsFormat format;
    std::string text;
    bool written = true;
    TText(QIODevice& f, TFindingsFormat form) : file(f), format(form), text(FindingsPreamble(form)) {}
    void Found(const TFinding& finding) override {
      AppendFinding(text, format, finding);
      if (text.size() > (std::size_t(1) << 20)) Write();
    }
    void Write() {
      written = written && WriteAll(file, text.data(), qint64(text.size()));
      text.clear();
    }
  } out(file, format);
  rows.EachFinding(out);
  out.Write();
  return out.written;
}

QString FromCp1252(const std::string& text) { return QString::fromStdString(Cp1252ToUtf8(text)); }

// Paths are handed to the run in the file system's own encoding, exactly as
// typed, so the name the user sees is the file that is opened.
std::string PathOf(const QLineEdit& box) { return QFile::encodeName(box.text()).toStdString(); }

QFont PixelFont(const QString& family, int pixels, QFont::StyleHint hint) {
  QFont font(family);
  font.setPixelSize(pixels);
  font.setStyleHint(hint);
  return font;
}

// The designed fonts are Windows fonts; where they are missing the metric-
// compatible free fonts stand in, before the desktop's generic ones.
void InstallFontSubstitutes() {
  QFont::insertSubstitutions("MS Sans Serif", {"Liberation Sans", "Arimo", "Nimbus Sans", "Arial"});
  QFont::insertSubstitutions("Courier New", {"Liberation Mono", "Cousine", "Nimbus Mono PS"});
}

void Place(QWidget* control, const char* name, QRect geometry, const char* hint) {
  control->setObjectName(name);
  control->setGeometry(geometry);
  if (hint) control->setToolTip(hint);
}

}  // namespace

// A control that follows the right edge (TopRight) or all four edges (All)
// from its designed rectangle.
struct TfrmInicio::TAnchored {
  enum Anchors { TopRight, All };
  QWidget* widget;
  QRect designed;
  Anchors anchors;

  void Apply(QSize client) const {
    const int dx = client.width() - kDesignedClient.width();
    const int dy = client.height() - kDesignedClient.height();
    QRect r = designed;
    if (anchors == TopRight) r.translate(dx, 0);
    if (anchors == All) r.setSize(QSize(std::max(0, r.width() + dx), std::max(0, r.height() + dy)));
    widget->setGeometry(r);
  }
};

TfrmInicio::TfrmInicio(QWidget* parent) : QWidget(parent) {
  InstallFontSubstitutes();
  setObjectName("frmInicio");
  setWindowTitle(kCaption);
  setWindowIcon(ProgramIcon());
  setFont(PixelFont("MS Sans Serif", 11, QFont::SansSerif));
  QPalette face = palette();
  face.setColor(QPalette::Window, face.color(QPalette::Button));
  setPalette(face);
  setAutoFillBackground(true);
  CreateControls();
  SetTabOrder();
  ConnectCommands();
  move(421, 132);
  resize(kDesignedClient);
  run_ = std::make_unique<TCriticismRun>(*this);
  pendingInput_ = std::make_unique<TPendingInput>();
}

TfrmInicio::~TfrmInicio() = default;

void TfrmInicio::CreateControls() {
  CreateFileBoxes();
  CreateProgressBar();
  CreateCommandButtons();
  CreateLog();
  CreateDialogs();
}

void TfrmInicio::CreateFileBoxes() {
  // Labels size themselves to their text, so a wider stand-in font never
  // cuts them.
  auto label = [this](const char* name, QRect geometry, const char* text) {
    auto* l = new QLabel(text, this);
    Place(l, name, geometry, nullptr);
    l->resize(std::max(geometry.width(), l->sizeHint().width()), geometry.height());
    return l;
  };
  auto box = [this](const char* name, QRect geometry, const char* hint) {
    auto* edit = new QLineEdit(this);
    Place(edit, name, geometry, hint);
    return edit;
  };
  auto picker = [this](const char* name, QRect geometry, const char* hint) {
    auto* button = new QToolButton(this);
    Place(button, name, geometry, hint);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(RedTickPicture());
    return button;
  };
  Label3 = label("Label3", {4, 4, 86, 13}, "Arquivo de Riscos");
  edArqRisco = box("edArqRisco", {4, 19, 445, 21}, "Local e nome do arquivo de riscos");
  SpeedButton4 = picker("SpeedButton4", {455, 19, 22, 22}, "Defina o arquivo de riscos");
  Label4 = label("Label4", {4, 47, 93, 13}, "Arquivo de Sinistros");
  edArqSinistro = box("edArqSinistro", {4, 62, 445, 21}, "Local e nome do arquivo de sinistros");
  SpeedButton3 = picker("SpeedButton3", {455, 62, 22, 22}, "Defina o arquivo de sinistros");
}

void TfrmInicio::CreateProgressBar() {
  ProgressBar = new QProgressBar(this);
  Place(ProgressBar, "ProgressBar", {494, 4, 13, 88}, nullptr);
  ProgressBar->setOrientation(Qt::Vertical);
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(0);
  ProgressBar->setTextVisible(false);
  ProgressBar->setFocusPolicy(Qt::NoFocus);
}

void TfrmInicio::CreateCommandButtons() {
  auto command = [this](const char* name, QRect geometry, const char* text, const char* hint,
                        const QIcon& picture) {
    auto* button = new QPushButton(text, this);
    Place(button, name, geometry, hint);
    button->setIcon(picture);
    button->setAutoDefault(true);  // Enter on a focused button presses it
    anchored_.push_back({button, geometry, TAnchored::TopRight});
    return button;
  };
  btnOk = command("btnOk", {526, 4, 90, 25}, "&Criticar", "Critica os arquivos selecionados",
                  GreenTickPicture());
  btnOk->setDefault(true);
  btnAjuda = command("btnAjuda", {622, 4, 25, 25}, "", "Ajuda", QuestionPicture());
  btnExporta = command("btnExporta", {526, 35, 121, 25}, "Exporta Resultado", "Exporta para TXT",
                       GlobePicture());
  btnFechar = command("btnFechar", {526, 67, 121, 25}, "&Fechar", "Sai do programa", ClosePicture());
}

// The log area shows the log through its spool: it keeps only the index of
// the lines' starts, however long the log grows.
void TfrmInicio::CreateLog() {
  logView_ = std::make_unique<TLogView>(log_, spool_);
  edLog = new TLogArea(*logView_, this);
  logView_->ShowIn(*edLog);
  Place(edLog, "edLog", {4, 99, 642, 380}, "Resultado do teste");
  anchored_.push_back({edLog, edLog->geometry(), TAnchored::All});
  edLog->setFocusPolicy(Qt::StrongFocus);
  edLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont fixed = PixelFont("Courier New", 11, QFont::TypeWriter);
  fixed.setFixedPitch(true);
  edLog->setFont(fixed);
}

// Openfile has no title of its own and offers DBF files, or all files; the
// chosen name need not exist. Both dialogs start where TDialogStart says.
void TfrmInicio::CreateDialogs() {
  Openfile = new QFileDialog(this);
  Openfile->setObjectName("Openfile");
  Openfile->setFileMode(QFileDialog::AnyFile);
  Openfile->setNameFilters({"Arquivos DBF (*.dbf *.DBF)", "Todos os arquivos (*)"});
  openfileStart_ = std::make_unique<TDialogStart>("pastas/arquivos", "");
  saveDialogStart_ = std::make_unique<TDialogStart>("pastas/exportacao", "*.txt");
  SaveDialog1 = new QFileDialog(this, "Exporta resultado KVR", QDir::homePath());
  SaveDialog1->setObjectName("SaveDialog1");
  SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
  SaveDialog1->setFileMode(QFileDialog::AnyFile);
  SaveDialog1->setDefaultSuffix("txt");
  SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite);
  SaveDialog1->setNameFilters({kLogFileType, FromCp1252(kFindingsFileType), FromCp1252(kWorkbookFileType),
                               FromCp1252(kPageFileType)});
  connect(SaveDialog1, &QFileDialog::filterSelected, SaveDialog1, [this](const QString& type) {
    SaveDialog1->setDefaultSuffix(type == kLogFileType                    ? "txt"
                                  : type == FromCp1252(kWorkbookFileType) ? "xlsx"
                                  : type == FromCp1252(kPageFileType)     ? "html"
                                                                          : "csv");
  });
}

void TfrmInicio::SetTabOrder() {
  const QWidget* order[] = {edArqRisco, edArqSinistro, btnOk, btnFechar, edLog, btnExporta, btnAjuda};
  for (std::size_t i = 1; i < std::size(order); ++i)
    setTabOrder(const_cast<QWidget*>(order[i - 1]), const_cast<QWidget*>(order[i]));
}

void TfrmInicio::ConnectCommands() {
  connect(SpeedButton4, &QToolButton::clicked, this, &TfrmInicio::SpeedButton4Click);
  connect(SpeedButton3, &QToolButton::clicked, this, &TfrmInicio::SpeedButton3Click);
  connect(btnOk, &QPushButton::clicked, this, &TfrmInicio::btnOkClick);
  connect(btnExporta, &QPushButton::clicked, this, &TfrmInicio::btnExportaClick);
  connect(btnAjuda, &QPushButton::clicked, this, &TfrmInicio::btnAjudaClick);
  connect(btnFechar, &QPushButton::clicked, this, &QWidget::close);
  connect(edLog, &TLogArea::LineDoubleClicked, this, &TfrmInicio::ShowLineFindings);
  // btnOk is the default button: Enter in either edit box starts the run.
  for (QLineEdit* box : {edArqRisco, edArqSinistro})
    connect(box, &QLineEdit::returnPressed, btnOk, &QPushButton::click);
}

void TfrmInicio::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  for (const TAnchored& control : anchored_) control.Apply(size());
}

// --- the run's host -------------------------------------------------------

void TfrmInicio::SetProgress(int position) {
  ProgressBar->setValue(position);
  ProgressBar->repaint();
  logView_->Show();
}

void TfrmInicio::ShowRecordProgress(TPhase, uint64_t, uint64_t) {
  if (!pendingInput_->TakeEscape()) return;
  logView_->Show();
  QMessageBox box(QMessageBox::Question, kApplicationTitle, "Cancelar o processamento?",
                  QMessageBox::Yes | QMessageBox::No);
  box.setDefaultButton(QMessageBox::No);
  box.setWindowModality(Qt::ApplicationModal);
  if (ExecuteMessageBox(box) == QMessageBox::Yes) throw TRunCancelled{};
}

void TfrmInicio::ShowMessage(const std::string& text) { ShowBox(QMessageBox::NoIcon, text); }

void TfrmInicio::ShowDateMessage(const std::string& text) {
  if (dateMessagesSilenced_) return;
  dateMessagesSilenced_ =
      ShowBox(QMessageBox::NoIcon, text, "", "N\xe3o mostrar mais nesta execu\xe7\xe3o");
}

void TfrmInicio::ShowError(const std::string& message, const TErrorContext& context,
                           const std::vector<std::string>& hints) {
  std::string informative = ContextText(context);
  if (!hints.empty()) informative += (informative.empty() ? "" : "\n\n") + JoinedHints(hints);
  ShowBox(QMessageBox::Critical, ErrorBoxText(message), informative);
}

// Both boxes have no parent, so Qt centres them on the screen, and block
// every other window until closed.
bool TfrmInicio::ShowBox(QMessageBox::Icon icon, const std::string& text, const std::string& informative,
                         const char* checkBox) {
  logView_->Show();  // the log up to this moment is on screen behind the box
  QMessageBox box(icon, kApplicationTitle, FromCp1252(text), QMessageBox::Ok);
  if (!informative.empty()) box.setInformativeText(FromCp1252(informative));
  box.setWindowModality(Qt::ApplicationModal);
  if (checkBox) box.setCheckBox(new QCheckBox(FromCp1252(checkBox), &box));
  ExecuteMessageBox(box);
  return box.checkBox() && box.checkBox()->isChecked();
}

std::string TfrmInicio::ProgramFolder() {
  return CatalogueFolder(QFile::encodeName(ExecutableFolder()).toStdString());
}

TDateTime TfrmInicio::Now() {
  const QDateTime now = QDateTime::currentDateTime();
  const QDate d = now.date();
  const QTime t = now.time();
  return EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
}

// --- commands ---------------------------------------------------------------

// An error ends the command where it arises and is shown in the error box;
// nothing escapes into the event loop. The system's own errors show their
// message; any other (the library's words, in English) a Portuguese text.
template <typename Command>
void TfrmInicio::Guarded(Command&& command, const std::vector<std::string>* hints) {
  try {
    RaisingOwnErrors(command);
  } catch (const Exception& e) {
    ShowError(e.Message(), e.Context(), hints ? *hints : std::vector<std::string>{});
  }
}

std::optional<QString> TfrmInicio::ChooseFile(QFileDialog& dialog, TDialogStart& start) {
  const std::optional<QString> chosen = ExecuteDialog(dialog, start.StartName());
  if (chosen) start.Chosen(*chosen);
  return chosen;
}

void TfrmInicio::PickFile(QLineEdit* box) {
  if (auto name = ChooseFile(*Openfile, *openfileStart_)) box->setText(QDir::toNativeSeparators(*name));
}

void TfrmInicio::SpeedButton4Click() { PickFile(edArqRisco); }
void TfrmInicio::SpeedButton3Click() { PickFile(edArqSinistro); }

// The hints for the mistakes the run's data shows come after it: in their
// own box, or beneath the error box's where-line; none after a cancel.
void TfrmInicio::btnOkClick() {
  dateMessagesSilenced_ = false;
  std::vector<std::string> hints;
  bool completed = false;
  Guarded(
      [&] {
        try {
          RunWithFindings();
          completed = true;
        } catch (const TRunCancelled&) {
          EndCancelledRun();
          return;
        } catch (const Exception&) {
          hints = RunHints(report_);
          throw;
        }
        hints = RunHints(report_);
      },
      &hints);
  if (completed && !hints.empty()) ShowBox(QMessageBox::Information, JoinedHints(hints));
}

// The run has unwound: its temporary files are gone, the log keeps its
// lines (and the spool them) and the findings found so far stay for the
// export.
void TfrmInicio::EndCancelledRun() {
  log_.Settle();
  log_.Add("Processamento cancelado pelo usu\xe1rio.");
  SetProgress(0);
}

// The previous run's findings file goes; the new one takes this run's
// findings, the rows found up to an error included, in the JSON Lines form,
// which keeps every value as it is (the CSV's apostrophes are the export's).
// Without a temporary file the run goes on, and the findings export says
// they are missing. The run's report and error are kept for the workbook;
// an error that is not the system's ends the run as one of its own would.
void TfrmInicio::RunWithFindings() {
  for (QWidget* window : findChildren<QWidget*>("Ocorrencias")) delete window;  // they read the spool
  findingsWriter_.reset();
  runError_.reset();
  QString reason;
  findingsFile_ = OpenSpoolFile(reason);
  const unsigned threads = AvailableProcessors();
  if (findingsFile_)
    findingsWriter_ = std::make_unique<TFindingsWriter>(
        findingsFile_->handle(), TFindingsFormat::JsonLines, std::string(),
        TFindingsWriter::ThreadingFor(threads));
  findingsLost_ = !findingsFile_;
  runError_.reset();
  try {
    TRunOutputs outputs;
    outputs.findings = findingsWriter_.get();
    outputs.report = &report_;
    outputs.countValues = true;
    RaisingOwnErrors([&] { run_->Execute(PathOf(*edArqRisco), PathOf(*edArqSinistro), outputs, {threads}); });
  } catch (const Exception& e) {
    runError_ = TRunError::Of(e);
    FlushFindings();
    throw;
  } catch (const TRunCancelled&) {
    FlushFindings();
    throw;
  }
  FlushFindings();
}

// A failure to write leaves the writer failed, which the export tells.
void TfrmInicio::FlushFindings() {
  if (findingsWriter_) findingsWriter_->Flush();
}

bool TfrmInicio::FindingsKept() const {
  return !findingsLost_ && !(findingsWriter_ && findingsWriter_->Failed());
}

void TfrmInicio::btnExportaClick() {
  Guarded([this] {
    const auto chosen = ChooseFile(*SaveDialog1, *saveDialogStart_);
    if (!chosen) return;
    const QString type = SaveDialog1->selectedNameFilter();
    if (type == FromCp1252(kFindingsFileType) || type == FromCp1252(kWorkbookFileType))
      ExportFindings(*chosen, type == FromCp1252(kWorkbookFileType));
    else if (type == FromCp1252(kPageFileType))
      ExportPage(*chosen);
    else
      ExportLog(*chosen);
  });
}

void TfrmInicio::ExportLog(const QString& chosen) {
  const QString name = WithSuffix(chosen, "txt");
  GuardExport(name);
  WriteFileSafely(name, [this](QIODevice& file, QString& reason) { return spool_.CopyTo(file, reason); });
  const std::string saved =
      "Resultado exportado para \"" + Utf8ToCp1252(QDir::toNativeSeparators(name).toStdString()) + "\". ";
  if (!IsTextDocumentName(name)) {
    ShowMessage(saved + "O arquivo n\xe3o foi aberto porque o nome n\xe3o termina em .txt.");
  } else if (HandToDesktop(name)) {
    // Written whole: the desktop only lacks a program to show it.
    ShowMessage(saved + "O arquivo n\xe3o p\xf4" "de ser aberto: nenhum programa do sistema abre arquivos .txt.");
  }
}

// The export is made whole in a spool file, then written safely under the
// chosen name. Before any run the CSV holds the header row alone, the
// workbook its sheets' headers.
void TfrmInicio::ExportFindings(const QString& chosen, bool workbook) {
  if (!FindingsKept()) {
    ShowMessage("As ocorr\xeancias da \xfaltima execu\xe7\xe3o n\xe3o puderam ser guardadas; nada foi exportado.");
    return;
  }
  const QString name = WithSuffix(chosen, workbook ? "xlsx" : "csv");
  GuardExport(name);
  const TFindingsFeed everyFinding = [this](TFindingSink& sink) {
    if (findingsFile_) ReadFindingsFile(findingsFile_->handle(), sink);
  };
  WriteSpooledExport(name, [&](int fd) { MakeFindingsExport(fd, name, workbook, everyFinding); });
  ShowMessage("Ocorr\xeancias por registro exportadas para \"" +
              Utf8ToCp1252(QDir::toNativeSeparators(name).toStdString()) + "\".");
}

void TfrmInicio::WriteSpooledExport(const QString& name, const std::function<void(int fd)>& make) {
  QString reason;
  const std::unique_ptr<QFile> made = OpenSpoolFile(reason);
  if (!made) ThrowWriteError(name, reason);
  make(made->handle());
  WriteFileSafely(name, [&made](QIODevice& file, QString& reason) { return CopyAll(made->handle(), file, reason); });
}

// The library writes the workbook by file name: the open spool file's name
// under /proc, which every file has, named or not.
void TfrmInicio::MakeFindingsExport(int fd, const QString& name, bool workbook, const TFindingsFeed& findings) {
  const std::string shown = Utf8ToCp1252(QDir::toNativeSeparators(name).toStdString());
  if (workbook) {
    TFindingsWorkbook book("/proc/self/fd/" + std::to_string(fd), shown);
    findings(book);
    book.Finish(report_, {KVR_VERSION, runError_ ? std::optional(runError_->message) : std::nullopt});
  } else {
    TFindingsWriter csv(fd, TFindingsFormat::Csv);
    findings(csv);
    if (!csv.Flush()) ThrowWriteError(name, FromCp1252(WriteReasonText(csv.FailureError())));
  }
}

// The last run's page, made from the template beside the guide (before any
// run, the page of a run that read nothing), then opened on the desktop.
void TfrmInicio::ExportPage(const QString& chosen) {
  const QString name = WithSuffix(chosen, "html");
  GuardExport(name);
  const std::string page = HtmlReportText(
      ReadReportTemplate(ReportTemplateFile(QFile::encodeName(ExecutableFolder()).toStdString() + "/")),
      report_, {KVR_VERSION, {}, runError_});
  WriteFileSafely(name, [&page](QIODevice& file, QString& reason) {
    const bool written = WriteAll(file, page.data(), qint64(page.size()));
    if (!written) reason = file.errorString();
    return written;
  });
  if (auto failure = HandToDesktop(name))
    ShowMessage("Relat\xf3rio HTML exportado para \"" + Utf8ToCp1252(QDir::toNativeSeparators(name).toStdString()) +
                "\". " + *failure);
}

// The export must not replace a file a run reads or writes (what the two
// boxes name, the catalogue, the temporary index) nor write through a link
// or into a device or FIFO. A folder is left to the write, which refuses it
// before writing anything, with the system's reason.
void TfrmInicio::GuardExport(const QString& name) {
  const QFileInfo target(name);
  if (target.isDir() && !target.isSymLink()) return;
  const TRunFiles files =
      FilesOfRun(ProgramFolder(), PathOf(*edArqRisco), PathOf(*edArqSinistro));
  GuardOutput(QFile::encodeName(name).toStdString(), files.read, files.written);
}

// When the guide is there but the desktop has no program for it, the box
// tells, beneath the shell's message, where it lies.
void TfrmInicio::ShowLineFindings(std::size_t logLine) {
  if (!findingsFile_ || !FindingsKept()) return;
  if (const std::optional<TLineFindings> line = TLineFindings::OfLine(report_, logLine))
    Guarded([&] {
      const auto save = [this](TLineFindingsModel& rows) { SaveLineFindings(rows); };
      (new TOccurrencesWindow(findingsFile_->handle(), *line, report_.passes.at(line->Pass()), save, this))->show();
    });
}

void TfrmInicio::SaveLineFindings(TLineFindingsModel& rows) {
  Guarded([&] {
    QFileDialog dialog(this, FromCp1252("Salva ocorr\xeancias"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const QStringList types = {FromCp1252(kFindingsFileType), FromCp1252(kLineJsonLinesFileType),
                               FromCp1252(kWorkbookFileType)};
    dialog.setNameFilters(types);
    const auto chosen = ChooseFile(dialog, *saveDialogStart_);
    if (!chosen) return;
    const char* const suffixes[] = {"csv", "jsonl", "xlsx"};
    const QString name = WithSuffix(*chosen, suffixes[std::max(0, int(types.indexOf(dialog.selectedNameFilter())))]);
    const std::string encoded = name.toStdString();
    const TFindingsFormat format = FindingsFormatOf(encoded).value_or(TFindingsFormat::Csv);
    GuardExport(name);
    if (IsWorkbookName(encoded)) {
      const TFindingsFeed shown = [&rows](TFindingSink& sink) { rows.EachFinding(sink); };
      WriteSpooledExport(name, [&](int fd) { MakeFindingsExport(fd, name, true, shown); });
    } else {
      WriteFileSafely(name, [&](QIODevice& file, QString& reason) {
        const bool written = WriteFindingsText(file, format, rows);
        if (!written) reason = file.errorString();
        return written;
      });
    }
    ShowMessage("Ocorr\xeancias salvas em \"" + Utf8ToCp1252(QDir::toNativeSeparators(name).toStdString()) + "\".");
  });
}

void TfrmInicio::btnAjudaClick() {
  const QString help = HelpFile(ExecutableFolder());
  const std::optional<std::string> failure = HandToDesktop(help);
  if (!failure) return;
  if (!IsUserGuide(help)) return ShowMessage(*failure);
  ShowBox(QMessageBox::NoIcon, *failure,
          "O guia do usu\xe1rio est\xe1 em \"" + Utf8ToCp1252(QDir::toNativeSeparators(help).toStdString()) +
              "\"; abra esse arquivo em um navegador.");
}

void TfrmInicio::OpenWithShell(const QString& fileName) {
  if (auto failure = HandToDesktop(fileName)) ShowMessage(*failure);
}

std::optional<std::string> TfrmInicio::HandToDesktop(const QString& fileName) {
  return OpenWithDesktop(fileName, [this](const QUrl& url) { return OpenUrl(url); });
}

// --- seams --------------------------------------------------------------------

std::optional<QString> TfrmInicio::ExecuteDialog(QFileDialog& dialog, const QString& startName) {
  // The folder and the name are set apart: Qt resolves a full name only once
  // its folder has been listed, and the name need not exist.
  const QFileInfo start(startName);
  if (start.isAbsolute()) dialog.setDirectory(start.absolutePath());
  dialog.selectFile(start.isAbsolute() ? start.fileName() : startName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front();
}

QMessageBox::StandardButton TfrmInicio::ExecuteMessageBox(QMessageBox& box) {
  return QMessageBox::StandardButton(box.exec());
}

bool TfrmInicio::OpenUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

QString TfrmInicio::ExecutableFolder() const { return QCoreApplication::applicationDirPath(); }

}  // namespace kvr
