#pragma once
// Reads findings back from their JSON Lines form (FindingsFormat.h), one
// line at a time: the window keeps a run's findings in that form, which
// holds every value exactly, and makes the CSV or the workbook from it when
// they are exported. The texts come back in Windows-1252.
#include <string>
#include <string_view>

#include "run/findings/Finding.h"
#include "run/findings/FindingsFormat.h"

namespace kvr {

class TFindingsLineReader {
 public:
  // The finding of one line (without its LF); its views are valid until
  // the next call. Raises kvr::Exception "Linha de ocorrências inválida: <motivo>"
  // when the line is not a JSON object of the form's keys in their order,
  // registro a number from 0 to 4294967295, every other column a text (or
  // null where the form gives null), the criticism's parts numbers or null,
  // and execucao, when there, a text.
  const TFinding& Parse(std::string_view line);

 private:
  TFinding finding_;
  std::string texts_[kFindingColumnCount - 1];  // the columns but registro, in their order
};

// Hands every finding of the JSON Lines file open as fd, from its start
// (whatever the descriptor's offset, which is left alone), to sink in the
// file's order. Raises kvr::Exception on a line not of the form (Parse's
// text) and "Cannot read the findings: <reason>" when the file cannot be
// read.
void ReadFindingsFile(int fd, TFindingSink& sink);

}  // namespace kvr
