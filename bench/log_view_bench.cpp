// The window's log at a million lines, offscreen.
//
// Memory, measured from outside (bench/run.sh runs this program under
// peak_memory.py): `log_view_bench --fill=N --with=area` builds the
// window's log path (the log streamed into the spool and shown in the log
// area, shown at every 10,000th line as the run's progress positions do)
// and exits; `--with=edit` feeds the same lines to Qt's plain-text edit in
// pieces of 10,000, the baseline that holds the whole text. N = 0 is the
// empty log each is compared with.
//
// Time, with google-benchmark: filling the area against the plain-text
// edit, and, at a million lines, a scroll from the first line to the last
// in a thousand painted steps, a find of the last line from the first and
// the export copied from the spool.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "app/ExportFile.h"
#include "app/LogArea.h"
#include "app/LogSpool.h"
#include "app/LogView.h"
#include "platform/ResultLog.h"

namespace {

constexpr int kMillion = 1000000;
constexpr int kShowEvery = 10000;

std::string Line(int i) { return "    1    3 0009001393 000000 0003 210 RJ  " + std::to_string(i); }

// The window's log path: log, spool, view and a shown area.
struct TWindowLog {
  kvr::TResultLog log;
  kvr::TLogSpool spool{log};
  kvr::TLogView view{log, spool};
  kvr::TLogArea area{view};

  TWindowLog() {
    view.ShowIn(area);
    area.resize(642, 380);
    area.show();
  }
  void Fill(int lines) {
    for (int i = 0; i < lines; ++i) {
      log.Add(Line(i));
      if (i % kShowEvery == 0) view.Show();
    }
    view.Show();
  }
};

std::unique_ptr<QPlainTextEdit> ShownEdit() {
  auto edit = std::make_unique<QPlainTextEdit>();
  edit->setReadOnly(true);
  edit->setLineWrapMode(QPlainTextEdit::NoWrap);
  edit->resize(642, 380);
  edit->show();
  return edit;
}

void FillEdit(QPlainTextEdit& edit, int lines) {
  QStringList piece;
  for (int i = 0; i < lines; ++i) {
    piece << QString::fromStdString(Line(i));
    if (piece.size() == kShowEvery || i + 1 == lines) {
      edit.appendPlainText(piece.join('\n'));
      piece.clear();
      edit.viewport()->repaint();
    }
  }
}

void BM_FillLogArea(benchmark::State& state) {
  for (auto _ : state) {
    TWindowLog window;
    window.Fill(int(state.range(0)));
  }
}

void BM_FillPlainTextEdit(benchmark::State& state) {
  for (auto _ : state) FillEdit(*ShownEdit(), int(state.range(0)));
}

double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_LogAreaMillionLines(benchmark::State& state) {
  for (auto _ : state) {
    TWindowLog window;
    window.Fill(kMillion);

    QScrollBar* bar = window.area.verticalScrollBar();
    constexpr int kSteps = 1000;
    auto start = std::chrono::steady_clock::now();
    for (int step = 0; step <= kSteps; ++step) {
      bar->setValue(int(int64_t(bar->maximum()) * step / kSteps));
      window.area.viewport()->repaint();
    }
    state.counters["ms_per_scroll_step"] = MsSince(start) / (kSteps + 1);

    window.area.Select({}, {});
    start = std::chrono::steady_clock::now();
    window.area.FindNext(QString::fromStdString(Line(kMillion - 1)));
    state.counters["find_last_ms"] = MsSince(start);

    QTemporaryDir dir;
    start = std::chrono::steady_clock::now();
    kvr::WriteFileSafely(dir.filePath("export.txt"),
                         [&](QIODevice& file, QString& reason) { return window.spool.CopyTo(file, reason); });
    state.counters["export_ms"] = MsSince(start);
  }
}

BENCHMARK(BM_FillLogArea)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillPlainTextEdit)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogAreaMillionLines)->Unit(benchmark::kMillisecond)->Iterations(1);

// --fill=N --with=area|edit: fills and exits, for a measure from outside.
bool FillOnly(int argc, char** argv) {
  int lines = -1;
  bool edit = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--fill=", 7) == 0) lines = std::atoi(argv[i] + 7);
    if (std::strcmp(argv[i], "--with=edit") == 0) edit = true;
  }
  if (lines < 0) return false;
  if (edit) {
    FillEdit(*ShownEdit(), lines);
  } else {
    TWindowLog window;
    window.Fill(lines);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  if (FillOnly(argc, argv)) return 0;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
