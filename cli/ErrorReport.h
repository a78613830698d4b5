#pragma once
// How kvr-cli reports an error that ends a command: where it arose, when
// known, as one Portuguese line of standard error, then the error's text,
// which stays the last line (scripts compare it). UTF-8 on the terminal.
#include <string>

#include "platform/Exception.h"

namespace kvr::cli {

// text: the error's message as the command shows it.
void WriteError(const Exception& error, const std::string& text);

}  // namespace kvr::cli
