// The main window, driven offscreen: layout, pickers, the run's host, export
// and help. Modal dialogs, message boxes and the desktop opener are answered
// through the window's seams, so nothing waits for a user.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <csignal>
#include <deque>
#include <functional>
#include <map>
#include <new>
#include <optional>
#include <stdexcept>

#include "app/DescriptorDevice.h"
#include "app/ExportFile.h"
#include "app/LogArea.h"
#include "app/LogLines.h"
#include "platform/Exception.h"
#include "tests/app/TestWindow.h"

namespace kvr {
namespace {

QString TextOf(QWidget* w) {
  if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
  if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
  if (auto* memo = qobject_cast<TLogArea*>(w)) {
    memo->SelectAll();
    return memo->SelectedText();
  }
  return {};
}

// An unopenable file gives a marker instead of an empty array, so a missing file cannot pass for
// an empty one. The export of an empty log depends on that difference.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QStringList BlocksOf(TLogArea* memo) {
  memo->SelectAll();
  return memo->SelectedText().split('\n');
}

// One expected control. The name is both the key for finding the widget and, through Anchored,
// what decides how it moves when the window is resized.
struct TControl {
  const char* name;
  const char* className;
  QRect geometry;  // in the designed 651 x 483 client area
  const char* text;
  const char* hint;
};

const TControl kControls[] = {
    {"Label3", "QLabel", {4, 4, 86, 13}, "Arquivo de Riscos", ""},
    {"edArqRisco", "QLineEdit", {4, 19, 445, 21}, "", "Local e nome do arquivo de riscos"},
    {"SpeedButton4", "QToolButton", {455, 19, 22, 22}, "", "Defina o arquivo de riscos"},
    {"Label4", "QLabel", {4, 47, 93, 13}, "Arquivo de Sinistros", ""},
    {"edArqSinistro", "QLineEdit", {4, 62, 445, 21}, "", "Local e nome do arquivo de sinistros"},
    {"SpeedButton3", "QToolButton", {455, 62, 22, 22}, "", "Defina o arquivo de sinistros"},
    {"ProgressBar", "QProgressBar", {494, 4, 13, 88}, "", ""},
    {"btnOk", "QPushButton", {526, 4, 90, 25}, "&Criticar", "Critica os arquivos selecionados"},
    {"btnAjuda", "QPushButton", {622, 4, 25, 25}, "", "Ajuda"},
    {"btnExporta", "QPushButton", {526, 35, 121, 25}, "Exporta Resultado", "Exporta para TXT"},
    {"btnFechar", "QPushButton", {526, 67, 121, 25}, "&Fechar", "Sai do programa"},
    {"edLog", "kvr::TLogArea", {4, 99, 642, 380}, "", "Resultado do teste"},
};

// Where a control stands once the client area has grown by (dx, dy).
QRect Anchored(const QString& name, QRect designed, int dx, int dy) {
  // Only the bottom right corner moves. With the window at 851 x 583, dx is 200 and dy is 100, so
  // 642 x 380 becomes 842 x 480 and the top left corner stays at (4, 99).
  if (name == "edLog") return designed.adjusted(0, 0, dx, dy);
  // Buttons keep their size and height on the window: btnOk at x = 526 goes to 726 for dx = 200
  // and to 475 for dx = -51. The pickers and the progress bar lack the prefix and stay where they
  // are.
  if (name.startsWith("btn")) return designed.translated(dx, 0);
  return designed;
}

// The window with its seams as the program has them: the real dialogs and
// boxes, answered by a callback once they are up.
class TRealSeamsWindow : public TfrmInicio {
 public:
  using TfrmInicio::ExecuteDialog;
};

// The window whose program folder cannot be looked up: fail raises.
class TFailingFolderWindow : public TTestWindow {
 public:
  std::function<void()> fail;
  std::string ProgramFolder() override {
    fail();
    return TTestWindow::ProgramFolder();
  }
};

// Calls `answer` with the modal widget as soon as the event loop runs with
// one up.
template <typename T>
void WhenModal(std::function<void(T*)> answer) {
  // Must be called before the statement that opens the dialog, since that statement blocks. The
  // zero timer then fires inside the dialog's own event loop, when the modal widget is already up.
  QTimer::singleShot(0, [answer] {
    T* modal = qobject_cast<T*>(QApplication::activeModalWidget());
    // A failed check returns from this lambda only, not from the test slot. It has to stand before
    // the answer, which uses the pointer without testing it.
    QVERIFY(modal);
    answer(modal);
  });
}

}  // namespace

class InicioTest : public QObject {
  Q_OBJECT

