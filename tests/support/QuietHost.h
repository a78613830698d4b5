#pragma once
// A host for whole runs whose log is all a test looks at: the log is kept,
// progress and messages are dropped, and the clock stands at
// 15 March 2024, 10:20:30.
#include <string>
#include <utility>

#include "platform/Host.h"

namespace kvr::test {

class TQuietHost : public THost {
 public:
  explicit TQuietHost(std::string folder) : folder_(std::move(folder)) {}
  TResultLog& Log() override { return log_; }
  void SetProgress(int) override {}
  void ShowMessage(const std::string&) override {}
  std::string ProgramFolder() override { return folder_; }
  TDateTime Now() override { return EncodeDateTime(2024, 3, 15, 10, 20, 30); }

 private:
  TResultLog log_;
  std::string folder_;
};

}  // namespace kvr::test
