#pragma once
// A temporary file beside a target, for commands that write their output
// under another name and rename it over the target only when the whole
// output is there, so that a failed write leaves no partial file and an
// earlier file of that name as it was.
#include <string>

namespace kvr::cli {

// Creates an empty file named path + ".XXXXXX" (the X's made unique) with
// the permissions a file created the ordinary way gets (0666 less the
// umask). Returns its open descriptor and puts its name in `temporary`; -1
// with errno set when it cannot be created.
int CreateTemporaryBeside(const std::string& path, std::string& temporary);

}  // namespace kvr::cli
