// The window's memo fed with a long result log: the batched log view (lines
// put into the memo in pieces, at progress positions and when the event loop
// runs) against the baseline of appending each line to the memo as it comes.
// Qt's plain-text edit recounts its lines at every insertion, so the
// baseline grows with the square of the log's length.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <string>

#include "app/LogView.h"
#include "platform/ResultLog.h"

namespace {

std::string Line(int i) { return "    1    3 0009001393 000000 0003 210 RJ  " + std::to_string(i); }

QPlainTextEdit& ShownMemo() {
  static QPlainTextEdit* memo = [] {
    auto* m = new QPlainTextEdit;
    m->setReadOnly(true);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    m->resize(642, 380);
    m->show();
    return m;
  }();
  return *memo;
}

void BM_LogViewBatched(benchmark::State& state) {
  QPlainTextEdit& memo = ShownMemo();
  kvr::TResultLog log;
  kvr::TLogView view(log, memo);
  for (auto _ : state) {
    log.Clear();
    for (int i = 0; i < state.range(0); ++i) log.Add(Line(i));
    view.Show();
  }
}

void BM_AppendPerLine(benchmark::State& state) {
  QPlainTextEdit& memo = ShownMemo();
  for (auto _ : state) {
    memo.clear();
    for (int i = 0; i < state.range(0); ++i) memo.appendPlainText(QString::fromStdString(Line(i)));
    memo.viewport()->repaint();
  }
}

BENCHMARK(BM_LogViewBatched)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendPerLine)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
