// The window's memo fed with a long result log: the batched log view (lines
// put into the memo in pieces, at progress positions and when the event loop
// runs) against the baseline of appending each line to the memo as it comes.
// Qt's plain-text edit recounts its lines at every insertion, so the
// baseline grows with the square of the log's length.
// The window's whole log path at a million lines: the log streamed into the
// spool and the memo, the export copied from the spool, and a scroll from
// the first line to the last in a thousand steps; with the private memory
// (RssAnon) the memo and the log take, against the text's own size.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <chrono>
#include <fstream>
#include <string>

#include "app/ExportFile.h"
#include "app/LogSpool.h"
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

// The process's private memory, in MiB.
double RssAnonMiB() {
  std::ifstream status("/proc/self/status");
  for (std::string key; status >> key;) {
    double kib = 0;
    if (key == "RssAnon:" && status >> kib) return kib / 1024;
  }
  return 0;
}

// The window's log of a million lines, as a run writes it: streamed into
// the spool and the memo. Counters: the text's size and the private memory
// the log path added (the memo's document above all).
void BM_WindowLogMillionLines(benchmark::State& state) {
  constexpr int kLines = 1000000;
  for (auto _ : state) {
    QPlainTextEdit memo;
    memo.setReadOnly(true);
    memo.setLineWrapMode(QPlainTextEdit::NoWrap);
    memo.resize(642, 380);
    memo.show();
    const double before = RssAnonMiB();
    kvr::TResultLog log;
    kvr::TLogSpool spool(log);
    kvr::TLogView view(log, memo);
    double text = 0;
    for (int i = 0; i < kLines; ++i) {
      std::string line = Line(i);
      text += double(line.size() + 2);
      log.Add(std::move(line));
      if (i % 10000 == 0) view.Show();  // the run's progress positions show the log so far
    }
    view.Show();
    state.counters["text_MiB"] = text / (1 << 20);
    state.counters["rss_anon_MiB"] = RssAnonMiB() - before;

    state.PauseTiming();
    QTemporaryDir dir;
    const QString exported = dir.filePath("export.txt");
    state.ResumeTiming();
    const auto exportStart = std::chrono::steady_clock::now();
    kvr::WriteFileSafely(exported, [&](QIODevice& file, QString& reason) { return spool.CopyTo(file, reason); });
    state.counters["export_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - exportStart).count();
    state.counters["export_MiB"] = double(QFile(exported).size()) / (1 << 20);

    QScrollBar* bar = memo.verticalScrollBar();
    constexpr int kSteps = 1000;  // from the first line to the last, painted at each step
    const auto scrollStart = std::chrono::steady_clock::now();
    for (int step = 0; step <= kSteps; ++step) {
      bar->setValue(bar->minimum() + int(int64_t(bar->maximum() - bar->minimum()) * step / kSteps));
      memo.viewport()->repaint();
    }
    const double scrollMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - scrollStart).count();
    state.counters["ms_per_scroll_step"] = scrollMs / (kSteps + 1);
  }
}
BENCHMARK(BM_WindowLogMillionLines)->Unit(benchmark::kMillisecond)->Iterations(1);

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
