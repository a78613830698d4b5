#pragma once
// Probes for the hardening tests: what a table on a file gives when opened
// and walked as the run reads data files, and a child process for the cases
// that must neither hang the test nor run with the test's privileges.
#include <functional>
#include <string>
#include <vector>

namespace kvr::test {

// The outcome of opening a file read-only and exclusively (deleted records
// hidden) and walking it to the end: the error text when the open or the
// walk failed, else the text of field 0 of every record delivered ("" when
// the table has no field).
struct TTableOutcome {
  std::string error;
  std::vector<std::string> texts;
};
TTableOutcome ReadTable(const std::string& path);

// The message of the failed open of path; "" when the open succeeded. A
// failed open that leaves the table open says so after the message.
std::string OpenError(const std::string& path);
// Why the system refused that open, as the error's context says it; ""
// when the open succeeded or the context gives no reason.
std::string OpenRefusalReason(const std::string& path);

// Runs body in a forked child that is killed after `seconds`; returns the
// child's exit status, or 128 + the signal that ended it.
int InChild(const std::function<int()>& body, unsigned seconds = 10);

}  // namespace kvr::test
