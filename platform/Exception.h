#pragma once
// The one error type of the system: an exception that carries only a message
// text (single-byte Windows-1252 bytes, like every text of the program).
// Every layer raises it; nothing below the window or the batch front end
// catches it except the two guarded steps of the criticism run.
#include <exception>
#include <string>

namespace kvr {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

}  // namespace kvr
