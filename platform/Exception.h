#pragma once
// The one error type of the system: an exception that carries a message
// text (single-byte Windows-1252 bytes, like every text of the program) and
// beside it where the error arose, as far as that is known (ErrorContext.h).
// Every layer raises it; nothing below the window or the batch front end
// catches it except the two guarded steps of the criticism run, and the
// layers that catch it on the way out only to add to its context and raise
// it again. The message never changes on the way.
#include <exception>
#include <string>

#include "platform/ErrorContext.h"

namespace kvr {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  Exception(std::string message, TErrorContext context)
      : message_(std::move(message)), context_(std::move(context)) {}
  const std::string& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }
  const TErrorContext& Context() const noexcept { return context_; }
  TErrorContext& Context() noexcept { return context_; }

 private:
  std::string message_;
  TErrorContext context_;
};

}  // namespace kvr
