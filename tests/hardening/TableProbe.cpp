/*
 * Opens a table on a path and turns what happens into plain values a test can compare. ReadTable
 * walks the records, while OpenError and OpenRefusalReason share OnFailedOpen and differ in what
 * they take from the caught exception. InChild forks, so a probe can hang or drop privileges
 * without affecting the test process.
 */
#include "tests/hardening/TableProbe.h"

#include <sys/wait.h>
#include <unistd.h>

#include "platform/Exception.h"
#include "table/dbf/DBFDataSet.h"

namespace kvr::test {

namespace {
constexpr int kExclusiveRead = 16;
}

TTableOutcome ReadTable(const std::string& path) {
  TSmartDBF table("tbDados");
  table.DBFFileName = path;
  table.AccessMode.SetAccessMode(kExclusiveRead);
  table.SetDeleted = true;
  TTableOutcome outcome;
  try {
    // Open runs inside the try as well, so an open error and a walk error both end in
    // outcome.error; texts read before a failed step stay in the outcome.
    for (table.Open(); !table.Eof(); table.Next())
      outcome.texts.push_back(table.FieldCount() > 0 ? table.Fields(0).AsString() : "");
  } catch (const Exception& e) {
    outcome.error = e.Message();
  }
  return outcome;
}

namespace {

// Opens path as the run opens a data file; what `failed` makes of the error
// and the table, or "" when the open succeeded.
std::string OnFailedOpen(const std::string& path,
                         const std::function<std::string(const Exception&, const TSmartDBF&)>& failed) {
  TSmartDBF table("tbDados");
  table.DBFFileName = path;
  table.AccessMode.SetAccessMode(kExclusiveRead);
  try {
    table.Open();
  } catch (const Exception& e) {
    return failed(e, table);
  }
  return "";
}

}  // namespace

std::string OpenError(const std::string& path) {
  return OnFailedOpen(path, [](const Exception& e, const TSmartDBF& table) {
    return table.Active() ? e.Message() + " (and the table stayed open)" : e.Message();
  });
}

std::string OpenRefusalReason(const std::string& path) {
  return OnFailedOpen(path, [](const Exception& e, const TSmartDBF&) { return OsReasonText(e.Context()); });
}

int InChild(const std::function<int()>& body, unsigned seconds) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    ::alarm(seconds);
    ::_exit(body());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -1;
  // A body stopped by the alarm dies of SIGALRM, 14 on Linux, and gives 128 + 14 = 142; -1 means
  // fork or waitpid failed.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace kvr::test
