#include "cli/StandardOutput.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "platform/Exception.h"

namespace kvr::cli {

void WriteToStandardOutput(const std::string& text) {
  std::cout.flush();  // what went through the stream before stays first
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      throw Exception(std::string("Cannot write \"") + kStandardOutput + "\": " +
                          (n == 0 ? "no space left" : std::strerror(errno)),
                      TErrorContext::OfCause(TErrorCause::OutputFailed));
    done += static_cast<size_t>(n);
  }
}

}  // namespace kvr::cli
