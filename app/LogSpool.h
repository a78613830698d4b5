#pragma once
// TLogSpool: the window's lossless copy of the result log, kept in a
// temporary file rather than in memory: every line the log passes on, in
// the export form (the line's bytes, CR LF). The memo shows the log but is
// no faithful source (a line break inside a line is shown as a blank), and
// the log keeps no line once it is final, so the export copies the spool,
// then the lines the log still holds. The file has no name
// (app/SpoolFile.h) and goes with the spool.
#include <QFile>
#include <QString>
#include <memory>
#include <string>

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

 private:
  void Append(const std::string& line);
  void Restart();

  TResultLog& log_;
  std::unique_ptr<QFile> file_;  // none when it could not be made
  QString failure_;  // why the spool lost a line; empty when it holds all
};

}  // namespace kvr
