/*
 * Converts an error's context and text to UTF-8 and writes them to standard error, context first.
 */
#include "cli/ErrorReport.h"

#include <iostream>

#include "platform/Cp1252.h"

namespace kvr::cli {

void WriteError(const Exception& error, const std::string& text) {
  const std::string where = ContextText(error.Context());
  if (!where.empty()) std::cerr << Cp1252ToUtf8(where) << "\n";
  std::cerr << Cp1252ToUtf8(text) << "\n";
}

}  // namespace kvr::cli