 private slots:
  void ControlsHaveTheirNamesKindsTextsHintsAndPlaces() {
    TTestWindow w;
    QCOMPARE(w.windowTitle(), QString("VORAN - Velmora do Seguro Verurivizoru - 2022"));
    QCOMPARE(w.size(), QSize(651, 483));
    QCOMPARE(w.pos(), QPoint(421, 132));
    QCOMPARE(w.font().family(), QString("MS Sans Serif"));
    QCOMPARE(w.font().pixelSize(), 11);
    QCOMPARE(w.palette().color(QPalette::Window), w.palette().color(QPalette::Button));
    QVERIFY(!w.windowIcon().isNull());
    for (const TControl& c : kControls) {
      QWidget* control = w.Control<QWidget>(c.name);
      QVERIFY2(control, c.name);
      // Compares the exact class name by content, so a subclass with its own meta-object would not
      // match.
      QCOMPARE(control->metaObject()->className(), c.className);
      QCOMPARE(TextOf(control), QString(c.text));
      if (qobject_cast<QLabel*>(control)) {  // a label grows to its text, never shrinks
        QCOMPARE(control->pos(), c.geometry.topLeft());
        QCOMPARE(control->height(), c.geometry.height());
        QVERIFY(control->width() >= std::max(c.geometry.width(), control->sizeHint().width()));
      } else {
        QCOMPARE(control->geometry(), c.geometry);
        // The inner rectangle starts at (4, 4) and measures 643 x 475, so its last pixel column is
        // 646 and its last row 478. btnAjuda ends exactly on that column (622 + 25 - 1) and edLog
        // exactly on that row (99 + 380 - 1).
        QVERIFY2(QRect(QPoint(4, 4), w.size() - QSize(8, 8)).contains(c.geometry), c.name);
      }
      QCOMPARE(control->toolTip(), QString(c.hint));
    }
  }

  void ControlsHaveTheirSettingsAndPictures() {
    TTestWindow w;
    auto* memo = w.Control<TLogArea>("edLog");
    QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(memo->font().family(), QString("Courier New"));
    QCOMPARE(memo->font().pixelSize(), 11);
    QVERIFY(QFontInfo(memo->font()).fixedPitch());

    auto* bar = w.Control<QProgressBar>("ProgressBar");
    QCOMPARE(bar->orientation(), Qt::Vertical);
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 100);
    QCOMPARE(bar->value(), 0);
    QCOMPARE(bar->focusPolicy(), Qt::NoFocus);

