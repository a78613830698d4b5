#include "run/findings/FindingsWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace kvr {

namespace {
constexpr size_t kBufferBytes = 256 * 1024;
constexpr size_t kWriteBuffers = 3;
constexpr size_t kWritebackBytes = 8 << 20;
}  // namespace

TFindingsWriter::TFindingsWriter(int fd, TFindingsFormat format, std::string runId, TThreading threading)
    : rows_(fd, format, std::move(runId), threading) {
  if (threading == TThreading::OwnThreads) thread_ = std::make_unique<TThreadedFindingSink>(rows_);
}

void TFindingsWriter::Found(const TFinding& finding) {
  if (rows_.failed.load(std::memory_order_relaxed)) return;
  if (thread_)
    thread_->Found(finding);
  else
    rows_.Found(finding);
}

bool TFindingsWriter::Flush() {
  if (thread_) thread_->Drain();
  rows_.Flush();
  return !rows_.failed;
}

TFindingsWriter::TRows::TRows(int fd, TFindingsFormat format, std::string runId, TThreading threading)
    : fd(fd), format(format), runId(std::move(runId)) {
  if (threading == TThreading::OwnThreads) {
    std::vector<TBytes> buffers(kWriteBuffers);
    for (TBytes& b : buffers) b.bytes.reserve(kBufferBytes + 1024);
    writes = std::make_unique<TBlockThread<TBytes>>(std::move(buffers), [this](TBytes& b) { Write(b.bytes); });
  } else {
    buffer.reserve(kBufferBytes + 1024);
  }
  Buffer() += FindingsPreamble(format);
}

void TFindingsWriter::TRows::Found(const TFinding& handed) {
  if (failed.load(std::memory_order_relaxed)) return;
  TFinding finding = handed;
  if (finding.critica != 0 && finding.valor.empty()) criticismTexts.Spell(finding);
  if (!startMade || finding.tabela != tabela || finding.arquivo != arquivo) {
    startMade = true;
    tabela = finding.tabela;
    arquivo = finding.arquivo;
    start.clear();
    AppendFindingStart(start, format, finding);
  }
  std::string& out = Buffer();
  out += start;
  AppendFindingMiddle(out, format, finding);
  if (finding.critica != 0)
    out += CriticismEnd(finding);
  else
    AppendFindingEnd(out, format, finding, runId);
  ++count;
  if (out.size() < kBufferBytes) return;
  if (writes) {
    writes->HandOver();
  } else {
    Write(buffer);
    buffer.clear();
  }
}

namespace {

// The texts a row's end is made of, each after its size, in `out`.
void PackEndTexts(std::string& out, const TFinding& f) {
  out.clear();
  for (const std::string_view text : {f.campo, f.verificacao, f.valor, f.depende, f.mensagem}) {
    const auto size = static_cast<uint32_t>(text.size());
    out.append(reinterpret_cast<const char*>(&size), sizeof size).append(text);
  }
}

}  // namespace

const std::string& TFindingsWriter::TRows::CriticismEnd(const TFinding& finding) {
  TCriticismEnd& end = criticismEnds[CriticismSlot(finding, criticismEnds.size())];
  PackEndTexts(endTexts, finding);
  const bool withItem = !finding.item.empty();
  if (end.numbers.critica == 0 || !SameCriticism(end.numbers, finding) || end.withItem != withItem ||
      end.texts != endTexts) {
    end.numbers.critica = finding.critica;
    end.numbers.tipo = finding.tipo, end.numbers.classe = finding.classe;
    end.numbers.cobertura = finding.cobertura;
    end.withItem = withItem;
    end.texts = endTexts;
    end.bytes.clear();
    AppendFindingEnd(end.bytes, format, finding, runId);
  }
  return end.bytes;
}

void TFindingsWriter::TRows::Flush() {
  if (writes) {
    writes->Drain();
  } else {
    Write(buffer);
    buffer.clear();
  }
}

void TFindingsWriter::TRows::Write(const std::string& bytes) {
  if (failed) return;
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failureError = n == 0 ? ENOSPC : errno;
      failed = true;
      return;
    }
    done += static_cast<size_t>(n);
  }
  notWrittenBack += bytes.size();
  // The disk gets the rows as they come (a hint, on a pipe refused), not
  // all at once when the file is synced into place after the run.
  if (notWrittenBack >= kWritebackBytes) {
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    notWrittenBack = 0;
  }
}

}  // namespace kvr
