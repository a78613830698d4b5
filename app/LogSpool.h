#pragma once
// TLogSpool: the window's lossless copy of the result log, kept in a
// temporary file rather than in memory: every line the log passes on, in
// the export form (the line's bytes, CR LF). The log keeps no line once it
// is final, so the export copies the spool, then the lines the log still
// holds; and the window's view reads the lines it shows back from here.
//
// The spool keeps the offset of each line's start, taken as the log passes
// the line on (a line may itself hold CR LF, so the file alone cannot tell
// where a line begins), and the length of the longest line. The file has
// no name (app/SpoolFile.h) and goes with the spool.
// Invariant: starts_ holds one offset per line written, plus the end of the
// last one; Count() lines were passed on since the last restart.
#include <QFile>
#include <QString>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/ResultLog.h"

class QIODevice;

namespace kvr {

class TLogSpool {
 public:
  // Takes the log's final lines from now on, and starts again whenever the
  // log is cleared; both live until the spool goes.
  explicit TLogSpool(TResultLog& log);
  ~TLogSpool();
  TLogSpool(const TLogSpool&) = delete;
  TLogSpool& operator=(const TLogSpool&) = delete;

  // Writes the whole log to out: the spooled lines, then the ones the log
  // still holds. False with the reason when the spool could not keep every
  // line or out refused a write.
  bool CopyTo(QIODevice& out, QString& reason);

  // The lines passed on since the log was last cleared.
  std::size_t Count() const { return count_; }
  // The length in bytes of the longest of them.
  std::size_t Widest() const { return widest_; }
  // Lines first .. first + count - 1 (clipped to Count()), read back from
  // the file; a line the spool could not keep reads as empty.
  std::vector<std::string> Read(std::size_t first, std::size_t count);

 private:
  void Append(const std::string& line);
  void Restart();
  std::size_t Written() const { return starts_.size() - 1; }

  TResultLog& log_;
  std::unique_ptr<QFile> file_;  // none when it could not be made
  QString failure_;  // why the spool lost a line; empty when it holds all
  std::vector<qint64> starts_{0};
  std::size_t count_ = 0;
  std::size_t widest_ = 0;
};

}  // namespace kvr