    QVERIFY(w.Control<QPushButton>("btnOk")->isDefault());
    for (const char* name : {"SpeedButton4", "SpeedButton3"}) {
      auto* picker = w.Control<QToolButton>(name);
      QVERIFY(picker->autoRaise());
      QCOMPARE(picker->focusPolicy(), Qt::NoFocus);
    }
    for (const char* name : {"SpeedButton4", "SpeedButton3", "btnOk", "btnAjuda", "btnExporta", "btnFechar"}) {
      const QIcon picture = w.Control<QAbstractButton>(name)->icon();
      const QImage normal = picture.pixmap(16, QIcon::Normal).toImage();
      const QImage disabled = picture.pixmap(16, QIcon::Disabled).toImage();
      QVERIFY2(!normal.isNull(), name);
      QVERIFY2(normal != disabled, name);  // a disabled form of its own
    }
  }

  void ButtonsFollowTheRightEdgeAndTheLogGrows() {
    TTestWindow w;
    // A hidden widget gets its resize events only once it is shown, so the window must be up
    // before its controls can be expected to follow.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The starting places are read from the window rather than from kControls, because a label may
    // be wider than its designed rectangle.
    std::map<QString, QRect> designed;
    for (const TControl& c : kControls) designed[c.name] = w.Control<QWidget>(c.name)->geometry();
    // Grows, shrinks below the design and returns to it. The offsets are (200, 100), (-51, -83)
    // and (0, 0); the last one shows that repeated resizing leaves no drift.
    for (const QSize size : {QSize(851, 583), QSize(600, 400), QSize(651, 483)}) {
      w.resize(size);
      QTRY_COMPARE(w.size(), size);
      const int dx = size.width() - 651, dy = size.height() - 483;
      for (const TControl& c : kControls)
        QCOMPARE(w.Control<QWidget>(c.name)->geometry(), Anchored(c.name, designed[c.name], dx, dy));
    }
  }

  void TabOrderFollowsTheDesign() {
    TTestWindow w;
    QWidget* start = w.Control<QWidget>("edArqRisco");
    QStringList order;
    // The focus chain is circular, so the walk ends when it meets its starting widget again. The
    // body runs before the test because the start itself belongs in the list.
    QWidget* next = start;
    do {
      // The chain also holds widgets that Tab passes over, such as labels and the pickers, and
      // these are filtered out here.
      if ((next->focusPolicy() & Qt::TabFocus) && next->window() == &w) order << next->objectName();
      next = next->nextInFocusChain();
    } while (next != start);
    // The order is not that of the rows in kControls: btnFechar and the log come before btnExporta
    // and btnAjuda.
    QCOMPARE(order, QStringList({"edArqRisco", "edArqSinistro", "btnOk", "btnFechar", "edLog", "btnExporta",
                                 "btnAjuda"}));
  }

  void PickersShareOneDialogAndCancelKeepsTheBox() {
    TTestWindow w;
    QTemporaryDir dir;
    const QString riscos = dir.filePath("riscos.dbf"), sinistros = dir.filePath("sinistros.dbf");
    auto* risco = w.Control<QLineEdit>("edArqRisco");
    auto* sinistro = w.Control<QLineEdit>("edArqSinistro");
    // One answer for each dialog, used in the order of the clicks below; nullopt stands for a
    // cancelled dialog.
    w.answers = {std::nullopt, riscos, std::nullopt, sinistros, std::nullopt};

    w.SpeedButton4Click();  // cancelled while empty
    QCOMPARE(risco->text(), QString());
    w.SpeedButton4Click();
    QCOMPARE(risco->text(), riscos);
    w.SpeedButton3Click();  // cancelled: starts from the risks file's name
    QCOMPARE(sinistro->text(), QString());
    w.SpeedButton3Click();
    QCOMPARE(sinistro->text(), sinistros);
    w.SpeedButton4Click();  // cancelled while filled
    QCOMPARE(risco->text(), riscos);

    // The start name is the last name chosen with either picker, not the text of the picker's own
    // box. The third and fourth dialogs start from the risks file while the claims box is empty,
    // and the fifth starts from the claims file although the risks box holds another name.
    QCOMPARE(w.dialogStartNames, QStringList({"", "", riscos, riscos, sinistros}));
    QCOMPARE(w.unexpectedDialogs, 0);
  }

  void LogChangesAreShownDecodedFromWindows1252() {
    TTestWindow w;
    auto* memo = w.Control<TLogArea>("edLog");
    const QString first = "In\u00edcio do processamento", third = "Condom\u00ednio\u00a0a\u20ac";
    w.Log().HoldFrom(1);  // the lines a later step may replace, as a run holds them
    w.Log().Add("In\xed" "cio do processamento");
    w.Log().Add("");
    w.Log().Add("Condom\xednio\xa0" "a\x80");
    w.SetProgress(25);  // a progress position shows the log so far at once
    QCOMPARE(w.Control<QProgressBar>("ProgressBar")->value(), 25);
    QCOMPARE(BlocksOf(memo), QStringList({first, "", third}));

    w.Log().Replace(1, "Seguradora: XYZ");  // a shown line changes at once
    QCOMPARE(BlocksOf(memo), QStringList({first, "Seguradora: XYZ", third}));
    w.Log().Add("pendente");
    w.Log().Replace(3, "troca\r\nda linha");  // a pending line is shown with its last text
    QTRY_COMPARE(BlocksOf(memo), QStringList({first, "Seguradora: XYZ", third, "troca  da linha"}));

    w.Log().Clear();
    QCOMPARE(TextOf(memo), QString());
    w.Log().Add("");
    w.Log().Add("x");
    QTRY_COMPARE(BlocksOf(memo), QStringList({"", "x"}));
  }

  void RunMessagesAreSimpleBoxesCentredOnTheScreen() {
    TTestWindow w;
    w.ShowMessage("Data inv\xe1lida");
    // QCOMPARE wants both sides to have the same type, hence the std::size_t around the count.
    QCOMPARE(w.boxes.size(), std::size_t{1});
    const auto& box = w.boxes[0];
    QCOMPARE(box.text, QString("Data inv\u00e1lida"));
    QCOMPARE(box.title, QString("VERURIVIZORU KVR"));
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(box.parentless);  // Qt centres a dialog without parent on the screen
    QCOMPARE(box.modality, Qt::ApplicationModal);
  }

  void RealMessageBoxIsCentredOnTheScreenWithOneOk() {
    TRealSeamsWindow w;
    QRect box, screen;
    int buttons = 0;
    // The geometry is read before the click, because the click closes the box and lets ShowMessage
    // return. The captured locals stay alive meanwhile, as ShowMessage blocks until then.
    WhenModal<QMessageBox>([&](QMessageBox* m) {
      box = m->frameGeometry();
      screen = m->screen()->availableGeometry();
      buttons = static_cast<int>(m->buttons().size());
      m->button(QMessageBox::Ok)->click();
    });
    w.ShowMessage("Data inv\xe1lida : 20210230");
    QCOMPARE(buttons, 1);
    // Two pixels of slack absorb the rounding when odd sizes are halved to find a centre.
    QVERIFY2((box.center() - screen.center()).manhattanLength() <= 2, "not centred");
  }

  void RealFileDialogStartsFromTheLastNameAndReturnsTheChoice() {
    TRealSeamsWindow w;
    QTemporaryDir dir;
    const QString chosen = dir.filePath("riscos.dbf");  // need not exist
    QString startFolder, startName;
    WhenModal<QFileDialog>([&](QFileDialog* d) {
      startFolder = d->directory().absolutePath();
      startName = d->selectedFiles().value(0);
      // accept is protected in QFileDialog but public in QDialog. The cast only gets past the
      // access rule; the call is virtual and still runs the file dialog's own version.
      static_cast<QDialog*>(d)->accept();  // as the Open button does
    });
    auto* dialog = w.findChild<QFileDialog*>("Openfile");
    QCOMPARE(w.ExecuteDialog(*dialog, chosen), std::optional<QString>(chosen));
    QCOMPARE(startFolder, dir.path());
    QCOMPARE(startName, chosen);
    WhenModal<QFileDialog>([](QFileDialog* d) { d->reject(); });
    // A cancelled dialog gives an optional without a value, which is not the same as one holding
    // an empty name.
    QCOMPARE(w.ExecuteDialog(*dialog, chosen), std::optional<QString>());

    // A remembered folder: the dialog opens in it with no name chosen.
    QTemporaryDir other;
    WhenModal<QFileDialog>([&](QFileDialog* d) {
      startFolder = d->directory().absolutePath();
      d->reject();
    });
    // The trailing slash marks the name as a folder. DialogsStartInTheFoldersUsedLast expects the
    // pickers to pass remembered folders in this same form.
    w.ExecuteDialog(*dialog, other.path() + "/");
    QCOMPARE(startFolder, other.path());
  }

  // Qt's own texts are Portuguese: the file dialogs, the log's context menu
  // and the error box's buttons.
  void QtsOwnTextsArePortuguese() {
    TRealSeamsWindow w;
    QStringList labels, buttons, types;
    WhenModal<QFileDialog>([&](QFileDialog* d) {
      for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
        if (auto* label = d->findChild<QLabel*>(name)) labels << label->text();
      for (auto* button : d->findChildren<QPushButton*>()) buttons << button->text();
      if (auto* combo = d->findChild<QComboBox*>("fileTypeCombo"))
        for (int i = 0; i < combo->count(); ++i) types << combo->itemText(i);
      d->reject();
    });
    w.ExecuteDialog(*w.findChild<QFileDialog*>("Openfile"), "");
    QCOMPARE(labels, QStringList({"Procurar em:", "&Nome do arquivo:", "Arquivos do tipo:"}));
    QVERIFY2(buttons.contains("&Abrir") && buttons.contains("Cancelar"), qPrintable(buttons.join('|')));
    QCOMPARE(types, QStringList({"Arquivos DBF (*.dbf *.DBF)", "Todos os arquivos (*)"}));

    std::unique_ptr<QMenu> menu(w.findChild<TLogArea*>("edLog")->CreateContextMenu());
    QStringList actions;
    for (QAction* action : menu->actions()) actions << action->text().section('\t', 0, 0);
    QVERIFY2(actions.contains("&Copiar") && actions.contains("Selecionar tudo"), qPrintable(actions.join('|')));

    QMessageBox box(QMessageBox::Critical, "t", "x", QMessageBox::Ok);
    box.setDetailedText("onde");
    box.show();
    QStringList boxButtons;
    for (auto* button : box.findChildren<QAbstractButton*>()) boxButtons << button->text();
    QVERIFY2(boxButtons.contains("Mostrar detalhes..."), qPrintable(boxButtons.join('|')));
  }

  // Before any choice in a session the pickers start in the folder the last
  // choice was made in, and the save dialog with its pattern in the last
  // export's folder; the boxes stay empty. A folder since removed is passed
  // over.
  void DialogsStartInTheFoldersUsedLast() {
    QTemporaryDir data, exports;
    {
      // The inner scope destroys this window before the next one is built, so whatever the next
      // one knows about folders must have been stored outside the window.
      TTestWindow first;
      first.answers = {data.filePath("riscos.dbf"), exports.filePath("log.txt")};
      first.SpeedButton4Click();
      first.btnExportaClick();
    }
    TTestWindow next(/*keepRememberedFolders=*/true);
    QCOMPARE(next.Control<QLineEdit>("edArqRisco")->text(), QString());
    QCOMPARE(next.Control<QLineEdit>("edArqSinistro")->text(), QString());
    next.answers = {std::nullopt, data.filePath("sinistros.dbf"), std::nullopt, std::nullopt};
    next.SpeedButton3Click();  // cancelled: still the remembered folder
    next.SpeedButton3Click();
    next.SpeedButton4Click();  // then the name chosen in this session
    next.btnExportaClick();
    // Data and export folders are remembered apart: the save dialog starts in the exports folder
    // although a picker was used just before it. The third entry is a full name, since a choice
    // made in this session takes the place of the remembered folder.
    QCOMPARE(next.dialogStartNames, QStringList({data.path() + "/", data.path() + "/", data.filePath("sinistros.dbf"),
                                                 exports.path() + "/*.txt"}));

    // The folder has to be gone before the next window asks for its dialog. The pattern then comes
    // back without any folder in front of it.
    QVERIFY(exports.remove());
    TTestWindow later(/*keepRememberedFolders=*/true);
    later.answers = {std::nullopt};
    later.btnExportaClick();
    QCOMPARE(later.dialogStartNames, QStringList({"*.txt"}));
  }

  void EnterInAnEditBoxAltCAndTheButtonStartTheRun() {
    TTestWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(QApplication::focusWidget(), w.Control<QWidget>("edArqRisco"));  // the keyboard starts there
    auto* memo = w.Control<TLogArea>("edLog");
    auto started = [&] {
      const bool ran = w.Log().Count() > 0;
      w.Log().Clear();
      return ran;
    };
    for (const char* box : {"edArqRisco", "edArqSinistro"}) {
      QTest::keyClick(w.Control<QLineEdit>(box), Qt::Key_Return);
      QVERIFY2(started(), box);
    }
    QTest::keyClick(&w, Qt::Key_C, Qt::AltModifier);  // presses btnOk, which clicks on release
    QTRY_VERIFY(w.Log().Count() > 0);
    QVERIFY(started());
    QTest::mouseClick(w.Control<QPushButton>("btnOk"), Qt::LeftButton);
    QVERIFY(started());
    QTest::keyClick(memo, Qt::Key_Return);  // the log takes Enter itself
    QVERIFY(!started());
  }

  void AltFAndFecharCloseTheWindow() {
    // Each pass needs a fresh window, because the previous one has been closed.
    for (bool byKey : {true, false}) {
      TTestWindow w;
      w.show();
      QVERIFY(QTest::qWaitForWindowActive(&w));
      if (byKey) {
        QTest::keyClick(&w, Qt::Key_F, Qt::AltModifier);
      } else {
        QTest::mouseClick(w.Control<QPushButton>("btnFechar"), Qt::LeftButton);
      }
      QTRY_VERIFY(!w.isVisible());
    }
  }

  void SaveDialogStartsInTheHomeFolderWithTheTextPattern() {
    TTestWindow w;
    QTemporaryDir dir;
    // The second dialog is cancelled; it is opened only to show that it starts from the name
    // accepted in the first.
    w.answers = {dir.filePath("a.txt"), std::nullopt};
    w.btnExportaClick();
    w.btnExportaClick();
    auto* dialog = w.Control<QFileDialog>("SaveDialog1");
    QCOMPARE(dialog->windowTitle(), QString("Exporta resultado KVR"));
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(dialog->defaultSuffix(), QString("txt"));
    // With this option the dialog does not ask before an existing name is taken, in keeping with
    // ExportReplacesAnExistingFileWithoutAsking.
    QVERIFY(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    QCOMPARE(dialog->directory(), QDir::home());
    QCOMPARE(w.dialogStartNames, QStringList({"*.txt", dir.filePath("a.txt")}));
  }

  void ExportWritesTheLogBytesWithCrLfAndOpensTheTextFile() {
    // The three cases are a name with its extension, a name that gets .txt added, and an
    // upper-case extension that must be left as it is. The last also has an empty log, which still
    // has to produce a file.
    const struct {
      const char* typed;  // the name the save dialog returns
      const char* saved;  // the file that must hold the log
      std::vector<std::string> lines;
    } cases[] = {
        {"out.txt", "out.txt", {"In\xed" "cio do processamento: 01/02/2022", "", "a\xe7\xe3o \x80 ok"}},
        {"sem-extensao", "sem-extensao.txt", {"x"}},
        {"VAZIO.TXT", "VAZIO.TXT", {}},
    };
    for (const auto& c : cases) {
      TTestWindow w;
      QTemporaryDir dir;
      std::string expected;
      for (const auto& line : c.lines) {
        w.Log().Add(line);
        // Every line gets the ending, the last one too: "x" is saved as three bytes, and a log
        // without lines as none.
        expected += line + "\r\n";
      }
      w.answers = {dir.filePath(c.typed)};
      w.btnExportaClick();
      // The comparison is on raw bytes, so the accented letters must leave in their single-byte
      // form, not turned into UTF-8.
      QCOMPARE(ReadAll(dir.filePath(c.saved)), QByteArray::fromStdString(expected));
      QCOMPARE(w.opened, std::vector<QUrl>{QUrl::fromLocalFile(dir.filePath(c.saved))});
      QVERIFY2(w.boxes.empty(), c.typed);
      // For "sem-extensao" this also shows that no second file remains under the name as it was
      // typed.
      QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{c.saved});
    }
  }

  void ExportReplacesAnExistingFileWithoutAsking() {
    TTestWindow w;
    QTemporaryDir dir;
    const QString name = dir.filePath("out.txt");
    // The first text is longer than the second on purpose: writing over the old file without
    // cutting it short would leave a tail behind.
    w.Log().Add("first run, a longer line");
    w.answers = {name, name};
    w.btnExportaClick();
    w.Log().Clear();
    w.Log().Add("second");
    w.btnExportaClick();
    QCOMPARE(ReadAll(name), QByteArray("second\r\n"));
    QVERIFY(w.boxes.empty());
  }

  // A name the desktop might run rather than show is saved but not opened;
  // the message says where the file is.
  void ExportUnderANonTextNameIsSavedButNotOpened() {
    // The last extension decides, so "x.txt.exe" does not count as a text file. Names that already
    // have an extension are kept and do not get .txt added.
    for (const char* typed : {"run.sh", "kvr.desktop", "x.txt.exe"}) {
      TTestWindow w;
      QTemporaryDir dir;
      w.Log().Add("echo hello");
      w.answers = {dir.filePath(typed)};
      w.btnExportaClick();
      QCOMPARE(ReadAll(dir.filePath(typed)), QByteArray("echo hello\r\n"));
      QVERIFY2(w.opened.empty(), typed);
      QCOMPARE(w.boxes.size(), std::size_t{1});
      QVERIFY2(w.boxes[0].text.contains(dir.filePath(typed)), qPrintable(w.boxes[0].text));
      QVERIFY(!(QFile::permissions(dir.filePath(typed)) & QFile::ExeUser));
    }
  }

  // The file was written whole; the desktop only has no program to show
  // it: the user is told, in Portuguese, where the file is.
  void ExportThatTheDesktopCannotOpenSaysWhereItWasSaved() {
    TTestWindow w;
    QTemporaryDir dir;
    const QString name = dir.filePath("out.txt");
    w.Log().Add("linha");
    w.openSucceeds = false;
    w.answers = {name};
    w.btnExportaClick();
    QCOMPARE(ReadAll(name), QByteArray("linha\r\n"));
    QCOMPARE(w.boxes.size(), std::size_t{1});
    QCOMPARE(w.boxes[0].text, "Resultado exportado para \"" + name +
                                  "\". O arquivo n\u00e3o p\u00f4de ser aberto: nenhum programa do sistema "
                                  "abre arquivos .txt.");
  }

  void ExportCancelledWritesNothing() {
    TTestWindow w;
    w.Log().Add("x");
    w.answers = {std::nullopt};
    w.btnExportaClick();
    QVERIFY(w.opened.empty());
    QVERIFY(w.boxes.empty());
  }

  // The output's error names the file and the system's reason, in
  // Portuguese.
  void ExportThatCannotCreateTheFileShowsTheCreationError() {
    TTestWindow w;
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("pasta.txt"));
    const struct {
      QString name;
      QString reason;
    } cases[] = {
        {dir.filePath("faltando/out.txt"), "a pasta n\u00e3o existe"},
        {dir.filePath("pasta.txt"), "o nome \u00e9 de uma pasta, n\u00e3o de um arquivo"},
    };
    w.Log().Add("linha");
    for (const auto& c : cases) {
      w.boxes.clear();
      w.answers = {c.name};
      w.btnExportaClick();
      QCOMPARE(w.boxes.size(), std::size_t{1});
      QCOMPARE(w.boxes[0].icon, QMessageBox::Critical);
      QCOMPARE(w.boxes[0].title, QString("VERURIVIZORU KVR"));
      QCOMPARE(w.boxes[0].text, "N\u00e3o foi poss\u00edvel gravar \"" + c.name + "\": " + c.reason + ".");
    }
    QVERIFY(w.opened.empty());
    w.answers = {dir.filePath("depois.txt")};  // the log is unchanged: a later export holds it
    w.btnExportaClick();
    QCOMPARE(ReadAll(dir.filePath("depois.txt")), QByteArray("linha\r\n"));
  }

  // An error of the system shows its message; any other a Portuguese text
  // instead of the library's English words, and the window stays usable.
  void ErrorsNotOfTheSystemShowAPortugueseText() {
    const struct {
      std::function<void()> fail;
      QString text;
    } cases[] = {
        {[] { throw Exception("Falha do sistema"); }, "Falha do sistema."},
        {[] { throw std::bad_alloc(); }, "Mem\u00f3ria insuficiente."},
        {[] { throw std::runtime_error("vector::_M_range_check"); }, "Erro inesperado no programa."},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
      TFailingFolderWindow w;
      w.fail = c.fail;
      w.Log().Add("linha");
      w.answers = {dir.filePath("out.txt")};
      w.btnExportaClick();
      QCOMPARE(w.boxes.size(), std::size_t{1});
      QCOMPARE(w.boxes[0].icon, QMessageBox::Critical);
      QCOMPARE(w.boxes[0].text, c.text);
      QCOMPARE(w.boxes[0].informativeText, QString());
      QVERIFY(!QFile::exists(dir.filePath("out.txt")));
    }
  }

  // A name that is one of the run's files, or an existing file that is not a
  // regular one, is refused in the error box before anything is written.
  void ExportRefusesTheRunsFilesAndNonRegularTargets() {
    QTemporaryDir dir;
    const auto path = [&](const char* name) { return dir.filePath(name); };
    for (const char* name : {"riscos.dbf", "sinistros.dbf", "tabelas.dbf", "outro.txt"}) {
      QFile file(path(name));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(name);
    }
    QVERIFY(QFile::link(path("riscos.dbf"), path("elo.txt")));
    QVERIFY(QFile::link(path("outro.txt"), path("alheio.txt")));
    QVERIFY(::link(path("sinistros.dbf").toUtf8(), path("duro.txt").toUtf8()) == 0);
    QVERIFY(::mkfifo(path("fila.txt").toUtf8(), 0600) == 0);
    const QString targets[] = {path("riscos.dbf"),  dir.path() + "/./sinistros.dbf",
                               path("duro.txt"),    path("elo.txt"),
                               path("alheio.txt"),  path("fila.txt"),
                               path("tabelas.dbf"), path("apolice.ntx")};
    for (const QString& target : targets) {
      TTestWindow w;
      w.programFolder = dir.path().toStdString() + "/";
      w.Control<QLineEdit>("edArqRisco")->setText(path("riscos.dbf"));
      w.Control<QLineEdit>("edArqSinistro")->setText(path("sinistros.dbf"));
      w.Log().Add("linha");
      w.answers = {target};
      w.btnExportaClick();
      QCOMPARE(w.boxes.size(), std::size_t{1});
      QCOMPARE(w.boxes[0].icon, QMessageBox::Critical);
      QVERIFY2(w.boxes[0].text.startsWith("N\u00e3o foi poss\u00edvel gravar \"" + target + "\": "),
               qPrintable(w.boxes[0].text));
      QVERIFY(w.opened.empty());
    }
    for (const char* name : {"riscos.dbf", "sinistros.dbf", "tabelas.dbf", "outro.txt"})
      QCOMPARE(ReadAll(path(name)), QByteArray(name));
    QVERIFY(!QFile::exists(path("apolice.ntx")));
    const auto everything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    QCOMPARE(QDir(dir.path()).entryList(everything).size(), 8);  // nothing left behind
  }

  // The export replaces its target as the batch outputs do: the replaced
  // file's mode stays, another hard link of it keeps its bytes, a name of
  // the longest length the file system takes is written, and a target the
  // user may not write is refused (as root, a read-only file is writable).
  void ExportKeepsTheTargetsModeAndLeavesItsOtherLinks() {
    QTemporaryDir dir;
    const QString other = dir.filePath("documento");
    const struct {
      QString name;
      mode_t mode;
      bool linked;
    } cases[] = {
        {dir.filePath("privado.txt"), 0600, false},
        {dir.filePath("ligado.txt"), 0640, true},
        {dir.filePath(QString(251, 'n') + ".txt"), 0644, false},
    };
    for (const auto& c : cases) {
      QFile earlier(c.name);
      QVERIFY(earlier.open(QIODevice::WriteOnly));
      earlier.write("earlier");
      earlier.close();
      QCOMPARE(::chmod(QFile::encodeName(c.name).constData(), c.mode), 0);
      if (c.linked) QCOMPARE(::link(QFile::encodeName(c.name).constData(), QFile::encodeName(other).constData()), 0);
      TTestWindow w;
      w.Log().Add("linha");
      w.answers = {c.name};
      w.btnExportaClick();
      QVERIFY2(w.boxes.empty(), w.boxes.empty() ? "" : qPrintable(w.boxes[0].text));
      QCOMPARE(ReadAll(c.name), QByteArray("linha\r\n"));
      struct stat st {};
      QCOMPARE(::stat(QFile::encodeName(c.name).constData(), &st), 0);
      QCOMPARE(st.st_mode & 07777, c.mode);
      if (c.linked) QCOMPARE(ReadAll(other), QByteArray("earlier"));
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 4);  // nothing left behind
    if (::geteuid() == 0) return;
    const QString locked = dir.filePath("somente-leitura.txt");
    QFile(locked).open(QIODevice::WriteOnly);
    ::chmod(QFile::encodeName(locked).constData(), 0444);
    TTestWindow w;
    w.answers = {locked};
    w.btnExportaClick();
    QCOMPARE(w.boxes.size(), std::size_t{1});
    QCOMPARE(w.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(ReadAll(locked), QByteArray());
  }

  // A write that fails part-way (here a file-size limit, as a full disk
  // would) is an error too: the earlier file stays whole, no partial or
  // temporary file is left, and nothing is opened.
  void ExportFailingPartWayKeepsTheEarlierFile() {
    TTestWindow w;
    QTemporaryDir dir;
    const QString name = dir.filePath("out.txt");
    QFile earlier(name);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier\r\n");
    earlier.close();
    for (int i = 0; i < 20000; ++i) w.Log().Add("linha do resultado " + std::to_string(i));
    w.answers = {name};

    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 64 * 1024;
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    w.btnExportaClick();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    QCOMPARE(w.boxes.size(), std::size_t{1});
    QCOMPARE(w.boxes[0].text, "N\u00e3o foi poss\u00edvel gravar \"" + name + "\": arquivo grande demais.");
    QVERIFY(w.opened.empty());
    QCOMPARE(ReadAll(name), QByteArray("earlier\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.txt"});
  }

  // The copy of a spool into an export says why it failed in Portuguese,
  // for the spool's read as for the export's write; a whole copy starts at
  // the file's start, wherever its offset stands, and leaves the offset.
  void CopyAllTellsWhyAReadOrAWriteFailed() {
    if (!QFile::exists("/dev/full")) QSKIP("no /dev/full");
    QTemporaryDir dir;
    const QByteArray spool = dir.filePath("spool").toUtf8();
    QFile seed(spool);
    QVERIFY(seed.open(QIODevice::WriteOnly) && seed.write("abc\r\n") == 5);
    seed.close();
    const int readable = ::open(spool, O_RDONLY);
    const int unreadable = ::open(spool, O_WRONLY);
    const int copied = ::open(dir.filePath("copia").toUtf8(), O_WRONLY | O_CREAT, 0600);
    const int full = ::open("/dev/full", O_WRONLY);
    QVERIFY(readable >= 0 && unreadable >= 0 && copied >= 0 && full >= 0);
    QCOMPARE(::lseek(readable, 3, SEEK_SET), off_t{3});
    const struct {
      int source, target;
      bool copiedWhole;
      QString reason;
    } cases[] = {
        {readable, copied, true, ""},
        {unreadable, copied, false, "descritor de arquivo inv\u00e1lido"},
        {readable, full, false, "sem espa\u00e7o no dispositivo"},
    };
    for (const auto& c : cases) {
      TDescriptorDevice out(c.target);
      QString reason;
      QCOMPARE(CopyAll(c.source, out, reason), c.copiedWhole);
      QCOMPARE(reason, c.reason);
    }
    QCOMPARE(ReadAll(dir.filePath("copia")), QByteArray("abc\r\n"));
    QCOMPARE(::lseek(readable, 0, SEEK_CUR), off_t{3});
    for (int fd : {readable, unreadable, copied, full}) ::close(fd);
  }

  // Neither KVRComp.chm nor the guide, beside the program or installed.
  void HelpWithoutAnyHelpFileShowsNotFoundOnceAndTheWindowStaysUsable() {
    QTemporaryDir dir;
    // The program folder is placed one level down so that bin/../share also lies inside the
    // temporary folder, and a guide installed on the machine cannot be found.
    QVERIFY(QDir(dir.path()).mkpath("bin"));
    TTestWindow w;
    w.executableFolder = dir.filePath("bin");
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::mouseClick(w.Control<QPushButton>("btnAjuda"), Qt::LeftButton);
    QCOMPARE(w.boxes.size(), std::size_t{1});
    QCOMPARE(w.boxes[0].text, QString("The specified file was not found."));
    QCOMPARE(w.boxes[0].title, QString("VERURIVIZORU KVR"));
    QCOMPARE(w.boxes[0].icon, QMessageBox::NoIcon);
    QVERIFY(w.opened.empty());

    // The picker still works after the message, and the final count of one shows that the help box
    // did not come up again.
    w.answers = {QDir::home().filePath("riscos.dbf")};
    QTest::mouseClick(w.Control<QToolButton>("SpeedButton4"), Qt::LeftButton);
    QCOMPARE(w.Control<QLineEdit>("edArqRisco")->text(), QDir::home().filePath("riscos.dbf"));
    QVERIFY(w.isVisible());
    QCOMPARE(w.boxes.size(), std::size_t{1});
  }

  // The help button opens KVRComp.chm when it lies beside the program, else
  // the guide beside the program, else the installed guide (bin/../share/kvr).
  void HelpOpensTheChmElseTheGuideBesideElseTheInstalledGuide() {
    // Each case removes the winner of the one before, which proves the order of preference. The
    // last has only near misses: a file called index.htm and a guide folder without a page in it.
    const struct {
      QStringList files;  // under the prefix
      const char* opened;
    } cases[] = {
        {{"bin/KVRComp.chm", "bin/ajuda/index.html", "share/kvr/ajuda/index.html"}, "bin/KVRComp.chm"},
        {{"bin/ajuda/index.html", "share/kvr/ajuda/index.html"}, "bin/ajuda/index.html"},
        {{"share/kvr/ajuda/index.html"}, "share/kvr/ajuda/index.html"},
        {{"bin/ajuda/index.htm", "share/kvr/ajuda"}, nullptr},
    };
    for (const auto& c : cases) {
      QTemporaryDir prefix;
      QVERIFY(QDir(prefix.path()).mkpath("bin"));
      for (const QString& name : c.files) {
        const QString path = prefix.filePath(name);
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        if (name.endsWith("ajuda")) {
          QVERIFY(QDir().mkpath(path));  // a folder is no guide
          continue;
        }
        // An empty file is enough, since the outcome turns on which names are present and the
        // opener merely records what it is given.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
      }
      TTestWindow w;
      w.executableFolder = prefix.filePath("bin");
      QTest::mouseClick(w.Control<QPushButton>("btnAjuda"), Qt::LeftButton);
      if (!c.opened) {
        QVERIFY(w.opened.empty());
        QCOMPARE(w.boxes.size(), std::size_t{1});
        continue;
      }
      QVERIFY(w.boxes.empty());
      QCOMPARE(w.opened.size(), std::size_t{1});
      QCOMPARE(w.opened[0], QUrl::fromLocalFile(prefix.filePath(c.opened)));
    }
  }

  // The build copies the guide beside the programs, so the built window
  // opens it in the browser; without a program for it the box says, in
  // Portuguese beneath the shell's message, where the guide is.
  void HelpOfTheBuiltProgramOpensTheBundledGuide() {
    if (QFile::exists(QCoreApplication::applicationDirPath() + "/KVRComp.chm"))
      QSKIP("a help file lies beside the test program");
    TTestWindow w;
    w.btnAjudaClick();
    QVERIFY(w.boxes.empty());
    QCOMPARE(w.opened.size(), std::size_t{1});
    const QString guide = QCoreApplication::applicationDirPath() + "/ajuda/index.html";
    QCOMPARE(w.opened[0], QUrl::fromLocalFile(guide));
    QFile page(guide);
    QVERIFY(page.open(QIODevice::ReadOnly));
    QVERIFY(page.readAll().contains("Como ler o relat\xc3\xb3rio"));

    w.openSucceeds = false;
    w.btnAjudaClick();
    QCOMPARE(w.boxes.size(), std::size_t{1});
    QCOMPARE(w.boxes[0].text, QString("There is no application associated with the given filename extension."));
    QCOMPARE(w.boxes[0].informativeText,
             "O guia do usu\u00e1rio est\u00e1 em \"" + guide + "\"; abra esse arquivo em um navegador.");
  }

  void OpenWithShellMapsTheFailuresOntoTheShellMessages() {
    QTemporaryDir dir;
    const QString present = dir.filePath("KVRComp.chm");
    QFile file(present);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Missing names are caught before the opener is called, so they are not handed over. A missing
    // file in an existing folder and a missing folder give different messages. Only the second
    // case reaches the opener and still ends in a message.
    const struct {
      QString name;
      bool openSucceeds;
      const char* message;  // nullptr: nothing shown
      bool handedOver;
    } cases[] = {
        {present, true, nullptr, true},
        {present, false, "There is no application associated with the given filename extension.", true},
        {dir.filePath("KVRComp2.chm"), true, "The specified file was not found.", false},
        {dir.filePath("nada/KVRComp.chm"), true, "The specified path was not found.", false},
    };
    for (const auto& c : cases) {
      TTestWindow w;
      w.openSucceeds = c.openSucceeds;
      w.OpenWithShell(c.name);
      QCOMPARE(w.boxes.size(), std::size_t{c.message ? 1u : 0u});
      if (c.message) QCOMPARE(w.boxes[0].text, QString(c.message));
      QCOMPARE(w.opened.size(), std::size_t{c.handedOver ? 1u : 0u});
      if (c.handedOver) QCOMPARE(w.opened[0], QUrl::fromLocalFile(c.name));
    }
  }
};

}  // namespace kvr

KVR_QTEST_REGISTER(InicioTest)
#include "InicioTest.moc"
