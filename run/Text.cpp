/*
 * Trims text by narrowing a view, copying nothing.
 */
#include "run/Text.h"

namespace kvr {

namespace {
// Without the cast, bytes above 127 could be negative and be trimmed too.
bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= 32; }
}  // namespace

std::string_view TrimView(std::string_view text) {
  while (!text.empty() && IsTrimmed(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsTrimmed(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace kvr
