#pragma once
// TLogLines: the lines a log area shows, as its source serves them. The
// area asks only for the lines it paints, copies or searches, so the source
// may keep them anywhere (the window's keep them in a file).
#include <QString>
#include <QStringList>
#include <cstddef>

namespace kvr {

class TLogLines {
 public:
  virtual ~TLogLines() = default;
  virtual std::size_t Count() = 0;
  // The length in characters of the longest line (it may overstate).
  virtual std::size_t Widest() = 0;
  // Lines first .. first + count - 1, clipped to Count(), as shown.
  virtual QStringList Lines(std::size_t first, std::size_t count) = 0;
};

}  // namespace kvr
