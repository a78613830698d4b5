// The log area over the window's spool, offscreen: the lines it shows (the
// spooled ones and those the log still holds), selection and copy, find.
#include <QClipboard>
#include <QLineEdit>
#include <QScrollBar>
#include <QtTest>
#include <string>

#include "app/LogArea.h"
#include "app/LogSpool.h"
#include "app/LogView.h"
#include "platform/ResultLog.h"
#include "tests/app/TestWindow.h"

namespace kvr {
namespace {

// The window's log path, shown.
struct TShownLog {
  TResultLog log;
  TLogSpool spool{log};
  TLogView view{log, spool};
  TLogArea area{view};

  explicit TShownLog(const std::vector<std::string>& lines) {
    view.ShowIn(area);
    area.resize(300, 120);
    area.show();
    for (const auto& line : lines) log.Add(line);
    view.Show();
  }
  QString All() {
    area.SelectAll();
    return area.SelectedText();
  }
};

std::vector<std::string> Numbered(int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) lines.push_back("linha " + std::to_string(i));
  return lines;
}

}  // namespace

class LogAreaTest : public QObject {
  Q_OBJECT

 private slots:
  // Lines passed on are read back from the spool by the index of their
  // starts (a line holding CR LF stays one line); held lines come from the
  // log, with their last text.
  void ShowsSpooledAndHeldLines() {
    TShownLog shown({"In\xed" "cio", "um\r\ndois", "", "fim\r"});
    shown.log.HoldFrom(4);
    shown.log.Add("retida");
    shown.log.Add("outra");
    shown.log.Replace(4, "trocada\r\n");
    shown.view.Show();
    QCOMPARE(shown.spool.Count(), std::size_t{4});
    QCOMPARE(shown.log.First(), std::size_t{4});
    QCOMPARE(shown.All(), QString("In\u00edcio\num  dois\n\nfim \ntrocada  \noutra"));
    QCOMPARE(shown.view.Lines(1, 2), QStringList({"um  dois", ""}));
    QCOMPARE(shown.view.Lines(5, 9), QStringList({"outra"}));
    QVERIFY(shown.view.Lines(6, 1).isEmpty());
    // New lines put the cursor after the last one, scrolled into view.
    QCOMPARE(shown.area.Cursor(), (TLogPos{5, 5}));
    QCOMPARE(shown.area.verticalScrollBar()->value(), shown.area.verticalScrollBar()->maximum());

    shown.log.Clear();
    shown.log.Add("nova");
    shown.view.Show();
    QCOMPARE(shown.All(), QString("nova"));
    QCOMPARE(shown.spool.Count(), std::size_t{1});
  }

  void SelectionIsCopied() {
    struct TCase {
      const char* name;
      TLogPos anchor, cursor;
      QString copied;
    } cases[] = {
        {"inside a line", {1, 1}, {1, 4}, "bcd"},
        {"across lines", {0, 2}, {2, 1}, "ro\nabcdef\nx"},
        {"backwards", {2, 1}, {0, 2}, "ro\nabcdef\nx"},
        {"past a line's end", {1, 4}, {1, 99}, "ef"},
        {"past the last line", {2, 0}, {99, 99}, "xyz"},
        {"nothing", {1, 3}, {1, 3}, ""},
    };
    TShownLog shown({"zero", "abcdef", "xyz"});
    for (const TCase& c : cases) {
      QGuiApplication::clipboard()->setText("antes");
      shown.area.Select(c.anchor, c.cursor);
      QTest::keyClick(&shown.area, Qt::Key_C, Qt::ControlModifier);
      QCOMPARE(QGuiApplication::clipboard()->text(), c.copied.isEmpty() ? QString("antes") : c.copied);
    }
    // The keys move the cursor and, with Shift, select.
    shown.area.Select({0, 0}, {0, 0});
    QTest::keyClick(&shown.area, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&shown.area, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(shown.area.SelectedText(), QString("zero\na"));
    QTest::keyClick(&shown.area, Qt::Key_End);
    QCOMPARE(shown.area.SelectedText(), QString());
    QCOMPARE(shown.area.Cursor(), (TLogPos{1, 6}));
    QTest::keyClick(&shown.area, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(shown.area.SelectedText(), QString("zero\nabcdef"));
    QTest::keyClick(&shown.area, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&shown.area, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("zero\nabcdef\nxyz"));
  }

  // Ctrl+F opens the find box; Enter selects the next line holding the
  // text (any case), across the source's batches and round past the end;
  // a text found nowhere changes nothing; Esc closes the box.
  void CtrlFFindsTheNextLineHoldingTheText() {
    std::vector<std::string> lines = Numbered(10000);
    lines[2] = "Ap\xf3lice X";
    lines[9998] = "ap\xd3LICE y";
    TShownLog shown(lines);
    shown.area.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&shown.area));
    shown.area.Select({0, 0}, {0, 0});
    QTest::keyClick(&shown.area, Qt::Key_F, Qt::ControlModifier);
    QLineEdit& box = shown.area.FindBox();
    QVERIFY(box.isVisible());
    QVERIFY(box.hasFocus());
    QTest::keyClicks(&box, QString("AP\u00d3LICE"));
    const struct {
      TLogPos selected;
    } expected[] = {{{2, 7}}, {{9998, 7}}, {{2, 7}}};
    for (const auto& e : expected) {
      QTest::keyClick(&box, Qt::Key_Return);
      QCOMPARE(shown.area.Cursor(), e.selected);
      QCOMPARE(shown.area.SelectedText().toUpper(), QString("AP\u00d3LICE"));
      QScrollBar* bar = shown.area.verticalScrollBar();
      QVERIFY(bar->value() <= int(e.selected.line) && int(e.selected.line) < bar->value() + bar->pageStep());
    }
    QVERIFY(shown.area.FindNext("linha 9999"));
    QCOMPARE(shown.area.Cursor(), (TLogPos{9999, 10}));
    QVERIFY(!shown.area.FindNext("em nenhuma"));
    QCOMPARE(shown.area.SelectedText(), QString("linha 9999"));
    QTest::keyClick(&box, Qt::Key_Escape);
    QVERIFY(!box.isVisible());
    QVERIFY(shown.area.hasFocus());
  }

  // The area scrolls over the longest line, spooled or held.
  void ScrollRangesCoverTheLongestLine() {
    TShownLog shown({std::string(200, 'a'), "b"});
    shown.log.HoldFrom(2);
    shown.log.Add(std::string(400, 'c'));
    shown.view.Show();
    QScrollBar* h = shown.area.horizontalScrollBar();
    const qreal width = QFontMetricsF(shown.area.font()).horizontalAdvance('M');
    QVERIFY(h->maximum() + shown.area.viewport()->width() >= int(400 * width));
    QVERIFY(h->maximum() + shown.area.viewport()->width() <= int(400 * width) + 16);
  }
};

KVR_QTEST_REGISTER(LogAreaTest)

}  // namespace kvr

#include "LogAreaTest.moc"
