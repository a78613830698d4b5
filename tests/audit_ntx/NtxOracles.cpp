/*
 * Runs two outside readers of NTX files as shell commands and turns their printed output into
 * values a test can compare, raising on a non-zero exit status so that a failed reader is not
 * taken for an empty index.
 */
#include "tests/audit_ntx/NtxOracles.h"

#include <sstream>
#include <utility>

#include "platform/Exception.h"
#include "tests/support/ShellCommand.h"

namespace kvr::test {
namespace {

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  // A quote inside the text closes the string, adds an escaped quote and opens it again: a'b
  // becomes 'a'\''b'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Standard output of the shell command `command`; raises when it fails.
std::string OutputOf(const std::string& command) {
  TShellResult run = RunShellCommand(command);
  if (run.status != 0) throw Exception("failed: " + command);
  return std::move(run.out);
}

}  // namespace

nlohmann::json ReadNtxIndependently(const std::string& path) {
  return nlohmann::json::parse(
      OutputOf("/usr/bin/python3 " KVR_AUDIT_NTX_DIR "/ntx_read.py " + Quoted(path)));
}

std::vector<std::pair<std::string, long>> ListWithXBase(const std::string& path) {
  std::istringstream lines(OutputOf("perl " KVR_AUDIT_NTX_DIR "/xbase_list.pl " + Quoted(path)));
  std::vector<std::pair<std::string, long>> entries;
  for (std::string key; std::getline(lines, key, '\t');) {
    long recno = 0;
    lines >> recno;
    // Drops the newline left after the number, which would otherwise begin the next key.
    lines.ignore(1);
    entries.emplace_back(key, recno);
  }
  return entries;
}

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  // Unsigned, so that bytes from 0x80 up index the table correctly: 0xe3 gives digits[14] and
  // digits[3], "e3".
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

}  // namespace kvr::test
