/*
 * Sends a whole text to descriptor 1 directly, past the stream, so that a failure is seen at once
 * with its errno.
 */
#include "cli/StandardOutput.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "cli/OutputFile.h"

namespace kvr::cli {

void WriteToStandardOutput(const std::string& text) {
  std::cout.flush();  // what went through the stream before stays first
  for (size_t done = 0; done < text.size();) {
    // A pipe may take only part; the loop continues from done.
    const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;
    if (n <= 0) throw WriteError(kStandardOutput, errno);
    done += static_cast<size_t>(n);
  }
}

}  // namespace kvr::cli
